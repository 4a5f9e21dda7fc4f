/*
 * Draws progress as two stacked pictures of the same size, where only the end angle of the upper
 * one changes; initWithImages_forImage has to run first, as disPlayProgress does nothing without
 * the angle view.
 */
#include "shell/RoundProgressView.h"

#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "shell/AngleView.h"

#include <QtMath>

RoundProgressView::RoundProgressView(QWidget* parent, const QRectF& frame) : View(parent, frame) {}

void RoundProgressView::initWithImages_forImage(const QString& backImage, const QString& frontImage)
{
    const QRectF bounds(QPointF(0, 0), frame().size());
    _backView = new plat::ImageView(this, bounds);
    _backView->setImageNamed(backImage);
    _backView->setHighlightedImageNamed(backImage);
    _angleView = new AngleView(this, bounds);
    _angleView->setBackgroundColor(Qt::transparent);
    _angleView->setBgImage(plat::Images::named(frontImage));
    _angleView->setEndAngle(float(3 * M_PI / 2));
}

void RoundProgressView::disPlayProgress(float progress)
{
    if (!_angleView)
        return;
    const double p = progress;
    // The turn starts at -90 degrees: 0.25 gives 0, 0.5 gives pi/2. Values outside 0 to 1, and 1
    // itself, go back to the start angle.
    const double angle = (p < 0 || p >= 1) ? -M_PI / 2 : (p * 360 - 90) * M_PI / 180;
    _angleView->setEndAngle(float(angle));
}
