/*
 * Compares the fast BinaryPlistReader with libplist, which serves as the reference throughout.
 * Inputs come from libplist's own writer through binary, or are assembled byte by byte with
 * bplist, which can also write a false trailer. An invalid QVariant from the fast reader means it
 * gave up, and PropertyList::fromData must then still give libplist's result. The tests go from
 * files it has to read, through files it has to refuse, to cut and damaged ones where either is
 * allowed as long as an accepted value agrees. The last test looks at memory: equal keys must
 * share one string.
 */
#include "platform/BinaryPlistReader.h"
#include "platform/PropertyList.h"
#include "tests/support/BigEndian.h"
#include "tests/support/SameValue.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using plat::BinaryPlistReader;
using plat::PropertyList;
using test::sameValue;
using test::bigEndian;

namespace {

// The trailer's fields, to make damaged ones.
struct Layout {
    // Two bytes an offset reach 65535, and one byte a reference reaches 256 objects. Tests with
    // more objects than that set refSize to 2.
    int offsetSize = 2;
    int refSize = 1;
    quint64 top = 0;
    qint64 count = -1;  // -1: the objects given
    qint64 table = -1;  // -1: where the offsets are
    QList<quint64> offsets = {}; // empty: where the objects are
};

// A binary plist of objects given as their bytes (hex; references inside
// are refSize bytes wide).
QByteArray bplist(const QList<QByteArray>& hexObjects, const Layout& layout = {})
{
    // Object 0 starts at offset 8, right after this header. Each further offset is the size of the
    // output before its object is added, so the references in the hex are simply positions in the
    // list.
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& o : hexObjects) {
        offsets.append(quint64(out.size()));
        out.append(QByteArray::fromHex(o));
    }
    // Replaces the table's entries only; the objects stay where they were written.
    if (!layout.offsets.isEmpty())
        offsets = layout.offsets;
    const quint64 table = quint64(out.size());
    for (quint64 o : offsets)
        out.append(bigEndian(o, layout.offsetSize));
    // The trailer is 32 bytes: these six, two size bytes, and three 8-byte numbers for object
    // count, top object and table position. Readers find it from the end of the file, so nothing
    // may follow it.
    out.append(QByteArray(6, '\0'));
    out.append(char(layout.offsetSize));
    out.append(char(layout.refSize));
    out.append(bigEndian(layout.count < 0 ? quint64(hexObjects.size()) : quint64(layout.count), 8));
    out.append(bigEndian(layout.top, 8));
    out.append(bigEndian(layout.table < 0 ? table : quint64(layout.table), 8));
    return out;
}

// Up to 14 bytes the length sits in the marker's low half: "a" becomes 5161. From 15 on that half
// is f and a one-byte integer object carries the length, so the text may have at most 255 bytes.
QByteArray ascii(const QByteArray& text)
{
    const QByteArray marker = text.size() < 15 ? QByteArray(1, char(0x50 | text.size()))
                                                : "\x5f\x10" + QByteArray(1, char(text.size()));
    return (marker + text).toHex();
}

// Counts UTF-16 units, so a character outside the basic plane counts as two. There is no long form
// here: the text must stay below 15 units, or the count would spill into the marker.
QByteArray utf16(const QString& text)
{
    QByteArray out(1, char(0x60 | text.size()));
    for (QChar c : text)
        out.append(bigEndian(c.unicode(), 2));
    return out.toHex();
}

QByteArray binary(const QVariant& value)
{
    return PropertyList::toDataWithLibplist(value, PropertyList::Format::Binary);
}

// Whatever the fast reader accepts reads as libplist reads it, and
// PropertyList gives libplist's result either way.
void expectAgreement(const QByteArray& bytes)
{
    const QVariant fast = BinaryPlistReader::read(bytes);
    const QVariant full = PropertyList::fromDataWithLibplist(bytes);
    // Giving up is no failure here, since damaged input may be refused. Only a value that was
    // accepted has to match; the check after this one applies in both cases.
    if (fast.isValid()) {
        EXPECT_TRUE(sameValue(fast, full)) << bytes.toHex().constData();
    }
    EXPECT_TRUE(sameValue(PropertyList::fromData(bytes), full)) << bytes.toHex().constData();
}

struct Case {
    const char* name;
    QByteArray bytes;
};

