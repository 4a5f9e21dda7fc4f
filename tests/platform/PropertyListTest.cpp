/*
 * Turns variant maps into property list bytes or files and back, and checks that the result equals
 * what went in. The round trips run through both the XML and the binary form, because each has its
 * own way of storing keys and values. The other tests cover nulls, input that is no property list,
 * and files on disk.
 */
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using plat::PropertyList;

TEST(PropertyList, RoundTripsEveryKindInBothForms)
{
    // The byte array is given its length because it starts with a zero byte, where a plain C
    // string would end. The date is in UTC and on a whole second, which the XML form's date text
    // can express.
    const QVariantMap value{
        {QStringLiteral("text"), QStringLiteral("来电铃声")},
        {QStringLiteral("yes"), true},
        {QStringLiteral("negative"), qint64(-5)},
        {QStringLiteral("real"), 2.5},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("date"), QDateTime(QDate(2013, 5, 1), QTime(8, 30), Qt::UTC)},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), qint64(1)}},
        {QStringLiteral("nested"), QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}},
    };
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        const QVariant back = PropertyList::fromData(PropertyList::toData(value, format));
        EXPECT_EQ(back.toMap(), value);
    }
}

TEST(PropertyList, DropsNullsAndRejectsGarbage)
{
    // A null value takes its key with it: the map that comes back has b alone, not an a with an
    // empty value.
    const QVariantMap value{{QStringLiteral("a"), QVariant()}, {QStringLiteral("b"), QStringLiteral("x")}};
    EXPECT_EQ(PropertyList::fromData(PropertyList::toData(value)).toMap(),
              (QVariantMap{{QStringLiteral("b"), QStringLiteral("x")}}));
    EXPECT_FALSE(PropertyList::fromData("not a plist").isValid());
}

TEST(PropertyList, WritesXmlFilesReadableBack)
{
    QTemporaryDir dir;
    // The folder sub does not exist yet, so writeFile has to make it. The .json ending has no say
    // in the format: the content must still start as XML.
    const QString path = dir.filePath(QStringLiteral("sub/Global.json"));
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap{{QStringLiteral("UserName"), QStringLiteral("张三")}}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml"));
    EXPECT_EQ(PropertyList::readFile(path).toMap().value(QStringLiteral("UserName")).toString(), QStringLiteral("张三"));
}

// Keys are shared between dictionaries that hold the same key at the same
// place; dictionaries whose keys differ there must still get their own.
TEST(PropertyList, DictionariesKeepTheirOwnKeysWhereNeighboursDiffer)
{
    // QVariantMap sorts its keys, so a key's place is its sorted one: {"ab", "a"} is stored as a,
    // then ab.
    const auto dict = [](std::initializer_list<std::pair<const char*, QVariant>> items) {
        QVariantMap map;
        for (const auto& [key, value] : items)
            map.insert(QString::fromUtf8(key), value);
        return map;
    };
    // The third record has bb where its neighbours have b; reusing the key at that place would
    // rename it. Further on come shorter, nested and empty dictionaries, and the first record
    // returns at the end to show that its keys outlast the differing ones between.
    const QVariantList records{
        dict({{"a", 1}, {"b", 2}, {"c", 3}}),
        dict({{"a", 1}, {"b", 2}, {"c", 3}}),
        dict({{"a", 1}, {"bb", 2}, {"c", 3}}),
        dict({{"b", QStringLiteral("x")}}),
        dict({{"a", 1}, {"b", dict({{"b", 1}, {"z", 2}})}, {"c", 3}}),
        dict({{"铃声", 1}, {"铃", 2}}),
        dict({{"a", QVariantList{dict({{"x", 1}}), dict({{"y", 1}}), dict({{"x", 2}})}}}),
        dict({{"ab", 1}, {"a", 2}}),
        dict({}),
        dict({{"a", 1}, {"b", 2}, {"c", 3}}),
    };
    const QVariantMap value{{QStringLiteral("list"), records}, {QStringLiteral("b"), dict({{"a", 1}})}};
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary})
        EXPECT_EQ(PropertyList::fromData(PropertyList::toData(value, format)).toMap(), value) << int(format);
}
