/*
 * Decides whether a tone action may go on, and sends tone settings to the manager. A gate stores
 * the caller's action and runs a check: true lets the caller go on at once, false means it was
 * refused or that a wizard or prompt is open. When that is done, runActionAfterSucc() repeats the
 * check if there is one and runs the stored action. The setting methods first settle which tone is
 * meant, then look for room, then pass the work on. Both share the current tone and continuation,
 * which cleanState() wipes.
 */
#include "crbt/SPProcGeneral.h"

#include "contacts/ContactData.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/setUtil.h"
#include "core/ShellHooks.h"
#include "core/UserInfo.h"
#include "core/UserSPInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/SetCrbtInfo.h"
#include "platform/MainThread.h"
#include "shell/IRootPage.h"

namespace {

const QString kCRBT = QStringLiteral("彩铃");

std::shared_ptr<UserInfo> currentUser()
{
    return Global::getUserInfo();
}

} // namespace

SPProcGeneral::SPProcGeneral(const std::shared_ptr<UserSPInfo>& spinfo)
    : m_spinfo(spinfo)
{
    m_paymentType = paymentTypeOf(spinfo);
    if (spinfo) {
        // This limit comes first because the next two fall back to it. With crbtmax -1,
        // onsetcrbtmax -1 and diymax 5 the results are 50, 50 and 5. A zero in these three is kept
        // as a real limit of none.
        m_crbtmax = spinfo->crbtmax() < 0 ? 50 : spinfo->crbtmax();
        m_onsetcrbtmax = spinfo->onsetcrbtmax() < 0 ? m_crbtmax : spinfo->onsetcrbtmax();
        m_diymax = spinfo->diymax() < 0 ? m_crbtmax : spinfo->diymax();
        // A record that left it out reads 0: like a negative value, no limit was given.
        m_setnummax = spinfo->setnummax() > 0 ? spinfo->setnummax() : -1;
    }
}

SPProcGeneral::~SPProcGeneral() = default;

// When isonlinetodiy is 1, both services must be present or the result is PaymentNone. Otherwise
// isonline decides first: isonline 1 with isdiy 0 gives PaymentSPOnly, while isonline 0 with isdiy
// 1 still gives PaymentNone.
int SPProcGeneral::paymentTypeOf(const std::shared_ptr<UserSPInfo>& spinfo)
{
    if (!spinfo)
        return PaymentNone;
    if (spinfo->isonlinetodiy() == 1)
        return spinfo->isonline() == 1 && spinfo->isdiy() == 1 ? PaymentDIYFirst : PaymentNone;
    if (spinfo->isonline() != 1)
        return PaymentNone;
    return spinfo->isdiy() == 1 ? PaymentDIYAndSP : PaymentSPOnly;
}

// Works from the logged-in user's information at the time of the call, whereas m_paymentType is
// fixed when a processor is built.
int SPProcGeneral::currentPaymentType()
{
    const std::shared_ptr<UserInfo> user = currentUser();
    return paymentTypeOf(user ? user->spinfo() : nullptr);
}

// Leaves m_isFinish and m_onePlaceTrk alone: loopCheck() needs the first after a gate has called
// this during a resume, and the second must outlast later gates for as long as its prompt is open.
void SPProcGeneral::cleanState()
{
    m_currentTrk.reset();
    m_currentContacts.clear();
    m_hasContacts = false;
    m_action.clear();
    m_context = QVariant();
    m_loopCheckProcess = nullptr;
    m_actionAfterSucc = AfterSucc::User;
    m_flags.clear();
    m_currentFlag.clear();
}

// Clears first, so prompts accepted for an earlier action do not count for this one. There is one
// slot: a new gate replaces a continuation still waiting.
void SPProcGeneral::storeContinuation(const TrackInfoPtr& trk, const plat::Action& action, const QVariant& context)
{
    cleanState();
    m_currentTrk = trk;
    m_action = action;
    m_context = context;
}

// The category in which the payment and capacity checks apply; in other categories they let the
// caller through.
bool SPProcGeneral::inCRBTCategory() const
{
    return Global::getCurrentSetupCategory() == 3;
}

