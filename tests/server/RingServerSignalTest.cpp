#include "ServerClient.h"

#include "SqlDatabase.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

using test::RingServerProcess;
using test::ServerClient;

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
