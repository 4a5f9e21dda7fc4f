/*
 * Widens the widget by the overhang on both sides and gives the track all of it: 240 points become
 * 280.
 */
#include "studio/pages/CutSlider.h"

CutSlider::CutSlider(QWidget* parent, const QRectF& frame)
    : plat::Slider(parent, frame.adjusted(-kOverhang, 0, kOverhang, 0))
{
}

QRectF CutSlider::trackRectForBounds(const QRectF& bounds) const
{
    const QRectF frame = bounds.adjusted(kOverhang, 0, -kOverhang, 0);
    return QRectF(frame.x() - kOverhang, frame.y(), frame.width() + 2 * kOverhang, frame.height());
}
