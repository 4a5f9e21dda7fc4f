/*
 * Carries out the menu actions that turn a page's selected track into a default tone, a contact's
 * tone, a recording project or a mail. Some buttons first ask a yes/no question, whose answer
 * returns through normAlertView_clickedButtonWithTitle_tag and leads to an "Inner" step. A step
 * can stop for a download or for SPProc and be called again from its top, so its checks are
 * repeated on each pass. What must outlast a pass lives in the page and in Global. Category 1 is
 * the call tone, 2 the message tone and 3 the ring-back tone, which goes through CRBTManager and
 * SPProc instead of RingtonesManager.
 */
#include "catalogue/pages/SetAsActions.h"

#include "catalogue/pages/PageBaseAlert.h"
#include "catalogue/pages/SearchHomeController.h"
#include "contacts/ContactData.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/UserInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/MainThread.h"
#include "playback/DownList.h"
#include "playback/PlayUtil.h"
#include "ringtones/RingtoneSet.h"
#include "ringtones/RingtonesManager.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"

#include <QPointer>

using plat::MainThread;

namespace {

const QString kCl = QStringLiteral("彩铃");
const QString kTip = QStringLiteral("提示");
const QString kError = QStringLiteral("错误");
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

// Returns a reference to the static pointer so that setInstance can assign through it. It is null
// until then, and instance() falls back to its own object.
SetAsActions*& current()
{
    static SetAsActions* actions = nullptr;
    return actions;
}

void alert(const QString& title, const QString& message)
{
    PageBase::showNormAlert_message_btnTitle(title, message, QString());
}

void toast(const QString& text)
{
    PageBase::showLoading_noticeDetail_autoHidde(false, text, true);
}

void askYesNo(PageBaseAlert* page, const QString& message, int tag)
{
    // The page receives the answer together with the tag. The handler compares the button's title
    // with kYes, so the button and the comparison must share that constant.
    auto* view = new NormAlertView(kTip, message, tag, page, kNo, kYes);
    view->show();
}

// A continuation bound to the page: it dies with it.
plat::Action again(PageBaseAlert* page, void (SetAsActions::*step)(PageBaseAlert*))
{
    // The instance is looked up when the action runs, not when it is made, so a later setInstance
    // takes effect.
    QPointer<PageBaseAlert> guard(page);
    return plat::Action(page, [guard, step] {
        if (guard)
            (SetAsActions::instance()->*step)(guard);
    });
}

// The same guarded step as a plain function, for the page's callbacks. No owner object is passed
// along here, so the QPointer alone keeps it from running on a deleted page.
std::function<void()> later(PageBaseAlert* page, void (SetAsActions::*step)(PageBaseAlert*))
{
    QPointer<PageBaseAlert> guard(page);
    return [guard, step] {
        if (guard)
            (SetAsActions::instance()->*step)(guard);
    };
}

bool friendChosen()
{
    // An id of -1 stands for no friend selected.
    return Global::getSelRecoID() != -1;
}

bool hasCrbtService()
{
    // No user at all counts as having no service.
    const auto user = Global::getUserInfo();
    return user && user->iscrbt();
}

void point(const QString& code)
{
    // Sent with a null receiver: nothing here waits for the outcome.
    CMDs::CMD_record_point_upload_point(nullptr, code);
}

} // namespace

// ---------------------------------------------------------------- texts

QString SetAsActions::confirmationText(int category, bool chosen, const QString& trkName)
{
    // Single-pass arguments: a name holding "%1" stays as it is.
    switch (category) {
    case 1:
        return chosen ? QStringLiteral("是否将'%1'设置为联系人来电铃声?").arg(trkName)
                      : QStringLiteral("是否将'%1'设置为您的默认来电铃声?").arg(trkName);
    case 2:
        return chosen ? QStringLiteral("是否将'%1'设置为联系人短信铃声?").arg(trkName)
                      : QStringLiteral("是否将'%1'设置为您的默认短信铃声?").arg(trkName);
    case 3:
        // Both arguments go in with one call. Chained calls would also replace a "%2" inside the
        // track's name with the word for ring-back tone.
        return chosen ? QStringLiteral("是否将'%1'设置为联系人%2?").arg(trkName, kCl)
                      : QStringLiteral("是否将'%1'设置为您的默认%2?").arg(trkName, kCl);
    default:
        // Any other category gives an empty message.
        return QString();
    }
}

