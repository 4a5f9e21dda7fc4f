#pragma once

#include "platform/ui/View.h"

namespace plat {
class ImageView;
class Label;
} // namespace plat

// A small horizontal capacity bar: the empty-bar picture, and over it from
// the left a fill whose width and colour follow a percentage in five bands.
//
//   auto* bar = new CustomeProgress(topBar, {250, 15, 50, 8});
//   bar->setProgressBgImage(QStringLiteral("room_progress_1.png"));
//   bar->displayPercent(82);   // four fifths, the red band
class CustomeProgress : public plat::View
{
    Q_OBJECT
public:
    CustomeProgress(QWidget* parent, const QRectF& frame);

    void setProgressBgImage(const QString& name);
    // 0 or less changes nothing; above 100 the fill gets no colour.
    void displayPercent(int percent);
    // "red green blue alpha": the first three 0 to 255, alpha as it stands.
    static QColor colorForKey(const QString& key);
    // The band's colour key of a percentage; empty outside 1 to 100.
    static QString colorKeyForPercent(int percent);

    plat::ImageView* bgImageView = nullptr;
    plat::View* disProView = nullptr;
    plat::Label* lableText = nullptr;
    bool isShowImg = false;
};
