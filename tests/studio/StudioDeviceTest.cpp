/*
 * Runs the recorder, the player and the demo music library without sound hardware. The recorder
 * takes its input from WAVE files that the fixture writes, and time passes when a test calls
 * Clock::advance, so lengths and end events can be checked to the millisecond. The recorder tests
 * go from record through advance to stop and then look at the file, the meter or the callback. The
 * player test does the same with play, pause and seek.
 */
#include "tests/studio/StudioFixtures.h"
#include "tests/support/TempHome.h"

#include "platform/audio/AudioRecorder.h"
#include "platform/audio/FedAudioInput.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/MusicLibrary.h"
#include "platform/audio/WaveFile.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using plat::AudioRecorder;
using plat::Clock;
using plat::FedAudioInput;
using plat::MediaPlayer;
using plat::MediaTime;
using studiotest::stereo;
using studiotest::writeWav;

namespace {

// The manual clock is a process-wide switch, so TearDown turns it back for the tests that follow.
// Each test gets its own temporary folder.
class StudioDevice : public ::testing::Test
{
protected:
    void SetUp() override { Clock::setManual(true); }
    void TearDown() override { Clock::setManual(false); }

    // A feed of constant amplitude, `seconds` long.
    QString feed(const QString& name, int16_t amplitude, double seconds)
    {
        const QString path = dir.filePath(name);
        // The sign flips on each frame, even frames negative and odd ones positive. The magnitude
        // is therefore constant, and the RMS power equals the amplitude.
        writeWav(path, stereo(qint64(seconds * 44100), [amplitude](qint64 i) {
                     return int16_t(i % 2 ? amplitude : -amplitude);
                 }));
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(StudioDevice, FedRecorderTakesAsMuchAsTheClockRan)
{
    // The test does not create the TmpRecord folder, so the recorder has to.
    const QString take = dir.filePath(QStringLiteral("TmpRecord/RingRecord1.caf"));
    AudioRecorder recorder(take, std::make_unique<FedAudioInput>(feed(QStringLiteral("in.wav"), 1000, 1.0)));
    int finished = 0;
    bool finishedOk = false;
    recorder.setFinished([&](bool ok) {
        ++finished;
        finishedOk = ok;
    });
    ASSERT_TRUE(recorder.record());
    // Nothing is there under the take's name until the take ends.
    Clock::advance(1500);
    EXPECT_FALSE(QFileInfo::exists(take));
    // The finished callback runs inside stop, since the count is checked right after it with no
    // clock step between.
    recorder.stop();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(finishedOk);

    plat::WaveFile wave;
    ASSERT_TRUE(wave.open(take));
    EXPECT_EQ(wave.sampleRate(), 44100);
    EXPECT_EQ(wave.channels(), 2);
    // 1.5 s: one second of the feed, then silence once it has ended.
    ASSERT_EQ(wave.dataBytes(), qint64(44100 * 3 / 2) * 4);
    std::vector<int16_t> samples(size_t(wave.dataBytes() / 2));
    ASSERT_EQ(wave.read(reinterpret_cast<char*>(samples.data()), wave.dataBytes()), wave.dataBytes());
    // Samples are interleaved, so frame n starts at index 2n. Index 0 is frame 0 (-1000), index 2
    // is frame 1 (+1000), frame 44099 is the feed's last and frame 44100 the first silent one.
    EXPECT_EQ(samples[0], -1000);
    EXPECT_EQ(samples[2], 1000);
    EXPECT_EQ(samples[size_t(44099 * 2)], 1000);
    EXPECT_EQ(samples[size_t(44100 * 2)], 0);
    EXPECT_EQ(samples.back(), 0);
}

TEST_F(StudioDevice, MeterFollowsTheFedPower)
{
    // The expected value is 20·log10(amplitude / 32768): 16384 is half of full scale and gives
    // -6.02, and 328 is about a hundredth and gives -40. Zero has no finite logarithm, so the
    // meter reports its floor of -160.
    const struct { const char* name; int16_t amplitude; float dBFS; } cases[] = {
        {"loud.wav", 16384, -6.02f},
        {"quiet.wav", 328, -40.0f},
        {"silent.wav", 0, -160.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRecorder recorder(dir.filePath(QStringLiteral("take.caf")),
                               std::make_unique<FedAudioInput>(feed(QString::fromLatin1(c.name), c.amplitude, 2.0)));
        recorder.setMeteringEnabled(true);
        ASSERT_TRUE(recorder.record());
        // The reading needs input that has already run, so the clock moves before updateMeters,
        // and updateMeters comes before the power is read.
        Clock::advance(40);
        recorder.updateMeters();
        EXPECT_NEAR(recorder.averagePowerForChannel(0), c.dBFS, 0.1);
        recorder.stop();
    }
}

TEST_F(StudioDevice, InputThatCannotOpenRecordsNothing)
{
    const QString take = dir.filePath(QStringLiteral("take.caf"));
    // A missing feed does not show at construction; it is record that fails and sets the error
    // text. The stop after it must neither call back nor leave a file.
    AudioRecorder recorder(take, std::make_unique<FedAudioInput>(dir.filePath(QStringLiteral("missing.wav"))));
    int finished = 0;
    recorder.setFinished([&](bool) { ++finished; });
    EXPECT_FALSE(recorder.record());
    EXPECT_FALSE(recorder.errorString().isEmpty());
    EXPECT_FALSE(recorder.isRecording());
    recorder.stop();
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(QFileInfo::exists(take));
}

TEST_F(StudioDevice, PlayerTimeRunsOnTheProgramClockToItsEnd)
{
    MediaPlayer player;
    // Without an item the time is invalid, which callers can tell apart from a position of 0.
    EXPECT_FALSE(player.currentTime().isValid());
    player.replaceCurrentItem(MediaPlayer::itemForFile(feed(QStringLiteral("bg.wav"), 1000, 3.0)));
    EXPECT_NEAR(player.duration().seconds(), 3.0, 0.001);
    EXPECT_EQ(player.currentTime().seconds(), 0.0);
    int ended = 0;
    player.setEnded([&] { ++ended; });

    player.play();
    Clock::advance(1000);
    EXPECT_NEAR(player.currentTime().seconds(), 1.0, 0.001);
    player.pause();
    // Five seconds are more than the whole 3 s item, so a pause that let time run on would also
    // fire the end callback.
    Clock::advance(5000);
    EXPECT_NEAR(player.currentTime().seconds(), 1.0, 0.001);
    EXPECT_EQ(ended, 0);

    // The seek to 2 s leaves 1000 ms of the 3 s item. At 999 ms nothing may have ended, and one
    // more millisecond must end it exactly once, with the position held at the end.
    player.seekTo(MediaTime::make(2, 1));
    player.play();
    Clock::advance(999);
    EXPECT_EQ(ended, 0);
    Clock::advance(1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_NEAR(player.currentTime().seconds(), 3.0, 0.001);

    // A new item starts paused at 0; none leaves the player idle.
    player.replaceCurrentItem(MediaPlayer::itemForFile(feed(QStringLiteral("other.wav"), 1000, 1.0)));
    EXPECT_EQ(player.currentTime().seconds(), 0.0);
    player.replaceCurrentItem(nullptr);
    EXPECT_FALSE(player.currentTime().isValid());
}

TEST_F(StudioDevice, DemoMusicLibraryHasTaggedSongsOneShorterThanTheSlice)
{
    test::TempHome home;
    const QList<plat::MusicLibrary::Item> items = plat::MusicLibrary::items();
    ASSERT_EQ(items.size(), 3);
    QStringList titles;
    int shortSongs = 0;
    for (const auto& item : items) {
        titles << item.title;
        EXPECT_FALSE(item.artist.isEmpty());
        EXPECT_FALSE(item.artwork.isNull());
        EXPECT_GT(item.seconds, 20.0);
        // The comparison adds 1 for a song under 40 s and 0 otherwise, so the sum counts the short
        // songs.
        shortSongs += item.seconds < 40.0;
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("晨光"), QStringLiteral("海边的风"), QStringLiteral("短歌")}));
    EXPECT_EQ(shortSongs, 1);
    // What exists is read again, not made again.
    const QDateTime made = QFileInfo(items.first().path).lastModified();
    EXPECT_EQ(plat::MusicLibrary::items().size(), 3);
    EXPECT_EQ(QFileInfo(items.first().path).lastModified(), made);
}

} // namespace
