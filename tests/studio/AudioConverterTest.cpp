/*
 * Runs AudioConverter on generated WAVE files and checks the results, the posted events and the
 * folder left behind. The source is either a mix built by voiceOverBackground or a single file
 * handed to fileConverter. A ConverterWatcher, attached before the start, records the events,
 * while ffprobe, ffmpeg and byte comparisons judge the output. Two parameterised suites cover runs
 * that fail and runs that are stopped; both expect one error, no finish and an unchanged list of
 * files.
 */
#include "studio/AudioConverter.h"
#include "studio/AudioMixer.h"
#include "tests/studio/StudioFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using plat::MediaTime;
using studiotest::ConverterWatcher;
using studiotest::stereo;
using studiotest::writeWav;

namespace {

constexpr int kRate = 44100;
const QString kProgress = AudioConverter::EVENT_AUDIO_CONVERTER_PROGRESS;
const QString kFinish = AudioConverter::EVENT_AUDIO_CONVERTER_FINISH;
const QString kError = AudioConverter::EVENT_AUDIO_CONVERTER_ERROR;

// One sample of a sine at the given frame, so a test can work out what a frame of the output must
// hold. The amplitude has to stay within 32767, as the cast does not clamp.
int16_t sine(qint64 frame, double hz, double amplitude)
{
    return int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(frame) / kRate)));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder holds only these names (no temporary leftovers).
QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Writes two files into dir and mixes them: a background of the given length and a half-second
// take that starts at 0.25 s with volume 2. The peak is at most 8000 + 2 x 4000 = 16000, so the
// sum fits 16 bits without clipping. Keep dir until the conversion has ended, since the tracks
// name files inside it.
std::shared_ptr<const plat::MixItem> voiceOverBackground(const QTemporaryDir& dir, double seconds)
{
    writeWav(dir.filePath("bg.wav"), stereo(qint64(seconds * kRate), [](qint64 i) { return sine(i, 220, 8000); }));
    writeWav(dir.filePath("take.wav"), stereo(kRate / 2, [](qint64 i) { return sine(i, 660, 4000); }));
    AudioMixer mixer;
    auto bg = AudioMixTrack::trackWithURL_Name(QUrl::fromLocalFile(dir.filePath("bg.wav")), "Background");
    bg->setTargetPosition(MediaTime::zero());
    mixer.addAudioMixTrack(bg);
    auto take = AudioMixTrack::trackWithURL_Name(QUrl::fromLocalFile(dir.filePath("take.wav")), "take.wav");
    take->setTargetPosition(MediaTime::makeWithSeconds(0.25, kRate));
    take->setVolume(2.0f);
    mixer.addAudioMixTrack(take);
    return mixer.avPlayerItem();
}

std::shared_ptr<AudioConverter> fileConverter(const QString& source, quint32 format, const QString& target)
{
    return AudioConverter::initWithSourceURL_Format_DestinationURL(QUrl::fromLocalFile(source), format,
                                                                   QUrl::fromLocalFile(target));
}

} // namespace

// An empty source URL is refused with false and no event, unlike the MissingSource case below,
// where a path without a file ends in an error event.
TEST(AudioConverter, WithoutSourceReturnsFalseAndPostsNothing)
{
    auto converter = AudioConverter::initWithSourceURL_Format_DestinationURL(QUrl(), AudioConverter::kAudioFormatALaw,
                                                                             QUrl::fromLocalFile("/tmp/unused.wav"));
    ConverterWatcher watcher(converter.get());
    EXPECT_FALSE(converter->startConvert());
    EXPECT_TRUE(watcher.events().empty());
}

