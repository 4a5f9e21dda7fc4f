#include "tests/server/ServerClient.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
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

qint64 logSize(const RingServerProcess& server)
{
    return QFileInfo(server.dataDir() + QStringLiteral("/catalogue.sqlite-wal")).size();
}

// Another program's long read makes the catalogue's log grow, since nothing
// it may still read can be taken in; once it ends and writes go on, the log
// is cut back to its limit instead of keeping its peak size.
TEST(CatalogueReader, TheLogIsCutBackOnceAReaderEnds)
{
    RingServerProcess server;
    constexpr qint64 kLimit = 128 << 10;
    ASSERT_TRUE(server.start({QStringLiteral("--log-limit"), QString::number(kLimit >> 10)})) << server.errorOutput().toStdString();
    ServerClient client(server);
    client.login(QStringLiteral("reader-token"));
    ASSERT_GT(client.uid, 0);
    // Sent as a form: a long note does not fit a request line.
    auto write = [&] {
        const QJsonObject reply = client.post(server.commandUrl(),
                                              client.signedQuery(QStringLiteral("feedback"),
                                                                 {{QStringLiteral("content"), QString(2000, QChar(0x8bfb))}}),
                                              "application/x-www-form-urlencoded")
                                      .json();
        return reply.value(QStringLiteral("code")).toInt() == 1;
    };

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(server.dataDir() + QStringLiteral("/catalogue.sqlite")).constData(), &reader,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(feedbackRows(reader), 0);
    for (int i = 0; i < 1000 && logSize(server) <= 4 * kLimit; ++i)
        ASSERT_TRUE(write());
    const qint64 peak = logSize(server);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    ASSERT_GT(peak, 4 * kLimit) << "the log grew while the reader held it";

    int writes = 0;
    while (writes < 50 && logSize(server) > kLimit) {
        ASSERT_TRUE(write());
        ++writes;
    }
    EXPECT_LE(logSize(server), kLimit) << "still " << logSize(server) << " bytes after " << writes << " writes";
}

// Another program writing the catalogue (sqlite3 in BEGIN IMMEDIATE) makes
// the server's writes wait for it, but no read: reads sent while a user's
// registration waits, another user's library among them, are answered before
// the other program lets go.
TEST(CatalogueReader, ReadsAreAnsweredWhileAWriteWaitsForAnotherProgram)
{
    RingServerProcess server;
    // The write waits far longer than this test waits for the reads.
    ASSERT_TRUE(server.start({QStringLiteral("--busy-timeout"), QStringLiteral("3600"), QStringLiteral("--test-control")}))
        << server.errorOutput().toStdString();
    ServerClient client(server);
    client.login(QStringLiteral("reader-token"));
    ASSERT_GT(client.uid, 0);
    ServerClient maker(server);
    maker.usercode = QStringLiteral("maker-device");
    maker.login(QStringLiteral("maker-token"));
    const QString upload = maker.upload(QStringLiteral("take.wav"), "RIFF-take");
    ASSERT_FALSE(upload.isEmpty());
    auto writesThatWaited = [&] { return client.get(server.baseUrl() + QStringLiteral("/_test/lock-waits")).body.toInt(); };
    const int waitedBefore = writesThatWaited();

    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(server.dataDir() + QStringLiteral("/catalogue.sqlite")).constData(), &writer,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    QNetworkAccessManager net;
    auto send = [&](const ServerClient& from, const QString& service, const ServerClient::Args& args) {
        QNetworkRequest request(QUrl::fromEncoded(server.commandUrl().toLatin1() + '?' + from.signedQuery(service, args)));
        return std::unique_ptr<QNetworkReply>(net.get(request));
    };
    const auto write = send(maker, QStringLiteral("upload_userring"),
                            {{QStringLiteral("url"), upload}, {QStringLiteral("backring"), QStringLiteral("0")},
                             {QStringLiteral("title"), QStringLiteral("等待的作品")}, {QStringLiteral("usetype"), QStringLiteral("1")},
                             {QStringLiteral("playtime"), QStringLiteral("20")}});
    const bool writeWaits = waitUntil([&] { return writesThatWaited() > waitedBefore; }, 60000);
    std::unique_ptr<QNetworkReply> reads[] = {
        send(client, QStringLiteral("get_ringinfo"), {{QStringLiteral("ringid"), QStringLiteral("1001")}}),
        send(client, QStringLiteral("get_partlist"), {{QStringLiteral("objtype"), QStringLiteral("1")}, {QStringLiteral("page"), QStringLiteral("1")}}),
        send(client, QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("2")}}),
    };
    const bool readsAnswered = waitUntil([&] { return std::all_of(std::begin(reads), std::end(reads), [](const auto& r) { return r->isFinished(); }); },
                                         60000);
    const bool writeAnsweredMeanwhile = write->isFinished();
    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    ASSERT_TRUE(writeWaits);
    EXPECT_TRUE(readsAnswered) << "a read waited behind the write";
    EXPECT_FALSE(writeAnsweredMeanwhile);
    for (const auto& read : reads) {
        ASSERT_TRUE(waitUntil([&] { return read->isFinished(); }, 60000));
        EXPECT_EQ(QJsonDocument::fromJson(read->readAll()).object().value(QStringLiteral("code")).toInt(), 1) << read->url().toString().toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return write->isFinished(); }, 60000));
    EXPECT_EQ(QJsonDocument::fromJson(write->readAll()).object().value(QStringLiteral("code")).toInt(), 1);
}

} // namespace