bool SPProcGeneral::loopCheck(const std::function<bool()>& check)
{
    if (m_isFinish) {
        // The caller's action calling its gate again during a resume.
        cleanState();
        return true;
    }
    // Both fields are set before the check runs, because the check may open a wizard or prompt
    // whose resume reads them.
    m_loopCheckProcess = check;
    m_actionAfterSucc = AfterSucc::Loop;
    return check();
}

// Loop is set only by loopCheck(). A continuation stored without it resumes by running its action
// directly, with no second check.
void SPProcGeneral::runActionAfterSucc()
{
    if (m_actionAfterSucc == AfterSucc::Loop)
        loopAction();
    else
        userAction();
}

// Resumes a gate after a wizard or prompt. The prompt just answered is marked as passed, then the
// whole check runs again. If that opens a further wizard or prompt, this returns false and the
// continuation stays stored for the next resume.
bool SPProcGeneral::loopAction()
{
    if (!m_loopCheckProcess)
        return false;
    if (!m_currentFlag.isEmpty())
        m_flags.insert(m_currentFlag, true);
    // A copy is called, so the function stays alive even if m_loopCheckProcess is cleared or
    // replaced during the call.
    const std::function<bool()> check = m_loopCheckProcess;
    if (!check())
        return false;
    // Raised only around the action, which usually begins at the same gate again: loopCheck() sees
    // the flag and lets it through without another prompt. Lowering it before the action has run
    // would ask the user again.
    m_isFinish = true;
    userAction();
    m_isFinish = false;
    cleanState();
    return true;
}

bool SPProcGeneral::userAction()
{
    // A copy: the action may call a gate, which forgets the stored one.
    const plat::Action action = m_action;
    if (!action.isValid())
        return false;
    // The call has to wait for the action, as loopAction() lowers m_isFinish right after it
    // returns.
    plat::MainThread::runAndWait([&action] { action(); });
    return true;
}

// shared_from_this() needs a processor already owned by a shared_ptr, as those made in SPProc are;
// this must not be reached from a constructor.
void SPProcGeneral::openWizard()
{
    // The wizard replaces the processor before it resumes: its resume keeps this one.
    const std::shared_ptr<SPProcGeneral> self = shared_from_this();
    IRootPage::_root()->popToPaymentHome_action_trk(plat::Action(this, [self] { self->runActionAfterSucc(); }), nullptr);
}

// With no user the service counts as not open, and the wizard is shown. False means that the
// caller's action now waits for that wizard.
bool SPProcGeneral::checkOpenCRBT()
{
    const std::shared_ptr<UserInfo> user = currentUser();
    if (user && user->iscrbt())
        return true;
    openWizard();
    return false;
}

bool SPProcGeneral::checkOpenDIY()
{
    const std::shared_ptr<UserInfo> user = currentUser();
    if (user && user->isdiy())
        return true;
    // Nothing to open: without carrier information, without a DIY service at the carrier, or with
    // option 10, the caller goes on although the user has no DIY service.
    if (!m_spinfo || m_spinfo->isdiy() != 1 || m_spinfo->openDiyOption() == 10)
        return true;
    openWizard();
    return false;
}

bool SPProcGeneral::PaymentProcess()
{
    // The category is tested here as well as in the gate, since loopAction() repeats this check
    // later, when another category may be current.
    if (!inCRBTCategory())
        return true;
    switch (m_paymentType) {
    case PaymentNone:
        CRBTManager::instance()->crbtMgrNotSupportAlert();
        return false;
    case PaymentDIYFirst:
    case PaymentDIYAndSP:
    case PaymentSPOnly:
        // At most one wizard opens per pass: the DIY service is looked at only once the first
        // service is open. The repeated check after the first wizard is what reaches the second.
        return checkOpenCRBT() && checkOpenDIY();
    default:
        return true;
    }
}

// Differs from PaymentProcess() in refusing PaymentSPOnly, which has no DIY service for the user's
// own tones.
bool SPProcGeneral::DIYPaymentProcess()
{
    if (!inCRBTCategory())
        return true;
    switch (m_paymentType) {
    case PaymentNone:
    case PaymentSPOnly:
        CRBTManager::instance()->crbtMgrNotSupportAlert();
        return false;
    case PaymentDIYFirst:
    case PaymentDIYAndSP:
        return checkOpenCRBT() && checkOpenDIY();
    default:
        return true;
    }
}

