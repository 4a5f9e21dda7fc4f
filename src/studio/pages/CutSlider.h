#pragma once

#include "ui/Slider.h"

// The cutter's slider: its track reaches 20 points past each side of its
// bounds, so the thumb can sit at both ends of the song.
class CutSlider : public plat::Slider
{
    Q_OBJECT
public:
    using plat::Slider::Slider;
    QRectF trackRectForBounds(const QRectF& bounds) const override;
};
