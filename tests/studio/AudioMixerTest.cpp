/*
 * Checks how the tracks of a mixer become an item and what that item renders. Most tests write
 * small sound files to a temporary folder, wrap them in tracks, add those to a mixer and pass the
 * item through renderAll, which returns interleaved stereo samples at 44100 Hz. Frame n is
 * therefore found at index n * 2 (left) and n * 2 + 1 (right), and expected positions are times
 * multiplied by kRate. The folder stays alive until rendering is over, as the tracks name their
 * files by URL.
 */
#include "studio/AudioMixer.h"
#include "tests/studio/StudioFixtures.h"

#include "platform/audio/MixReader.h"
#include "platform/audio/Mp3Encoder.h"
#include "platform/audio/ToneSynth.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using plat::MediaTime;
using studiotest::stereo;
using studiotest::writeWav;

namespace {

constexpr int kRate = 44100;

// Pulls the whole item through a MixReader into one buffer of two samples per frame. Full blocks
// are requested right up to the end, so the reader has to stop at totalFrames(), which is all the
// buffer holds. The checks are EXPECT because gtest's ASSERT macros return without a value, which
// a function with a result cannot do.
std::vector<int16_t> renderAll(const std::shared_ptr<const plat::MixItem>& item)
{
    plat::MixReader reader(item);
    EXPECT_TRUE(reader.start());
    std::vector<int16_t> out(size_t(reader.totalFrames()) * 2);
    qint64 at = 0;
    // Odd block sizes so that track boundaries fall inside blocks.
    while (true) {
        // With blocks of 1000 frames, the take's edges in the first test, frames 22050 and 33075,
        // both fall within a block. The offset is doubled because at counts frames while the
        // buffer holds samples.
        const qint64 got = reader.read(out.data() + at * 2, 1000);
        EXPECT_GE(got, 0);
        // Zero ends the mix. A negative result leaves the loop too, and an error before the end
        // also shows in the frame count below.
        if (got <= 0)
            break;
        at += got;
    }
    EXPECT_EQ(at, reader.totalFrames());
    return out;
}

QUrl fileUrl(const QTemporaryDir& dir, const char* name)
{
    return QUrl::fromLocalFile(dir.filePath(QString::fromLatin1(name)));
}

struct SumCase
{
    int16_t background;
    int16_t voice;
    int16_t expected; // background x 1.0 + voice x 2.0, saturated
};

class MixSumTest : public ::testing::TestWithParam<SumCase> {};

} // namespace

// A take over background music: silence of the take before its target start,
// then background + 2 x take, saturated to 16 bits, then background alone
// again once the take has ended.
TEST_P(MixSumTest, TakeOverBackgroundSumsWithGainAndSaturates)
{
    const SumCase c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(writeWav(dir.filePath("bg.wav"), stereo(kRate, [&](qint64) { return c.background; })));
    ASSERT_TRUE(writeWav(dir.filePath("take.wav"), stereo(kRate / 4, [&](qint64) { return c.voice; })));

    AudioMixer mixer;
    auto background = AudioMixTrack::trackWithURL_Name(fileUrl(dir, "bg.wav"), "Background");
    background->setTargetPosition(MediaTime::zero());
    mixer.addAudioMixTrack(background);
    auto take = AudioMixTrack::trackWithURL_Name(fileUrl(dir, "take.wav"), "take.wav");
    // The take covers frames 22050 to 33074, so the checks below look at the frames on both sides
    // of each edge. It ends inside the background, which keeps the mix at 44100 frames.
    take->setTargetPosition(MediaTime::make(kRate / 2, kRate)); // 0.5 s
    take->setVolume(2.0f);
    mixer.addAudioMixTrack(take);

    const std::vector<int16_t> mix = renderAll(mixer.avPlayerItem());
    ASSERT_EQ(mix.size(), size_t(kRate) * 2);
    const auto at = [&](qint64 frame) { return mix[size_t(frame * 2)]; };
    EXPECT_EQ(at(0), c.background);
    EXPECT_EQ(at(kRate / 2 - 1), c.background);
    EXPECT_EQ(at(kRate / 2), c.expected);
    EXPECT_EQ(at(kRate / 2 + kRate / 4 - 1), c.expected);
    EXPECT_EQ(at(kRate / 2 + kRate / 4), c.background);
    EXPECT_EQ(mix[size_t(kRate / 2) * 2 + 1], c.expected); // right channel too
}

