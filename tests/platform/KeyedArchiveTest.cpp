/*
 * Checks that KeyedArchive turns a graph of variants into an NSKeyedArchiver property list and
 * back, through a file and in memory, and that plists it cannot follow yield an invalid value.
 */
#include "platform/KeyedArchive.h"
#include "platform/PropertyList.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

TEST(KeyedArchive, GraphRoundTripThroughAFile)
{
    test::TempHome home;
    const QVariantMap graph{
        {"name", QStringLiteral("铃声")},
        {"size", qint64(123456789012)},
        {"ratio", 0.5},
        {"done", true},
        {"bytes", QByteArray("\x00\x01", 2)},
        {"segments", QVariantList{QVariantMap{{"start", qint64(0)}, {"end", qint64(99)}}, QStringLiteral("x")}},
    };
    const QString path = home.path() + "/cache.archive";
    ASSERT_TRUE(plat::KeyedArchive::writeFile(path, graph));
    // Read as a bare plist too, since a round trip alone would also pass with a layout that only
    // this code understands.
    const QVariantMap raw = plat::PropertyList::readFile(path).toMap();
    EXPECT_EQ(raw.value("$archiver").toString(), "NSKeyedArchiver");
    EXPECT_EQ(raw.value("$objects").toList().value(0).toString(), "$null");
    EXPECT_EQ(plat::KeyedArchive::readFile(path), QVariant(graph));
}

TEST(KeyedArchive, NullsAndForeignPlists)
{
    const QVariantMap withNull{{"gone", QVariant()}};
    EXPECT_FALSE(plat::KeyedArchive::unarchive(plat::KeyedArchive::archive(withNull)).toMap().value("gone").isValid());
    EXPECT_FALSE(plat::KeyedArchive::unarchive({{"plain", "dict"}}).isValid());
    // A reference out of range reads as nothing rather than crashing.
    QVariantMap broken = plat::KeyedArchive::archive(QVariantList{1, 2});
    // Only the root reference is redirected; $objects stays as archived, so index 99 alone must
    // cause the refusal.
    broken["$top"] = QVariantMap{{"root", QVariantMap{{"CF$UID", 99}}}};
    EXPECT_FALSE(plat::KeyedArchive::unarchive(broken).isValid());
}