bool SPProcGeneral::DIYOpenSheetProcess()
{
    if (!inCRBTCategory())
        return true;
    CRBTManager* manager = CRBTManager::instance();
    // A weak pointer, unlike the wizard's resume: a prompt answered after this processor has been
    // released does nothing.
    const QPointer<SPProcGeneral> self(this);
    auto answer = [self](const QString& title, int tag) {
        if (self)
            self->normAlertView_clickedButtonWithTitle_tag(title, tag);
    };
    // With the DIY places full, the first pass shows the prompt and returns false. Its answer
    // makes loopAction() set the flag, and the second pass returns true here, without going on to
    // the test of the whole library.
    if (manager->isDIYColorRingFull()) {
        if (m_flags.value(kFlagDIYFull))
            return true;
        // Set before the prompt opens, so that its answer finds which flag to mark as passed.
        m_currentFlag = kFlagDIYFull;
        manager->crbtDIYColorRingFullAlertWithDelegate_tag(answer, CRBTManager::kTagDIYFull);
        return false;
    }
    if (manager->isPersonalColorRingFull()) {
        if (m_flags.value(kFlagPersonalFull))
            return true;
        m_currentFlag = kFlagPersonalFull;
        manager->crbtColorRingFullAlertWithDelegate_tag(answer, CRBTManager::kTagPersonalFull);
        return false;
    }
    return true;
}

// The continuation is stored even outside the category, where true is returned with no check
// attached to it. False covers both a refusal and a wait, so the caller must stop in either case
// and leave any resume to the stored action.
bool SPProcGeneral::gateInCRBTCategory(const TrackInfoPtr& trk, const plat::Action& action, const QVariant& context,
                                       const std::function<bool()>& check)
{
    storeContinuation(trk, action, context);
    if (!inCRBTCategory())
        return true;
    return loopCheck(check);
}

bool SPProcGeneral::onSetDefault_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                       const QVariant& context)
{
    // The check is kept in a member of this same object, so the plain this it captures does not
    // outlive the processor.
    return gateInCRBTCategory(trk, action, context, [this] { return PaymentProcess(); });
}

bool SPProcGeneral::onSetContact_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                       const QVariant& context)
{
    return onSetDefault_target_action_context(trk, action, context);
}

bool SPProcGeneral::onDIYSetDefault_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                          const QVariant& context)
{
    return gateInCRBTCategory(trk, action, context, [this] { return DIYPaymentProcess(); });
}

bool SPProcGeneral::onDIYSetContact_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                          const QVariant& context)
{
    return onDIYSetDefault_target_action_context(trk, action, context);
}

bool SPProcGeneral::onDIYChangeRingtone_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                              const QVariant& context)
{
    return onDIYSetDefault_target_action_context(trk, action, context);
}

// Looks only at free places; whether the services are open is not tested by this gate.
bool SPProcGeneral::onDIYOpenSheet_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                         const QVariant& context)
{
    return gateInCRBTCategory(trk, action, context, [this] { return DIYOpenSheetProcess(); });
}

bool SPProcGeneral::onSetDIY_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                   const QVariant& context)
{
    // No check is made, but storing still discards whatever an earlier gate left waiting. The
    // play, download and restore gates do the same.
    storeContinuation(trk, action, context);
    return true;
}

bool SPProcGeneral::onPlayRing_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                     const QVariant& context)
{
    storeContinuation(trk, action, context);
    return true;
}

bool SPProcGeneral::onDownRing_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                     const QVariant& context)
{
    storeContinuation(trk, action, context);
    return true;
}

bool SPProcGeneral::onRestoreRing_action_context(const plat::Action& action, const QVariant& context)
{
    storeContinuation(nullptr, action, context);
    return true;
}

// Stores nothing, so a refused upload is not resumed later and a continuation already waiting is
// kept.
bool SPProcGeneral::onUpload(const TrackInfoPtr&)
{
    if (m_paymentType == PaymentDIYFirst || m_paymentType == PaymentDIYAndSP)
        return true;
    CRBTManager::instance()->crbtMgrNotSupportAlert();
    return false;
}

