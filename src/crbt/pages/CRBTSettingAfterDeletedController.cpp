/*
 * Makes room in a full library in two steps: it deletes the tone the user picked, then sets the
 * pending one through a separate operation. The confirm alert starts the deletion at once or, when
 * the pending tone carries an identifier, after DraftRegistration::ask has told where the carrier
 * keeps it. Events arrive in onSetting, and m_phase sends them to onDeleted (0) or onSet (1);
 * onDeleted starts the second step through setPending. m_phase must therefore change before the
 * next setting is asked for.
 */
#include "crbt/pages/CRBTSettingAfterDeletedController.h"

#include "core/CMDs.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTOperation.h"
#include "crbt/CRBTReplace.h"
#include "crbt/CRBTSetting.h"
#include "crbt/DraftRegistration.h"
#include "crbt/SetCrbtInfo.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "playback/PlayUtil.h"
#include "shell/IRootPage.h"

using namespace plat;

namespace {

const QString kCRBT = QStringLiteral("彩铃");

} // namespace

CRBTSettingAfterDeletedController::CRBTSettingAfterDeletedController(QObject* parent) : CRBTReplaceController(parent) {}

void CRBTSettingAfterDeletedController::doLoadDataWithReplaceTrk_contacts_replaceType(
    const TrackInfoPtr& trk, const QList<ABContactPtr>& contacts, int replaceType)
{
    CRBTReplaceController::doLoadDataWithReplaceTrk_contacts_replaceType(trk, contacts, replaceType);
    // The page is used again for later requests, and the last one may have left the phase at 1;
    // the end of the next deletion would then be read as the end of a setting.
    m_phase = 0;
}

void CRBTSettingAfterDeletedController::normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert,
                                                                                 const QString& title, int tag)
{
    if (tag != kTagConfirm) {
        CRBTReplaceController::normAlertView_clickedButtonWithTitle_tag(alert, title, tag);
        return;
    }
    if (title != QStringLiteral("是") || !_curSelTrk)
        return;
    // The tone asked about is the one deleted, whatever was chosen since.
    const TrackInfoPtr chosen = _curSelTrk;
    const TrackInfoPtr pending = replaceTrk();
    // Without an identifier there is no registration to ask about, so the deletion starts at once.
    if (!pending || pending->trkRecordID.isEmpty()) {
        deleteChosen(chosen);
        return;
    }
    // A draft takes the place only once the carrier is known to hold its registration.
    lockWholeView();
    // The answer can come after the page is destroyed; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<CRBTSettingAfterDeletedController> self(this);
    DraftRegistration::ask(pending, this, [self, chosen, pending](DraftRegistration::Place place) {
        if (!self)
            return;
        if (!self->covered())
            self->unlockView();
        switch (place) {
        case DraftRegistration::InLibrary:
            // Set from another device meanwhile: set by its identifier, nothing deleted for it.
            self->m_phase = 1;
            // Phase 1 is entered here without a deletion before it, so that the events of this
            // setting go to onSet.
            self->setPending(pending);
            return;
        case DraftRegistration::Aside:
            self->deleteChosen(chosen);
            return;
        case DraftRegistration::Gone:
            // Uploaded again when it is next set: the whole setting flow
            // leaves, the picker under this page too, back to where it began.
            pending->isPersonalCRBT = false;
            // Written at once, or the next run would still take the draft for one the carrier
            // holds.
            LocalRecordManager::saveDIYToDisk();
            self->showResultAlert(DraftRegistration::kGoneMessage);
            self->popBackToCrbtSettingOrigin();
            return;
        // Where the registration is remains unknown, so nothing is deleted and the chosen tone
        // stays.
        default:
            self->showResultAlert(DraftRegistration::kUnansweredMessage);
            self->popBack();
            return;
        }
    });
}

void CRBTSettingAfterDeletedController::setPending(const TrackInfoPtr& pending)
{
    SPProcGeneral* sp = SPProc::SP();
    if (!sp)
        return;
    const bool asked = !contacts().isEmpty() ? sp->setContactCRBT_contacts(pending, contacts()) : sp->setCRBT(pending);
    // The processor's calls tell only whether a setting was asked, not which operation it became,
    // so the one just registered is looked up by its kind.
    if (asked)
        awaitOwnSetting(CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting));
}

void CRBTSettingAfterDeletedController::deleteChosen(const TrackInfoPtr& chosen)
{
    // No replacing tone and no contacts: this operation deletes and sets nothing. The setting
    // follows as one of its own, from onDeleted.
    const auto deletion = CRBTManager::instance()->doReplace_replacedTrk_contacts(nullptr, chosen, {}, false);
    if (const TrackInfoPtr pending = replaceTrk())
        deletion->setMakesRoomFor(SetCrbtInfo::fromTrack_contacts(pending, contacts(), !contacts().isEmpty()));
    awaitOwnSetting(deletion);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), false);
}

