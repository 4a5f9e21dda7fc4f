#pragma once

#include "core/CMDDelegate.h"
#include "crbt/UserCrbtSearchDelegate.h"

#include <QObject>
#include <QPointer>

class CMDHelper;

// Asks the server whether the user's ring-back tone and DIY functions are
// open; one query in flight at a time. Main thread only.
class UserCrbtSearch : public QObject, public CMDDelegate
{
    Q_OBJECT

public:
    static UserCrbtSearch* instance();

    // Not owned; a delegate that is destroyed is never called.
    void setDelegate(UserCrbtSearchDelegate* delegate);
    UserCrbtSearchDelegate* delegate() const { return m_delegate.get(); }
    void doGetCrbtState();
    void doCancelSearch();
    bool isSearching() const { return !m_query.isNull(); }

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

private:
    UserCrbtSearch() = default;

    UserCrbtSearchDelegate::Ref m_delegate;
    QPointer<CMDHelper> m_query;
};