// Pass 1 renders the mix into a canonical WAVE of 16-bit stereo at 44.1 kHz,
// counting seconds, on a thread of its own that outlives the owner's reference.
TEST(AudioConverter, MixToLinearPcmOnItsOwnThread)
{
    QTemporaryDir dir;
    const auto item = voiceOverBackground(dir, 1.0);
    const QString raw = dir.filePath("Raw.wav");
    auto converter = AudioConverter::initWithAVPlayerItem_OutputFormat_OutputURL(
        item, AudioConverter::kAudioFormatLinearPCM, QUrl::fromLocalFile(raw));
    ConverterWatcher watcher(converter.get());
    converter->startConvertAsync();
    converter.reset(); // the owner lets go; the run keeps itself alive
    ASSERT_TRUE(test::waitUntil([&] { return watcher.ended(); }, 60000));

    const auto events = watcher.events();
    EXPECT_EQ(watcher.count(kFinish), 1);
    EXPECT_EQ(watcher.count(kError), 0);
    EXPECT_EQ(events.back().name, kFinish);
    EXPECT_TRUE(events.back().onConverterThread);
    // The last progress event comes right before the finish and reports the full second, although
    // the last block is only partly filled.
    const auto& last = events[events.size() - 2];
    EXPECT_EQ(last.name, kProgress);
    EXPECT_DOUBLE_EQ(last.full, 1.0);
    EXPECT_DOUBLE_EQ(last.current, last.full);
    // Progress counts seconds of audio, one event per 32 KiB block.
    EXPECT_GE(watcher.count(kProgress), int(kRate * 4 / AudioConverter::kBlockSize));
    // One second is 44100 x 4 = 176400 bytes, hence at least 5 whole blocks. The first event
    // stands at 32768 / 4 = 8192 frames, about 0.186 s.
    EXPECT_NEAR(events[0].current, double(AudioConverter::kBlockSize / 4) / kRate, 1e-9);

    const QByteArray bytes = readAll(raw);
    // 44 bytes of header and 176400 of samples. The length at byte 4 leaves out the first 8 bytes
    // of the file; the one at byte 40 counts samples only.
    ASSERT_EQ(bytes.size(), 44 + kRate * 4);
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(bytes.size() - 8));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(kRate * 4));
    const auto info = studiotest::ffprobe(raw);
    EXPECT_EQ(info.value("codec_name"), "pcm_s16le");
    EXPECT_EQ(info.value("sample_rate"), "44100");
    EXPECT_EQ(info.value("channels"), "2");
    // A frame inside the take holds background + 2 x take.
    const qint64 frame = qint64(0.25 * kRate) + 1000;
    // The take starts at frame 11025, so frame 12025 is 1000 frames into it. With 4 bytes per
    // frame, its first channel lies at byte 44 + 12025 x 4 = 48144.
    const int16_t expected = int16_t(sine(frame, 220, 8000) + 2 * sine(frame - qint64(0.25 * kRate), 660, 4000));
    EXPECT_EQ(qFromLittleEndian<qint16>(bytes.constData() + 44 + frame * 4), expected);
    // The listing includes hidden files, so a temporary file with a leading dot would show up
    // here.
    EXPECT_EQ(entries(dir), QStringList({"Raw.wav", "bg.wav", "take.wav"}));
}

TEST(AudioConverter, RawToAacIsAnM4aRingtoneAt96Kbps)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath("Raw.wav");
    ASSERT_TRUE(writeWav(raw, stereo(3 * kRate, [](qint64 i) { return sine(i, 440, 9000); })));
    const QString m4r = dir.filePath("ComperessedRing.m4r");
    auto converter = fileConverter(raw, AudioConverter::kAudioFormatMPEG4AAC, m4r);
    ConverterWatcher watcher(converter.get());
    // This call returns only after the run has ended, so events and output can be checked at once.
    ASSERT_TRUE(converter->startConvert());

    EXPECT_EQ(watcher.count(kFinish), 1);
    // Progress counts bytes of the source file.
    EXPECT_DOUBLE_EQ(watcher.events().back().full, double(QFileInfo(raw).size()));
    const auto info = studiotest::ffprobe(m4r);
    EXPECT_EQ(info.value("codec_name"), "aac");
    EXPECT_EQ(info.value("profile"), "LC");
    EXPECT_EQ(info.value("sample_rate"), "44100");
    EXPECT_EQ(info.value("channels"), "2");
    EXPECT_EQ(info.value("major_brand"), "M4A ");
    EXPECT_TRUE(info.value("format_name").contains("mp4"));
    // Allows a tenth either way, 86400 to 105600, since an encoder's average only comes near the
    // rate asked for.
    EXPECT_NEAR(info.value("bit_rate").toDouble(), 96000, 96000 * 0.1);
    // The edit list hides the encoder's priming.
    EXPECT_NEAR(info.value("duration").toDouble(), 3.0, 0.03);
}

