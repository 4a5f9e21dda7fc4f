/*
 * Requests the tone list and, on a valid reply, replaces the manager's lists with it. main() sends
 * the command and returns at once; the reply comes in through CMDCallback_data_cmd(), which checks
 * it with tonesOfListReply() and posts the final state.
 */
#include "crbt/CRBTGetColorRingList.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "crbt/CRBTManager.h"

CRBTGetColorRingList::CRBTGetColorRingList(int type)
    : CRBTOperation(CRBTManager::kOperGetColorRingList)
    , m_type(type)
{
}

CRBTGetColorRingList::~CRBTGetColorRingList()
{
    if (m_cmd)
        m_cmd->cancelConnect();
}

void CRBTGetColorRingList::main()
{
    m_cmd = CMDs::CMD_get_crbt_list_type(this, m_type);
}

void CRBTGetColorRingList::cancel()
{
    // When the operation refuses to be cancelled, the command is left alone and its reply is still
    // handled.
    if (!markCancelled())
        return;
    if (m_cmd)
        m_cmd->cancelConnect();
}

std::optional<QList<TrackInfoPtr>> CRBTGetColorRingList::tonesOfListReply(const QVariant& data)
{
    const std::optional<QVariantMap> inner = dataOfCmdData(data);
    if (codeOfCmdData(data) != 1 || !inner)
        return std::nullopt;
    // A "list" that is not a list, or elements that are not objects, are skipped.
    return TrackInfo::getListRingJson(inner->value(QStringLiteral("list")));
}

void CRBTGetColorRingList::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Posting the final state may drop the registry's reference.
    const CRBTOperationPtr self = shared_from_this();
    // The request is deleted later, so the QPointer would not be null yet; clearing it keeps
    // cancel() and the destructor away from an answered command.
    if (request == m_cmd)
        m_cmd = nullptr;
    if (request)
        request->deleteLater();
    // The request is released above this check, so a reply to a cancelled operation does not leak
    // it.
    if (cmd != QLatin1String("get_crbt_list") || isCancelled())
        return;
    setState(StateFailed);
    setResultMsg(msgOfCmdData(data));
    setResultCode(codeOfCmdData(data));
    if (const auto tones = tonesOfListReply(data)) {
        m_ringList = *tones;
        // The manager gets the tones before the success is posted, so a handler of the event
        // already sees the new lists. It sorts its own copy, and m_ringList keeps the order of the
        // reply.
        CRBTManager::instance()->setColorRingList(m_ringList);
        setState(StateSucceeded);
    }
    notify();
}
