#pragma once

#include "core/TrackInfo.h"
#include "crbt/CRBTOperation.h"

#include <QPointer>

class CMDHelper;

// Deletes a tone from the library or clears its callers. Runs on a worker
// of the manager's delete queue and waits there for its reply.
class CRBTDelColorRing : public CRBTOperation
{
    Q_OBJECT

public:
    explicit CRBTDelColorRing(const TrackInfoPtr& track);
    ~CRBTDelColorRing() override;

    TrackInfoPtr trk() const { return m_trk; }
    bool isClearContacts() const { return m_isClearContacts; }
    void setIsClearContacts(bool clear) { m_isClearContacts = clear; }
    int res() const { return m_res; }
    QString resMsg() const;

    void main() override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    // On the worker, after the run: drops a command still in flight.
    void finishOnWorker();

private:
    TrackInfoPtr m_trk;
    bool m_isClearContacts = false;
    std::atomic<int> m_res{0};
    mutable std::mutex m_resMsgLock;
    QString m_resMsg = QStringLiteral("");
    QPointer<CMDHelper> m_cmd;
};
