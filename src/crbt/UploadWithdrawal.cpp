#include "crbt/UploadWithdrawal.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/RecordValue.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTOperation.h"
#include "crbt/CRBTReplace.h"
#include "crbt/CRBTUpload.h"
#include "crbt/WithdrawalList.h"

namespace {

bool sameWork(const TrackInfoPtr& a, const TrackInfoPtr& b)
{
    return a && b && (a == b || (!a->trkRecordID.isEmpty() && a->trkRecordID == b->trkRecordID));
}

// A setting of the work the user confirmed and the carrier has not answered
// (a replacement too, its deletion still on its way): it finishes for the
// work, so the tone takes its place in the library.
bool beingSet(const TrackInfoPtr& work)
{
    const auto setting =
        std::dynamic_pointer_cast<CRBTSetting>(CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting));
    if (!setting || setting->isFinished())
        return false;
    if (const auto replace = std::dynamic_pointer_cast<CRBTReplace>(setting); replace && sameWork(replace->replaceTrk(), work))
        return true;
    const SetCrbtInfoPtr info = setting->crbtInfo();
    return info && !work->trkRecordID.isEmpty() && info->trkRecordID == work->trkRecordID;
}

} // namespace

UploadWithdrawal::UploadWithdrawal(QObject* context, Done done)
    : m_context(context)
    , m_hasContext(context != nullptr)
    , m_answer(plat::Delivery::answerTo(context))
    , m_done(std::move(done))
{
}

void UploadWithdrawal::withdraw(const TrackInfoPtr& work, QObject* context, Done done)
{
    if (!work || !work->isPersonalCRBT) {
        if (done)
            done(Withdrawn, QString());
        return;
    }
    withdrawRing(work->trkID, context, std::move(done));
}

void UploadWithdrawal::withdrawRing(qint64 ringid, QObject* context, Done done)
{
    auto* withdrawal = new UploadWithdrawal(context, std::move(done));
    CMDs::CMD_del_crbt_setting_ringid_caller_issyn(withdrawal, QString::number(ringid), QStringLiteral("-2"), 1);
}

void UploadWithdrawal::letGo(const TrackInfoPtr& work)
{
    if (!work)
        return;
    const auto upload =
        std::dynamic_pointer_cast<CRBTUpload>(CRBTManager::instance()->registeredOperation(CRBTManager::kOperUpload));
    if (upload && upload->trk() == work && upload->letGo())
        return;
    // Its upload may have put it in a free place of the library: it goes
    // from there too. A setting of it the user confirmed stands: only what
    // is on the device goes.
    if (work->isPersonalCRBT && !beingSet(work)) {
        const int uid = work->registration ? work->registration->uid : Global::getCurrentPUID();
        WithdrawalList::instance()->add(work->trkID, uid, WithdrawalList::AsideOrUnset);
    }
}

void UploadWithdrawal::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString&)
{
    if (request)
        request->deleteLater();
    deleteLater();
    const std::optional<QVariantMap> inner = CRBTOperation::dataOfCmdData(data);
    const int res = inner ? RecordValue::toInt32(inner->value(QStringLiteral("res"))).value_or(0) : 0;
    // A tone the carrier does not hold is as good as withdrawn.
    const bool withdrawn = CRBTOperation::codeOfCmdData(data) == 1 && (res == 1 || res == kResUnknownTone);
    if (withdrawn)
        CRBTManager::instance()->markListDirty();
    QString msg = inner ? RecordValue::toText(inner->value(QStringLiteral("resmsg"))).value_or(QString()) : QString();
    if (msg.isEmpty())
        msg = CRBTOperation::msgOfCmdData(data);
    const bool again = data.typeId() != QMetaType::QVariantMap || CRBTOperation::codeOfCmdData(data) == kCodeNotLoggedIn
                       || msg.contains(kTryAgainWords);
    if (m_done && (!m_hasContext || m_context))
        m_answer([&] { m_done(withdrawn ? Withdrawn : again ? TryAgain : Refused, msg); });
}
