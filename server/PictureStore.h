#pragma once

#include <QString>

#include <mutex>

// Pictures the replies point at (tone and column art, carousel slides,
// activity banners, ads), drawn by us as simple gradients and cached as PNG.
class PictureStore
{
public:
    explicit PictureStore(const QString& folder);

    // name is "<kind>-<number>.png" with kind one of tone, column, rec,
    // act, ad, popup; empty for any other name.
    QString file(const QString& name);

private:
    QString m_folder;
    std::mutex m_mutex;
};
