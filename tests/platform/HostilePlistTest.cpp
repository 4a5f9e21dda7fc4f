/*
 * Feeds damaged, cyclic, very deep and heavily shared property lists to the readers and checks
 * that they come back invalid, while modest nesting and sharing still decode. The inputs are built
 * in memory: raw arrays in binary and XML, ordinary binary plists with bytes swapped for NUL, and
 * keyed archives of nested arrays. One test goes through a file on disk to see that UserDefaults
 * stays usable afterwards.
 */
#include "platform/KeyedArchive.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "tests/support/BigEndian.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using plat::PropertyList;
using test::bigEndian;

namespace {

// A binary plist of arrays only: refs(i) are the objects array i holds.
QByteArray binaryArrays(int count, const std::function<QList<int>(int)>& refs)
{
    QByteArray out("bplist00");
    // Offsets are noted as the objects are written, because their table comes after them. Object 0
    // is the root.
    QList<quint64> offsets;
    for (int i = 0; i < count; ++i) {
        offsets.append(quint64(out.size()));
        const QList<int> r = refs(i);
        // Counts up to 14 fit in the marker's low four bits, so two children give 0xA2. A low
        // nibble of 15 means the count follows as an integer, here 0x11 and two bytes, which
        // limits an array to 65535 children.
        if (r.size() < 15) {
            out.append(char(0xA0 | r.size()));
        } else {
            out.append(char(0xAF));
            out.append(char(0x11));
            out.append(bigEndian(quint64(r.size()), 2));
        }
        for (int child : r)
            out.append(bigEndian(quint64(child), 4));
    }
    const quint64 table = quint64(out.size());
    // Two bytes would be too few: in the 50001-array chain each array but the last takes 5 bytes,
    // so the last starts at 8 + 50000 * 5 = 250008.
    for (quint64 o : offsets)
        out.append(bigEndian(o, 4));
    // Starts the 32-byte trailer: these 6 bytes, two sizes, then object count, root object and
    // table offset at 8 bytes each.
    out.append(QByteArray(6, '\0'));
    out.append(char(4)); // offset size
    out.append(char(4)); // reference size
    out.append(bigEndian(quint64(count), 8));
    out.append(bigEndian(0, 8));
    out.append(bigEndian(table, 8));
    return out;
}

QByteArray withReplaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    // Only the first match changes, so the pattern must not occur earlier in the file.
    // Replacements here keep the length, so the offsets in a binary plist stay true and the NUL is
    // the only damage. A missing pattern fails the test, since unchanged bytes would prove
    // nothing.
    const qsizetype at = bytes.indexOf(from);
    EXPECT_GE(at, 0) << from.toHex().constData();
    if (at >= 0)
        bytes.replace(at, from.size(), to);
    return bytes;
}

QByteArray binary(const QVariantMap& map)
{
    return PropertyList::toData(map, PropertyList::Format::Binary);
}

QByteArray xmlArrays(int depth, const QByteArray& inside = {})
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(depth) + inside +
           QByteArray("</array>").repeated(depth) + "</plist>";
}

const QString kKept = QStringLiteral("kept");

} // namespace

