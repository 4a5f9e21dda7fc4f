#include "tests/support/RingServerProcess.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

// Whether the process is still running ringserver (a zombie runs no more).
bool ringserverRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll(); // "pid (name) state ..."
    return line.contains("(ringserver) ") && !line.contains("(ringserver) Z");
}

// A test program that is killed (or crashes) runs no destructor: the servers
// its tests started must not outlive it and answer the next run's tests.
TEST(TestServerLifetime, AServerEndsWithTheTestProgramThatWasKilled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The killed program is this one run again from the start: it finds the
    // file to name its server in through the environment.
    const char* const kNote = "RC_TEST_KILLED_SERVER_NOTE";
    std::optional<QTemporaryDir> dir;
    if (!qEnvironmentVariableIsSet(kNote)) {
        dir.emplace();
        qputenv(kNote, dir->filePath(QStringLiteral("server")).toUtf8());
    }
    const QString said = qEnvironmentVariable(kNote);
    EXPECT_EXIT(
        {
            test::RingServerProcess server;
            if (!server.start())
                _exit(2);
            QFile file(said);
            if (!file.open(QIODevice::WriteOnly))
                _exit(3);
            file.write(QByteArray::number(server.processId()) + '\n'
                       + QFileInfo(server.settingsFile()).path().toUtf8());
            file.close();
            raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    qunsetenv(kNote);
    QFile file(said);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const qint64 pid = lines[0].toLongLong();
    ASSERT_GT(pid, 0);
    const bool ended = test::waitUntil([&] { return !ringserverRuns(pid); }, 20000);
    if (!ended)
        ::kill(pid_t(pid), SIGKILL);
    QDir(QString::fromUtf8(lines[1])).removeRecursively();
    EXPECT_TRUE(ended);
}

} // namespace
