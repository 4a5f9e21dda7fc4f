#pragma once

#include "core/TrackInfo.h"
#include "crbt/CRBTOperation.h"

#include <QPointer>

class CMDHelper;

// Fetches the user's ring-back tone list and hands it to the manager.
class CRBTGetColorRingList : public CRBTOperation
{
    Q_OBJECT

public:
    // type 1: a page found the list dirty; 2: after login, a refresh or a change.
    explicit CRBTGetColorRingList(int type);
    ~CRBTGetColorRingList() override;

    int type() const { return m_type; }
    const QList<TrackInfoPtr>& ringList() const { return m_ringList; }

    void main() override;
    void cancel() override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    // The tones of a list reply whose code is 1 and whose "data" is an
    // object; null when the reply is not such a reply.
    static std::optional<QList<TrackInfoPtr>> tonesOfListReply(const QVariant& data);

private:
    int m_type;
    QList<TrackInfoPtr> m_ringList;
    QPointer<CMDHelper> m_cmd;
};
