/*
 * Sends one delete command from a worker thread, suspends the run, and resumes it when the reply
 * arrives. main() starts the command, CMDCallback_data_cmd() stores the outcome and lets the run
 * continue, and finishOnWorker() then drops a command that was never answered. The result is read
 * from other threads, hence the lock and the atomic.
 */
#include "crbt/CRBTDelColorRing.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/RecordValue.h"
#include "crbt/CRBTManager.h"

CRBTDelColorRing::CRBTDelColorRing(const TrackInfoPtr& track)
    : CRBTOperation(CRBTManager::kOperDelColorRing)
    , m_trk(track)
{
}

CRBTDelColorRing::~CRBTDelColorRing() = default;

QString CRBTDelColorRing::resMsg() const
{
    std::lock_guard lock(m_resMsgLock);
    return m_resMsg;
}

void CRBTDelColorRing::main()
{
    // The flag alone decides between clearing the callers ("-1") and deleting the tone ("-2"), so
    // it must be set before the run starts.
    m_cmd = CMDs::CMD_del_crbt_setting_ringid_caller_issyn(
        this, QString::number(m_trk->trkID), m_isClearContacts ? QStringLiteral("-1") : QStringLiteral("-2"), 1);
    suspendMainProc();
}

void CRBTDelColorRing::finishOnWorker()
{
    // The command lives on this worker's thread: it is ended here.
    if (m_cmd)
        m_cmd->cancelConnect();
    m_cmd = nullptr;
}

void CRBTDelColorRing::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Cleared first, so finishOnWorker() does not cancel a command that has already been answered.
    if (request == m_cmd)
        m_cmd = nullptr;
    // This worker's loop may end before a deferred delete would run; data
    // belongs to the request, so it goes last.
    const std::unique_ptr<CMDHelper> answered(request);
    if (isCancelled())
        return;
    // Failure is assumed until the reply proves otherwise: the right command name, code 1 and an
    // object as data are all needed for success.
    setState(StateFailed);
    setResultMsg(msgOfCmdData(data));
    const std::optional<QVariantMap> inner = dataOfCmdData(data);
    if (cmd == QLatin1String("del_crbt_setting") && codeOfCmdData(data) == 1 && inner) {
        m_res = RecordValue::toInt32(inner->value(QStringLiteral("res"))).value_or(0);
        const QVariant text = inner->value(QStringLiteral("resmsg"));
        // A "resmsg" of another type leaves the earlier text in place.
        if (text.typeId() == QMetaType::QString) {
            std::lock_guard lock(m_resMsgLock);
            m_resMsg = text.toString();
        }
        // The local list is not edited here; it is only marked dirty, on the main thread, so that
        // it gets fetched again.
        CRBTManager::instance()->markListDirty();
        setState(StateSucceeded);
    }
    notify();
    continueMainProc();
}
