/*
 * Frees a tone's place on the carrier and then sets another tone there. main() first asks about a
 * draft's registration where there is one, then sends the deletion; its reply either starts the
 * setting or, with no new tone, ends the operation. From sendReplacement() on, the inherited
 * CRBTSetting code handles the set reply, the list fetch and the final post. m_cmdPhase is 0 until
 * the setting is sent and 1 afterwards.
 */
#include "crbt/CRBTReplace.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/LocalRecordManager.h"
#include "core/RecordValue.h"
#include "crbt/CRBTManager.h"
#include "crbt/DraftRegistration.h"
#include "crbt/SPProc.h"
#include "crbt/UploadWithdrawal.h"
#include "crbt/SPProcGeneral.h"

CRBTReplace::CRBTReplace(const TrackInfoPtr& replaceTrk, const TrackInfoPtr& replacedTrk)
    : CRBTSetting(CRBTManager::kOperSetting)
    , m_replaceTrk(replaceTrk)
    , m_replacedTrk(replacedTrk)
{
}

CRBTReplace::~CRBTReplace()
{
    if (m_delCmd)
        m_delCmd->cancelConnect();
}

void CRBTReplace::setContacts(const QList<ABContactPtr>& contacts, bool hasContacts)
{
    m_contacts = contacts;
    m_hasContacts = hasContacts;
}

void CRBTReplace::main()
{
    m_cmdPhase = 0;
    // A draft takes a tone's place only once the carrier is known to hold
    // its registration: a tone deleted for a dead one would be lost for nothing.
    if (m_replaceTrk && !m_replaceTrk->trkRecordID.isEmpty()) {
        // The captured pointer keeps the operation alive while the answer is awaited.
        const CRBTOperationPtr self = shared_from_this();
        DraftRegistration::ask(m_replaceTrk, this, [self](DraftRegistration::Place place) {
            static_cast<CRBTReplace*>(self.get())->onRegistrationKnown(place);
        });
        return;
    }
    sendDeletion();
}

void CRBTReplace::onRegistrationKnown(int place)
{
    // No command is out while the registration is being asked for, so a cancel has nothing to
    // disconnect and is caught here instead.
    if (isCancelled())
        return;
    if (place == DraftRegistration::InLibrary) {
        // A tone of the library already (set from another device meanwhile):
        // it is set by its identifier and takes no tone's place.
        sendReplacement();
        return;
    }
    if (place == DraftRegistration::Aside) {
        sendDeletion();
        return;
    }
    setState(StateFailed);
    if (place == DraftRegistration::Gone) {
        // Uploaded again when it is next set.
        m_replaceTrk->isPersonalCRBT = false;
        LocalRecordManager::saveDIYToDisk();
        setResultCode(UploadWithdrawal::kResUnknownTone);
        setResultMsg(DraftRegistration::kGoneMessage);
    } else {
        setResultMsg(DraftRegistration::kUnansweredMessage);
    }
    notify();
}

void CRBTReplace::sendDeletion()
{
    // m_replacedTrk is read without a check: every operation that reaches this point needs one.
    m_delCmd = CMDs::CMD_del_crbt_setting_ringid_caller_issyn(
        this, QString::number(m_replacedTrk->trkID), m_isDelTrk ? QStringLiteral("-2") : QStringLiteral("-1"), 1);
}

void CRBTReplace::sendReplacement()
{
    // The record must be built before sendSetting(), which reads m_crbtInfo unchecked.
    m_crbtInfo = SetCrbtInfo::fromTrack_contacts(m_replaceTrk, m_contacts, m_hasContacts);
    for (const ABContactPtr& contact : std::as_const(m_contacts))
        LocalRecordManager::doAddTemplateWithContact(contact);
    sendSetting();
}

void CRBTReplace::cancel()
{
    if (!markCancelled())
        return;
    cancelCommands();
    if (m_delCmd)
        m_delCmd->cancelConnect();
}

// Replaces the base rule, which reads the request record: a draft is named only when the new tone
// is marked isPersonalCRBT. The empty result keeps onSetReply() from removing anything.
QString CRBTReplace::draftToRemove() const
{
    if (m_replaceTrk && m_replaceTrk->isPersonalCRBT)
        return m_replaceTrk->trkRecordID;
    return QString();
}

void CRBTReplace::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    const CRBTOperationPtr self = shared_from_this();
    // The deletion's reply is handled here and the others go to the base class. Matching is by
    // pointer, so m_delCmd is cleared first and a later cancel() does not touch an answered
    // request.
    if (request == m_delCmd) {
        m_delCmd = nullptr;
        request->deleteLater();
        if (!isCancelled() && cmd == QLatin1String("del_crbt_setting"))
            onDeleteReply(data);
        return;
    }
    CRBTSetting::CMDCallback_data_cmd(request, data, cmd);
}

void CRBTReplace::onDeleteReply(const QVariant& data)
{
    // Failure is assumed first, so each early return only has to post. Success needs both code 1
    // and res 1: a reply with code 1, res 0 and resmsg "x" posts StateFailed with result code 0
    // and the text "x".
    setState(StateFailed);
    setResultMsg(msgOfCmdData(data));
    setResultCode(0);
    const std::optional<QVariantMap> inner = dataOfCmdData(data);
    if (!inner) {
        notify();
        return;
    }
    setResultMsg(RecordValue::toText(inner->value(QStringLiteral("resmsg"))).value_or(QString()));
    if (codeOfCmdData(data) != 1) {
        notify();
        return;
    }
    setResultCode(RecordValue::toInt32(inner->value(QStringLiteral("res"))).value_or(0));
    if (resultCode() != 1) {
        notify();
        return;
    }
    CRBTManager* manager = CRBTManager::instance();
    manager->markListDirty();
    if (m_replaceTrk) {
        // Under way again until the setting it made room for is answered.
        setState(StateRunning);
        sendReplacement();
        return;
    }
    setResultCode(1);
    setState(StateSucceeded);
    // With a diymax() of 1 the tone is taken out of the manager's list directly and the result
    // posted now. Otherwise the list is fetched again and onListReply() posts the result.
    if (SPProc::SP()->diymax() == 1) {
        manager->removeColorRing(m_replacedTrk);
        notify();
        return;
    }
    sendListFetch();
}
