#pragma once

#include "core/CMDDelegate.h"
#include "core/TrackInfo.h"
#include "platform/ui/Action.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CMDHelper;
class QNetworkReply;

// Asks the server for a track's file addresses ("get_fileurllist"), stores
// them on the track and calls back whoever asked. A second duty: the delayed
// statistics read that lets the server count a preview or a download, each on
// a fresh object that releases itself when its read is over.
//
// One lookup at a time per resolver: a new one cancels the one in flight.
// Every client that must not cancel another's lookup (preview, download)
// keeps a resolver of its own. Main thread only.
class TrackUrlManager : public QObject, public CMDDelegate
{
    Q_OBJECT
public:
    // Kinds asked for by callers: 0 preview (type 1), 1 download (type 2),
    // 2 statistics (type 3); any other kind counts as 0.
    enum Kind { KindPreview = 0, KindDownload = 1, KindStatistics = 2 };
    // The lookup's request type.
    enum RequestType { RequestPlay = 1, RequestDownload = 3 };

    explicit TrackUrlManager(QObject* parent = nullptr);
    ~TrackUrlManager() override;

    static TrackUrlManager* instance();

    // The first entry of the list whose type matches the kind; empty when none.
    static TrackFileUrlPtr getTrackFileUrlWith_onArray(int kind, const QList<TrackFileUrlPtr>& list);

    // Cancels the lookup in flight and starts one for the track; action runs
    // once the addresses are stored on it, while its target lives; failed,
    // when given, runs instead when the server has no addresses for it.
    void doGetTrackUrl_target_action_type(const TrackInfoPtr& track, const plat::Action& action, int type,
                                          const plat::Action& failed = {});
    // Cancels the lookup in flight: its reply never arrives.
    void cancelLookup();
    bool isLookupPending() const { return !m_cmd.isNull(); }

    // Schedules the statistics read on this (fresh, heap-made) resolver,
    // which deletes itself when the read is over.
    void doStatisticsWith_downByte_idx(const QString& address, qint32 limit, int index);
    // Starts one statistics read per unexpired statistics address of the
    // list, on fresh resolvers, with a running index.
    static void startStatisticsFor(const QList<TrackFileUrlPtr>& list);

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

private:
    void runStatistics();
    void onStatisticsData();
    void endStatistics();

    QPointer<CMDHelper> m_cmd;
    const CMDHelper* m_answered = nullptr; // identity only
    TrackInfoPtr m_track;
    plat::Action m_action;
    plat::Action m_failed;

    QString m_statAddress;
    qint32 m_statLimit = 0;
    float m_received = 0;
    QPointer<QNetworkReply> m_connection;
};
