#include "playback/TrackUrlManager.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/ShellHooks.h"
#include "core/TrackFileUrl.h"
#include "platform/MainThread.h"
#include "platform/Network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrl>

TrackUrlManager::TrackUrlManager(QObject* parent) : QObject(parent) {}

TrackUrlManager::~TrackUrlManager()
{
    cancelLookup();
    plat::Network::abort(m_connection);
}

TrackUrlManager* TrackUrlManager::instance()
{
    static TrackUrlManager* shared = new TrackUrlManager;
    return shared;
}

TrackFileUrlPtr TrackUrlManager::getTrackFileUrlWith_onArray(int kind, const QList<TrackFileUrlPtr>& list)
{
    const int type = kind == KindDownload ? 2 : kind == KindStatistics ? 3 : 1;
    for (const TrackFileUrlPtr& entry : list)
        if (entry && entry->type == type)
            return entry;
    return {};
}

void TrackUrlManager::doGetTrackUrl_target_action_type(const TrackInfoPtr& track, const plat::Action& action, int type,
                                                       const plat::Action& failed)
{
    cancelLookup();
    m_track = track;
    m_action = action;
    m_failed = failed;
    if (!track)
        return;
    const int source = track->activityType == 1 ? 3 : track->isPersonalCRBT ? 2 : 1;
    m_answered = nullptr;
    CMDHelper* cmd = CMDs::CMD_get_fileurllist_ringid_source_type_downtype(this, QString::number(track->trkID), source,
                                                                          type, 3);
    // A request may answer before it returns (no network, a cached reply).
    if (cmd != m_answered)
        m_cmd = cmd;
}

void TrackUrlManager::cancelLookup()
{
    if (CMDHelper* cmd = m_cmd.data()) {
        m_cmd.clear();
        cmd->cancelConnect();
    }
}

void TrackUrlManager::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    if (cmd != QLatin1String("get_fileurllist")) {
        request->deleteLater();
        return;
    }
    m_answered = request;
    if (m_cmd == request)
        m_cmd.clear();
    const QVariantMap reply = data.toMap();
    const QVariant payload = reply.value(QStringLiteral("data"));
    if (reply.value(QStringLiteral("code")).toInt() != 1 || !payload.isValid() || payload.isNull()) {
        ShellHooks::instance()->showLoading_noticeDetail_autoHidde(false, QStringLiteral("数据获取失败"), true);
        request->deleteLater();
        if (m_track && m_track->trkID == qint64(request->objID())) {
            const plat::Action failed = m_failed;
            failed();
        }
        return;
    }
    // The objID is 32 bits wide: a longer id never matches.
    if (m_track && m_track->trkID == qint64(request->objID())) {
        m_track->arrayTrackFileUrl = TrackFileUrl::getListByJson(payload.toMap().value(QStringLiteral("list")));
        const plat::Action action = m_action;
        action();
    }
    request->deleteLater();
}

void TrackUrlManager::startStatisticsFor(const QList<TrackFileUrlPtr>& list)
{
    int index = 0;
    for (const TrackFileUrlPtr& entry : list) {
        if (entry && entry->type == 3 && !entry->url.isEmpty() && !entry->isUrlExpire())
            (new TrackUrlManager)->doStatisticsWith_downByte_idx(entry->url, entry->downloadBety, index++);
    }
}

void TrackUrlManager::doStatisticsWith_downByte_idx(const QString& address, qint32 limit, int index)
{
    m_statAddress = address;
    m_statLimit = limit;
    m_received = 0;
    const int r = int(QRandomGenerator::global()->generate() % 15);
    plat::MainThread::callLater(this, (index * 5 + r + 10) * 1000, [this] { runStatistics(); });
}

void TrackUrlManager::runStatistics()
{
    if (m_connection) {
        m_connection->disconnect(this);
        plat::Network::abort(m_connection);
        m_connection->deleteLater();
        m_connection.clear();
    }
    if (m_statAddress.isEmpty() || !m_statAddress.startsWith(QLatin1String("http"))) {
        deleteLater();
        return;
    }
    QNetworkRequest request{QUrl(m_statAddress)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(120000);
    QNetworkReply* reply = plat::Network::manager()->get(request);
    m_connection = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
            endStatistics();
    });
    connect(reply, &QNetworkReply::readyRead, this, &TrackUrlManager::onStatisticsData);
    connect(reply, &QNetworkReply::finished, this, &TrackUrlManager::endStatistics);
}

void TrackUrlManager::onStatisticsData()
{
    if (!m_connection)
        return;
    m_received += float(m_connection->readAll().size()) / 1024.0f;
    if (m_statLimit == -1 || (m_statLimit > 0 && m_received >= float(m_statLimit)))
        endStatistics();
}

void TrackUrlManager::endStatistics()
{
    if (QNetworkReply* reply = m_connection.data()) {
        m_connection.clear();
        reply->disconnect(this);
        plat::Network::abort(reply);
        reply->deleteLater();
    }
    deleteLater();
}
