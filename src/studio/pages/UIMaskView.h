#pragma once

#include "platform/ui/View.h"

#include <QImage>

// The studio's recording level: a disc, cut by a mask picture, whose
// diameter runs from half to the whole of the view's width with the level.
class UIMaskView : public plat::View
{
    Q_OBJECT
public:
    UIMaskView(QWidget* parent, const QRectF& frame);

    // level 0..1; the page asks for the redraw.
    void setRate(float level) { _rate = 0.5f + 0.5f * level; }
    float rate() const { return _rate; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float _rate = 1.0f;
    QImage imgMask;
    bool drawn = false;
};
