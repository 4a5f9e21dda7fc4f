#include "AppScenario.h"
#include "TestSupport.h"
#include "XvfbDisplay.h"

#include <QProcess>
#include <gtest/gtest.h>

using test::AppScenario;

// On an X display the window is exposed after the launch has returned, and
// the launch leaves its last steps until that first frame: they must still
// run. The launch's automatic caching is the last of them; its tones reach
// the server only once it ran.
TEST(LaunchOnADisplay, TheStepsLeftUntilTheFirstFrameRun)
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
    program.start(AppScenario::programPath(), {QStringLiteral("--home"), app.homePath()});
    ASSERT_TRUE(program.waitForStarted());
    EXPECT_TRUE(test::waitUntil([&] { return program.state() != QProcess::Running || app.audioFetched().size() >= 3; }, 120000));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(120000));
}