// Some cases sit right at the limits: 2 x 16383 = 32766 still fits, while 2 x 16384 = 32768 is cut
// to 32767. The last one needs the clamp to come after the sum: 32767 - 65536 = -32769 gives
// -32768, whereas clamping the doubled voice first would give -1.
INSTANTIATE_TEST_SUITE_P(Samples, MixSumTest,
                         ::testing::Values(SumCase{1000, 500, 2000}, SumCase{-1000, 500, 0},
                                           SumCase{20000, 10000, 32767}, SumCase{-20000, -10000, -32768},
                                           SumCase{0, 16383, 32766}, SumCase{0, 16384, 32767},
                                           SumCase{32767, -32768, -32768}));

TEST(AudioMixer, WithoutTracksGivesNoItem)
{
    AudioMixer mixer;
    EXPECT_EQ(mixer.avPlayerItem(), nullptr);
}

TEST(AudioMixer, TakeAtTwelveAndAHalfSecondsStartsAfterThatMuchSilence)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWav(dir.filePath("take.wav"), stereo(100, [](qint64) { return int16_t(700); })));
    AudioMixer mixer;
    auto take = AudioMixTrack::trackWithURL_Name(fileUrl(dir, "take.wav"), "take.wav");
    // 12.5 s at 600 ticks a second is 7500 whole ticks, so nothing is rounded and the take starts
    // at frame 551250.
    take->setTargetPosition(MediaTime::makeWithSeconds(12.5, 600));
    take->setVolume(2.0f);
    mixer.addAudioMixTrack(take);

    const auto item = mixer.avPlayerItem();
    ASSERT_EQ(item->tracks.size(), 1u);
    EXPECT_EQ(item->tracks[0].targetStart.seconds(), 12.5);
    EXPECT_EQ(item->tracks[0].volume, 2.0f);
    const std::vector<int16_t> mix = renderAll(item);
    const qint64 start = qint64(12.5 * kRate);
    ASSERT_EQ(mix.size(), size_t(start + 100) * 2);
    EXPECT_TRUE(std::all_of(mix.begin(), mix.begin() + start * 2, [](int16_t s) { return s == 0; }));
    EXPECT_EQ(mix[size_t(start * 2)], 1400);
    // The last sample is the right channel of the take's last frame, 700 x 2.0, so nothing follows
    // the take.
    EXPECT_EQ(mix.back(), 1400);
}

TEST(AudioMixer, FileWithoutAudioContributesSilenceOnly)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio at all\n");
    // Closing flushes the text to disk before a track refers to the file.
    text.close();
    ASSERT_TRUE(writeWav(dir.filePath("take.wav"), stereo(kRate / 10, [](qint64) { return int16_t(-300); })));

    AudioMixer mixer;
    auto silent = AudioMixTrack::trackWithURL_Name(fileUrl(dir, "notes.txt"), "Background");
    // This is frame 8820, past the take's end at frame 4410, so the length of the mix can only
    // come from the silent track.
    silent->setTargetPosition(MediaTime::make(kRate / 5, kRate));
    mixer.addAudioMixTrack(silent);
    auto take = AudioMixTrack::trackWithURL_Name(fileUrl(dir, "take.wav"), "take.wav");
    take->setTargetPosition(MediaTime::zero());
    mixer.addAudioMixTrack(take);

    const std::vector<int16_t> mix = renderAll(mixer.avPlayerItem());
    // The silent track still reaches to its target start.
    ASSERT_EQ(mix.size(), size_t(kRate / 5) * 2);
    EXPECT_EQ(mix[0], -300);
    EXPECT_EQ(mix[size_t(kRate / 10) * 2], 0);
}

TEST(AudioMixer, LibrarySlicePlaysFromTheStartOfTheMix)
{
    QTemporaryDir dir;
    // Each frame holds its own index (mod 30000), so positions can be read back.
    ASSERT_TRUE(writeWav(dir.filePath("song.wav"), stereo(4 * kRate, [](qint64 i) { return int16_t(i % 30000); })));
    AudioMixer mixer;
    auto slice = AudioMixTrack::trackWithURL_Name(fileUrl(dir, "song.wav"), "Background");
    EXPECT_NEAR(slice->sourceDuration().seconds(), 4.0, 1e-6);
    // From 1.5 s to 3.5 s. Mix frame 0 is song frame 66150, which holds 66150 % 30000 = 6150; the
    // last mix frame, 88199, is song frame 154349, which holds 4349.
    slice->setSourceStart_End(MediaTime::make(3, 2), MediaTime::make(7, 2));
    EXPECT_EQ(slice->targetDuration().seconds(), 2.0);
    slice->setTargetPosition(MediaTime::zero());
    mixer.addAudioMixTrack(slice);

    const std::vector<int16_t> mix = renderAll(mixer.avPlayerItem());
    ASSERT_EQ(mix.size(), size_t(2 * kRate) * 2);
    const qint64 first = qint64(1.5 * kRate);
    for (qint64 frame : {qint64(0), qint64(1), qint64(kRate), qint64(2 * kRate - 1)})
        EXPECT_EQ(mix[size_t(frame * 2)], int16_t((first + frame) % 30000)) << frame;
}

