#include "tests/support/AppScenario.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDisplay.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QProcess>
#include <gtest/gtest.h>

using test::AppScenario;

// On an X display the window is exposed only after the launch has returned;
// the whole launch still runs there. Its automatic caching is the last step:
// its tones reach the server only once it ran.
TEST(LaunchOnADisplay, TheWholeLaunchRuns)
{
    test::XvfbDisplay display;
    if (!display.start())
        GTEST_SKIP() << "no Xvfb";
    AppScenario app;
    app.setGuideSeen();
    ASSERT_TRUE(app.prepareProgramRun()) << app.server().errorOutput().toStdString();

    QProcess program;
    program.setProcessEnvironment(display.environment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    test::endsWithTestProgram(program);
    program.start(AppScenario::programPath(), {QStringLiteral("--home"), app.homePath()});
    ASSERT_TRUE(program.waitForStarted());
    EXPECT_TRUE(test::waitUntil([&] { return program.state() != QProcess::Running || app.audioFetched().size() >= 3; }, 120000));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(120000));
}
