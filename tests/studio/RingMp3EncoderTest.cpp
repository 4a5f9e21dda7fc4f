/*
 * Runs the encoder on raw WAV takes and judges the MP3 from outside, with ffprobe and a decode by
 * ffmpeg, so that a mistake in the encoder cannot hide behind its own reader. The direct encode
 * calls cover length, progress, silence, stopping and bad input. The last test goes through the
 * worker, whose reports have to arrive on the main thread. All of them share the static flag
 * stop_tomp3, so each test begins with a StopReset.
 */
#include "studio/RingMp3Encoder.h"
#include "platform/Delivery.h"
#include "tests/studio/StudioFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using studiotest::stereo;
using studiotest::writeWav;

namespace {

constexpr int kRate = 44100;

// Clears the static stop flag on entry and again on leaving the scope. The destructor also runs
// when a failed ASSERT returns early, so a raised flag cannot stop the encoding of a later test.
struct StopReset
{
    StopReset() { RingMp3Encoder::stop_tomp3 = false; }
    ~StopReset() { RingMp3Encoder::stop_tomp3 = false; }
};

// A stereo sine that peaks at 9000, which the loudness check in SilentStartStaysSilent counts on.
std::vector<int16_t> tone(double seconds)
{
    return stereo(qint64(seconds * kRate),
                  [](qint64 i) { return int16_t(std::lround(9000 * std::sin(2 * M_PI * 523.25 * double(i) / kRate))); });
}

} // namespace

TEST(RingMp3Encoder, RawTakeBecomesAnMp3OfTheSameLength)
{
    StopReset reset;
    QTemporaryDir dir;
    const QString raw = dir.filePath("Raw.wav");
    const double seconds = 2.5;
    ASSERT_TRUE(writeWav(raw, tone(seconds)));
    const QString mp3 = dir.filePath("TryListen.mp3");
    std::vector<double> progress;
    QString error;
    ASSERT_TRUE(RingMp3Encoder::encode(raw, mp3, [&](double p) { progress.push_back(p); }, &error))
        << error.toStdString();

    const auto info = studiotest::ffprobe(mp3);
    EXPECT_EQ(info.value("codec_name"), "mp3");
    EXPECT_EQ(info.value("sample_rate"), "44100");
    EXPECT_EQ(info.value("channels"), "2");
    EXPECT_NEAR(info.value("format.duration", info.value("duration")).toDouble(), seconds, 0.05);
    // The decoded length matches too (the LAME tag trims the encoder's padding).
    const auto decoded = studiotest::decodeWithFfmpeg(mp3, kRate, 2);
    EXPECT_NEAR(double(decoded.size()) / 2 / kRate, seconds, 0.01);

    // Once per block of 8192 frames and once for the flush; the header counts, so it ends at 1.0.
    const size_t blocks = size_t(std::ceil(seconds * kRate / RingMp3Encoder::kFramesPerBlock));
    // 2.5 s is 110250 frames: 13 full blocks and a rest of 3754 make 14 blocks, so 15 reports with
    // the flush.
    ASSERT_EQ(progress.size(), blocks + 1);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    // The last block has already used up the raw file, so the flush repeats 1.0 and the order
    // check must allow equal neighbours.
    EXPECT_DOUBLE_EQ(progress[blocks - 1], 1.0);
    // The 44 bytes are the WAV header, and a frame takes 4 bytes (two 16-bit channels): (44 +
    // 32768) / 441044 is about 0.074.
    EXPECT_NEAR(progress[0], (44.0 + RingMp3Encoder::kFramesPerBlock * 4) / QFileInfo(raw).size(), 1e-12);
}

