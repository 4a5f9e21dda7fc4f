/*
 * Sends the state query and passes a successful answer to the delegate. A failed one is dropped
 * without a call, so the delegate cannot count on hearing back.
 */
#include "crbt/UserCrbtSearch.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/RecordValue.h"
#include "crbt/CRBTOperation.h"

UserCrbtSearch* UserCrbtSearch::instance()
{
    static UserCrbtSearch* search = new UserCrbtSearch();
    return search;
}

void UserCrbtSearch::setDelegate(UserCrbtSearchDelegate* delegate)
{
    m_delegate = UserCrbtSearchDelegate::Ref(delegate);
}

void UserCrbtSearch::doGetCrbtState()
{
    // The older query is cancelled while m_query still points to it; the next line overwrites that
    // pointer.
    doCancelSearch();
    m_query = CMDs::CMD_get_user_crbt_state(this);
}

void UserCrbtSearch::doCancelSearch()
{
    if (m_query)
        m_query->cancelConnect();
    m_query = nullptr;
}

void UserCrbtSearch::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // A reply from an earlier request must not clear the pointer to a newer one.
    if (request == m_query)
        m_query = nullptr;
    if (request)
        request->deleteLater();
    if (cmd != QLatin1String("get_user_crbt_state") || CRBTOperation::codeOfCmdData(data) != 1)
        return;
    const QVariantMap state = CRBTOperation::dataOfCmdData(data).value_or(QVariantMap());
    // A missing or unreadable flag counts as not open.
    const bool isCrbt = RecordValue::toBool(state.value(QStringLiteral("iscrbt"))).value_or(false);
    const bool isDiy = RecordValue::toBool(state.value(QStringLiteral("isdiy"))).value_or(false);
    // Looked up only now, as the delegate may have been destroyed since the query started.
    if (UserCrbtSearchDelegate* receiver = m_delegate.get())
        receiver->Callback_SearchCrbtStateFinished_isDiy(isCrbt, isDiy);
}