QString SetAsActions::installSource(const TrackInfoPtr& track)
{
    if (!track)
        return QString();
    // A file named by the track itself wins over the download list's path. A null track gives an
    // empty path.
    if (!track->targetFilePath.isEmpty())
        return track->targetFilePath;
    return DownList::instance()->getTrackPath(track);
}

// Tells the user itself, so callers just return on false.
bool SetAsActions::loginCheck()
{
    if (Global::isLogined())
        return true;
    alert(kError, kNoService);
    return false;
}

// ---------------------------------------------------------------- menu buttons

void SetAsActions::onSelDefault(PageBaseAlert* page)
{
    if (!loginCheck())
        return;
    // A missing track only leaves the name empty at this point; the error is shown after the
    // answer, in onSelDefaultInner.
    const QString name = page->_curSelTrk ? page->_curSelTrk->trkName : QString();
    // A friend's page leaves its friend chosen; the tone goes to that friend
    // only while the catalogue is used to change the friend's tone.
    const bool forFriend = Global::isEditRingtoneState() && friendChosen();
    askYesNo(page, confirmationText(Global::getCurrentSetupCategory(), forFriend, name), kTagDefault);
}

void SetAsActions::onSelContact(PageBaseAlert* page)
{
    if (!loginCheck())
        return;
    // Call and message tones need neither the carrier check nor the fresh tone list below.
    if (Global::getCurrentSetupCategory() != 3) {
        onSelContactInner(page);
        return;
    }
    const auto user = Global::getUserInfo();
    const auto sp = user ? user->spinfo() : nullptr;
    // Refuses a user whose istruemobile is not 0 unless the carrier info exists and its
    // isothercrbt is 1. With istruemobile at 0, or with no user, the flow goes on.
    if (user && user->istruemobile() != 0 && (!sp || sp->isothercrbt() != 1)) {
        alert(kTip, QStringLiteral("您所在的省份暂不支持联系人彩铃设置"));
        return;
    }
    // Stored before the list is requested, so that it is in place however soon that operation
    // ends.
    page->_actionColorListCallback = later(page, &SetAsActions::onSelContactInner);
    if (hasCrbtService()) {
        CRBTManager::instance()->doGetColorRingList(1);
        return;
    }
    // Without the service the default flow's gate leads the user to it.
    page->_actionColorListCallback = nullptr;
    onSelDefaultInner(page);
}

void SetAsActions::onSelDIY(PageBaseAlert* page)
{
    if (!loginCheck())
        return;
    if (!page->_curSelTrk) {
        alert(kError, kNoFile);
        return;
    }
    // False ends this pass. The whole method is handed over as the continuation, so login and
    // track are checked again when it runs.
    if (!page->doDownloadThenAct(later(page, &SetAsActions::onSelDIY)))
        return;
    if (!SPProc::SP()->onSetDIY_target_action_context(page->_curSelTrk, again(page, &SetAsActions::onSelDIY), {}))
        return;
    // Reached once both gates have let the step through; the stored continuation is dropped so
    // that it can't run this step again.
    page->forgetActionAfterDownload();
    PlayUtil::stopWithDIY();
    IRootPage::_root()->gotoRecordView(page->_curSelTrk);
}

void SetAsActions::onSelSendEmail(PageBaseAlert* page)
{
    // The track is not looked at until the user has agreed; onSelSendEmailInner does that.
    askYesNo(page, QStringLiteral("将发送邮件，是否继续？"), kTagSendEmail);
}

// ---------------------------------------------------------------- alerts

void SetAsActions::normAlertView_clickedButtonWithTitle_tag(PageBaseAlert* page, const QString& title, int tag)
{
    switch (tag) {
    case kTagRestart:
        if (title == kYes)
            Global::doRestartSpringBoard();
        else
            page->trackChimLorup_action(page->_curSelTrk ? page->_curSelTrk->trkName : QString(),
                                        QStringLiteral("成功暂不重启"));
        break;
    case kTagDefault:
        if (title == kYes)
            confirmed(page, &SetAsActions::onSelDefaultInner);
        break;
    case kTagContact:
        if (title == kYes)
            confirmed(page, &SetAsActions::onSelContactInner);
        break;
    case kTagSendEmail:
        // Doesn't go through confirmed: a mail needs no fresh ring-back tone list, whatever the
        // category.
        if (title == kYes)
            onSelSendEmailInner(page);
        break;
    case kTagCrbtFailed:
        if (title == QStringLiteral("帮助"))
            alert(kTip, QStringLiteral("哦，sorry，好像遇到了点小麻烦。请检查您的网络连接是否正常，可稍后再试。"
                                       "如网络连接正常，仍无法设置，请将意见反馈给我们，程序猿哥哥会帮您解决。"));
        break;
    default:
        break;
    }
}

