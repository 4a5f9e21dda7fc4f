/*
 * Damages a catalogue that a server run has written, in one of four ways given by the test
 * parameter, and checks that the next start fails with exit code 2, names the file and changes
 * none of its bytes. The order matters: page numbers are looked up through SQLite while the file
 * is still whole, the server is stopped so that the file is closed, and the bytes are copied
 * between the damage and the second start, which gives the comparison its base.
 */
#include "tests/server/ServerClient.h"

#include "platform/SqlDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sqlite3.h>


using test::RingServerProcess;
using test::ServerClient;

namespace {

enum class Damage { Header, TablePage, Truncated, TablePageBesideACrashLog };

struct Case
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Damage damage;
};

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool overwrite(const QString& path, qint64 at, const QByteArray& bytes)
{
    QFile file(path);
    // ReadWrite keeps the bytes around the patch, where WriteOnly alone would empty the file
    // first.
    return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(bytes) == bytes.size();
}

} // namespace

class DamagedCatalogue : public ::testing::TestWithParam<Case>
{
};

// The catalogue is damaged where the start itself reads nothing (the
// messages' pages) or where it reads everything (the header, a cut file):
// the server refuses to start, says which file, and leaves it as it was.
TEST_P(DamagedCatalogue, RefusesToStartNamingTheFileAndLeavesItAsItWas)
{
    RingServerProcess server;
    ASSERT_TRUE(server.start()) << server.errorOutput().toStdString();
    ServerClient client(server);
    client.login(QStringLiteral("damage-token"));
    ASSERT_GT(client.uid, 0);
    const QString path = server.dataDir() + QStringLiteral("/catalogue.sqlite");
    qint64 pageSize = 0;
    qint64 messagesPage = 0;
    {
        const auto db = plat::SqlDatabase::open(path, plat::SqlDatabase::Mode::ReadOnly);
        ASSERT_TRUE(db);
        QList<QVariantMap> rows;
        ASSERT_TRUE(db->exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'messages'"), {}, &rows));
        ASSERT_EQ(rows.size(), 1);
        messagesPage = rows.first().first().toLongLong();
        rows.clear();
        ASSERT_TRUE(db->exec(QStringLiteral("PRAGMA page_size"), {}, &rows));
        pageSize = rows.value(0).first().toLongLong();
    }
    // Page 1 holds the file header and the schema, so damage there would repeat the Header case.
    ASSERT_GT(messagesPage, 1);
    ASSERT_GT(pageSize, 0);
    server.stop();
    // With the log gone, the main file holds everything, and the damage hits the data in use.
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));

    const bool crashLog = GetParam().damage == Damage::TablePageBesideACrashLog;
    if (crashLog) {
        // A write whose log was never taken in, as a crash between its
        // commit and the checkpoint leaves it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // Otherwise the close, being the last connection's, would take the insert into the main
        // file and delete the log.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO feedback (uid, content) VALUES (1, 'crash')", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        ASSERT_TRUE(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
    }
    switch (GetParam().damage) {
    case Damage::Header:
        ASSERT_TRUE(overwrite(path, 0, QByteArrayLiteral("not a catalogue!")));
        break;
    case Damage::TablePage:
    case Damage::TablePageBesideACrashLog:
        // SQLite counts pages from 1: with 4096-byte pages, page 5 starts at 4 * 4096 = 16384.
        ASSERT_TRUE(overwrite(path, (messagesPage - 1) * pageSize, QByteArray(int(pageSize), 'Z')));
        break;
    case Damage::Truncated:
        // Halves the size and rounds down to a whole page: 45056 bytes in 4096-byte pages give
        // 22528, then 5 pages, 20480 bytes.
        ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() / 2 / pageSize * pageSize));
        break;
    }
    const QByteArray damaged = bytesOf(path);
    const QByteArray log = bytesOf(path + QStringLiteral("-wal"));

    EXPECT_FALSE(server.start());
    EXPECT_EQ(server.exitCode(), 2) << server.errorOutput().toStdString();
    EXPECT_TRUE(server.errorOutput().contains(path)) << server.errorOutput().toStdString();
    EXPECT_TRUE(bytesOf(path) == damaged) << "the damaged catalogue was changed";
    if (crashLog) {
        EXPECT_TRUE(bytesOf(path + QStringLiteral("-wal")) == log) << "the crash's log was changed";
    } else {
        // There was no log before the start, so the refusal must not leave one either.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedCatalogue,
                         ::testing::Values(Case{"Header", Damage::Header}, Case{"TablePage", Damage::TablePage},
                                           Case{"Truncated", Damage::Truncated},
                                           Case{"TablePageBesideACrashLog", Damage::TablePageBesideACrashLog}),
                         [](const auto& info) { return std::string(info.param.name); });
