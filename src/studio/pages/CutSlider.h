#pragma once

#include "platform/ui/Slider.h"

// The cutter's slider: its track reaches 20 points past each side of its
// frame, so the thumb can sit at both ends of the song. A widget draws only
// inside itself, so it takes those points in as well: the thumb is never cut.
class CutSlider : public plat::Slider
{
    Q_OBJECT
public:
    static constexpr qreal kOverhang = 20;

    CutSlider(QWidget* parent, const QRectF& frame);
    // bounds is the widget's own rectangle, the frame plus the overhang.
    QRectF trackRectForBounds(const QRectF& bounds) const override;
};
