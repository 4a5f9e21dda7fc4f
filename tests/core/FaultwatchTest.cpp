/*
 * Checks that a crash leaves one analytics event, by really crashing a second process. The parent
 * test starts its own program again with a filter for the disabled child test and passes the kind
 * of crash and the home folder through environment variables. The child installs the reporter and
 * dies; the parent then reads the event from that folder. Each case has a fresh folder, so exactly
 * one record is expected.
 */
#include "core/Faultwatch.h"

#include "platform/Analytics.h"
#include "platform/Bundle.h"
#include "platform/Paths.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

const char* const kModeVariable = "RC_FAULTWATCH_CHILD";
const char* const kHomeVariable = "RC_FAULTWATCH_HOME";

// Not inlined, so it keeps a stack frame of its own. In the worker case raise() signals the
// calling thread, so the crash happens off the main thread while that one waits in join().
[[gnu::noinline]] void crashInChild(const QByteArray& mode)
{
    if (mode == "segv")
        raise(SIGSEGV);
    else if (mode == "throw")
        throw std::runtime_error("boom");
    else if (mode == "abort")
        std::abort();
    else if (mode == "worker")
        std::thread([] { raise(SIGBUS); }).join();
}

} // namespace

// Run only as a child of the tests below: installs the reporter and crashes.
TEST(FaultwatchChild, DISABLED_Crash)
{
    const QByteArray mode = qgetenv(kModeVariable);
    // Stops a direct run with disabled tests switched on, where no mode is set, before the
    // reporter is installed.
    ASSERT_FALSE(mode.isEmpty());
    plat::Paths::setHome(QString::fromLocal8Bit(qgetenv(kHomeVariable)));
    InstallFaultwatch();
    crashInChild(mode);
    // Reached only when the mode is not known or the crash did not end the process.
    FAIL() << "still alive";
}

TEST(Faultwatch, CrashInAChildLeavesExactlyOneEvent)
{
    struct Case {
        const char* mode;
        int signal;
        QString reason;
    } cases[] = {
        {"segv", SIGSEGV, QStringLiteral("Signal %1 was raised.").arg(SIGSEGV)},
        {"abort", SIGABRT, QStringLiteral("Signal %1 was raised.").arg(SIGABRT)},
        {"worker", SIGBUS, QStringLiteral("Signal %1 was raised.").arg(SIGBUS)},
        // An uncaught exception ends the default way too: terminate, then abort.
        {"throw", SIGABRT, QStringLiteral("boom")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kModeVariable, c.mode);
        env.insert(kHomeVariable, home.path());
        child.setProcessEnvironment(env);
        test::endsWithTestProgram(child);
        // With exception catching on, GoogleTest would report the thrown error as a test failure
        // and the child would not crash.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_catch_exceptions=0",
                     "--gtest_filter=FaultwatchChild.DISABLED_Crash"});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        // After a crash on Unix, Qt gives the signal number as the exit code.
        EXPECT_EQ(child.exitCode(), c.signal);

        // The parent borrows the child's home just to read the records and gives it back before
        // the first ASSERT, which could leave the test early.
        plat::Paths::setHome(home.path());
        const QVariantList records = plat::Analytics::records();
        plat::Paths::setHome(QString());
        ASSERT_EQ(records.size(), 1);
        const QVariantMap event = records.first().toMap();
        EXPECT_EQ(event.value("type").toString(), QStringLiteral("event"));
        EXPECT_EQ(event.value("category").toString(),
                  "ErrorMessage_" + plat::Bundle::infoValue("CFBundleVersion").toString());
        EXPECT_EQ(event.value("action").toString(), c.reason);
        EXPECT_EQ(event.value("value").toInt(), 1);
        // The label holds the stack, one frame to a line, and must have between one and five of
        // them.
        const QStringList lines = event.value("label").toString().split(u'\n', Qt::SkipEmptyParts);
        EXPECT_GE(lines.size(), 1);
        EXPECT_LE(lines.size(), 5);
    }
}
