#pragma once

#include "platform/ui/View.h"

#include <QPixmap>

namespace plat {

// A picture view. Pictures come by name (see Images) or as pixmaps.
//
//   auto* bg = new plat::ImageView(parent, {0, 0, 320, 460});
//   bg->setImageNamed(QStringLiteral("bg.png"));
//   frame->setStretchCaps(8, 8);   // keeps 8-point corners when stretched
class ImageView : public View
{
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, AspectFit, Center };

    explicit ImageView(QWidget* parent = nullptr, const QRectF& frame = QRectF());

    void setImageNamed(const QString& name);
    void setImage(const QPixmap& image);
    QPixmap image() const;
    QString imageName() const { return name_; }
    void setHighlightedImageNamed(const QString& name);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    void setContentMode(ContentMode mode);
    // Left and top cap widths (the right and bottom caps are the same less 1).
    void setStretchCaps(int left, int top);

    // Draws a picture into a rectangle with caps, for other views (buttons).
    static void drawPicture(QPainter& painter, const QRectF& area, const QPixmap& picture, ContentMode mode,
                            int capLeft = 0, int capTop = 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_; // set as a pixmap; named pictures are drawn when painted
    QString name_;
    QString highlightedName_;
    bool highlighted_ = false;
    ContentMode mode_ = ContentMode::ScaleToFill;
    int capLeft_ = 0;
    int capTop_ = 0;
};

} // namespace plat
