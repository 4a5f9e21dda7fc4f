#pragma once

#include <QString>

#include <functional>

class GenerationQueue;

// Pictures the replies point at (tone and column art, carousel slides,
// activity banners, ads), drawn by us as simple gradients on the generation
// threads, once, and cached as PNG.
class PictureStore
{
public:
    // Whether the catalogue has a picture of this kind and number.
    using InUse = std::function<bool(const QString& kind, qint64 number)>;

    PictureStore(const QString& folder, GenerationQueue& generation, InUse inUse);

    // name is "<kind>-<number>.png" with kind one of tone, column, rec,
    // act, ad, popup and a number the catalogue uses; empty for any other
    // name or when drawing failed.
    QString file(const QString& name);

private:
    QString m_folder;
    GenerationQueue& m_generation;
    InUse m_inUse;
};