void SetAsActions::confirmed(PageBaseAlert* page, void (SetAsActions::*inner)(PageBaseAlert*))
{
    // Call and message tones run the chosen step at once.
    if (Global::getCurrentSetupCategory() != 3) {
        (this->*inner)(page);
        return;
    }
    // The ring-back tone list must be fresh before a ring-back tone is set;
    // the step runs when that operation ends, whatever its outcome.
    page->_actionColorListCallback = later(page, inner);
    if (hasCrbtService()) {
        CRBTManager::instance()->doGetColorRingList(1);
        return;
    }
    page->_actionColorListCallback = nullptr;
    // Without the service this runs even if the contact step was asked for, as in onSelContact.
    onSelDefaultInner(page);
}

// ---------------------------------------------------------------- the setting flow

void SetAsActions::onSelDefaultInner(PageBaseAlert* page)
{
    // Checked on every pass, because the step also runs as a continuation, when the page's
    // selection may have changed.
    if (!page->_curSelTrk) {
        alert(kError, kNoFile);
        return;
    }
    const int category = Global::getCurrentSetupCategory();
    page->_curSetupCategory = category;
    point(Global::getCurrentSetupCategoryValOnFail(false));
    // The order of the conditions matters: doDownloadThenAct can start a download, so it is
    // reached only for a call or message tone that is not a recording.
    if (!page->_isRecord && category != 3 && !page->doDownloadThenAct(later(page, &SetAsActions::onSelDefaultInner)))
        return;
    // The second gate works like the download: false ends the pass, and the action passed in
    // starts the step over.
    if (!SPProc::SP()->onSetDefault_target_action_context(page->_curSelTrk,
                                                          again(page, &SetAsActions::onSelDefaultInner), {}))
        return;
    page->forgetActionAfterDownload();

    const bool edit = Global::isEditRingtoneState();
    const bool chosen = friendChosen();
    Global::trackEvent_action_label(QStringLiteral("铃声设置_%1_%2_%3")
                                        .arg(Global::getCurrentSetupCategoryName(),
                                             chosen ? QStringLiteral("为TA人") : QStringLiteral("为我"),
                                             edit ? QStringLiteral("本地") : QStringLiteral("在线")),
                                    QStringLiteral("设置"), page->_curSelTrk->trkName);
    // Outside editing the tone is for the user's own phone, and the result is shown right away.
    // While editing, the result becomes a state number that is stored and reported when a page
    // appears.
    if (!edit) {
        Global::trackPageview(QStringLiteral("为我/完成"));
        if (category == 1)
            doSetCallRing(page);
        else if (category == 2)
            doSetMsgRing(page);
        else if (category == 3)
            doSetClRing(page);
        return;
    }

    // 1 is a call tone set and 2 one that failed; 3 and 4 say the same for message tones. 0 means
    // nothing to report.
    int state = 0;
    if (chosen) {
        const ABContactPtr contact = ContactData::getContactWithRecoID(Global::getSelRecoID());
        if (category == 3) {
            // Ring-back tones leave here without a state, so afterFriendSetting neither records a
            // result nor leaves the page for them.
            doChangeContactCRBT(page);
            return;
        }
        // A friend no longer in the address book makes an empty list: the setting fails.
        QList<ABContactPtr> contacts;
        if (contact)
            contacts << contact;
        if (category == 1)
            state = RingtoneSet::shared()->doSetRingtone_trk_isUpdate(contacts, page->_curSelTrk, true) ? 1 : 2;
        else if (category == 2)
            state = RingtoneSet::shared()->doSetMessagetone_trk_isUpdate(contacts, page->_curSelTrk, true) ? 3 : 4;
    } else {
        if (category == 3) {
            doChangeDefaultCRBT(page);
            return;
        }
        const bool sms = category == 2;
        point(sms ? QStringLiteral("212") : QStringLiteral("202"));
        const TrackInfoPtr trk = page->_curSelTrk;
        const int installed = RingtonesManager::setAsRingtone_trkID_recordID_displayName(
            installSource(trk), qint32(trk->trkID), QString(), trk->trkName);
        // A failed install leaves no tone to make the default.
        const bool ok = installed == RingtonesManager::kSuccess
                        && (sms ? RingtonesManager::setDefaultRingtoneOnMsg() : RingtonesManager::setDefaultRingtone())
                               == RingtonesManager::kSuccess;
        // For a message tone whose install fails, ok is false and the state is 4; a call tone that
        // was installed and made the default gives 1.
        state = sms ? (ok ? 3 : 4) : (ok ? 1 : 2);
    }
    afterFriendSetting(page, state);
}

