#pragma once

#include "platform/ui/View.h"

#include <QPixmap>

// The front picture of the round progress, cleared in the sector from
// 12 o'clock counter-clockwise to the end angle (radians, y pointing down),
// so the front stays on the played share from 12 o'clock clockwise.
class AngleView : public plat::View
{
    Q_OBJECT
public:
    AngleView(QWidget* parent, const QRectF& frame);

    void setBgImage(const QPixmap& image);
    QPixmap bgImage() const { return _bgImage; }
    float endAngle() const { return _endAngle; }
    void setEndAngle(float angle);

    // The view as drawn, at the given scale (tests read its pixels).
    QImage renderedImage(qreal scale) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap _bgImage;
    float _endAngle = 0;
};