void CRBTSettingAfterDeletedController::onSetting(const Notification& note)
{
    const CRBTOperationPtr operation = operationOf(note);
    if (!operation)
        return;
    const int state = stateOf(note);
    if (state == CRBTOperation::StateStarting) {
        if (!covered())
            lockWholeView();
        return;
    }
    // An operation that is not a CRBTSetting still goes through, with empty info, phase 0 and
    // clearing false.
    const auto* setting = dynamic_cast<const CRBTSetting*>(operation.get());
    const SetCrbtInfoPtr info = setting ? setting->crbtInfo() : nullptr;
    const QVariant crbtInfo = info ? QVariant::fromValue(info) : QVariant();
    const bool clearing = setting && setting->isClearSetting();
    if (m_phase == 0) {
        if (const auto deletion = std::dynamic_pointer_cast<CRBTReplace>(operation);
            deletion && state == CRBTOperation::StateSucceeded && operation->resultCode() == 1)
            dropRow(deletion->replacedTrk());
        // The row is dropped, and the deletion ended, only on the succeeded state together with
        // code 1. Code 1006, a success in onSet, counts as a failed deletion here.
        onDeleted(state, operation->resultCode(), operation->resultMsg(), clearing, crbtInfo);
        return;
    }
    onSet(operation->resultCode(), operation->resultMsg(), setting ? setting->cmdPhase() : 0, info && info->isDefault,
          clearing, crbtInfo);
}

void CRBTSettingAfterDeletedController::onDeleted(int state, int code, const QString& message, bool clearing,
                                                  const QVariant& crbtInfo)
{
    if (!covered()) {
        unlockView();
        hiddeLoad_anyway();
    }
    if (state != CRBTOperation::StateSucceeded || code != 1) {
        showResultAlert(!message.isEmpty() ? message : QStringLiteral("%1替换失败，请稍后再试").arg(kCRBT));
        popBack();
        return;
    }
    // Comes before setPending, whose events must already find phase 1.
    m_phase = 1;
    // With no pending tone there is no second step, and the deletion's own reply ends the flow
    // below.
    if (const TrackInfoPtr pending = replaceTrk()) {
        setPending(pending);
        return;
    }
    if (!covered())
        PlayUtil::stop();
    if (openNotification(clearing, crbtInfo))
        return;
    showResultAlert(!message.isEmpty() ? message : QStringLiteral("%1设置成功").arg(kCRBT));
    popBackToCrbtSettingOrigin();
}

// After true the caller neither tells a result nor goes back: the page opened holds the way back
// as its action.
bool CRBTSettingAfterDeletedController::openNotification(bool clearing, const QVariant& crbtInfo)
{
    // A push over the pages that cover this one is not this page's to make.
    if (!Global::hasToDoNotification() || clearing || covered())
        return false;
    IRootPage::_root()->gotoNotificationController_action_crbtInfo(
        Action::of(static_cast<PageBase*>(this), &PageBase::popBackToCrbtSettingOrigin), crbtInfo);
    return true;
}

void CRBTSettingAfterDeletedController::onSet(int code, const QString& message, int cmdPhase, bool isDefault,
                                              bool clearing, const QVariant& crbtInfo)
{
    if (!covered()) {
        unlockView();
        // The setting's notice goes too, or its spinner would stay over whatever comes next.
        forceHiddeLoad();
    }
    if (code != 1 && code != 1006) {
        // Only a failure in command phase 1 with a code other than 1005 is recorded; the others
        // just give their message.
        if (code != 1005 && cmdPhase == 1) {
            CMDs::CMD_record_point_upload_point(nullptr, Global::getCurrentSetupCategoryValOnFail(true));
            Global::trackEvent_action_label(QStringLiteral("铃声设置_%1_%2_在线")
                                                .arg(Global::getCurrentSetupCategoryName(),
                                                     isDefault ? QStringLiteral("为我") : QStringLiteral("为TA人")),
                                            QStringLiteral("失败"), _curSelTrk ? _curSelTrk->trkName : QString());
        }
        showResultAlert(!message.isEmpty() ? message : QStringLiteral("%1设置失败，请稍后再试").arg(kCRBT));
        popBack();
        return;
    }
    if (!covered())
        PlayUtil::stop();
    if (openNotification(clearing, crbtInfo))
        return;
    // The reply's own message comes first. Without one, code 1006 or a pending tone whose diystate
    // is not 2 gets the “submitted, takes effect later” text; code 1 with diystate 2 gets the
    // plain success.
    if (!message.isEmpty()) {
        showResultAlert(message);
    } else if ((replaceTrk() && replaceTrk()->diystate != 2) || code == 1006) {
        const QString submitted = QStringLiteral("您的%1设置已提交成功，设置生效需等待一段时间。").arg(kCRBT);
        if (!resultInBand(submitted))
            (new NormAlertView(QStringLiteral("设置成功"), submitted, kTagSubmitted, this, QString(), QStringLiteral("确定")))
                ->show();
    } else {
        showResultAlert(QStringLiteral("%1设置成功").arg(kCRBT));
    }
    popBackToCrbtSettingOrigin();
}

// To be called before going back: once the page has left the stack it counts as covered, and the
// words would go to a band nobody sees.
void CRBTSettingAfterDeletedController::showResultAlert(const QString& message)
{
    if (!resultInBand(message))
        showNormAlert_message_btnTitle(QStringLiteral("提示"), message, QStringLiteral("知道了"));
}
