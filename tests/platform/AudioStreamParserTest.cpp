/*
 * Encodes a short melody in memory and feeds the bytes to AudioStreamParser, whose two callbacks
 * report properties and packets. One test sends whole streams under right, wrong and absent type
 * hints, and the other sends just the start of an MP3. Both follow the same order: construct,
 * open, parse, then deliver pending packets until none are left. The totals gathered by the
 * callbacks are checked afterwards against the length and size of what was encoded.
 */
#include "platform/audio/AacEncoder.h"
#include "platform/audio/AudioStreamParser.h"
#include "platform/audio/Mp3Encoder.h"
#include "platform/audio/ToneSynth.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;
using P = AudioStreamParser;

namespace {

constexpr double kSeconds = 2.0;

enum class Content { Mp3, Mp3WithTag, M4a };

struct HintCase
{
    const char* name;
    Content content;
    quint32 hint;
    const char* formatId;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in HintCase's namespace.
// Without it a failing case would print as raw bytes.
void PrintTo(const HintCase& c, std::ostream* os)
{
    *os << c.name;
}

// Gives the bytes of a two-second stream, or an empty array when encoding or reading back fails;
// callers assert on that before parsing. AAC takes a detour through a file that disappears with
// its temporary folder, after the bytes are in memory.
QByteArray encoded(Content content)
{
    const PcmBuffer pcm = ToneSynth(22050).render(ToneSynth::melody(3, kSeconds));
    if (content == Content::M4a) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.m4a"));
        if (!AacEncoder::encode(pcm, path))
            return {};
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray bytes = Mp3Encoder::encodeToBytes(pcm);
    if (content == Content::Mp3WithTag && !bytes.isEmpty()) {
        // An ID3v2.3 tag of 1,000 bytes (size as four 7-bit digits) before the frames.
        QByteArray tag("ID3\x03\x00\x00", 6);
        // Seven bits a digit: 1000 is 7 * 128 + 104, so the last two digits are 7 and 104. The
        // size leaves out the ten-byte header, so 1010 bytes go before the frames.
        tag.append(char(0)).append(char(0)).append(char(1000 >> 7)).append(char(1000 & 0x7F));
        tag.append(QByteArray(1000, '\0'));
        bytes.prepend(tag);
    }
    return bytes;
}

class ParserHintTest : public ::testing::TestWithParam<HintCase> {};

} // namespace

// The content decides the format: a hint that names another container, or
// none, changes nothing in what comes out.
TEST_P(ParserHintTest, ParsesTheWholeStreamWhateverTheHint)
{
    const HintCase c = GetParam();
    const QByteArray bytes = encoded(c.content);
    ASSERT_FALSE(bytes.isEmpty());

    // The property callback needs the parser it is handed to, which does not exist yet while the
    // lambda is written. The pointer is filled in after construction and before open, so it is set
    // by the time bytes are parsed.
    AudioStreamParser* parser = nullptr;
    bool haveFormat = false;
    AudioStreamDescription format;
    qint64 packets = 0;
    qint64 packetBytes = 0;
    AudioStreamParser owned(
        [&](P::Property property) {
            if (property == P::Property::DataFormat)
                haveFormat = parser->dataFormat(&format);
        },
        [&](const QByteArray& data, const std::vector<AudioPacketDescription>& list) {
            for (const auto& packet : list) {
                // Offsets count from the start of the data in this one call, not from the start of
                // the stream. A failed ASSERT leaves only the lambda, not the test.
                ASSERT_LE(packet.startOffset + packet.dataByteSize, quint64(data.size()));
                packetBytes += packet.dataByteSize;
            }
            packets += qint64(list.size());
        });
    parser = &owned;
    ASSERT_TRUE(owned.open(c.hint, bytes.size()));
    // Fed as the streamer feeds it, 4 KB at a time.
    for (qint64 at = 0; at < bytes.size(); at += 4096)
        ASSERT_TRUE(owned.parseBytes(bytes.mid(at, 4096), at));
    ASSERT_TRUE(owned.endOfData());
    // Parsing may leave packets waiting, so they are drained before the totals are compared.
    while (owned.hasPendingPackets())
        ASSERT_TRUE(owned.deliverPendingPackets());

    ASSERT_TRUE(haveFormat);
    EXPECT_EQ(format.formatId, QByteArray(c.formatId));
    EXPECT_EQ(format.sampleRate, 22050);
    // Zero would turn the length below into 0 seconds whatever the packet count. With 576 frames a
    // packet, as in MP3 at 22050 Hz, two seconds are about 77 packets.
    ASSERT_GT(format.framesPerPacket, 0);
    // Every packet of the stream, and nothing of the tag or container.
    EXPECT_NEAR(double(packets * format.framesPerPacket) / format.sampleRate, kSeconds, 0.15);
    EXPECT_LT(packetBytes, bytes.size());
    EXPECT_GT(packetBytes, bytes.size() * 8 / 10);
}

// The expected format follows the content column, never the hint; a hint of 0 stands for none.
// Format codes are four characters, hence the padding space.
INSTANTIATE_TEST_SUITE_P(
    Hints, ParserHintTest,
    ::testing::Values(HintCase{"Mp3AsMp3", Content::Mp3, P::typeCode("MPG3"), "mp3 "},
                      HintCase{"Mp3AsAdts", Content::Mp3, P::typeCode("adts"), "mp3 "},
                      HintCase{"Mp3AsM4a", Content::Mp3, P::typeCode("m4af"), "mp3 "},
                      HintCase{"Mp3WithoutHint", Content::Mp3, 0, "mp3 "},
                      HintCase{"TaggedMp3AsMp3", Content::Mp3WithTag, P::typeCode("MPG3"), "mp3 "},
                      HintCase{"M4aAsM4a", Content::M4a, P::typeCode("m4af"), "aac "},
                      HintCase{"M4aAsMp3", Content::M4a, P::typeCode("MPG3"), "aac "},
                      HintCase{"M4aAsAdts", Content::M4a, P::typeCode("adts"), "aac "}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

// The format and the first packets come out of the stream's first frames:
// a preview starts on the bytes of a few packets, whatever follows them.
TEST(AudioStreamParserStart, AQuarterSecondOfAnMp3GivesItsFormatAndPackets)
{
    const QByteArray bytes = encoded(Content::Mp3);
    ASSERT_FALSE(bytes.isEmpty());

    AudioStreamParser* parser = nullptr;
    bool haveFormat = false;
    AudioStreamDescription format;
    qint64 packets = 0;
    AudioStreamParser owned(
        [&](P::Property property) {
            if (property == P::Property::DataFormat)
                haveFormat = parser->dataFormat(&format);
        },
        [&](const QByteArray&, const std::vector<AudioPacketDescription>& list) { packets += qint64(list.size()); });
    parser = &owned;
    ASSERT_TRUE(owned.open(P::typeCode("MPG3"), bytes.size()));
    // 0.25 of 2.0 seconds is the first eighth of the bytes. The parser was told the full size and
    // never hears of an end, so packets must come from this part alone.
    ASSERT_TRUE(owned.parseBytes(bytes.left(qsizetype(bytes.size() * 0.25 / kSeconds)), 0));
    while (owned.hasPendingPackets())
        ASSERT_TRUE(owned.deliverPendingPackets());

    ASSERT_TRUE(haveFormat);
    EXPECT_EQ(format.sampleRate, 22050);
    EXPECT_GT(packets, 0);
}
