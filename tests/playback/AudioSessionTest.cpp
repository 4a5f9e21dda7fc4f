#include "platform/audio/AudioFilePlayer.h"
#include "platform/audio/AudioSession.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<plat::AudioFilePlayer>& heldUntilExit()
{
    static std::unique_ptr<plat::AudioFilePlayer> player;
    return player;
}

} // namespace

// Run only as a child of the test below: the holder is made before the
// session is first used, so it is destroyed after the session's own statics.
TEST(AudioSessionChild, DISABLED_APlayerHeldUntilExit)
{
    auto& holder = heldUntilExit();
    holder = std::make_unique<plat::AudioFilePlayer>(QByteArray());
    ASSERT_TRUE(holder);
}

TEST(AudioSession, APlayerDestroyedAtExitLeavesTheSessionCleanly)
{
    QProcess child;
    test::endsWithTestProgram(child);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=AudioSessionChild.DISABLED_APlayerHeldUntilExit"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
