#pragma once

#include "ringtones/pages/ZETFriendListDelegate.h"

#include "core/TemplateInfo.h"

#include "platform/MainThread.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

namespace plat {
class Button;
class ScrollView;
} // namespace plat
class ZETFriendItem;

// The friends' grid: templates four to a row in a scroll view; a tap opens
// a template, a press held for 1.0 s enters the delete mode (items shake,
// badges on all but "我" and "添加好友"), a badge deletes its template with
// a shrink and a slide of the later items.
class ZETFriendList : public plat::View
{
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr int kPressMs = 50;
    static constexpr int kTriggerMs = 1000;
    static constexpr double kDeleteSeconds = 0.2;

    explicit ZETFriendList(QWidget* parent, const QRectF& frame);

    // delegate: a QObject implementing ZETFriendListDelegate.
    void setDelegate(QObject* delegate);
    void doLoadData(QList<TemplateInfoPtr>* list);
    void doShowDelBtn(bool flag);
    bool isDeleteMode() const { return btnDelShow; }
    bool isDeleting() const { return !hasDelItemClick; }

    void onBtnDelClick(plat::Button* badge);
    plat::ScrollView* scrollView() const { return scrollBody; }
    QList<ZETFriendItem*> items() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressBegan(ZETFriendItem* item);
    void pressMoved(ZETFriendItem* item, const QPointF& inItem);
    void pressEnded(ZETFriendItem* item);
    void trigger(ZETFriendItem* item);
    void itemClick(ZETFriendItem* item);
    ZETFriendListDelegate* delegate() const;

    QList<TemplateInfoPtr>* listData = nullptr;
    plat::ScrollView* scrollBody = nullptr;
    bool btnDelShow = false;
    bool hasItemClick = true;
    bool hasDelItemClick = true;
    QRectF prevFrm;
    int prevIdx = INT_MAX;
    QPointer<ZETFriendItem> m_deleting;
    QPointer<QObject> m_delegate;
    // The press in progress: its began step, trigger and highlight clearing.
    QPointer<ZETFriendItem> m_pressed;
    bool m_pressBegan = false;
    plat::DelayedCall m_began;
    plat::DelayedCall m_trigger;
    plat::DelayedCall m_clearHighlight;
};
