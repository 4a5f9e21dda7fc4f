/*
 * Gives the navigation hub its silent defaults and holds the process-wide pointer to the current
 * hub. Pages reach the hub through _root() and a real hub overrides the virtual methods, so a call
 * made before set_root lands on the empty bodies here. The one method with logic of its own,
 * pickBuiltInPicture, is built on the virtual gotoPictureHome_action and the page stack.
 */
#include "shell/IRootPage.h"

#include "shell/IPush.h"

#include <QImage>
#include <QPointer>

namespace {
IRootPage silentHub;
IRootPage* currentHub = &silentHub;
} // namespace

bool IRootPage::isControllerExist(const QString&)
{
    return false;
}
void IRootPage::popToRingList() {}
bool IRootPage::gotoRingListController_trk(const TrackInfoPtr&)
{
    return false;
}
void IRootPage::popToLibHome() {}
void IRootPage::gotoColorRingMgrView() {}
void IRootPage::refreshDIYController() {}
void IRootPage::popToActivityDetail() {}
void IRootPage::gotoActivityDetail(const QVariant&) {}
void IRootPage::gotoActivityExplain(const QVariant&) {}
void IRootPage::gotoDIYByActivityWith(const QVariant&) {}
void IRootPage::gotoCheckTelWithActivity_action(const plat::Action&) {}
void IRootPage::gotoZoZoraCenterController() {}
bool IRootPage::popToControllerBefore(const QString&)
{
    return false;
}
plat::ViewController* IRootPage::getFriendDetail()
{
    return nullptr;
}
plat::ViewController* IRootPage::getMenuController()
{
    return nullptr;
}
void IRootPage::gotoNotificationController_action_crbtInfo(const plat::Action&, const QVariant&) {}
void IRootPage::gotoInstallDebHome() {}
void IRootPage::gotoContactView(const TrackInfoPtr&) {}
void IRootPage::gotoRecordView(const TrackInfoPtr&) {}

void IRootPage::popToPaymentHome_action_trk(const plat::Action&, const TrackInfoPtr&) {}

void IRootPage::gotoCheckTel_action(const plat::Action&) {}

void IRootPage::gotoReplaceCRBTViewWithTrk_contacts_replaceType(const TrackInfoPtr&,
                                                                const QList<std::shared_ptr<ABContact>>&, int)
{
}

void IRootPage::gotoSettingCRBTAfterDeletedViewWithTrk_contacts_replaceType(const TrackInfoPtr&,
                                                                            const QList<std::shared_ptr<ABContact>>&,
                                                                            int)
{
}

IRootPage* IRootPage::_root()
{
    return currentHub;
}

// The pointer is stored without ownership, so a hub must stay alive while it is registered;
// passing null puts the static one back and keeps _root() from returning null.
void IRootPage::set_root(IRootPage* hub)
{
    currentHub = hub ? hub : &silentHub;
}

// Wraps gotoPictureHome_action, dropping the picture's number and handling the cancel itself. On
// the silent hub that call does nothing, so picked never runs.
void IRootPage::pickBuiltInPicture(QObject* target, std::function<void(const QImage&)> picked)
{
    // The callback may run after the target is destroyed, so it holds a guarded pointer rather
    // than the raw one.
    const QPointer<QObject> alive(target);
    gotoPictureHome_action(target, [alive, picked = std::move(picked)](const QPixmap& picture, int) {
        // A chosen picture closes the pictures by themselves; a cancel is ours to close.
        if (picture.isNull()) {
            // The cancel closes the pictures even when the target is gone; the stack is null until
            // it loads.
            if (IPush* stack = IPush::_push())
                stack->doDismissModalViewController(true);
            return;
        }
        if (alive)
            picked(picture.toImage());
    });
}
