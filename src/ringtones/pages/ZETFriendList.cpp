/*
 * Lays out the templates as tiles, tells taps from long presses and deletes templates with an
 * animation. Tiles hold no touch logic: an event filter on their touch areas feeds pressBegan,
 * pressMoved and pressEnded, which share m_pressed and two delayed calls. listData is the caller's
 * list, not a copy; it must outlive its use here, and deletions change it. hasItemClick decides
 * whether a release counts as a click, and hasDelItemClick admits one deletion at a time.
 */
#include "ringtones/pages/ZETFriendList.h"

#include "ringtones/pages/ZETFriendItem.h"

#include "core/LocalRecordManager.h"
#include "shell/PageBase.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

#include <QMouseEvent>

using namespace plat;

namespace {

constexpr int kHighlightMs = 50;

} // namespace

ZETFriendList::ZETFriendList(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    scrollBody = new ScrollView(this, QRectF(QPointF(0, 0), frame.size()));
}

void ZETFriendList::setDelegate(QObject* delegate)
{
    m_delegate = delegate;
}

ZETFriendListDelegate* ZETFriendList::delegate() const
{
    // Null when no delegate is set, when it was destroyed or when it lacks the interface, so
    // callers test the result.
    return dynamic_cast<ZETFriendListDelegate*>(m_delegate.data());
}

QList<ZETFriendItem*> ZETFriendList::items() const
{
    return scrollBody->contentView()->findChildren<ZETFriendItem*>(Qt::FindDirectChildrenOnly);
}

void ZETFriendList::doLoadData(QList<TemplateInfoPtr>* list)
{
    listData = list;
    for (ZETFriendItem* item : items()) {
        // Unparenting removes the tile from items() at once, while deleteLater keeps the object
        // alive for a handler of its own that may still be running.
        item->hide();
        item->setParent(nullptr);
        item->deleteLater();
    }
    // A reload drops any press or deletion in progress, since its tile is gone; btnDelShow is
    // kept.
    hasItemClick = true;
    hasDelItemClick = true;
    prevIdx = INT_MAX;
    m_pressed.clear();
    m_began.cancel();
    m_trigger.cancel();

    qreal lastY = 0;
    const int n = list ? int(list->size()) : 0;
    for (int i = 0; i < n; ++i) {
        ZETFriendItem* item = ZETFriendItem::doCreateItemWithTemplate_atIndex(list->at(i), i, scrollBody->contentView());
        item->viewTap->installEventFilter(this);
        item->btnDel->addTarget(Action(item, [this, item] { onBtnDelClick(item->btnDel); }));
        // With four columns, i = 5 falls in row 1, column 1, which is x 80, y 96.
        lastY = (i / kColumns) * ZETFriendItem::kHeight;
        item->setFrame(QRectF((i % kColumns) * ZETFriendItem::kWidth, lastY, ZETFriendItem::kWidth,
                              ZETFriendItem::kHeight));
        item->show();
        // New tiles join a delete mode that is already on. Those with tid -1 and -8 cannot be
        // deleted and get no badge.
        if (btnDelShow) {
            item->btnDel->setVisible(item->tid != -1 && item->tid != -8);
            item->startShaking();
        }
    }
    // Nine tiles end in row 2: lastY is 192 and the height 298. A shorter grid is made one unit
    // taller than the scroll view, so it can still be scrolled.
    qreal height = lastY + 106;
    if (height <= scrollBody->frame().height())
        height = scrollBody->frame().height() + 1;
    scrollBody->setContentSize(QSizeF(320, height));
    // Fewer friends than before: the grid's end comes back into view.
    scrollBody->keepOffsetInside();
}

void ZETFriendList::doShowDelBtn(bool flag)
{
    btnDelShow = flag;
    // Clicks stay off for as long as the badges are shown.
    hasItemClick = !flag;
    for (ZETFriendItem* item : items()) {
        if (flag) {
            item->btnDel->setVisible(item->tid != -1 && item->tid != -8);
            item->startShaking();
        } else {
            item->btnDel->hide();
            item->stopShaking();
        }
    }
}

// ---------------------------------------------------------------- presses

bool ZETFriendList::eventFilter(QObject* watched, QEvent* event)
{
    auto* area = qobject_cast<View*>(watched);
    auto* item = area ? qobject_cast<ZETFriendItem*>(area->parentWidget()) : nullptr;
    if (!item)
        return View::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressBegan(item);
        return true;
    // Positions arrive relative to the touch area, which starts at (10, 16) in the tile, and are
    // mapped to the tile because pressMoved checks the tile's bounds.
    case QEvent::MouseMove:
        pressMoved(item, area->mapTo(item, static_cast<QMouseEvent*>(event)->position().toPoint()));
        return true;
    case QEvent::MouseButtonRelease:
        pressEnded(item);
        return true;
    default:
        return View::eventFilter(watched, event);
    }
}

void ZETFriendList::pressBegan(ZETFriendItem* item)
{
    if (btnDelShow)
        return;
    m_pressed = item;
    // Two delayed calls in a row: the highlight comes after 50 ms, and trigger 1000 ms later, 1050
    // ms after the press.
    m_pressBegan = false;
    // The long press begins after its minimum press; a release before is a tap.
    m_began = MainThread::callLater(item, kPressMs, [this, item] {
        m_pressBegan = true;
        item->setHighlightedArea(true);
        m_trigger = MainThread::callLater(item, kTriggerMs, [this, item] { trigger(item); });
    });
}