// Files that would abort the program in libplist's getters, overflow the stack
// or expand without bound: each reads as no plist at all.
TEST(HostilePlist, UnreadableFilesReadAsNothing)
{
    const QVariantMap withKey{{QStringLiteral("aXb"), QStringLiteral("v")}, {kKept, true}};
    // The non-ASCII character makes the binary format store this key as UTF-16, where X is the
    // pair 00 58 that the case below turns into 00 00.
    const QVariantMap wideKey{{QStringLiteral("中X"), QStringLiteral("v")}, {kKept, true}};
    // Literals with a raw NUL pass their length, or QByteArray would stop at the NUL. In the
    // comment case, a depth counter that read the 600 commented closing tags would cancel out the
    // 600 real opening ones. The shared tree has only 41 objects, but 40 of them name the next one
    // twice, which makes 2^40 leaves. Chopping 20 bytes cuts into the trailer.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"binary key with NUL", withReplaced(binary(withKey), "aXb", QByteArray("a\0b", 3))},
        {"binary UTF-16 key with NUL", withReplaced(binary(wideKey), QByteArray("\x4e\x2d\x00\x58", 4),
                                                    QByteArray("\x4e\x2d\x00\x00", 4))},
        {"XML raw NUL in a key", QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a\0b</key><true/></dict></plist>", 70)},
        {"XML raw NUL in a string", QByteArray("<?xml version=\"1.0\"?><plist><string>x\0y</string></plist>", 56)},
        {"XML NUL reference", "<?xml version=\"1.0\"?><plist><dict><key>a&#0;b</key><true/></dict></plist>"},
        {"XML hex NUL reference", "<?xml version=\"1.0\"?><plist><dict><key>a&#x0;b</key><true/></dict></plist>"},
        {"XML 50000 deep", xmlArrays(50000)},
        {"XML deep behind a comment", xmlArrays(1, QByteArray("<!--</array>-->").repeated(600) + QByteArray("<array>").repeated(600) +
                                                       QByteArray("</array>").repeated(600))},
        {"binary 50000 deep", binaryArrays(50001, [](int i) { return i < 50000 ? QList<int>{i + 1} : QList<int>{}; })},
        {"binary cycle", binaryArrays(2, [](int i) { return QList<int>{1 - i, i}; })},
        {"binary shared 2^40 tree", binaryArrays(41, [](int i) { return i < 40 ? QList<int>{i + 1, i + 1} : QList<int>{}; })},
        {"binary reference past the table", binaryArrays(1, [](int) { return QList<int>{7}; })},
        {"binary value with NUL", withReplaced(binary(withKey), "v", QByteArray(1, '\0'))},
        {"binary UTF-16 value with NUL", withReplaced(binary({{kKept, QStringLiteral("中X")}}), QByteArray("\x4e\x2d\x00\x58", 4),
                                                      QByteArray("\x4e\x2d\x00\x00", 4))},
        {"binary truncated", binary(withKey).chopped(20)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(PropertyList::fromData(c.bytes).isValid()) << c.name;
}

// The bounds leave ordinary files alone, deep ones included.
TEST(HostilePlist, NestingWithinTheBoundReads)
{
    EXPECT_TRUE(PropertyList::fromData(xmlArrays(200)).isValid());
    // An opening tag inside a comment must not count as an unclosed array.
    EXPECT_TRUE(PropertyList::fromData(xmlArrays(2, "<!-- <array> -->")).isValid());
    const QVariant deep =
        PropertyList::fromData(binaryArrays(201, [](int i) { return i < 200 ? QList<int>{i + 1} : QList<int>{}; }));
    ASSERT_TRUE(deep.isValid());
    EXPECT_EQ(deep.toList().size(), 1);
    // Shared objects are fine while the tree they stand for stays small.
    const QVariant shared = PropertyList::fromData(binaryArrays(11, [](int i) {
        // Ten doublings stand for 2^10 = 1024 leaves.
        return i < 10 ? QList<int>{i + 1, i + 1} : QList<int>{};
    }));
    EXPECT_EQ(shared.toList().size(), 2);
}

// The stores built on property lists survive such a file and keep it aside.
TEST(HostilePlist, StoresKeepAHostileFileAside)
{
    test::TempHome home;
    const QByteArray hostile = withReplaced(binary({{QStringLiteral("aXb"), true}}), "aXb", QByteArray("a\0b", 3));
    const QString defaults = plat::UserDefaults::filePath();
    QDir().mkpath(QFileInfo(defaults).absolutePath());
    QFile f(defaults);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(hostile);
    // Closed before the reload, so that the buffered bytes have reached the file.
    f.close();
    plat::UserDefaults::reload();

    // A reader that stopped at the NUL would see the key as a.
    EXPECT_FALSE(plat::UserDefaults::value(QStringLiteral("a")).isValid());
    plat::UserDefaults::setValue(QStringLiteral("after"), true);
    QFile bad(defaults + QStringLiteral(".bad"));
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), hostile);
    EXPECT_TRUE(plat::UserDefaults::boolValue(QStringLiteral("after")));
}

namespace {

// An archive of arrays: refs(i) are the object numbers array i holds.
QVariantMap archiveOfArrays(int count, const std::function<QList<int>(int)>& refs)
{
    // $null takes index 0, so array i sits at index i and the root reference points to 1.
    QVariantList objects{QStringLiteral("$null")};
    for (int i = 1; i <= count; ++i) {
        QVariantList uids;
        for (int r : refs(i))
            uids << QVariantMap{{QStringLiteral("CF$UID"), r}};
        objects << QVariantMap{{QStringLiteral("NS.objects"), uids}};
    }
    return {{QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
            {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), QVariantMap{{QStringLiteral("CF$UID"), 1}}}}},
            {QStringLiteral("$objects"), objects}};
}

} // namespace

TEST(HostilePlist, ArchivesDecodeSharedObjectsOnceAndRefuseCyclesAndHugeTrees)
{
    // 2^60 leaves from 60 objects: refused, and quickly, not expanded.
    EXPECT_FALSE(plat::KeyedArchive::unarchive(archiveOfArrays(61, [](int i) {
                     // Object 61 is the empty array that ends every path.
                     return i <= 60 ? QList<int>{i + 1, i + 1} : QList<int>{};
                 })).isValid());
    // 3 - i makes array 1 hold 2 and array 2 hold 1.
    EXPECT_FALSE(plat::KeyedArchive::unarchive(archiveOfArrays(2, [](int i) { return QList<int>{3 - i}; })).isValid());
    // A plain chain without sharing or a cycle, refused for its depth of 400 alone.
    EXPECT_FALSE(plat::KeyedArchive::unarchive(archiveOfArrays(400, [](int i) {
                     return i < 400 ? QList<int>{i + 1} : QList<int>{};
                 })).isValid());

    // Array 1 holds 2 twice and 2 holds the empty 3, so both halves decode to equal lists.
    const QVariant shared = plat::KeyedArchive::unarchive(archiveOfArrays(3, [](int i) {
        return i == 1 ? QList<int>{2, 2} : i == 2 ? QList<int>{3} : QList<int>{};
    }));
    EXPECT_EQ(shared.toList(), (QVariantList{QVariantList{QVariantList{}}, QVariantList{QVariantList{}}}));
}
