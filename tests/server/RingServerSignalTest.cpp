#include "tests/server/ServerClient.h"

#include "platform/SqlDatabase.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

using test::RingServerProcess;
using test::ServerClient;
using test::waitUntil;

namespace {

// Downloads of one tone through a manager of their own: six connections.
class Downloads
{
public:
    Downloads(const QString& url, int count)
    {
        for (int i = 0; i < count; ++i) {
            QNetworkRequest request{QUrl(url)};
            request.setRawHeader("Accept-Encoding", "identity");
            m_replies.emplace_back(m_net.get(request));
        }
    }
    // Every one has its first bytes and none is finished.
    bool allUnderWay() const
    {
        return std::all_of(m_replies.begin(), m_replies.end(),
                           [](const auto& r) { return r->bytesAvailable() > 0 && !r->isFinished(); });
    }
    int finished() const
    {
        return int(std::count_if(m_replies.begin(), m_replies.end(), [](const auto& r) { return r->isFinished(); }));
    }
    const std::vector<std::unique_ptr<QNetworkReply>>& replies() const { return m_replies; }

private:
    QNetworkAccessManager m_net;
    std::vector<std::unique_ptr<QNetworkReply>> m_replies;
};

// True once a new connection to the port is refused.
bool connectionRefused(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || socket.error() != QAbstractSocket::UnknownSocketError; }, 10000);
    return socket.error() == QAbstractSocket::ConnectionRefusedError;
}

// The tone's bytes, fetched at full speed (and made on the way), then every
// download of /audio/ set to take about the given seconds.
QByteArray toneThrottledTo(RingServerProcess& server, ServerClient& client, qint64 seconds)
{
    const ServerClient::Reply whole = client.get(server.baseUrl() + QStringLiteral("/audio/1000.mp3"));
    EXPECT_EQ(whole.status, 200);
    const qint64 rate = std::max<qint64>(1, whole.body.size() / seconds);
    EXPECT_EQ(client.get(server.baseUrl() + QStringLiteral("/_test/options?only=/audio/&throttle=%1").arg(rate)).status, 200);
    return whole.body;
}

} // namespace

class RingServerSignal : public ::testing::TestWithParam<int>
{
};