void SetAsActions::afterFriendSetting(PageBaseAlert* page, int state)
{
    // Stored before the pop, so that a page appearing because of it can already read the state in
    // reportSetStateOnAppear.
    Global::setRingtoneSetState(state);
    if (IPush* stack = IPush::_push()) {
        if (plat::ViewController* detail = IRootPage::_root()->getFriendDetail())
            stack->doPopToViewController_animated(detail, true);
    }
    // A search page is also reset: its requests are dropped, its text is emptied and the library
    // home leaves the search.
    if (auto* search = qobject_cast<SearchHomeController*>(page))
        search->onCancelClick();
    PlayUtil::stop();
    page->doRemoveCellMenu();
}

void SetAsActions::doSetCallRing(PageBaseAlert* page)
{
    setDeviceTone(page, false);
}

void SetAsActions::doSetMsgRing(PageBaseAlert* page)
{
    setDeviceTone(page, true);
}

void SetAsActions::setDeviceTone(PageBaseAlert* page, bool sms)
{
    const TrackInfoPtr trk = page->_curSelTrk;
    point(sms ? QStringLiteral("212") : QStringLiteral("202"));
    const int installed = RingtonesManager::setAsRingtone_trkID_recordID_displayName(
        installSource(trk), qint32(trk->trkID), QString(), trk->trkName);
    // Holds the install's own code if that failed, and otherwise the code from making the tone the
    // default. The default is therefore never touched after a failed install.
    const int result = installed != RingtonesManager::kSuccess ? installed
                       : sms ? RingtonesManager::setDefaultRingtoneOnMsg()
                             : RingtonesManager::setDefaultRingtone();
    if (result == RingtonesManager::kSuccess) {
        // A tone that was set still needs a restart; the answer comes back under kTagRestart.
        askYesNo(page, kRestartMessage, kTagRestart);
        return;
    }
    reportFailure(page);
    page->trackChimLorup_action(trk->trkName, QStringLiteral("失败"));
    point(Global::getCurrentSetupCategoryValOnFail(true));
}

void SetAsActions::reportFailure(PageBaseAlert* page)
{
    // The deb version gets just an alert. Otherwise a toast shows and, after a delay, the page
    // moves on to the install page, unless it was deleted in the meantime.
    if (Global::isDebVersion()) {
        alert(kTip, kSetFailed);
        return;
    }
    toast(kSetFailed);
    QPointer<PageBaseAlert> guard(page);
    MainThread::callLater(page, kInstallPageDelayMs, [guard] {
        if (guard)
            guard->delayGotoInstallDebHome();
    });
}

void SetAsActions::doSetClRing(PageBaseAlert* page)
{
    CRBTManager* manager = CRBTManager::instance();
    // A null contact asks about the user's own default ring-back tone; doChangeContactCRBT passes
    // the contact instead.
    if (manager->canContactSetCRBT(nullptr))
        SPProc::SP()->setCRBT(page->_curSelTrk);
    else
        manager->crbtCannotSettingVerifyingDefaultColorRingAlert();
}

void SetAsActions::doChangeDefaultCRBT(PageBaseAlert* page)
{
    doSetClRing(page);
}

// Returns whether the caller may go on. A personal track, or one the manager holds no copy of, is
// used as it is. A copy with diystate 2 replaces the page's selection; with another value the user
// is told that it is not in effect yet, and the result is false.
bool SetAsActions::takeCarrierCopy(PageBaseAlert* page)
{
    const TrackInfoPtr trk = page->_curSelTrk;
    if (trk->isPersonalCRBT)
        return true;
    const TrackInfoPtr copy = CRBTManager::instance()->sourceTrackWithSourceID(qint32(trk->trkID));
    if (!copy)
        return true;
    if (copy->diystate != 2) {
        alert(kTip, QStringLiteral("您已设置过该条%1，尚未生效，请耐心等待。").arg(kCl));
        return false;
    }
    // Swapped on the page itself, so that later code reads the copy: doChangeContactCRBT takes the
    // callers from it and onSelContactInner opens the contact page with it.
    page->_curSelTrk = copy;
    return true;
}

