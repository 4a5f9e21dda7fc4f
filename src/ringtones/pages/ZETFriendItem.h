#pragma once

#include "core/TemplateInfo.h"

#include "platform/MainThread.h"
#include "platform/ui/View.h"

namespace plat {
class Button;
class ImageView;
class Label;
} // namespace plat

// One cell of the friends' grid (80 x 96): the template's picture in its
// frame, its name, a touch area and the delete badge. While shaking, the
// picture wobbles by ±0.05 rad every 0.1 s.
class ZETFriendItem : public plat::View
{
    Q_OBJECT
public:
    static constexpr qreal kWidth = 80;
    static constexpr qreal kHeight = 96;
    static constexpr qreal kShakeAngle = 0.05;

    explicit ZETFriendItem(QWidget* parent = nullptr);

    static ZETFriendItem* doCreateItemWithTemplate_atIndex(const TemplateInfoPtr& info, int idx, QWidget* parent);

    void setHighlightedArea(bool on);
    bool isHighlightedArea() const;
    void startShaking();
    void stopShaking();
    bool isShaking() const { return m_shake.isPending(); }
    // The wobble's current angle in radians.
    qreal shakeAngle() const { return m_angle; }

    plat::ImageView* imgIcon = nullptr;
    plat::ImageView* defaultIcon = nullptr;
    plat::View* viewTap = nullptr;
    plat::Button* btnDel = nullptr;
    plat::Label* lblName = nullptr;
    int idx = 0;
    int tid = 0;

private:
    void applyAngle(qreal angle);

    plat::DelayedCall m_shake;
    qreal m_angle = 0;
    qreal m_direction = 1;
};