// A burst of feedback writes, the signal once some were answered: every
// answered write is in the catalogue, which was closed as a whole.
TEST_P(RingServerSignal, EndsAfterAnsweringWhatItTookAndClosesTheCatalogue)
{
    RingServerProcess server;
    ASSERT_TRUE(server.start()) << server.errorOutput().toStdString();
    ServerClient client(server);
    client.login(QStringLiteral("burst-token"));
    ASSERT_GT(client.uid, 0);

    constexpr int kWrites = 300;
    constexpr int kSignalAfter = 20;
    QNetworkAccessManager net;
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    int finished = 0;
    for (int i = 0; i < kWrites; ++i) {
        const QByteArray query = client.signedQuery(QStringLiteral("feedback"),
                                                    {{QStringLiteral("content"), QStringLiteral("burst %1").arg(i)},
                                                     {QStringLiteral("ver"), QStringLiteral("1.0")}});
        QNetworkRequest request(QUrl::fromEncoded(server.commandUrl().toLatin1() + '?' + query));
        replies.emplace_back(net.get(request));
        QObject::connect(replies.back().get(), &QNetworkReply::finished, &net, [&] {
            if (++finished == kSignalAfter)
                ::kill(pid_t(server.processId()), GetParam());
        });
    }
    ASSERT_TRUE(test::waitUntil([&] { return finished == kWrites; }, 120000));
    const QString database = server.dataDir() + QStringLiteral("/catalogue.sqlite");
    EXPECT_EQ(server.waitForExit(), 0) << server.errorOutput().toStdString();
    // The last connection to close takes the write-ahead log in and removes it.
    EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-shm")));

    QStringList answered;
    for (size_t i = 0; i < replies.size(); ++i) {
        const QJsonObject reply = QJsonDocument::fromJson(replies[i]->readAll()).object();
        if (replies[i]->error() == QNetworkReply::NoError && reply.value(QStringLiteral("code")).toInt() == 1)
            answered << QStringLiteral("burst %1").arg(i);
    }
    EXPECT_GE(answered.size(), kSignalAfter);

    const auto db = plat::SqlDatabase::open(database, plat::SqlDatabase::Mode::ReadOnly);
    ASSERT_TRUE(db);
    QList<QVariantMap> rows;
    ASSERT_TRUE(db->exec(QStringLiteral("PRAGMA integrity_check"), {}, &rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().first().toString(), QStringLiteral("ok"));
    rows.clear();
    ASSERT_TRUE(db->exec(QStringLiteral("SELECT content FROM feedback"), {}, &rows));
    QStringList stored;
    for (const QVariantMap& row : rows)
        stored << row.value(QStringLiteral("content")).toString();
    for (const QString& content : answered)
        EXPECT_TRUE(stored.contains(content)) << content.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, RingServerSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Six slow downloads under way when the signal comes: new connections are
// refused at once, the six arrive whole, and then the server ends with 0.
TEST(RingServerSignalDrain, SlowDownloadsInFlightArriveWholeThenTheServerEnds)
{
    RingServerProcess server;
    // A grace far beyond the downloads: only the draining is tested here.
    ASSERT_TRUE(server.start({QStringLiteral("--test-control"), QStringLiteral("--shutdown-grace"), QStringLiteral("120")}))
        << server.errorOutput().toStdString();
    ServerClient client(server);
    const QByteArray tone = toneThrottledTo(server, client, 5);
    ASSERT_FALSE(tone.isEmpty());

    Downloads downloads(server.baseUrl() + QStringLiteral("/audio/1000.mp3"), 6);
    ASSERT_TRUE(waitUntil([&] { return downloads.allUnderWay(); }, 60000));
    ::kill(pid_t(server.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return connectionRefused(server.port()); }, 60000));
    EXPECT_EQ(downloads.finished(), 0) << "refused while the six were still under way";

    ASSERT_TRUE(waitUntil([&] { return downloads.finished() == 6; }, 120000));
    for (const auto& reply : downloads.replies()) {
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->readAll(), tone);
    }
    EXPECT_EQ(server.waitForExit(), 0) << server.errorOutput().toStdString();
    EXPECT_FALSE(server.errorOutput().contains(QStringLiteral("without them")));
}

// A reply that would outlast the grace does not keep the server: it ends
// after the grace, says so, and closes the catalogue.
TEST(RingServerSignalDrain, AReplyBeyondTheGraceIsCutAndTheLogSaysSo)
{
    RingServerProcess server;
    ASSERT_TRUE(server.start({QStringLiteral("--test-control"), QStringLiteral("--shutdown-grace"), QStringLiteral("1")}))
        << server.errorOutput().toStdString();
    ServerClient client(server);
    const QByteArray tone = toneThrottledTo(server, client, 600);

    Downloads downloads(server.baseUrl() + QStringLiteral("/audio/1000.mp3"), 1);
    ASSERT_TRUE(waitUntil([&] { return downloads.allUnderWay(); }, 60000));
    ::kill(pid_t(server.processId()), SIGTERM);
    EXPECT_EQ(server.waitForExit(), 0) << server.errorOutput().toStdString();
    EXPECT_TRUE(server.errorOutput().contains(
        QStringLiteral("ringserver: replies still in flight 1 s after the quit signal; ending without them")))
        << server.errorOutput().toStdString();
    // The catalogue was closed all the same.
    const QString database = server.dataDir() + QStringLiteral("/catalogue.sqlite");
    EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-shm")));
    ASSERT_TRUE(waitUntil([&] { return downloads.finished() == 1; }, 60000));
    EXPECT_LT(downloads.replies().front()->readAll().size(), tone.size());
}