bool SPProcGeneral::onGotoColorRingMgrViewWithTarget_action_context(const plat::Action& action,
                                                                    const QVariant& context)
{
    // This gate applies in every category and skips loopCheck(). After a wizard the action
    // therefore runs directly, and a DIY service still closed is not asked about again unless the
    // action calls a gate itself.
    storeContinuation(nullptr, action, context);
    if (!setUtil::canConnectNet()) {
        ShellHooks::instance()->showLoading_noticeDetail_autoHidde(
            false, setUtil::isOnly3G() ? QStringLiteral("当前网络处于2G/3G状态,只在WiFi下使用") : QStringLiteral("当前处于离线状态"),
            true);
        return false;
    }
    if (m_paymentType == PaymentNone) {
        CRBTManager::instance()->crbtMgrNotSupportAlert();
        return false;
    }
    return checkOpenCRBT() && checkOpenDIY();
}

bool SPProcGeneral::isCRBTCellExpand(const TrackInfoPtr& trk) const
{
    return trk && trk->diystate == 2;
}

bool SPProcGeneral::isCRBTCellExpandWhenReplace(const TrackInfoPtr& trk) const
{
    return trk && (trk->diystate == 0 || trk->diystate == 2 || trk->diystate == 4);
}

void SPProcGeneral::alert(const QString& message)
{
    ShellHooks::instance()->showNormAlert(QStringLiteral("提示"), message, {QStringLiteral("知道了")}, 0, nullptr);
}

// Needs a non-null track. A personal tone answers for itself; another is matched by its identifier
// as text, so trkID 1234 matches a default tone whose sourceid is "1234". Default tones of
// sourcetype 1 are passed over in that search.
bool SPProcGeneral::isAlreadyDefault(const TrackInfoPtr& trk) const
{
    if (trk->isPersonalCRBT)
        return trk->isDefaultColorRing();
    const QString id = QString::number(trk->trkID);
    for (const TrackInfoPtr& tone : CRBTManager::instance()->defaultColorRingList()) {
        if (tone->sourcetype != 1 && tone->sourceid == id)
            return true;
    }
    return false;
}

TrackInfoPtr SPProcGeneral::libraryCopyOf(const TrackInfoPtr& trk) const
{
    // Catalogue identifiers are 32-bit; a larger one has no copy.
    if (trk->trkID < std::numeric_limits<qint32>::min() || trk->trkID > std::numeric_limits<qint32>::max())
        return trk;
    const TrackInfoPtr copy = CRBTManager::instance()->sourceTrackWithSourceID(qint32(trk->trkID));
    return copy ? copy : trk;
}

// True means that the request was handed to the manager, not that the tone is set. False covers
// refusals as well as cases where a prompt or replace page has taken over.
bool SPProcGeneral::setCRBT(const TrackInfoPtr& given)
{
    cleanState();
    if (!given)
        return false;
    m_currentTrk = given;
    m_hasContacts = false;
    CRBTManager* manager = CRBTManager::instance();
    if (isAlreadyDefault(given)) {
        manager->crbtAlreadySettingDefaultRingAlert();
        return false;
    }
    const ToneState tone = resolveTone(given);
    if (tone == ToneState::Refused)
        return false;
    // Reads m_currentTrk when called, after resolveTone() may have exchanged it for the library
    // copy, so the page gets that copy.
    const auto openReplacePage = [this](int replaceType) {
        IRootPage::_root()->gotoReplaceCRBTViewWithTrk_contacts_replaceType(m_currentTrk, {}, replaceType);
    };
    // A tone that is ready in the library already has its place, so a full library does not stop
    // it.
    if (tone == ToneState::NeedsPlace && !checkCapacity(openReplacePage))
        return false;
    return doSetCrbtWithTrk_contacts_mode(m_currentTrk, {}, false, 1);
}