TEST(AudioMixer, EachItemIsANewObjectWithTheSameContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWav(dir.filePath("bg.wav"), stereo(500, [](qint64 i) { return int16_t(i); })));
    AudioMixer mixer;
    auto background = AudioMixTrack::trackWithURL_Name(fileUrl(dir, "bg.wav"), "Background");
    background->setTargetPosition(MediaTime::zero());
    mixer.addAudioMixTrack(background);

    const auto first = mixer.avPlayerItem();
    const auto second = mixer.avPlayerItem();
    // Both items are still held here, so different addresses do mean different objects.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(renderAll(first), renderAll(second));
    // Later changes to the mixer leave an item alone.
    background->setVolume(0.5f);
    EXPECT_EQ(first->tracks[0].volume, 1.0f);
}

TEST(MediaTime, ArithmeticAcrossTimescalesAndInvalidTimes)
{
    const MediaTime a = MediaTime::make(3, 2);    // 1.5 s
    const MediaTime b = MediaTime::make(600, 600); // 1 s
    EXPECT_EQ((a + b).seconds(), 2.5);
    EXPECT_EQ((a - b).seconds(), 0.5);
    EXPECT_TRUE(b < a);
    // Equality compares the instants, not the stored values and timescales.
    EXPECT_TRUE(MediaTime::make(1, 3) == MediaTime::make(2, 6));
    EXPECT_FALSE(MediaTime().isValid());
    EXPECT_FALSE((a + MediaTime()).isValid());
    EXPECT_EQ(MediaTime::make(1, 3).frames(44100), 14700);
    // 0.1 s is 0.3 of a tick at timescale 3, so no whole tick can hold it and the flag has to
    // record the rounding.
    EXPECT_EQ(MediaTime::makeWithSeconds(0.1, 3).flags & MediaTime::HasBeenRounded, MediaTime::HasBeenRounded);
}

// A compressed background at another rate and channel count: a slice of it
// renders the same samples as the whole file does at that point.
TEST(AudioMixer, SliceOfAnMp3MatchesTheWholeFileAtThatPoint)
{
    QTemporaryDir dir;
    plat::ToneSynth synth(22050);
    const QString path = dir.filePath("song.mp3");
    ASSERT_TRUE(plat::Mp3Encoder::encode(synth.render(plat::ToneSynth::melody(5, 3.0)), path, 64));

    auto mixOf = [&](const MediaTime& start, const MediaTime& end) {
        AudioMixer mixer;
        auto track = AudioMixTrack::trackWithURL_Name(QUrl::fromLocalFile(path), "Background");
        // An invalid start, which is what a default MediaTime is, leaves the track unsliced.
        if (start.isValid())
            track->setSourceStart_End(start, end);
        track->setTargetPosition(MediaTime::zero());
        mixer.addAudioMixTrack(track);
        return renderAll(mixer.avPlayerItem());
    };
    const std::vector<int16_t> whole = mixOf(MediaTime(), MediaTime());
    const std::vector<int16_t> slice = mixOf(MediaTime::make(1, 1), MediaTime::make(2, 1));
    ASSERT_EQ(slice.size(), size_t(kRate) * 2);
    // The comparison below reads the whole mix up to its 2 s point, so it must reach at least that
    // far.
    ASSERT_GE(whole.size(), size_t(2 * kRate) * 2);
    // Past the first frames, which a decoder that starts mid-stream cannot rebuild.
    int maxDiff = 0;
    double energy = 0;
    // Sample i of the slice matches sample 88200 + i of the whole, one second in. Starting at
    // 20000 skips 10000 frames, about 0.23 s, because MP3 frames overlap and may draw on data
    // stored in earlier ones.
    for (size_t i = 20000; i < slice.size(); ++i) {
        maxDiff = std::max(maxDiff, std::abs(int(slice[i]) - int(whole[size_t(kRate) * 2 + i])));
        energy += double(slice[i]) * slice[i];
    }
    EXPECT_LE(maxDiff, 1);
    // Two silent mixes would agree as well, so the mean square must exceed 1e4, an RMS level above
    // 100.
    EXPECT_GT(energy / double(slice.size() - 20000), 1e4); // not silence
}
