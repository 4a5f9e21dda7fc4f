/*
 * Checks that the media libraries are mapped into the process by the first audio call that needs
 * them. What is mapped belongs to the whole process and earlier tests may have used audio, so the
 * codec case is split: a disabled child test holds the checks, and a parent test starts the test
 * program again to run it alone. The sound device case runs in the shared process and checks only
 * the state after the call.
 */
#include "tests/playback/TestTones.h"

#include "platform/audio/AudioProbe.h"
#include "platform/audio/AudioSink.h"
#include "platform/audio/MediaLibraries.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool mapped(const char* library)
{
    // Linux lists mapped files here by path, so part of a file name is enough. If the list cannot
    // be opened, the answer is false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

// Run only as a child of the test below, in a process that has not touched audio yet.
TEST(MediaLibrariesChild, DISABLED_OpenAtTheFirstCall)
{
    ASSERT_FALSE(plat::MediaLibraries::isLoaded());
    ASSERT_FALSE(mapped("libavcodec"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.m4a"));
    ASSERT_TRUE(plat::AacEncoder::encode(test::tone(1.0), path));
    const plat::AudioProbe::Info info = plat::AudioProbe::probe(path);
    EXPECT_TRUE(info.ok) << info.error.toStdString();
    EXPECT_EQ(info.codec, QStringLiteral("aac"));
    EXPECT_NEAR(info.seconds, 1.0, 0.1);
    EXPECT_TRUE(plat::MediaLibraries::isLoaded());
    EXPECT_TRUE(mapped("libavcodec"));
}

TEST(MediaLibraries, TheCodecLibrariesOpenAtTheirFirstCallAndWorkThrough)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "linked against the libraries on this processor";
#endif
    QProcess child;
    test::endsWithTestProgram(child);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=MediaLibrariesChild.DISABLED_OpenAtTheFirstCall"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches no test also exits with 0, so the exit code alone would not show that
    // the child test ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(MediaLibraries, TheSoundCardsModuleOpensWhenTheDeviceIsFirstAskedFor)
{
    const QByteArray chosen = qgetenv("RC_AUDIO_DEVICE");
    qunsetenv("RC_AUDIO_DEVICE");
    // Whatever the machine has, answering needs the module.
    const plat::AudioSink::Kind kind = plat::AudioSink::defaultKind();
    qputenv("RC_AUDIO_DEVICE", chosen);
    EXPECT_TRUE(mapped("ringaudio_device")) << int(kind);
    EXPECT_TRUE(mapped("libQt6Multimedia"));
}
