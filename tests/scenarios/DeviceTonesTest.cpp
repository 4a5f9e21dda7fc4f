/*
 * Checks that launching the program neither loads the codec libraries nor makes the built-in
 * tones, and that the user's own page makes just the two it needs. Whether the libraries are
 * loaded is a state of the whole process, so the launch check runs in a child process started from
 * this same test binary. The other test stays in this process, opens the page and then probes and
 * plays what it made.
 */
#include "ringtones/pages/FriendDetailController.h"
#include "ringtones/pages/FriendManagerController.h"
#include "ringtones/pages/ZETFriendItem.h"
#include "ringtones/pages/ZETFriendList.h"

#include "ringtones/RingtoneIndex.h"
#include "ringtones/RingtonesManager.h"

#include "navigation/MainViewController.h"
#include "playback/PlayUtil.h"
#include "tests/support/AppScenario.h"

#include "platform/audio/AudioProbe.h"
#include "platform/audio/MediaLibraries.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The index lists the tones by their path on the phone; each is mapped to the file behind it, and
// those that exist are returned under their phone path.
QStringList madeTones()
{
    QStringList made;
    for (const QString& phonePath : RingtoneIndex::shared()->builtInToneFiles())
        if (QFileInfo::exists(plat::Paths::deviceFile(phonePath)))
            made.append(phonePath);
    return made;
}

} // namespace

// Run only as a child of the test below: a process that has not touched audio.
TEST(DeviceTonesChild, DISABLED_TheLaunchLeavesTheCodecLibrariesUnloaded)
{
    // Checks the starting point: had the libraries been loaded already, the check after the launch
    // would say nothing about the launch.
    ASSERT_FALSE(plat::MediaLibraries::isLoaded());
    test::AppScenario app;
    app.setGuideSeen();
    ASSERT_TRUE(app.launch());
    app.advance(1);
    ASSERT_TRUE(app.waitForNoLoading());
    EXPECT_FALSE(plat::MediaLibraries::isLoaded());
    EXPECT_TRUE(madeTones().isEmpty()) << madeTones().join(u' ').toStdString();
    // The launch did prepare the device, so the missing tones are not just the sign of a setup
    // that never ran.
    EXPECT_TRUE(QFileInfo::exists(plat::Paths::addressBookDatabase()));
}

TEST(DeviceTones, TheLaunchOnAFreshDeviceLeavesTheCodecLibrariesUnloaded)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "linked against the libraries on this processor";
#endif
    QProcess child;
    test::endsWithTestProgram(child);
    // Both options are needed: the filter picks the one test, but without the first option a
    // DISABLED_ test is passed over even when named.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=DeviceTonesChild.DISABLED_TheLaunchLeavesTheCodecLibrariesUnloaded"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches nothing can also end with exit code 0, so the output must show that
    // one test really ran. Renaming the child test means changing the filter as well.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The device's tones are made when a page first needs them: the own page
// makes its call and message tones, which then play; no other tone is made.
TEST(DeviceTones, TheOwnPageMakesItsTwoTonesWhichPlay)
{
    test::AppScenario app;
    app.setGuideSeen();
    ASSERT_TRUE(app.launch());
    app.advance(1);
    ASSERT_TRUE(app.waitForNoLoading());
    // With no tone there before the page opens, the two counted at the end are the page's work.
    ASSERT_TRUE(madeTones().isEmpty());

    app.tap(app.home()->btnUserManager);
    auto* friends = qobject_cast<FriendManagerController*>(app.home()->friendManager());
    ASSERT_TRUE(friends && friends->friendList());
    ZETFriendItem* own = nullptr;
    for (ZETFriendItem* item : friends->friendList()->items())
        if (item->tid == -1)
            own = item;
    ASSERT_TRUE(own);
    app.tap(own->viewTap);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
    auto* detail = qobject_cast<FriendDetailController*>(app.topPage());
    ASSERT_TRUE(detail);

    const struct { RingtoneRecordPtr record; QString codec; } tones[] = {
        {RingtonesManager::defaultRingtone(), QStringLiteral("aac")},
        {RingtonesManager::defaultRingtoneOnMsg(), QStringLiteral("pcm_s16le")},
    };
    // A path alone does not show that a tone was made, so each file is probed and its codec
    // compared: aac for the call tone, pcm_s16le for the message tone.
    for (const auto& tone : tones) {
        ASSERT_TRUE(tone.record);
        const QString path = tone.record->ringtonePath();
        ASSERT_FALSE(path.isEmpty()) << tone.record->identifyName.toStdString();
        const plat::AudioProbe::Info info = plat::AudioProbe::probe(path);
        ASSERT_TRUE(info.ok) << info.error.toStdString();
        EXPECT_EQ(info.codec, tone.codec);
    }
    EXPECT_EQ(madeTones().size(), 2) << madeTones().join(u' ').toStdString();

    app.tap(detail->btnPlays[0]);
    EXPECT_TRUE(QTest::qWaitFor([] { return PlayUtil::isPlaying(); }, 20000));
    // The player is shared by the process, so it is stopped here and does not play on into later
    // tests.
    PlayUtil::stop();
}
