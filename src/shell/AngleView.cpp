#include "shell/AngleView.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

AngleView::AngleView(QWidget* parent, const QRectF& frame) : View(parent, frame) {}

void AngleView::setBgImage(const QPixmap& image)
{
    _bgImage = image;
    update();
}

void AngleView::setEndAngle(float angle)
{
    _endAngle = angle;
    update();
}

QImage AngleView::renderedImage(qreal scale) const
{
    const QSizeF size = frame().size();
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!_bgImage.isNull())
        p.drawPixmap(QRectF(QPointF(0, 0), size), _bgImage, QRectF(_bgImage.rect()));

    // Share of the turn from 12 o'clock clockwise to the end angle; the rest
    // is cleared. An end angle at 12 o'clock (modulo a turn) clears nothing.
    const double turn = 2 * M_PI;
    double played = std::fmod(double(_endAngle) + M_PI / 2, turn);
    if (played < 0)
        played += turn;
    const double share = played / turn;
    if (share > 1e-6 && share < 1 - 1e-6) {
        const qreal r = size.height() / 2;
        QPainterPath sector;
        sector.moveTo(r, r);
        // Qt's angles turn counter-clockwise on screen, from 3 o'clock.
        sector.arcTo(QRectF(0, 0, 2 * r, 2 * r), 90, 360 * (1 - share));
        sector.closeSubpath();
        // Cleared on the offscreen picture; in the widget it would punch
        // through the backing store.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillPath(sector, QColor::fromRgbF(1, 1, 1, 0));
    }
    return image;
}

void AngleView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal scale = qMax<qreal>(1.0, devicePixelRatioF());
    p.drawImage(QRectF(rect()), renderedImage(scale));
}