void ZETFriendList::pressMoved(ZETFriendItem* item, const QPointF& p)
{
    if (btnDelShow || m_pressed != item)
        return;
    // Leaving the tile spoils the press for good: moving back in does not revive it, and
    // hasItemClick stays false until the release.
    if (p.x() < 0 || p.x() > ZETFriendItem::kWidth || p.y() < 0 || p.y() > 90) {
        item->setHighlightedArea(false);
        m_began.cancel();
        m_trigger.cancel();
        hasItemClick = false;
    }
}

void ZETFriendList::pressEnded(ZETFriendItem* item)
{
    // The press was forgotten meanwhile, for example by a reload, so there is no click, but the
    // next press must be able to make one.
    if (m_pressed != item) {
        if (!btnDelShow)
            hasItemClick = true;
        return;
    }
    m_pressed.clear();
    // The release that ends a long press arrives with the delete mode already on and must not open
    // the template.
    if (btnDelShow)
        return;
    const bool began = m_pressBegan;
    m_began.cancel();
    m_trigger.cancel();
    if (!began) {
        // A tap: a short highlight, then the click.
        if (hasItemClick) {
            m_clearHighlight.cancel();
            item->setHighlightedArea(true);
            m_clearHighlight = MainThread::callLater(item, kHighlightMs, [item] { item->setHighlightedArea(false); });
            itemClick(item);
        }
        hasItemClick = true;
        return;
    }
    item->setHighlightedArea(false);
    // Held longer than 50 ms but released before the trigger: still a click.
    if (hasItemClick)
        itemClick(item);
    hasItemClick = true;
}

void ZETFriendList::trigger(ZETFriendItem* item)
{
    item->setHighlightedArea(false);
    hasItemClick = false;
    // The delegate is told first, so isDeleteMode() is still false during this call unless the
    // mode was already on.
    if (ZETFriendListDelegate* d = delegate())
        d->Callback_onItemBeginEditState();
    doShowDelBtn(true);
}

void ZETFriendList::itemClick(ZETFriendItem* item)
{
    // Looked up again by tid, so a tile whose template has left the store does nothing.
    const TemplateInfoPtr info = LocalRecordManager::getTemplateWithID(item->tid);
    if (!info)
        return;
    if (ZETFriendListDelegate* d = delegate())
        d->Callback_onItemClick(info->tid);
}

// ---------------------------------------------------------------- deleting

void ZETFriendList::onBtnDelClick(Button* badge)
{
    if (!hasDelItemClick || !listData)
        return;
    auto* item = qobject_cast<ZETFriendItem*>(badge->parentWidget());
    if (!item)
        return;
    // Taken before the tile is removed; afterwards the same index points at the first tile that
    // has to move up.
    const QList<ZETFriendItem*> all = items();
    const int position = int(all.indexOf(item));
    // Matched by tid and not by position, so the right template goes even if the list's order
    // differs from the tiles'.
    auto it = std::find_if(listData->begin(), listData->end(),
                           [item](const TemplateInfoPtr& t) { return t->tid == item->tid; });
    if (it == listData->end()) {
        PageBase::showLoading_noticeDetail_autoHidde(false, QStringLiteral("删除失败，请稍后再试！"), true);
        return;
    }
    // The list is changed and saved before the animation starts, so the deletion does not depend
    // on the animation finishing.
    listData->erase(it);
    LocalRecordManager::saveTemplateToDisk();

    hasDelItemClick = false;
    prevFrm = item->frame();
    prevIdx = position;
    m_deleting = item;
    item->stopShaking();
    Animation::scale(item, 0.01, kDeleteSeconds, Animation::Curve::EaseInOut, [this, item, position](bool) {
        item->hide();
        item->setParent(nullptr);
        item->deleteLater();
        // Every later item takes the frame of the one before it.
        const QList<ZETFriendItem*> rest = items();
        // Guarded pointers, because a reload during the slide may delete these tiles.
        QList<QPair<QPointer<ZETFriendItem>, QRectF>> moves;
        // All targets are read before anything moves. Deleting position 2 of 5 sends the old tile
        // 3 to the freed frame and tile 4 to the frame of tile 3.
        QRectF frame = prevFrm;
        for (int i = position; i < rest.size(); ++i) {
            moves.append({rest[i], frame});
            frame = rest[i]->frame();
        }
        for (int i = 0; i < rest.size(); ++i)
            rest[i]->idx = i;
        // Start frames are captured once and each step is computed from them. A tile going from
        // (0, 96) to (240, 0) is at (120, 48) when p is 0.5, so a change of row runs diagonally.
        Animation::run(this, "slideBack", kDeleteSeconds, Animation::Curve::EaseInOut,
                       [moves, starts = [&moves] {
                           QList<QRectF> s;
                           for (const auto& m : moves)
                               s.append(m.first->frame());
                           return s;
                       }()](qreal p) {
                           for (int i = 0; i < moves.size(); ++i) {
                               if (!moves[i].first)
                                   continue;
                               const QRectF& a = starts[i];
                               const QRectF& b = moves[i].second;
                               moves[i].first->setFrame(QRectF(a.topLeft() + (b.topLeft() - a.topLeft()) * p, b.size()));
                           }
                       },
                       [this](bool) {
                           prevFrm = QRectF();
                           // Only now is the next badge click accepted, as a deletion during the
                           // slide would read frames of tiles still in motion.
                           hasDelItemClick = true;
                           prevIdx = INT_MAX;
                           m_deleting.clear();
                       });
    });
}