// The raw file's header is not encoded as sound: a take that begins in
// silence gives an MP3 that begins in silence, with no click.
TEST(RingMp3Encoder, SilentStartStaysSilent)
{
    StopReset reset;
    QTemporaryDir dir;
    const QString raw = dir.filePath("Raw.wav");
    std::vector<int16_t> samples(size_t(kRate) * 2, 0);
    const std::vector<int16_t> loud = tone(1.0);
    samples.insert(samples.end(), loud.begin(), loud.end());
    ASSERT_TRUE(writeWav(raw, samples));
    const QString mp3 = dir.filePath("TryListen.mp3");
    QString error;
    ASSERT_TRUE(RingMp3Encoder::encode(raw, mp3, [](double) {}, &error)) << error.toStdString();

    QFile file(mp3);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(2);
    // An MPEG-1 Layer III frame (the encoder's information frame) comes first.
    ASSERT_EQ(head.size(), 2);
    EXPECT_EQ(quint8(head[0]), 0xff);
    // The mask drops the lowest bit, which only tells whether a checksum follows, so both 0xfa and
    // 0xfb pass.
    EXPECT_EQ(quint8(head[1]) & 0xfe, 0xfa);

    const auto decoded = studiotest::decodeWithFfmpeg(mp3, kRate, 2);
    ASSERT_NEAR(double(decoded.size()) / 2 / kRate, 2.0, 0.01);
    int quietPeak = 0;
    // The sound starts at 1.0 s. The quiet part ends at 0.9 s and the loud part begins at 1.1 s,
    // because a lossy codec smears a sudden start in time.
    for (size_t i = 0; i < size_t(kRate * 0.9) * 2; ++i)
        quietPeak = std::max(quietPeak, std::abs(int(decoded[i])));
    EXPECT_LT(quietPeak, 16);
    int loudPeak = 0;
    for (size_t i = size_t(kRate * 1.1) * 2; i < decoded.size(); ++i)
        loudPeak = std::max(loudPeak, std::abs(int(decoded[i])));
    EXPECT_GT(loudPeak, 8000);
}

TEST(RingMp3Encoder, StopRequestFailsAndLeavesNoFile)
{
    StopReset reset;
    QTemporaryDir dir;
    const QString raw = dir.filePath("Raw.wav");
    ASSERT_TRUE(writeWav(raw, tone(2.0)));
    const QString mp3 = dir.filePath("TryListen.mp3");
    int blocks = 0;
    // The take has 11 blocks, so raising the flag in the second report stops the work well before
    // its end. The count of 2 below shows that no report follows the stop.
    EXPECT_FALSE(RingMp3Encoder::encode(raw, mp3, [&](double) {
        if (++blocks == 2)
            RingMp3Encoder::stop_tomp3 = true;
    }));
    EXPECT_EQ(blocks, 2);
    // Hidden files are listed too, so a leftover partial file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Raw.wav"}));
}

TEST(RingMp3Encoder, RawThatIsNotPcmFails)
{
    StopReset reset;
    QTemporaryDir dir;
    QFile junk(dir.filePath("Raw.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a wave file");
    junk.close();
    EXPECT_FALSE(RingMp3Encoder::encode(junk.fileName(), dir.filePath("TryListen.mp3"), nullptr));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("TryListen.mp3")));
}

// The worker reports on the main thread: progress, then success; a stop
// requested on the main thread ends in the failure block.
TEST(RingMp3Encoder, WorkerReportsOnTheMainThread)
{
    StopReset reset;
    QTemporaryDir dir;
    const QString raw = dir.filePath("Raw.wav");
    ASSERT_TRUE(writeWav(raw, tone(1.0)));
    QObject page;
    QThread* const main = QThread::currentThread();
    QList<double> progress;
    int successes = 0;
    int failures = 0;
    bool offMainThread = false;
    // Each report reaches the receiver through the delivery (as its page's step).
    int delivering = 0;
    bool outsideDelivery = false;
    plat::Delivery::setHook([&](QObject* to, const plat::Delivery::Call& call) {
        // Adds 1 only for calls meant for the page, so delivering is above zero exactly while one
        // of the page's reports runs inside the hook.
        delivering += to == &page;
        call();
        delivering -= to == &page;
    });
    // The hook holds references to locals of this test, so it must be gone before they are. The
    // guard is declared after them and therefore runs first, also when an ASSERT returns early.
    const auto unhook = qScopeGuard([] { plat::Delivery::setHook({}); });
    auto track = [&] {
        // Both flags stay set once a report has arrived in the wrong place, so one check at the
        // end covers every report.
        offMainThread = offMainThread || QThread::currentThread() != main;
        outsideDelivery = outsideDelivery || delivering == 0;
    };
    RingMp3Encoder::toMp3_mp3FilePath_progress_success_fail(
        &page, raw, dir.filePath("TryListen.mp3"), [&](double p) { track(); progress << p; },
        [&] { track(); ++successes; }, [&] { track(); ++failures; });
    ASSERT_TRUE(test::waitUntil([&] { return successes + failures > 0; }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(offMainThread);
    EXPECT_FALSE(outsideDelivery);
    // An ASSERT, because last() may not be called on an empty list.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);

    // Raised before the worker starts, so starting must not clear the flag. The success count
    // stays at 1 from the first run.
    RingMp3Encoder::stop_tomp3 = true;
    RingMp3Encoder::toMp3_mp3FilePath_progress_success_fail(
        &page, raw, dir.filePath("Other.mp3"), nullptr, [&] { ++successes; }, [&] { ++failures; });
    ASSERT_TRUE(test::waitUntil([&] { return failures > 0; }));
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Other.mp3")));
}