// Each check ends with its own message, so the request at the end goes out only for a known
// contact with a number. takeCarrierCopy must come before the callers are read, because it can
// change the selected track.
void SetAsActions::doChangeContactCRBT(PageBaseAlert* page)
{
    const ABContactPtr contact = ContactData::getContactWithRecoID(Global::getSelRecoID());
    if (!contact) {
        alert(kTip, QStringLiteral("查无此联系人"));
        return;
    }
    const QStringList numbers = ContactData::getAllPhoneNumbersWithContact(contact);
    if (numbers.isEmpty()) {
        alert(kTip, QStringLiteral("该联系人未设置号码"));
        return;
    }
    CRBTManager* manager = CRBTManager::instance();
    if (!manager->canContactSetCRBT(contact)) {
        manager->crbtCannotSettingVerifyingContactColorRingAlert();
        return;
    }
    if (!takeCarrierCopy(page))
        return;
    const QVariantMap callers = page->_curSelTrk->callerDictionary();
    if (ContactData::isContactPhones_inPhoneDict(numbers, callers)) {
        toast(QStringLiteral("该联系人已被设置"));
        return;
    }
    // The request carries the contacts already served as well as the new one: a tone that plays
    // for A and B and is now set for C is sent with A, B and C.
    QList<ABContactPtr> contacts = ContactData::contactsInAddressBookByPhones(callers);
    contacts << contact;
    SPProc::SP()->setContactCRBT_contacts(page->_curSelTrk, contacts);
}

// ---------------------------------------------------------------- contacts, mail

void SetAsActions::onSelContactInner(PageBaseAlert* page)
{
    if (!page->_curSelTrk) {
        alert(kError, kNoFile);
        return;
    }
    const int category = Global::getCurrentSetupCategory();
    page->_curSetupCategory = category;
    // A ring-back tone skips the download, and so no local file is needed for it here.
    if (category != 3 && !page->doDownloadThenAct(later(page, &SetAsActions::onSelContactInner)))
        return;
    if (!SPProc::SP()->onSetContact_target_action_context(page->_curSelTrk,
                                                          again(page, &SetAsActions::onSelContactInner), {}))
        return;
    page->forgetActionAfterDownload();
    // Playback is only paused, while the recording flow stops it.
    PlayUtil::pause();
    // Has to come before the contact page opens, as that page is given whatever track is selected
    // by then.
    if (category == 3 && !takeCarrierCopy(page))
        return;
    IRootPage::_root()->gotoContactView(page->_curSelTrk);
}

void SetAsActions::onSelSendEmailInner(PageBaseAlert* page)
{
    if (!page->_curSelTrk) {
        alert(kError, kNoFile);
        return;
    }
    page->_curSetupCategory = Global::getCurrentSetupCategory();
    // Asked for in every category, ring-back tones included, unlike in the default and contact
    // steps.
    if (!page->doDownloadThenAct(later(page, &SetAsActions::onSelSendEmailInner)))
        return;
    // Passes the same SPProc gate as setting a default tone, but with the mail step as the
    // continuation.
    if (!SPProc::SP()->onSetDefault_target_action_context(page->_curSelTrk,
                                                          again(page, &SetAsActions::onSelSendEmailInner), {}))
        return;
    page->forgetActionAfterDownload();
    page->doAudioCut();
}

// ---------------------------------------------------------------- report on appearance

void SetAsActions::reportSetStateOnAppear(PageBaseAlert* page)
{
    // Copied first, since the stored state is reset below before the delayed reports run.
    const int state = Global::getRingtoneSetState();
    QPointer<PageBaseAlert> guard(page);
    // Success leads to the restart question and failure to reportFailure, both after a delay and
    // only if the page still exists then.
    if (state == 1 || state == 3) {
        MainThread::callLater(page, kReportDelayMs, [guard] {
            if (guard)
                askYesNo(guard, kRestartMessage, kTagRestart);
        });
    } else if (state == 2 || state == 4) {
        MainThread::callLater(page, kReportDelayMs, [guard] {
            if (guard)
                SetAsActions::instance()->reportFailure(guard);
        });
    }
    // Back to 0 so that one setting is reported once, not each time a page appears.
    Global::setRingtoneSetState(0);
    page->zetWatchEventObj(CRBTManager::instance());
}

// ---------------------------------------------------------------- instance

SetAsActions* SetAsActions::instance()
{
    // Built on first use and kept for the life of the program, so callers get an object even if
    // setInstance was never called.
    static SetAsActions fallback;
    return current() ? current() : &fallback;
}

void SetAsActions::setInstance(SetAsActions* actions)
{
    // The pointer is only borrowed: nothing here deletes it, so it must be replaced before its
    // object goes away. Passing null brings the fallback back.
    current() = actions;
}