// The carrier's header, byte for byte, for n bytes of A-law samples.
QByteArray expectedAlawHeader(quint32 n)
{
    // The header takes 58 bytes, so the RIFF length is n + 58 - 8 = n + 50, and the data length
    // sits at byte 54. For 16000 samples the two are 16050 and 16000. The fact value stays at
    // 480000 whatever n is.
    QByteArray h = QByteArray::fromHex("52494646"            // RIFF
                                       "00000000"            // length - 8, patched below
                                       "57415645666d7420"    // WAVEfmt
                                       "12000000"            // 18
                                       "0600" "0100"         // A-law, one channel
                                       "401f0000" "401f0000" // 8000 Hz, 8000 bytes/s
                                       "0100" "0800" "0000"  // align 1, 8 bits, no extra bytes
                                       "66616374" "04000000" "00530700" // fact, 4, 480000
                                       "64617461" "00000000");          // data, n patched below
    qToLittleEndian<quint32>(n + 50, h.data() + 4);
    qToLittleEndian<quint32>(n, h.data() + 54);
    return h;
}

TEST(AudioConverter, RawToAlawHasTheCarrierHeaderAndDecodesBack)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath("Raw.wav");
    const double seconds = 2.0;
    ASSERT_TRUE(writeWav(raw, stereo(qint64(seconds * kRate), [](qint64 i) { return sine(i, 250, 12000); })));
    const QString wav = dir.filePath("ComperessedRing.wav");
    // An earlier result is replaced.
    ASSERT_TRUE(writeWav(wav, stereo(10, [](qint64) { return int16_t(1); })));
    auto converter = fileConverter(raw, AudioConverter::kAudioFormatALaw, wav);
    ConverterWatcher watcher(converter.get());
    ASSERT_TRUE(converter->startConvert());
    EXPECT_EQ(watcher.count(kFinish), 1);

    const QByteArray bytes = readAll(wav);
    const quint32 n = quint32(bytes.size() - 58);
    // The result is mono at 8000 one-byte samples a second, so 2 s give about 16000 bytes;
    // resampling may be off by up to 2.
    EXPECT_NEAR(double(n), seconds * 8000, 2);
    EXPECT_EQ(bytes.left(58).toHex(), expectedAlawHeader(n).toHex());

    const auto info = studiotest::ffprobe(wav);
    EXPECT_EQ(info.value("codec_name"), "pcm_alaw");
    EXPECT_EQ(info.value("sample_rate"), "8000");
    EXPECT_EQ(info.value("channels"), "1");

    // Decoded back, each sample is within A-law's step for its size of the
    // sine at 8 kHz (away from the resampler's first and last milliseconds).
    const std::vector<int16_t> decoded = studiotest::decodeWithFfmpeg(wav, 8000, 1);
    ASSERT_EQ(decoded.size(), size_t(n));
    // Skips 40 samples, or 5 ms, at each end. Adding 40 to k instead of subtracting it from the
    // unsigned size avoids a wrap when there are fewer samples than that.
    for (size_t k = 40; k + 40 < decoded.size(); ++k) {
        // Amplitude and frequency must match the sine written to Raw.wav above.
        const double ideal = 12000 * std::sin(2 * M_PI * 250 * double(k) / 8000);
        // A-law keeps 4 mantissa bits: the error is at most 1/32 of the value plus the smallest step.
        const double tolerance = std::abs(ideal) / 32 + 64 + 150;
        // A period has 32 samples, so sample 40 falls on a peak: ideal 12000, tolerance 375 + 64 +
        // 150 = 589. At a zero crossing the tolerance is 214.
        ASSERT_NEAR(decoded[k], ideal, tolerance) << "sample " << k;
    }
}

