#pragma once

#include "crbt/CRBTOperation.h"
#include "crbt/SetCrbtInfo.h"
#include "platform/Delivery.h"

#include <QPointer>

class CMDHelper;

// Sets a tone as the default or for callers, then fetches the list again;
// the final event follows the list's reply.
class CRBTSetting : public CRBTOperation
{
    Q_OBJECT

public:
    explicit CRBTSetting(const SetCrbtInfoPtr& info);
    ~CRBTSetting() override;

    SetCrbtInfoPtr crbtInfo() const { return m_crbtInfo; }
    int cmdPhase() const { return m_cmdPhase; }
    // Whether the operation only deleted a tone or cleared its callers.
    virtual bool isClearSetting() const { return false; }

    void main() override;
    void cancel() override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

protected:
    // Names a constructor of a subclass without a record yet.
    explicit CRBTSetting(const QString& name);

    void sendSetting();
    // The draft to remove once the carrier accepted the setting; empty: none.
    virtual QString draftToRemove() const;
    void onSetReply(const QVariant& data);
    void onListReply(const QVariant& data);
    void sendListFetch();
    void cancelCommands();

    SetCrbtInfoPtr m_crbtInfo;
    int m_cmdPhase = 0;
    QPointer<CMDHelper> m_setCmd;
    QPointer<CMDHelper> m_listCmd;
    // The step that asked for the setting (its page's, when a page asked).
    plat::Delivery::Answer m_asker = plat::Delivery::answerTo(nullptr);
};
