#pragma once

#include "core/TrackInfo.h"
#include "platform/ui/Action.h"

#include <QList>
#include <QPixmap>
#include <functional>
#include <memory>

class ABContact;
class WxReplyReceiver;

#include <QString>
#include <QVariant>

namespace plat {
class ViewController;
}

// What the base page asks of the navigation hub (RootViewController), whose
// pages belong to every subsystem. The hub registers itself when it loads;
// until then every call does nothing and every question answers no.
class IRootPage
{
public:
    virtual ~IRootPage() = default;

    // Whether a page of exactly that class is on the page stack.
    virtual bool isControllerExist(const QString& className);
    virtual void popToRingList();
    // Opens the ring list of a column; false when no hub is there to do it.
    virtual bool gotoRingListController_trk(const TrackInfoPtr& column);
    virtual void popToLibHome();
    virtual void popToDiy() {}
    virtual void popToAccountHome() {}
    virtual void gotoColorRingMgrView();
    // A way out of the studio the home page shows: its work is settled first
    // (saved or let go), then open runs.
    virtual void leaveStudioThen(std::function<void()> open) { open(); }
    virtual void refreshDIYController();
    // The studio forgets the name its last work waits to be saved under.
    virtual void clearRingDiyFileName() {}
    virtual void popToActivityDetail();
    // The activity zone's pages; activity holds the activity record.
    virtual void gotoActivityDetail(const QVariant& activity);
    virtual void gotoActivityExplain(const QVariant& activity);
    // The studio for an activity's work.
    virtual void gotoDIYByActivityWith(const QVariant& activity);
    // The phone-verification page for an activity; action runs once verified.
    virtual void gotoCheckTelWithActivity_action(const plat::Action& action);
    // The carrier portal's sign-on page in the in-app browser.
    virtual void gotoZoZoraCenterController();
    // Pops to the entry just below the lowest page of that class; false when none.
    virtual bool popToControllerBefore(const QString& className);
    virtual plat::ViewController* getFriendDetail();
    virtual plat::ViewController* getMenuController();
    // The side menu's pan and tap gestures (the menu container's setMenuEnable).
    virtual void setMenuEnable(bool enabled) { Q_UNUSED(enabled); }
    // The home page's menu button.
    virtual void setHomeMenuButtonEnabled(bool enabled) { Q_UNUSED(enabled); }
    // The notify-friends page; it calls action when the user leaves it.
    virtual void gotoNotificationController_action_crbtInfo(const plat::Action& action, const QVariant& crbtInfo);
    virtual void gotoInstallDebHome();
    // The contact picker with the track; it finishes the contact setting itself.
    virtual void gotoContactView(const TrackInfoPtr& trk);
    // The DIY studio with the track.
    virtual void gotoRecordView(const TrackInfoPtr& trk);
    // The studio bound to a shared track (a web page's "openDiy").
    virtual void gotoDIYByTrack(const TrackInfoPtr& trk) { Q_UNUSED(trk); }
    // Sends a web-page message to the messaging app's scene (0 a chat, 1
    // the moments); the app's answer goes to the page.
    virtual void doSendWxShare_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene)
    {
        Q_UNUSED(page) Q_UNUSED(message) Q_UNUSED(scene)
    }
    // The microblog authorisation page; action gets "1" (bound) or "0" while
    // the target lives.
    virtual void gotoSinaWeibo_action_supController(QObject* target, std::function<void(const QString&)> action)
    {
        Q_UNUSED(target) Q_UNUSED(action)
    }
    // The settings that show the microblog binding are redrawn.
    virtual void refreshWeiboState() {}
    // The service-opening wizard; action runs once the function is open.
    virtual void popToPaymentHome_action_trk(const plat::Action& action, const TrackInfoPtr& trk);
    // The phone-verification page; it runs action once the number is verified.
    virtual void gotoCheckTel_action(const plat::Action& action);
    // The re-bind page, pushed with its back button; action runs once bound.
    virtual void gotoBindController_action(const plat::Action& action) { Q_UNUSED(action); }
    // The replace page and the set-after-delete page; replace type 0 all
    // tones, 1 contact tones, 2 DIY tones.
    virtual void gotoReplaceCRBTViewWithTrk_contacts_replaceType(const TrackInfoPtr& trk,
                                                                 const QList<std::shared_ptr<ABContact>>& contacts,
                                                                 int replaceType);
    virtual void gotoSettingCRBTAfterDeletedViewWithTrk_contacts_replaceType(
        const TrackInfoPtr& trk, const QList<std::shared_ptr<ABContact>>& contacts, int replaceType);
    // A studio's work has ended: the pages its setting opened (the contact
    // picker, the replace pages, and what lies above them) leave the stack.
    virtual void endPagesOfWork(const TrackInfoPtr& work) { Q_UNUSED(work); }

    // The friend pages and the contact picker.
    virtual void gotoContactViewOnAddFriend() {}
    // The picker for one contact; action gets the chosen record id.
    virtual void gotoContactView_action(QObject* target, std::function<void(int recordID)> action)
    {
        Q_UNUSED(target);
        Q_UNUSED(action);
    }
    virtual void gotoFriendDetailWithTid(int tid) { Q_UNUSED(tid); }
    virtual void popToFriendDetialWithRecID(int recordId) { Q_UNUSED(recordId); }
    virtual void refreshTableView() {}
    virtual void gotoLibHomeView() {}
    virtual void gotoLocalHomeView() {}
    // A ring list of its own for a column (not the hub's shared one), on top.
    virtual void gotoNewRingListController_trk(const TrackInfoPtr& column, plat::ViewController* parentPage)
    {
        Q_UNUSED(column);
        Q_UNUSED(parentPage);
    }
    virtual void gotoLocalHomeViewOnDown() {}
    virtual void gotoEditableColorRingRemoteMgrView() {}
    // The 20 s poll of the ring-back tone state while the wizard waits for the carrier.
    virtual void doStartTimerOnSearchCrbt() {}
    virtual void doStopTimerOnSearchCrbt() {}
    virtual void refreshUserCenterOrderInfo() {}
    // The home page's way into the user centre, for a signed-in user: through
    // the phone check when the account has neither a verified number nor
    // carrier information.
    virtual void gotoUserCenterAfterLogined() {}
    // The built-in pictures, presented; action gets the chosen one and its
    // number (the page then closes itself), or a null picture on cancel (the
    // action closes it).
    virtual void gotoPictureHome_action(QObject* target, std::function<void(const QPixmap&, int)> action)
    {
        Q_UNUSED(target);
        Q_UNUSED(action);
    }
    // The built-in pictures for a head picture: picked gets the chosen one
    // while target lives; a cancel closes the pictures.
    void pickBuiltInPicture(QObject* target, std::function<void(const QImage&)> picked);

    // Never null.
    static IRootPage* _root();
    // Not owned; nullptr restores the silent default.
    static void set_root(IRootPage* hub);
};
