#include "PropertyList.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using plat::PropertyList;

TEST(PropertyList, RoundTripsEveryKindInBothForms)
{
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
    const QVariantMap value{{QStringLiteral("a"), QVariant()}, {QStringLiteral("b"), QStringLiteral("x")}};
    EXPECT_EQ(PropertyList::fromData(PropertyList::toData(value)).toMap(),
              (QVariantMap{{QStringLiteral("b"), QStringLiteral("x")}}));
    EXPECT_FALSE(PropertyList::fromData("not a plist").isValid());
}

TEST(PropertyList, WritesXmlFilesReadableBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/Global.json"));
    ASSERT_TRUE(PropertyList::writeFile(path, QVariantMap{{QStringLiteral("UserName"), QStringLiteral("张三")}}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml"));
    EXPECT_EQ(PropertyList::readFile(path).toMap().value(QStringLiteral("UserName")).toString(), QStringLiteral("张三"));
}