bool SPProcGeneral::setContactCRBT_contacts(const TrackInfoPtr& given, const QList<ABContactPtr>& contacts)
{
    cleanState();
    if (!given)
        return false;
    m_currentTrk = given;
    m_currentContacts = contacts;
    m_hasContacts = true;
    CRBTManager* manager = CRBTManager::instance();
    // The limit on contacts is tested before the tone is resolved, so it also stops a tone that is
    // already in the library.
    if (manager->isContactUserFull(contacts)) {
        manager->crbtContactsIsFullAlert();
        return false;
    }
    const ToneState tone = resolveTone(given);
    if (tone == ToneState::Refused)
        return false;
    // An empty list clears the callers only of a tone the library holds. For a tone that still
    // needs a place it goes on through the usual steps.
    if (tone == ToneState::ReadyInLibrary && contacts.isEmpty()) {
        // No contacts: the tone's callers are cleared.
        manager->doReplaceSetting_replacedTrk_contacts(nullptr, m_currentTrk, {}, false);
        return true;
    }
    // The set-after-delete page works on the tone the caller passed, not on its library copy.
    const auto openSettingPage = [&given, &contacts](int replaceType) {
        IRootPage::_root()->gotoSettingCRBTAfterDeletedViewWithTrk_contacts_replaceType(given, contacts, replaceType);
    };
    if (tone == ToneState::NeedsPlace && !checkCapacity(openSettingPage))
        return false;
    return doSetContactCrbtWithTrk_contacts(m_currentTrk, contacts);
}

// Sorts a non-null tone into three cases. With a local record but no registration it was never
// uploaded and is refused. With both, it is ready if the library lists its identifier and
// otherwise needs a place. Without a record, the library copy decides: none means a place is
// needed, diystate 2 means ready, and other states are refused as not yet in effect.
SPProcGeneral::ToneState SPProcGeneral::resolveTone(const TrackInfoPtr& given)
{
    const bool hasRecord = !given->trkRecordID.isEmpty();
    if (hasRecord && !given->isPersonalCRBT) {
        alert(QStringLiteral("当前设置的%1未进行上传，设置失败。").arg(kCRBT));
        return ToneState::Refused;
    }
    if (hasRecord) {
        // A draft whose registration the library holds (set elsewhere, or
        // put in a free place by its upload) takes no place of its own.
        const QList<TrackInfoPtr>& library = CRBTManager::instance()->colorRingList();
        const bool listed = std::any_of(library.cbegin(), library.cend(),
                                        [&given](const TrackInfoPtr& t) { return t->trkID == given->trkID; });
        return listed ? ToneState::ReadyInLibrary : ToneState::NeedsPlace;
    }
    const TrackInfoPtr trk = given->isPersonalCRBT ? given : libraryCopyOf(given);
    // The setting methods read this member after the call, so they go on with the library copy
    // rather than the tone they were given.
    m_currentTrk = trk;
    if (!trk->isPersonalCRBT)
        return ToneState::NeedsPlace;
    if (trk->diystate == 2)
        return ToneState::ReadyInLibrary;
    alert(QStringLiteral("您已设置过该条%1，尚未生效，请耐心等待。").arg(kCRBT));
    return ToneState::Refused;
}

// DIY places are tested before the whole library, so when both are full the user is asked to give
// up a DIY tone. False only ends this call: the prompt or page opened here may carry the setting
// on. Replace type 2 stands for full DIY places, 0 for a full library.
bool SPProcGeneral::checkCapacity(const std::function<void(int replaceType)>& openReplacePage)
{
    CRBTManager* manager = CRBTManager::instance();
    if (manager->isDIYColorRingFull()) {
        if (m_diymax == 1)
            doReplaceCrbtOnOneDiyPlaceOnly();
        else
            openReplacePage(2);
        return false;
    }
    if (manager->isPersonalColorRingFull()) {
        openReplacePage(0);
        return false;
    }
    return true;
}

bool SPProcGeneral::doSetContactCrbtWithTrk_contacts(const TrackInfoPtr& trk, const QList<ABContactPtr>& contacts)
{
    CRBTManager* manager = CRBTManager::instance();
    // A tone that already serves contacts takes no further contact place, so the limit does not
    // hold it back.
    const bool alreadyContactTone = trk->isPersonalCRBT && trk->isContactColorRing();
    if (manager->isContactColorRingFull() && !alreadyContactTone) {
        // With no contact place left, a tone that the manager finds superseded by these contacts
        // is replaced without asking. Only when there is none does the user choose on the replace
        // page, and the call returns false.
        if (const TrackInfoPtr superseded = manager->subsetContactRingFromContacts_except(contacts, trk)) {
            manager->doReplaceSetting_replacedTrk_contacts(trk, superseded, contacts, true);
            return true;
        }
        IRootPage::_root()->gotoReplaceCRBTViewWithTrk_contacts_replaceType(trk, contacts, 1);
        return false;
    }
    return doSetCrbtWithTrk_contacts_mode(trk, contacts, true, 1);
}

