#include "tests/server/ServerClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

using test::RingServerProcess;
using test::ServerClient;
using test::waitUntil;

namespace {

qint64 feedbackRows(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    qint64 rows = -1;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM feedback", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        rows = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return rows;
}

// Another program reading the catalogue (a backup, sqlite3 in a
// transaction) holds no request up: a write and a read sent while its read
// transaction is open are both answered before it ends, and the write is
// there for its next transaction.
TEST(CatalogueReader, AWriteAndAReadAreAnsweredWhileAnotherProgramHoldsARead)
{
    RingServerProcess server;
    // Whatever waits for the reader waits far longer than this test waits
    // for the answers, so an answer that needs the reader gone never comes.
    ASSERT_TRUE(server.start({QStringLiteral("--busy-timeout"), QStringLiteral("3600")})) << server.errorOutput().toStdString();
    ServerClient client(server);
    client.login(QStringLiteral("reader-token"));
    ASSERT_GT(client.uid, 0);

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(server.dataDir() + QStringLiteral("/catalogue.sqlite")).constData(), &reader,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    // The read transaction starts with its first read and holds until COMMIT.
    ASSERT_EQ(feedbackRows(reader), 0);

    QNetworkAccessManager net;
    auto send = [&](const QString& service, const ServerClient::Args& args) {
        QNetworkRequest request(QUrl::fromEncoded(server.commandUrl().toLatin1() + '?' + client.signedQuery(service, args)));
        return std::unique_ptr<QNetworkReply>(net.get(request));
    };
    const auto write = send(QStringLiteral("feedback"), {{QStringLiteral("content"), QStringLiteral("备份正在读")}});
    const auto read = send(QStringLiteral("get_ringinfo"), {{QStringLiteral("ringid"), QStringLiteral("1001")}});
    const bool answered = waitUntil([&] { return write->isFinished() && read->isFinished(); }, 60000);
    const qint64 seenMeanwhile = feedbackRows(reader);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);

    ASSERT_TRUE(answered) << (write->isFinished() ? "" : "the write ") << (read->isFinished() ? "" : "the read ")
                          << "waited for the reader";
    EXPECT_EQ(QJsonDocument::fromJson(write->readAll()).object().value(QStringLiteral("code")).toInt(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(read->readAll()).object().value(QStringLiteral("code")).toInt(), 1);
    EXPECT_EQ(seenMeanwhile, 0) << "the reader kept its own view";
    EXPECT_EQ(feedbackRows(reader), 1);
    sqlite3_close(reader);
}

} // namespace