// The added Z makes Qt take the text as UTC, so the dates do not depend on the time zone of the
// machine.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text) + u'Z', Qt::ISODateWithMs);
}

// The four keys repeat in each record and artName repeats every seventh, so record 7 has the same
// one as record 0, while trkID and trkName stay distinct.
QVariantList records(int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i) {
        list.append(QVariantMap{{QStringLiteral("trkID"), 100000 + i},
                                {QStringLiteral("trkName"), QStringLiteral("铃声 %1").arg(i)},
                                {QStringLiteral("artName"), QStringLiteral("歌手 %1").arg(i % 7)},
                                {QStringLiteral("isNew"), i % 2 == 0}});
    }
    return list;
}

} // namespace

TEST(BinaryPlistReader, ReadsWhatLibplistWritesAsLibplistReadsIt)
{
    QVariantMap manyKeys;
    for (int i = 0; i < 500; ++i)
        manyKeys.insert(QStringLiteral("key.%1").arg(i), i % 3 ? QVariant(i) : QVariant(QStringLiteral("value %1").arg(i)));
    // 300 bytes run through all 256 byte values, wrapping to 0 after 255, and make the length
    // itself need two bytes.
    QByteArray allBytes;
    for (int i = 0; i < 300; ++i)
        allBytes.append(char(i));
    // Each round wraps the value in a list and a dictionary: 20 rounds around the first dictionary
    // give 41 nested containers, which the fast reader must still accept.
    QVariant nested = QVariantMap{{QStringLiteral("leaf"), true}};
    for (int i = 0; i < 20; ++i)
        nested = QVariantMap{{QStringLiteral("level"), QVariantList{i, nested}}};

    // Values sit on both sides of the format's limits: 127 and 128 or 65535 and 65536 for integer
    // widths, and lengths of 14 and 15, where the length no longer fits in the marker. Dates fall
    // before and after 2001, from which the format counts its seconds, so negative ones are
    // covered too.
    const struct {
        const char* name;
        QVariant value;
    } cases[] = {
        {"integers at every width",
         QVariantList{0, 1, 127, 128, 255, 256, 65535, 65536, std::numeric_limits<qint32>::max(), qint64(1) << 31,
                      qint64(0xffffffff), qint64(1) << 32, std::numeric_limits<qint64>::max(), -1, -128,
                      std::numeric_limits<qint32>::min(), std::numeric_limits<qint64>::min(),
                      std::numeric_limits<quint64>::max()}},
        {"reals", QVariantList{0.0, -0.0, 1.5, 0.1, -2.75e100, 5e-324, 1e-310, double(FLT_TRUE_MIN), double(FLT_MAX),
                               DBL_MAX, -DBL_MAX, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}},
        {"booleans", QVariantList{true, false}},
        {"dates", QVariantList{utc("2001-01-01T00:00:00"), utc("1970-01-01T00:00:00"), utc("2013-05-01T08:30:00.250"),
                               utc("1999-12-31T23:59:59.250"), utc("1901-12-14T00:00:00"), utc("2038-01-19T03:14:07"),
                               utc("2069-01-01T00:00:00.999")}},
        {"data", QVariantList{QByteArray(), QByteArray("\0", 1), QByteArray(14, 'x'), QByteArray(15, 'y'), allBytes}},
        {"strings", QVariantList{QString(), QStringLiteral("a"), QString(14, u'b'), QString(15, u'c'), QString(300, u'd'),
                                 QStringLiteral("铃声"), QStringLiteral("😀"), QStringLiteral("é"),
                                 QStringLiteral("ringtone 铃声 é 😀 𠀀"), QString(200, u'声')}},
        {"empty containers", QVariantList{QVariantList(), QVariantMap(), QVariantList{QVariantList(), QVariantMap()}}},
        {"nesting", nested},
        {"non-ASCII keys", QVariantMap{{QStringLiteral("名字"), 1}, {QStringLiteral("😀"), 2},
                                       {QStringLiteral("é"), 3}, {QString(), 4}, {QString(20, u'键'), 5}}},
        {"records sharing keys and values", QVariantMap{{QStringLiteral("list"), records(60)}}},
        {"more keys than are cached", manyKeys},
        {"a string alone", QStringLiteral("only")},
        {"an integer alone", -42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = binary(c.value);
        ASSERT_TRUE(bytes.startsWith("bplist00"));
        const QVariant fast = BinaryPlistReader::read(bytes);
        // Has to be asserted: PropertyList falls back to libplist when the fast reader gives up,
        // so the last comparison would pass without the fast reader having read anything.
        ASSERT_TRUE(fast.isValid());
        const QVariant full = PropertyList::fromDataWithLibplist(bytes);
        ASSERT_TRUE(full.isValid());
        EXPECT_TRUE(sameValue(fast, full));
        EXPECT_TRUE(sameValue(PropertyList::fromData(bytes), full));
    }
}

// Forms other writers use (archives, other tools) that libplist's writer
// does not make.
TEST(BinaryPlistReader, ReadsOtherWritersFormsAsLibplistDoes)
{
    // Round 0 gives a20101, an array holding object 1 twice, and round 15 points at object 16, the
    // leaf. The 17 objects expand to 65536 leaves.
    QList<QByteArray> doubling; // each array holds the next twice: 2^16 leaves
    for (int i = 0; i < 16; ++i)
        doubling.append("a2" + QByteArray::number(i + 1, 16).rightJustified(2, '0').repeated(2));
    doubling.append(ascii("leaf"));
    // A dictionary lists all its key references before its values. In the repeated key case
    // d201010203 names object 1 as key twice, with the values 5 and 6, and 6 is the one that
    // remains. The expected result is always libplist's reading, not a value spelled out here.
    const Case cases[] = {
        {"identifiers of 1, 2 and 4 bytes", bplist({"a3010203", "8005", "810100", "837fffffff"})},
        {"unsigned and 16-byte integers",
         bplist({"a401020304", "10ff", "11ffff", "12ffffffff", "1400000000000000017fffffffffffffff"})},
        {"4- and 8-byte reals", bplist({"a20102", "223dcccccd", "23bff8000000000000"})},
        {"dates with fractions", bplist({"a50102030405", "33bff8000000000000", "333ff4000000000000",
                                         "33bf3a36e2eb1c432d", "338000000000000000", "3341cdcd6500000000"})},
        {"ASCII-marked text with other bytes", bplist({"a20102", "5463c3a978", "5361ff62"})},
        {"UTF-16 with a pair and non-characters", bplist({"64d83dde00fffe4e2d"})},
        {"a repeated key keeps the last value", bplist({"d201010203", ascii("a"), "1005", "1006"})},
        {"keys out of order", bplist({"d3010203040506", ascii("b"), ascii("a"), ascii("c"), "09", "08", "1001"})},
        {"a UTF-16 key", bplist({"d10102", utf16(QStringLiteral("铃声")), "09"})},
        {"an object as key and value", bplist({"d10101", ascii("same")})},
        {"wide references and offsets",
         bplist({"a200010002", "d100030004", "d100030004", ascii("k"), "1007"},
                {.offsetSize = 3, .refSize = 2})},
        {"data and text with long length fields",
         bplist({"a3010203", "4f100f" + QByteArray(15, 'a').toHex(), "5f130000000000000003616263",
                 "4f110010" + QByteArray(16, 'b').toHex()})},
        {"a tree of a few shared objects", bplist(doubling)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant fast = BinaryPlistReader::read(c.bytes);
        ASSERT_TRUE(fast.isValid());
        const QVariant full = PropertyList::fromDataWithLibplist(c.bytes);
        ASSERT_TRUE(full.isValid());
        EXPECT_TRUE(sameValue(fast, full));
        EXPECT_TRUE(sameValue(PropertyList::fromData(c.bytes), full));
    }
}

TEST(BinaryPlistReader, GivesUpOnWhatItDoesNotReadWhichReadsAsLibplistReadsIt)
{
    // Object i is an array holding just object i + 1, and the last object is true. References take
    // two bytes because 600 objects are more than one byte can number.
    auto deep = [](int depth) {
        QList<QByteArray> objects;
        for (int i = 0; i < depth; ++i)
            objects.append("a1" + bigEndian(quint64(i + 1), 2).toHex());
        objects.append("09");
        return bplist(objects, {.refSize = 2});
    };
    // A chain of 100 arrays, read twice near the top and once more under 50
    // other arrays: 152 levels through shared objects.
    QList<QByteArray> sharedDeep{"a3000100010065"};
    // Object 100 points at the leaf, 151, and object 150 back at object 1; the others point at the
    // next. The top array's last reference, 0x65, is 101, so that path runs through 50 arrays and
    // then the chain of 100: with top and leaf, 1 + 50 + 100 + 1 = 152. The chain is met first
    // near the top, where it is shallow enough, so a reader that reuses finished objects must
    // still count their depth where they are used again.
    for (int i = 1; i <= 150; ++i)
        sharedDeep.append("a1" + bigEndian(quint64(i == 100 ? 151 : i == 150 ? 1 : i + 1), 2).toHex());
    sharedDeep.append("09");
    QList<QByteArray> doubling; // each array holds the next twice: 2^40 leaves
    for (int i = 0; i < 40; ++i)
        doubling.append("a2" + QByteArray::number(i + 1, 16).rightJustified(2, '0').repeated(2));
    doubling.append("09");
    // The first cases are kinds and widths the fast reader leaves to libplist, then come text and
    // keys it does not take, then structures that contradict themselves. In the offset cases the
    // objects lie at 8 and 10 and the table at 11, so 200 is behind it and 3 is inside the header.
    // The "too short" case has 39 bytes, one less than header and trailer need together.
    const Case cases[] = {
        {"null", bplist({"a101", "00"})},
        {"fill", bplist({"a101", "0f"})},
        {"set", bplist({"c101", "09"})},
        {"3-byte identifier", bplist({"82000001"})},
        {"8-byte identifier", bplist({"870000000000000001"})},
        {"32-byte integer", bplist({"15" + QByteArray(32, '\1').toHex()})},
        {"4-byte date", bplist({"323f800000"})},
        {"2-byte real", bplist({"210000"})},
        {"empty UTF-16 text", bplist({"a101", "60"})},
        {"lone high surrogate", bplist({"62d8000041"})},
        {"lone low surrogate", bplist({"61dc00"})},
        {"swapped surrogates", bplist({"62dc00d800"})},
        {"NUL in text", bplist({"a20102", "526100", "6200410000"})},
        {"NUL in a key", bplist({"d10102", "526100", "09"})},
        {"number as a key", bplist({"d10102", "1005", "09"})},
        {"unknown kind", bplist({"70"})},
        {"other version", bplist({"09"}).replace(0, 8, "bplist01")},
        {"16-byte length field", bplist({"5f14" + QByteArray(15, '\0').toHex() + "01" + "61"})},
        {"length field of another kind", bplist({"5f200161"})},
        {"reference cycle", bplist({"a101", "a100"})},
        {"self reference", bplist({"a20100", "09"})},
        {"reference past the objects", bplist({"a105"})},
        {"offset past the table", bplist({"a101", "09"}, {.offsets = {8, 200}})},
        {"offset into the header", bplist({"a101", "09"}, {.offsets = {8, 3}})},
        {"huge array count", bplist({"af130fffffffffffffff", "09"})},
        {"huge dictionary count", bplist({"df137fffffffffffffff", "09"})},
        {"huge data length", bplist({"4f13ffffffffffffffff00"})},
        {"huge text length", bplist({"6f137fffffffffffffff0041"})},
        {"text running into the table", bplist({"5561"})},
        {"integer running into the table", bplist({"1300"})},
        {"top past the objects", bplist({"09"}, {.top = 1})},
        {"no objects", bplist({"09"}, {.count = 0})},
        {"huge object count", bplist({"09"}, {.count = std::numeric_limits<qint64>::max()})},
        {"offset size 0", bplist({"09"}, {.offsetSize = 0})},
        {"reference size 9", bplist({"a1000000000000000001", "09"}, {.refSize = 9})},
        {"table in the header", bplist({"09"}, {.table = 4})},
        {"table past the end", bplist({"09"}, {.table = 1000})},
        {"too short", QByteArray("bplist00").append(31, '\0')},
        {"nested deeper than it reads", deep(200)},
        {"nested past PropertyList's bound", deep(600)},
        {"nested deeper than it reads through shared objects", bplist(sharedDeep, {.refSize = 2})},
        {"shared into a huge tree", bplist(doubling)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal is checked directly, because the comparison after it would also hold if the
        // fast reader had accepted the input and read it correctly.
        EXPECT_FALSE(BinaryPlistReader::read(c.bytes).isValid());
        EXPECT_TRUE(sameValue(PropertyList::fromData(c.bytes), PropertyList::fromDataWithLibplist(c.bytes)));
    }
    // What only libplist reads still reads; what PropertyList refuses stays refused.
    EXPECT_TRUE(PropertyList::fromData(deep(200)).isValid());
    // 152 levels are too many for the fast reader but within PropertyList's own bound, which by
    // the two chains lies somewhere between 200 and 600 arrays.
    EXPECT_TRUE(PropertyList::fromData(bplist(sharedDeep, {.refSize = 2})).isValid());
    EXPECT_FALSE(PropertyList::fromData(deep(600)).isValid());
    // Just 41 objects, but 2^40 leaves when expanded. The refusal has to come before the
    // expansion, or the test would run out of time or memory.
    EXPECT_FALSE(PropertyList::fromData(bplist(doubling)).isValid());
}

TEST(BinaryPlistReader, CutOrDamagedFilesNeverReadOtherwiseThanLibplistReadsThem)
{
    // Holds each kind of value the fast reader takes, with "k" and "ab" used twice, yet stays
    // small: the loops below parse the file again for each length and 20 times for each byte.
    const QByteArray file = binary(QVariantMap{
        {QStringLiteral("铃声"), QVariantList{QStringLiteral("ab"), -12, 1.5, 0.1, QByteArray("\x00\xff", 2), true}},
        {QStringLiteral("date"), utc("2013-05-01T08:30:00.250")},
        {QStringLiteral("list"), QVariantList{QVariantMap{{QStringLiteral("k"), QStringLiteral("ab")}},
                                             QVariantMap{{QStringLiteral("k"), 70000}}}},
    });
    // Runs from the empty array to the whole file. A cut removes the real trailer's end, so the
    // last 32 bytes that remain, mostly object or table bytes, are taken for one.
    for (qsizetype n = 0; n <= file.size(); ++n)
        expectAgreement(file.first(n));
    // Each byte replaced by values that matter to the format: markers, counts
    // and references.
    for (qsizetype at = 0; at < file.size(); ++at) {
        for (int v : {0x00, 0x01, 0x02, 0x08, 0x0f, 0x10, 0x13, 0x14, 0x33, 0x4f, 0x5f, 0x61, 0x80, 0x83, 0xa1,
                      0xc1, 0xd1, 0xdf, 0xff}) {
            // A fresh copy each time, so that exactly one byte is replaced. Where the byte already
            // has that value, the intact file is read once more.
            QByteArray damaged = file;
            damaged[at] = char(v);
            expectAgreement(damaged);
        }
        QByteArray flipped = file;
        // Moves a count, reference or offset by one, say 2 to 3, and so often to a neighbour that
        // is still plausible. Unlike the values above, this always changes the byte.
        flipped[at] = char(flipped[at] ^ 0x01);
        expectAgreement(flipped);
    }
}

// Each key is stored once in memory however many records hold it: the same
// key object, or separate objects of equal text.
TEST(BinaryPlistReader, RepeatedKeysShareOneString)
{
    // The second file spells out three objects for the same key: the array names records 1, 4 and
    // 7, and each record takes the two objects after it as key and value. Sharing there has to
    // come from equal text, as the references differ.
    const Case cases[] = {
        {"libplist's records", binary(records(3))},
        {"separate equal keys",
         bplist({"a3010407", "d10203", ascii("name"), "1001", "d10506", ascii("name"), "1002", "d10809",
                 ascii("name"), "1003"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused file turns into an empty list here, so the size check also catches the reader
        // giving up.
        const QVariantList list = BinaryPlistReader::read(c.bytes).toList();
        ASSERT_EQ(list.size(), 3);
        // QVariantMap keeps its keys sorted, so the same position means the same key in each
        // record.
        const QStringList first = list.first().toMap().keys();
        for (const QVariant& record : list) {
            const QStringList keys = record.toMap().keys();
            // Stops on a difference, so the loop below cannot index past the end of the first
            // record's keys.
            ASSERT_EQ(keys, first);
            // Compares addresses, not text. Copying a QString shares its buffer, so the lists made
            // by keys() still point at the strings the reader created, and equal addresses mean
            // one stored key.
            for (qsizetype k = 0; k < keys.size(); ++k)
                EXPECT_EQ(keys[k].constData(), first[k].constData()) << keys[k].toStdString();
        }
    }
}
