#pragma once

#include "platform/ui/View.h"

class AngleView;
namespace plat {
class ImageView;
}

// The circular play progress of track rows: the back picture, and over it
// the front picture on the played share (from 12 o'clock clockwise).
//
//   auto* progress = new RoundProgressView(cell, {4, 4, 34, 34});
//   progress->initWithImages_forImage(QStringLiteral("list_play_bg.png"),
//                                     QStringLiteral("list_play_bg_cl.png"));
//   progress->disPlayProgress(0.25);
class RoundProgressView : public plat::View
{
    Q_OBJECT
public:
    RoundProgressView(QWidget* parent, const QRectF& frame);

    void initWithImages_forImage(const QString& backImage, const QString& frontImage);
    void disPlayProgress(float progress);

    AngleView* angleView() const { return _angleView; }
    plat::ImageView* backView() const { return _backView; }

private:
    plat::ImageView* _backView = nullptr;
    AngleView* _angleView = nullptr;
};
