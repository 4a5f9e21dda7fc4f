/*
 * Builds and animates one tile of the friends' grid. The factory function settles name and picture
 * from the template, the user or the bound contact, and keeps the chosen picture in the template.
 * Shaking combines a repeating call, which picks the next side, with a short animation that moves
 * the picture there through applyAngle. Touches and badge clicks are handled by the owner of the
 * tile.
 */
#include "ringtones/pages/ZETFriendItem.h"

#include "contacts/ABContact.h"

#include "core/Global.h"
#include "core/ImageUtil.h"
#include "core/LocalRecordManager.h"
#include "core/UserInfo.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>

using namespace plat;

namespace {

constexpr int kShakeMs = 100;
const QRectF kIconFrame(10, 16, 60, 60);
const QRectF kFrameFrame(5, 13, 70, 70);

} // namespace

ZETFriendItem::ZETFriendItem(QWidget* parent) : View(parent, QRectF(0, 0, kWidth, kHeight))
{
    imgIcon = new ImageView(this, kIconFrame);
    defaultIcon = new ImageView(this, kFrameFrame);
    defaultIcon->setImageNamed(QStringLiteral("default_icon_new.png"));
    viewTap = new View(this, kIconFrame);
    btnDel = new Button(this, QRectF(53, 5, 27, 27));
    btnDel->setBackgroundImage(QStringLiteral("uer_btn_delete.png"));
    btnDel->hide();
    lblName = new Label(this, QRectF(2, 81, 76, 12));
    lblName->setFont(Fonts::system(12));
    lblName->setTextColor(Qt::black);
    lblName->setAlignment(Qt::AlignCenter);
}

ZETFriendItem* ZETFriendItem::doCreateItemWithTemplate_atIndex(const TemplateInfoPtr& info, int idx, QWidget* parent)
{
    // The entry with tid -1 takes the user's current picture; without one, the template keeps what
    // it had.
    if (info->tid == -1) {
        if (const auto user = Global::getUserInfo(); user && !user->IMG().isNull())
            info->smallImg = user->IMG();
    }
    QString name = info->displayName;
    // A bound contact's current name replaces the stored displayName, which remains the fallback
    // when the contact is not found.
    if (info->recordID > 0) {
        if (const ABContactPtr contact = LocalRecordManager::getContactWithRecID(info->recordID)) {
            name = contact->displayName();
            // The small picture is cut at 120 x 120, twice the icon's side, and kept on the
            // contact so that the next tile finds it ready.
            if (contact->smallImg().isNull()) {
                const QImage photo = contact->image();
                if (!photo.isNull())
                    contact->setSmallImg(ImageUtil::captureImage_size(photo, QSize(120, 120)));
            }
            if (!contact->smallImg().isNull())
                info->smallImg = contact->smallImg();
        }
    }
    auto* item = new ZETFriendItem(parent);
    // A fixed slot without a picture of its own shows its built-in one.
    if (info->smallImg.isNull())
        item->imgIcon->setImageNamed(info->iconPath.isEmpty() ? QStringLiteral("default_pic_p.png") : info->iconPath);
    else
        item->imgIcon->setImage(QPixmap::fromImage(info->smallImg));
    item->lblName->setText(name);
    item->idx = idx;
    item->tid = info->tid;
    return item;
}

void ZETFriendItem::setHighlightedArea(bool on)
{
    viewTap->setBackgroundColor(on ? QColor(128, 128, 128, 178) : QColor(Qt::transparent));
}

bool ZETFriendItem::isHighlightedArea() const
{
    // The highlight has no flag of its own: alpha is 178 when on and 0 when off.
    return viewTap->backgroundColor().alpha() != 0;
}

void ZETFriendItem::applyAngle(qreal angle)
{
    m_angle = angle;
    // Views here do not rotate: the picture and its frame sway sideways by
    // the arc the angle gives at their top edge.
    const qreal dx = std::sin(angle) * kIconFrame.height() / 2;
    // Offsets start from the fixed frames, not the current position, so they never add up. At 0.05
    // rad dx is about 0.05 * 30 = 1.5 to either side.
    imgIcon->setOrigin(kIconFrame.topLeft() + QPointF(dx, 0));
    defaultIcon->setOrigin(kFrameFrame.topLeft() + QPointF(dx, 0));
}

void ZETFriendItem::startShaking()
{
    // Already shaking: a second start would throw the wobble back to its left end.
    if (m_shake.isPending())
        return;
    // Starts at -0.05; the first tick, 100 ms later, heads for +0.05, the next one back to -0.05.
    m_direction = 1;
    applyAngle(-kShakeAngle);
    m_shake = MainThread::callEvery(this, kShakeMs, [this] {
        // Each swing starts from the angle actually reached, so there is no jump if the last one
        // was cut short.
        const qreal from = m_angle;
        const qreal to = m_direction * kShakeAngle;
        m_direction = -m_direction;
        Animation::run(this, "shakeAnimation", kShakeMs / 1000.0, Animation::Curve::EaseInOut,
                       [this, from, to](qreal p) { applyAngle(from + (to - from) * p); });
    });
}

void ZETFriendItem::stopShaking()
{
    // The repeating call and the running swing both end before the angle is zeroed; otherwise a
    // late step could leave the picture off centre.
    m_shake.cancel();
    Animation::stop(this, "shakeAnimation");
    applyAngle(0);
}
