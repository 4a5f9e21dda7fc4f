/*
 * Sends a tone setting and, once the server accepts it, fetches the tone list before posting the
 * result. Control runs from sendSetting() through CMDCallback_data_cmd() to onSetReply(), then
 * sendListFetch() and onListReply(). A refused setting is posted straight from onSetReply().
 * CRBTReplace reuses these steps after its deletion, with its own draftToRemove().
 */
#include "crbt/CRBTSetting.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/LocalRecordManager.h"
#include "core/RecordValue.h"
#include "crbt/CRBTGetColorRingList.h"
#include "crbt/CRBTManager.h"

CRBTSetting::CRBTSetting(const SetCrbtInfoPtr& info)
    : CRBTOperation(CRBTManager::kOperSetting)
    , m_crbtInfo(info)
{
}

CRBTSetting::CRBTSetting(const QString& name)
    : CRBTOperation(name)
{
}

CRBTSetting::~CRBTSetting()
{
    cancelCommands();
}

void CRBTSetting::main()
{
    sendSetting();
}

void CRBTSetting::sendSetting()
{
    // Tells listeners that the setting itself is under way, as opposed to a deletion before it.
    m_cmdPhase = 1;
    m_setCmd = CMDs::CMD_set_user_crbt_caller_callername_ringid_idtype_mode_issyn(
        this, m_crbtInfo->caller, m_crbtInfo->callername, m_crbtInfo->ringid, m_crbtInfo->idtype, m_crbtInfo->mode,
        m_crbtInfo->issyn);
}

void CRBTSetting::cancelCommands()
{
    if (m_setCmd)
        m_setCmd->cancelConnect();
    if (m_listCmd)
        m_listCmd->cancelConnect();
}

void CRBTSetting::cancel()
{
    if (!markCancelled())
        return;
    cancelCommands();
}

QString CRBTSetting::draftToRemove() const
{
    return m_crbtInfo ? m_crbtInfo->trkRecordID : QString();
}

void CRBTSetting::sendListFetch()
{
    // Its notice is the asking page's: under another page it shows nothing.
    m_asker([this] { m_listCmd = CMDs::CMD_get_crbt_list_type(this, 2); });
}

void CRBTSetting::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Posting the final state may drop the registry's reference.
    const CRBTOperationPtr self = shared_from_this();
    // Answered commands are forgotten before anything else, so cancelCommands() reaches only those
    // still pending. A cancelled operation still disposes of the request but ignores its content.
    if (request == m_setCmd)
        m_setCmd = nullptr;
    if (request == m_listCmd)
        m_listCmd = nullptr;
    if (request)
        request->deleteLater();
    if (isCancelled())
        return;
    if (cmd == QLatin1String("set_user_crbt"))
        onSetReply(data);
    else if (cmd == QLatin1String("get_crbt_list"))
        onListReply(data);
}

void CRBTSetting::onSetReply(const QVariant& data)
{
    // The state here follows code, while res goes into the result code. Code 1 with res 1006 gives
    // StateSucceeded with 1006 and removes the draft; code 1 with res 5 also gives StateSucceeded
    // but keeps the draft. Listeners have to read both values.
    setState(StateFailed);
    setResultMsg(msgOfCmdData(data));
    setResultCode(0);
    // An invalid value stands for no reply at all and gets the timeout text.
    if (!data.isValid()) {
        setResultMsg(QStringLiteral("请求超时，请重试"));
        notify();
        return;
    }
    const std::optional<QVariantMap> inner = dataOfCmdData(data);
    if (inner) {
        setResultMsg(RecordValue::toText(inner->value(QStringLiteral("resmsg"))).value_or(QString()));
        if (codeOfCmdData(data) == 1) {
            setState(StateSucceeded);
            setResultCode(RecordValue::toInt32(inner->value(QStringLiteral("res"))).value_or(0));
            CRBTManager::instance()->markListDirty();
            // A draft's files go only once the carrier took the setting.
            const int res = resultCode();
            const QString draft = draftToRemove();
            if (!draft.isEmpty() && (res == 1 || res == 1006))
                LocalRecordManager::doRmTrkDIY(draft);
            // Returns without posting: the final event is left to onListReply().
            sendListFetch();
            return;
        }
    }
    notify();
}

void CRBTSetting::onListReply(const QVariant& data)
{
    // An unreadable list leaves the manager's list as it was. The setting's result is posted
    // either way, since it was decided before the fetch.
    if (const auto tones = CRBTGetColorRingList::tonesOfListReply(data))
        CRBTManager::instance()->setColorRingList(*tones);
    notify();
}