bool SPProcGeneral::doSetCrbtWithTrk_contacts_mode(const TrackInfoPtr& trk, const QList<ABContactPtr>& contacts,
                                                   bool hasContacts, int mode)
{
    if (hasContacts) {
        // Tested before anything is recorded or sent, so contacts without a usable number leave no
        // templates behind.
        if (ContactData::getAllPhoneNumberWithContacts(contacts).isEmpty()) {
            alert(QStringLiteral("联系人号码有误，无法设置%1").arg(kCRBT));
            return false;
        }
        for (const ABContactPtr& contact : contacts)
            LocalRecordManager::doAddTemplateWithContact(contact);
    }
    // hasContacts is passed beside the list, because an empty list alone does not tell a default
    // setting from one for contacts.
    const SetCrbtInfoPtr info = SetCrbtInfo::fromTrack_contacts(trk, contacts, hasContacts);
    info->mode = mode;
    CRBTManager::instance()->doSetCRBT(info);
    ShellHooks::instance()->showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), true);
    // No delegate is given, so this object gets no reply to the report and the setting does not
    // depend on it.
    CMDs::CMD_record_point_upload_point(nullptr, Global::getCurrentSetupCategoryValOnFail(true));
    Global::trackEvent_action_label(QStringLiteral("铃声设置_%1_%2_%3")
                                        .arg(Global::getCurrentSetupCategoryName(),
                                             hasContacts ? QStringLiteral("为TA人") : QStringLiteral("为我"),
                                             mode == 2 ? QStringLiteral("本地") : QStringLiteral("在线")),
                                    QStringLiteral("设置"), trk->trkName);
    return true;
}

// With a single DIY place there is nothing to choose, so a yes/no prompt about the tone in that
// place stands in for the replace page. If the list is empty, no prompt is shown.
void SPProcGeneral::doReplaceCrbtOnOneDiyPlaceOnly()
{
    const QList<TrackInfoPtr>& diy = CRBTManager::instance()->diyColorRingList();
    if (diy.isEmpty())
        return;
    // The prompt keeps its own tone and contacts, whatever later gates store.
    const TrackInfoPtr trk = m_currentTrk;
    const QList<ABContactPtr> contacts = m_currentContacts;
    const bool hasContacts = m_hasContacts;
    const TrackInfoPtr replaced = diy.first();
    // Marks the work this prompt belongs to. Once workEnded() clears it, or a later prompt
    // overwrites it, the answer no longer matches its own trk and is dropped.
    m_onePlaceTrk = trk;
    const QString message = QStringLiteral("受限于运营商%1容量，须替代个人%1库中\"%2\"%1才能生效，是否继续？")
                                .arg(kCRBT, replaced->trkName);
    // The captured values are enough to carry out the replacement after this processor has been
    // released; the weak pointer serves only to compare the mark while it still exists.
    ShellHooks::instance()->showNormAlert(
        QStringLiteral("提示"), message, {QStringLiteral("否"), QStringLiteral("是")}, kTagOnePlace,
        [self = weak_from_this(), trk, contacts, hasContacts, replaced](const QString& button, int) {
            // A prompt whose work has ended answers nothing.
            if (const std::shared_ptr<SPProcGeneral> sp = self.lock(); sp && sp->m_onePlaceTrk != trk)
                return;
            if (button != QStringLiteral("是"))
                return;
            CRBTManager::instance()->doReplace_replacedTrk_contacts(trk, replaced, contacts, hasContacts);
            ShellHooks::instance()->showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), false);
        });
}

// Compares the pointers, not the identifiers: the end of another work, even one for the same tone,
// leaves the open prompt valid.
void SPProcGeneral::workEnded(const TrackInfoPtr& work)
{
    if (!work || work != m_onePlaceTrk)
        return;
    m_onePlaceTrk.reset();
}

// Takes up the gate that DIYOpenSheetProcess() stopped; loopAction() then marks m_currentFlag as
// passed. Other tags are ignored.
void SPProcGeneral::normAlertView_clickedButtonWithTitle_tag(const QString&, int tag)
{
    if (tag == CRBTManager::kTagPersonalFull || tag == CRBTManager::kTagDIYFull)
        runActionAfterSucc();
}
