/*
 * Paints a centred disc whose size follows the last setRate, trimmed to the opaque part of a mask
 * picture loaded at the first draw.
 */
#include "studio/pages/UIMaskView.h"

#include "platform/ui/Images.h"

#include <QPainter>

UIMaskView::UIMaskView(QWidget* parent, const QRectF& frame) : plat::View(parent, frame)
{
    setUserInteractionEnabled(false);
}

void UIMaskView::paintEvent(QPaintEvent*)
{
    const qreal w = width();
    const qreal h = height();
    // The first draw shows the full disc.
    if (!drawn) {
        imgMask = plat::Images::named(QStringLiteral("newdiy_bg_speak_mask.png")).toImage();
        _rate = 1.0f;
        drawn = true;
    }
    // The disc is composed off screen because DestinationIn also clears what lies under the mask's
    // transparent parts, which would otherwise include the window's own pixels.
    QImage disc(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    disc.setDevicePixelRatio(devicePixelRatioF());
    disc.fill(Qt::transparent);
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    // Level 0.5 gives a rate of 0.75, so a 200-wide view gets a disc of 150 with 25 free on either
    // side.
    const qreal d = w * _rate;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 73, 110));
    p.drawEllipse(QRectF((w - d) / 2, (h - d) / 2, d, d));
    if (!imgMask.isNull()) {
        // Keep the disc where the mask is opaque.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QRectF(0, 0, w, h), imgMask);
    }
    p.end();
    QPainter(this).drawImage(QPointF(0, 0), disc);
}
