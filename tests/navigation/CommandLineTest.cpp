/*
 * Runs the ringclient program as a child process and judges it from outside, by its exit code and
 * standard output. The first test covers calls that must finish without a display, the second a
 * complete launch up to the first painted home page.
 */
#include "tests/support/AppScenario.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs ringclient with no display of any kind.
QString runWithoutDisplay(const QStringList& arguments, int* exitCode)
{
    // Works on a copy of the environment. QT_QPA_PLATFORM goes as well, since an offscreen setting
    // inherited from the test run would hide a need for a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(env);
    test::endsWithTestProgram(program);
    program.start(test::AppScenario::programPath(), arguments);
    // A program that hangs for 30 seconds is killed and then waited for, so it has really ended
    // before its status is read. A killed or crashed run reports -1, which no caller expects.
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
    }
    *exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return QString::fromLocal8Bit(program.readAllStandardOutput());
}

} // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    int code = -1;
    const QString help = runWithoutDisplay({QStringLiteral("--help")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: ") + test::AppScenario::programPath() + u' '))
        << help.toStdString();
    for (const char* option : {"--home", "--server", "--profile", "--open-url", "--source-app", "--version",
                               "RC_AUDIO_DEVICE", "RC_RECORDER_FEED", "\"recorderFeed\""})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;

    const QString version = runWithoutDisplay({QStringLiteral("--version")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(version.startsWith(QStringLiteral("ringclient "))) << version.toStdString();

    // nohost lacks the host:port form used in the next test, and a bad argument must end the
    // program with code 2.
    runWithoutDisplay({QStringLiteral("--server"), QStringLiteral("nohost")}, &code);
    EXPECT_EQ(code, 2);
}

TEST(CommandLine, ExitAtFirstFrameEndsOnceTheHomePageWasPainted)
{
    // The start-up benchmark's finish line: one line, then a clean end. The
    // launch's first requests may go out before it: to a server of its own.
    test::RingServerProcess server;
    ASSERT_TRUE(server.start()) << server.errorOutput().toStdString();
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window be painted on a machine without a screen.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RC_EXIT_AT_FIRST_FRAME"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(env);
    test::endsWithTestProgram(program);
    program.start(test::AppScenario::programPath(),
                  {QStringLiteral("--home"), home.path(), QStringLiteral("--server"),
                   QStringLiteral("%1:%2").arg(server.host()).arg(server.port())});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The comparison is exact, so any additional output on standard output fails the test.
    EXPECT_EQ(program.readAllStandardOutput(), QByteArray("first frame\n"));
    // The launch had made the data home before its window was shown.
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("settings.plist"))));
}
