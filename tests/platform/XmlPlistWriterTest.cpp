/*
 * Checks that XmlPlistWriter produces exactly libplist's bytes for the values it takes, and that
 * it returns an empty array for the kinds it leaves alone. For those kinds PropertyList::toData
 * must still give libplist's XML. Both tables are used again in the last test, which writes lists
 * through PropertyList::writeFile one element at a time and compares the file with libplist's
 * output for the whole list.
 */
#include "platform/PropertyList.h"
#include "platform/XmlPlistWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using plat::PropertyList;
using plat::XmlPlistWriter;

namespace {

struct Case
{
    const char* name;
    QVariant value;
};

// Values the writer takes: it must write each byte for byte as libplist does.
const Case kWritten[] = {
    {"record", QVariantMap{{QStringLiteral("objid"), 12},
                           {QStringLiteral("title"), QStringLiteral("新歌上架")},
                           {QStringLiteral("isNew"), true},
                           {QStringLiteral("hasRead"), false},
                           {QStringLiteral("time"), qint64(1386000000000)}}},
    {"escapes", QVariantMap{{QStringLiteral("a<b&c>"), QStringLiteral("x & y < z > \"q\" 'r' \t\r\n end")}}},
    {"control characters", QStringLiteral("a\x01" "b\x1f")},
    {"integers", QVariantList{-5, 0, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                              QVariant::fromValue(std::numeric_limits<quint64>::max()), QVariant::fromValue(ushort(7)),
                              QVariant::fromValue(uint(4000000000u))}},
    {"reals", QVariantList{2.5, 0.1, 1e20, -3.0, 1e-300, 0.0, -0.0, 5e-324, 1.5e300, 123456789012345678.0, 1e16, 100.0,
                           -1e-5, QVariant::fromValue(0.3f)}},
    {"empty containers", QVariantMap{{QStringLiteral("d"), QVariantMap()},
                                     {QStringLiteral("l"), QVariantList()},
                                     {QStringLiteral("s"), QString()}}},
    {"nulls left out", QVariantMap{{QStringLiteral("null"), QVariant::fromValue(nullptr)},
                                   {QStringLiteral("invalid"), QVariant()},
                                   {QStringLiteral("only nulls"), QVariantMap{{QStringLiteral("n"), QVariant()}}},
                                   {QStringLiteral("list"), QVariantList{QVariant(), 1, QVariant()}},
                                   {QStringLiteral("nulls"), QVariantList{QVariant()}}}},
    {"nesting", QVariantList{QVariantMap{{QStringLiteral("k"), QVariantList{QVariantList{true}, QVariantMap{}}}}}},
    {"string list", QStringList{QStringLiteral("来电"), QStringLiteral("短信")}},
    {"top-level string", QStringLiteral("铃声")},
};

// Kinds it leaves to libplist, however deep they sit.
const Case kLeft[] = {
    {"data", QVariantMap{{QStringLiteral("d"), QByteArray("\x00\x01", 2)}}},
    {"date", QVariantList{QDateTime(QDate(2013, 5, 1), QTime(8, 30), Qt::UTC)}},
    {"NUL in text", QVariantList{QVariantMap{{QStringLiteral("t"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")}}}},
    {"NUL in a key", QVariantMap{{QStringLiteral("a") + QChar(0), 1}}},
    {"not a number", QVariantList{std::numeric_limits<double>::quiet_NaN()}},
    {"infinity", QVariantList{std::numeric_limits<double>::infinity()}},
    {"other type", QVariantMap{{QStringLiteral("u"), QUrl(QStringLiteral("http://127.0.0.1/a"))}}},
};

} // namespace

TEST(XmlPlistWriter, WritesWhatLibplistWrites)
{
    for (const Case& c : kWritten) {
        const QByteArray written = XmlPlistWriter::write(c.value);
        // An empty array is how the writer declines a value. This check tells that case apart from
        // wrong bytes, which the comparison below reports.
        EXPECT_FALSE(written.isEmpty()) << c.name;
        EXPECT_EQ(written.toStdString(), PropertyList::toDataWithLibplist(c.value, PropertyList::Format::Xml).toStdString())
            << c.name;
    }
}

TEST(XmlPlistWriter, LeavesOtherKindsToLibplist)
{
    for (const Case& c : kLeft) {
        // Both halves are needed: the writer must decline the value as a whole, without returning
        // a partial document, and toData must then supply libplist's bytes in its place.
        EXPECT_TRUE(XmlPlistWriter::write(c.value).isEmpty()) << c.name;
        EXPECT_EQ(PropertyList::toData(c.value), PropertyList::toDataWithLibplist(c.value, PropertyList::Format::Xml))
            << c.name;
    }
    // An invalid value has no document at all. Here the empty result from toData is the final
    // answer and not a sign to try libplist.
    EXPECT_TRUE(XmlPlistWriter::write(QVariant()).isEmpty());
    EXPECT_TRUE(PropertyList::toData(QVariant()).isEmpty());
}

// A list written element by element, by the writer or else by libplist, is
// the file libplist writes for the whole list.
TEST(XmlPlistWriter, AListWrittenElementByElementIsTheWholeListWritten)
{
    // The first two lists are the smallest cases: one with no elements, and one whose only element
    // is an invalid value. The loops below add a null between two written values, and a declined
    // kind after an element that the writer takes.
    QList<QVariantList> lists{{}, {QVariant()}};
    for (const Case& c : kWritten)
        lists.append({c.value, QVariant(), c.value});
    for (const Case& c : kLeft)
        lists.append({1, c.value});
    // Long enough to go out in several parts, then the same with a kind left
    // to libplist at its end, after parts have gone out.
    QVariantList longList;
    for (int i = 0; i < 4000; ++i)
        longList << kWritten[0].value << i;
    // The operands are evaluated from left to right, so the first entry is a copy of the 8000
    // elements and the second has 8001, the last being the date row of kLeft. Appending to
    // longList afterwards does not alter the stored copy. Reordering kLeft would change which kind
    // ends the list.
    lists << longList << (longList << kLeft[1].value);
    // The folder starts empty, so the listing at the end of the test shows whatever the writing
    // left behind, hidden files included.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.plist"));
    for (const QVariantList& list : std::as_const(lists)) {
        // The lambda hands out elements by index, and the count includes nulls. The path is the
        // same for each list, so every call must also replace the previous file completely; after
        // the long lists or before them, leftover bytes would break the comparison.
        ASSERT_TRUE(PropertyList::writeFile(path, list.size(), [&](qsizetype i) { return list.at(i); }));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), PropertyList::toDataWithLibplist(list, PropertyList::Format::Xml).toStdString());
    }
    // No temporary file is left by a writing given up halfway.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.plist")});
}
