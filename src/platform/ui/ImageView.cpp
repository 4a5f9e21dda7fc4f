/*
 * Shows one picture, held by name or as a pixmap, whichever was set last. Setters store their
 * value and ask for a repaint; paintEvent() then picks the picture for the current state and
 * passes it to drawPicture(), which does the geometry from its arguments alone and so serves other
 * views too.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/Images.h"

#include <QPainter>

namespace plat {

ImageView::ImageView(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    setUserInteractionEnabled(false); // as on the phone
}

void ImageView::setImageNamed(const QString& name)
{
    Images::check(name);
    name_ = name;
    // A non-empty name wins over the pixmap. With an empty name the cleared pixmap is what counts,
    // and the view draws no picture.
    image_ = QPixmap();
    update();
}

void ImageView::setImage(const QPixmap& image)
{
    name_.clear();
    image_ = image;
    update();
}

QPixmap ImageView::image() const
{
    return name_.isEmpty() ? image_ : Images::named(name_);
}

void ImageView::setHighlightedImageNamed(const QString& name)
{
    Images::check(name);
    highlightedName_ = name;
    update();
}

void ImageView::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    mode_ = mode;
    update();
}

void ImageView::setStretchCaps(int left, int top)
{
    capLeft_ = left;
    capTop_ = top;
    update();
}

void ImageView::drawPicture(QPainter& p, const QRectF& area, const QPixmap& pic, ContentMode mode, int capLeft,
                            int capTop)
{
    if (pic.isNull() || area.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = pic.devicePixelRatio();
    // Pixels to logical size: 100 pixels at ratio 2 cover 50 points.
    const QSizeF size = QSizeF(pic.size()) / ratio;
    if (mode == ContentMode::Center) {
        QRectF r(QPointF(0, 0), size);
        r.moveCenter(area.center());
        p.drawPixmap(r, pic, QRectF(pic.rect()));
        return;
    }
    if (mode == ContentMode::AspectFit) {
        const QSizeF fit = size.scaled(area.size(), Qt::KeepAspectRatio);
        QRectF r(QPointF(0, 0), fit);
        r.moveCenter(area.center());
        p.drawPixmap(r, pic, QRectF(pic.rect()));
        return;
    }
    if (capLeft <= 0 && capTop <= 0) {
        p.drawPixmap(area, pic, QRectF(pic.rect()));
        return;
    }
    // Nine parts: corners kept, edges and middle stretched.
    const qreal l = qMin<qreal>(capLeft, size.width() / 2), t = qMin<qreal>(capTop, size.height() / 2);
    // The right cap is what the left one leaves, less one point for the middle. A picture 20 wide
    // with a left cap of 8, drawn 100 wide, gets r = 11: source columns of 8, 1 and 11, with the
    // single middle point stretched over 81. In a narrow area r is held to half the width.
    const qreal r = qMax<qreal>(0, qMin<qreal>(size.width() - l - 1, area.width() / 2));
    const qreal b = qMax<qreal>(0, qMin<qreal>(size.height() - t - 1, area.height() / 2));
    const qreal xs[] = {0, l, size.width() - r, size.width()};
    const qreal ys[] = {0, t, size.height() - b, size.height()};
    const qreal xd[] = {area.left(), area.left() + l, area.right() - r, area.right()};
    const qreal yd[] = {area.top(), area.top() + t, area.bottom() - b, area.bottom()};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The source is counted in the pixmap's own pixels, hence the ratio; the target stays
            // in logical units.
            const QRectF src(xs[i] * ratio, ys[j] * ratio, (xs[i + 1] - xs[i]) * ratio, (ys[j + 1] - ys[j]) * ratio);
            const QRectF dst(xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]);
            // A cap of 0 on one axis leaves an empty row or column, which is skipped here.
            if (src.width() > 0 && src.height() > 0 && dst.width() > 0 && dst.height() > 0)
                p.drawPixmap(dst, pic, src);
        }
    }
}

void ImageView::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    // Named pictures are drawn from their files for this device's pixels when
    // first painted: most views of a start are hidden or covered.
    const qreal ratio = devicePixelRatioF();
    QPixmap pic;
    if (highlighted_ && !highlightedName_.isEmpty())
        pic = Images::named(highlightedName_, ratio);
    // A highlighted view without a highlighted name falls back to its normal picture.
    if (pic.isNull())
        pic = name_.isEmpty() ? image_ : Images::named(name_, ratio);
    if (pic.isNull())
        return;
    QPainter p(this);
    drawPicture(p, QRectF(rect()), pic, mode_, capLeft_, capTop_);
}

} // namespace plat