TEST(AudioConverter, EmptySourceGivesTheHeaderOnly)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath("Raw.wav");
    // A WAVE without samples is still a valid source: the run must finish, not fail.
    ASSERT_TRUE(writeWav(raw, {}));
    const QString wav = dir.filePath("ComperessedRing.wav");
    auto converter = fileConverter(raw, AudioConverter::kAudioFormatALaw, wav);
    ConverterWatcher watcher(converter.get());
    ASSERT_TRUE(converter->startConvert());
    EXPECT_EQ(watcher.count(kFinish), 1);
    EXPECT_EQ(readAll(wav).toHex(), expectedAlawHeader(0).toHex());

    // The other formats give a valid file without audio too (as ffmpeg does
    // for AAC: an M4A file whose track has no samples).
    const QString m4r = dir.filePath("ComperessedRing.m4r");
    ASSERT_TRUE(fileConverter(raw, AudioConverter::kAudioFormatMPEG4AAC, m4r)->startConvert());
    const auto info = studiotest::ffprobe(m4r);
    EXPECT_TRUE(info.value("format_name").contains("mp4"));
    EXPECT_EQ(info.value("major_brand"), "M4A ");
    const QString copy = dir.filePath("Copy.wav");
    ASSERT_TRUE(fileConverter(raw, AudioConverter::kAudioFormatLinearPCM, copy)->startConvert());
    // Linear PCM in and out gives the same bytes, header included.
    EXPECT_EQ(readAll(copy), readAll(raw));
}

// One way to make a run fail. make writes the files it needs into the test's folder and returns a
// converter that has not been started.
struct FailureCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::function<std::shared_ptr<AudioConverter>(const QTemporaryDir&)> make;
};

class ConverterFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Each failure ends in exactly one error event and leaves no output file.
TEST_P(ConverterFailureTest, EndsWithOneErrorAndNoFile)
{
    QTemporaryDir dir;
    auto converter = GetParam().make(dir);
    // Listed after make, so the source files it wrote are expected and only what the run itself
    // adds or removes makes the last check fail.
    const QStringList before = entries(dir);
    ConverterWatcher watcher(converter.get());
    EXPECT_FALSE(converter->startConvert());
    EXPECT_EQ(watcher.count(kError), 1);
    EXPECT_EQ(watcher.count(kFinish), 0);
    EXPECT_EQ(watcher.events().back().name, kError);
    EXPECT_EQ(entries(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterFailureTest,
    ::testing::Values(
        FailureCase{"UnknownFormat",
                    [](const QTemporaryDir& dir) {
                        // A valid source, which leaves the format as the reason for the failure.
                        writeWav(dir.filePath("Raw.wav"), stereo(100, [](qint64) { return int16_t(5); }));
                        return fileConverter(dir.filePath("Raw.wav"), 0x6d703320 /* 'mp3 ' */, dir.filePath("out.mp3"));
                    }},
        FailureCase{"MissingSource",
                    [](const QTemporaryDir& dir) {
                        return fileConverter(dir.filePath("missing.wav"), AudioConverter::kAudioFormatALaw,
                                             dir.filePath("out.wav"));
                    }},
        FailureCase{"SourceNotPcm",
                    [](const QTemporaryDir& dir) {
                        QFile f(dir.filePath("Raw.wav"));
                        f.open(QIODevice::WriteOnly);
                        // The length is passed because the text holds zero bytes: 4 + 4 + 4 + 4 =
                        // 16. The file begins like a WAVE but has no format chunk, so looking at
                        // the RIFF and WAVE marks alone is not enough to reject it.
                        f.write("RIFF\x04\0\0\0WAVEjunk", 16);
                        f.close();
                        return fileConverter(dir.filePath("Raw.wav"), AudioConverter::kAudioFormatMPEG4AAC,
                                             dir.filePath("out.m4r"));
                    }},
        FailureCase{"MixWithoutSound",
                    [](const QTemporaryDir& dir) {
                        QFile f(dir.filePath("notes.txt"));
                        f.open(QIODevice::WriteOnly);
                        f.write("text");
                        f.close();
                        AudioMixer mixer;
                        // A text file goes into the mix as a track, and it is the conversion that
                        // must report that there is nothing to render.
                        auto track = AudioMixTrack::trackWithURL_Name(QUrl::fromLocalFile(f.fileName()), "Background");
                        track->setTargetPosition(MediaTime::zero());
                        mixer.addAudioMixTrack(track);
                        return AudioConverter::initWithAVPlayerItem_OutputFormat_OutputURL(
                            mixer.avPlayerItem(), AudioConverter::kAudioFormatLinearPCM,
                            QUrl::fromLocalFile(dir.filePath("Raw.wav")));
                    }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// One pass and the moment it is stopped. stopAtProgress is also the number of progress events
// expected: with 2, the stop comes at the second event and no third may follow.
struct CancelCase
{
    const char* name;
    quint32 format;
    bool fromMix;
    int stopAtProgress; // 0: stopped before the start
};

class ConverterCancelTest : public ::testing::TestWithParam<CancelCase> {};

// A stop request ends the run with one error and no finish, and neither a
// partial file nor a temporary one is left; an earlier result stays as it was.
TEST_P(ConverterCancelTest, StopLeavesNoPartialFile)
{
    const CancelCase c = GetParam();
    QTemporaryDir dir;
    const QString raw = dir.filePath("Raw.wav");
    ASSERT_TRUE(writeWav(raw, stereo(3 * kRate, [](qint64 i) { return sine(i, 330, 7000); })));
    // Writes two files of its own, so it has to come before the folder is listed. Raw.wav is there
    // in either case but is the source only when fromMix is false.
    const auto item = c.fromMix ? voiceOverBackground(dir, 3.0) : nullptr;
    const QString out = dir.filePath(c.fromMix ? "Raw-again.wav" : "ComperessedRing.out");
    QFile earlier(out);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier result");
    earlier.close();
    const QStringList before = entries(dir);

    auto converter = c.fromMix ? AudioConverter::initWithAVPlayerItem_OutputFormat_OutputURL(item, c.format,
                                                                                              QUrl::fromLocalFile(out))
                               : fileConverter(raw, c.format, out);
    ConverterWatcher watcher(converter.get());
    // Set before the start, because an asynchronous run posts its events from its own thread.
    watcher.stopAtProgress = c.stopAtProgress;
    // A stop asked for before the start must not be forgotten: startConvertAsync still has to end
    // with the error event, without any progress.
    if (c.stopAtProgress == 0)
        converter->stopConvert();
    converter->startConvertAsync();
    ASSERT_TRUE(test::waitUntil([&] { return watcher.ended(); }, 60000));
    converter.reset();

    EXPECT_EQ(watcher.count(kError), 1);
    EXPECT_EQ(watcher.count(kFinish), 0);
    EXPECT_EQ(watcher.count(kProgress), c.stopAtProgress);
    EXPECT_EQ(entries(dir), before);
    EXPECT_EQ(readAll(out), "earlier result");
}

// The mixes last 3 s, which is 529200 bytes or just over 16 blocks of 32 KiB, so a stop at the
// second progress event falls well inside the run.
INSTANTIATE_TEST_SUITE_P(
    Passes, ConverterCancelTest,
    ::testing::Values(CancelCase{"MixToPcmBeforeStart", AudioConverter::kAudioFormatLinearPCM, true, 0},
                      CancelCase{"MixToPcmDuringRun", AudioConverter::kAudioFormatLinearPCM, true, 2},
                      CancelCase{"RawToAacBeforeStart", AudioConverter::kAudioFormatMPEG4AAC, false, 0},
                      CancelCase{"RawToAacDuringRun", AudioConverter::kAudioFormatMPEG4AAC, false, 3},
                      CancelCase{"RawToAlawDuringRun", AudioConverter::kAudioFormatALaw, false, 1}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });
