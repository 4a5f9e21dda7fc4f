/*
 * Renders tones, encodes them as AAC and MP3, and probes the written files to see that they match
 * what was asked for. A table of cases passes through encodeAs, which gives both encoders one call
 * shape; two further tests give the encoders no samples or a path they cannot write. The probe and
 * the tone source are also tested by themselves. The last test follows an export's answer through
 * a hook set on Delivery, which has to be cleared again before the test ends.
 */
#include "platform/audio/AacEncoder.h"
#include "platform/audio/AudioExport.h"
#include "platform/audio/AudioProbe.h"
#include "platform/audio/Mp3Encoder.h"
#include "platform/audio/ToneSynth.h"
#include "platform/Delivery.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

enum class Kind { M4a, M4r, Mp3 };

struct EncodeCase
{
    Kind kind;
    int sampleRate;
    double seconds;
    // Names the output file and, with its dot replaced, the test instance, so two cases must not
    // share it.
    const char* file;
};

bool encodeAs(Kind kind, const PcmBuffer& pcm, const QString& path, QString* error)
{
    switch (kind) {
    case Kind::M4a: return AacEncoder::encode(pcm, path, AacEncoder::Container::M4a, 64000, error);
    case Kind::M4r: return AacEncoder::encode(pcm, path, AacEncoder::Container::M4r, 64000, error);
    case Kind::Mp3: return Mp3Encoder::encode(pcm, path, 64, error);
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can point at a Kind added without an encoder.
    return false;
}

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

} // namespace

TEST_P(EncodeTest, ProbesWithTheRightCodecRateAndLength)
{
    const EncodeCase c = GetParam();
    QTemporaryDir dir;
    ToneSynth synth(c.sampleRate);
    const PcmBuffer pcm = synth.render(ToneSynth::melody(7, c.seconds));
    // A wrong length in the source stops the test here, so a length failure after the probe comes
    // from the encoding.
    ASSERT_NEAR(pcm.seconds(), c.seconds, 0.01);

    const QString path = dir.filePath(QString::fromLatin1(c.file));
    QString error;
    ASSERT_TRUE(encodeAs(c.kind, pcm, path, &error)) << error.toStdString();

    const AudioProbe::Info info = AudioProbe::probe(path);
    ASSERT_TRUE(info.ok) << info.error.toStdString();
    EXPECT_EQ(info.codec, c.kind == Kind::Mp3 ? QStringLiteral("mp3") : QStringLiteral("aac"));
    EXPECT_EQ(info.sampleRate, c.sampleRate);
    EXPECT_EQ(info.channels, 1);
    // Encoder priming and the last partial frame may add a few tens of milliseconds.
    EXPECT_NEAR(info.seconds, c.seconds, 0.08);
    if (c.kind == Kind::M4r) {
        // The brand is a four-character code, so the trailing space is part of the value.
        EXPECT_EQ(info.brand, QStringLiteral("M4A "));
    }
    if (c.kind == Kind::M4a) {
        EXPECT_TRUE(info.container.contains(QStringLiteral("mp4")));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodeTest,
                         ::testing::Values(EncodeCase{Kind::M4a, 22050, 3.0, "a.m4a"},
                                           EncodeCase{Kind::M4r, 44100, 2.5, "a.m4r"},
                                           EncodeCase{Kind::Mp3, 22050, 3.0, "a.mp3"},
                                           EncodeCase{Kind::Mp3, 44100, 1.3, "b.mp3"}),
                         [](const ::testing::TestParamInfo<EncodeCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names: a.m4a becomes a_m4a.
                             return QString::fromLatin1(info.param.file).replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
                         });

TEST(AudioEncoders, EmptyInputIsAnErrorAndWritesNothing)
{
    QTemporaryDir dir;
    const PcmBuffer empty;
    for (Kind kind : {Kind::M4a, Kind::M4r, Kind::Mp3}) {
        // The three kinds share one path, so a file left behind by one would also fail the rounds
        // after it.
        const QString path = dir.filePath(QStringLiteral("empty"));
        QString error;
        EXPECT_FALSE(encodeAs(kind, empty, path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(AudioEncoders, UnwritablePathIsAnErrorAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const PcmBuffer pcm = ToneSynth().render({{440.0, 0.5}});
    // A folder where the file should go cannot be replaced by a file.
    const QString path = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(path));
    for (Kind kind : {Kind::M4a, Kind::Mp3}) {
        QString error;
        EXPECT_FALSE(encodeAs(kind, pcm, path, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(AudioProbe, RefusesWhatIsNotAudio)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.mp3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name says MP3 but the bytes are HTML, so the probe has to judge by content.
    file.write("<html>not found</html>");
    // Closing flushes QFile's buffer; before that the probe could find an empty file.
    file.close();
    EXPECT_FALSE(AudioProbe::probe(path).ok);
    EXPECT_FALSE(AudioProbe::probe(dir.filePath(QStringLiteral("missing.m4a"))).ok);
}

TEST(ToneSynth, SameSeedSameMelodyAndSilentRests)
{
    const auto a = ToneSynth::melody(42, 10.0);
    EXPECT_EQ(a.size(), ToneSynth::melody(42, 10.0).size());
    double total = 0;
    for (const auto& note : a)
        total += note.seconds;
    EXPECT_NEAR(total, 10.0, 1e-9);

    const PcmBuffer rest = ToneSynth(8000).render({{0.0, 0.25}});
    // 0.25 seconds at 8000 samples a second make 2000. The size is asserted first because all_of
    // is also true for an empty range.
    ASSERT_EQ(rest.samples.size(), 2000u);
    EXPECT_TRUE(std::all_of(rest.samples.begin(), rest.samples.end(), [](int16_t s) { return s == 0; }));
}

// The export's answer reaches its receiver through the delivery, which runs
// it as the step of the page the receiver belongs to.
TEST(AudioExport, TheAnswerReachesTheReceiverThroughTheDelivery)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("tone.m4a"));
    ASSERT_TRUE(AacEncoder::encode(ToneSynth(22050).render(ToneSynth::melody(3, 2.0)), source,
                                   AacEncoder::Container::M4a, 64000));
    QObject page;
    QList<QObject*> via;
    // Notes the receiver before running the call, so that the callback inside it already finds the
    // page in the list.
    Delivery::setHook([&](QObject* to, const Delivery::Call& call) {
        via << to;
        call();
    });
    // Declared after the list the hook refers to, so the hook is cleared before that list is
    // destroyed, even when an ASSERT leaves the test early.
    const auto unhook = qScopeGuard([] { Delivery::setHook({}); });
    std::optional<bool> answer;
    AudioExport::exportHeadAsync(&page, source, dir.filePath(QStringLiteral("head.m4r")), 1.0,
                                 [&](bool ok) { answer = ok && via.contains(&page); });
    // The optional tells "no answer yet" from an answer of false, which would end the wait and
    // fail below.
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 30000));
    EXPECT_TRUE(*answer) << "answered inside the delivery to its receiver";
}
