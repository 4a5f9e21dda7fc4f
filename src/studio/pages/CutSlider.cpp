#include "CutSlider.h"

QRectF CutSlider::trackRectForBounds(const QRectF& bounds) const
{
    return QRectF(bounds.x() - 20, bounds.y(), bounds.width() + 40, bounds.height());
}
