#pragma once

#include "platform/ui/View.h"

#include <QList>
#include <QStringList>

namespace plat {

class Button;
class ImageView;
class Label;
class ScrollView;

// The phone's photo picker over the whole window: the album's pictures in a
// grid of four, newest last as the phone lists them; a tap chooses one, the
// cancel button leaves without one. Either way it says so once.
//
//   auto* album = new PhotoAlbumView(folder);
//   connect(album, &PhotoAlbumView::finished, ...);   // empty: cancelled
class PhotoAlbumView : public View
{
    Q_OBJECT
public:
    explicit PhotoAlbumView(const QString& folder, QWidget* parent = nullptr);

    // The pictures shown, in grid order.
    QStringList files() const { return m_files; }
    QList<Button*> cells() const { return m_cells; }

    Label* lblTitle = nullptr;
    Button* btnCancel = nullptr;
    ScrollView* scrollPhotos = nullptr;
    Label* lblEmpty = nullptr;

    static constexpr int kColumns = 4;
    static constexpr qreal kGap = 2;

signals:
    void finished(const QString& file);

private:
    void finish(const QString& file);

    QStringList m_files;
    QList<Button*> m_cells;
    bool m_done = false;
};

} // namespace plat
