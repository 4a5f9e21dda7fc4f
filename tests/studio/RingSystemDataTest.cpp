/*
 * Checks the ring studio's saved state and the folder it works in. Each test sets up a TempHome
 * before it asks RingSystemKit for a path, because the paths lie under plat::Paths::library(). The
 * restore tests put a System.dat in place or leave it out, call restoreOrCreate, and compare the
 * flag and counters with what the file could supply. The last two tests build a state directly and
 * check its notifications by key and its deletion of the ring files.
 */
#include "platform/KeyedArchive.h"
#include "studio/RingSystemData.h"
#include "studio/RingSystemKit.h"
#include "tests/support/TempHome.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Declares no events of its own, so it hears just what a test registers by name. The names gather
// in got in order of arrival.
class Observer : public ZetEvent
{
public:
    QStringList got;
    QStringList zetGetEvents() override { return {}; }
    ZetEventTable zetGetEventCallbacks() override { return {}; }
};

} // namespace

TEST(RingSystemKit, PathsInTheWorkFolder)
{
    test::TempHome home;
    const QString work = plat::Paths::library() + "/VornKepSetup_Caches/Local/DIY_ChimLorup_VornKep";
    EXPECT_EQ(RingSystemKit::domainPath(), work);
    struct Case
    {
        QString folder, file, expected;
    };
    // An empty part drops out together with its slash: no folder and no file give the work folder
    // itself, and "TmpRecord" without a file ends without a trailing slash.
    for (const Case& c : {Case{{}, {}, work}, Case{"TmpRecord", "Raw.wav", work + "/TmpRecord/Raw.wav"},
                          Case{{}, "System.dat", work + "/System.dat"}, Case{"TmpRecord", {}, work + "/TmpRecord"}})
        EXPECT_EQ(RingSystemKit::cachePathWithDirectory_File(c.folder, c.file), c.expected);
    EXPECT_EQ(RingSystemData::comperessedRingPath(), work + "/ComperessedRing.m4r");
    EXPECT_EQ(RingSystemData::comperessedRingPathALaw(), work + "/ComperessedRing.wav");
}

TEST(RingSystemKit, ResetTmpRecordCacheMakesAnEmptyFolder)
{
    test::TempHome home;
    const QString tmp = RingSystemKit::cachePathWithDirectory_File("TmpRecord", {});
    // Asking for the path must not create the folder, or the first reset would prove nothing.
    ASSERT_FALSE(QFileInfo::exists(tmp));
    RingSystemKit::resetTmpRecordCache();
    EXPECT_TRUE(QFileInfo(tmp).isDir());

    QFile take(tmp + "/RingRecord1.caf");
    ASSERT_TRUE(take.open(QIODevice::WriteOnly));
    take.write("take");
    take.close();
    // With a subfolder beside the file, the second reset has to remove a tree and not just plain
    // files.
    QDir().mkpath(tmp + "/inner");
    RingSystemKit::resetTmpRecordCache();
    EXPECT_TRUE(QFileInfo(tmp).isDir());
    // Hidden makes a leftover dot file count as well, while NoDotAndDotDot keeps "." and ".." from
    // making an empty folder look full.
    EXPECT_TRUE(QDir(tmp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(RingSystemData, NewStateCreatesTheWorkFolder)
{
    test::TempHome home;
    ASSERT_FALSE(QFileInfo::exists(RingSystemKit::domainPath()));
    const auto state = RingSystemData::restoreOrCreate();
    EXPECT_TRUE(QFileInfo(RingSystemKit::domainPath()).isDir());
    EXPECT_EQ(state->recordTipsFlag(), 63);
    EXPECT_EQ(state->ringSerialNumber(), 0u);
    EXPECT_EQ(state->recordSerialNumber(), 0u);
    EXPECT_TRUE(state->transitDatas().isEmpty());
    // The first take is number 1, then 2.
    EXPECT_EQ(state->increaseRecordSerialNumber(), 1u);
    EXPECT_EQ(state->increaseRecordSerialNumber(), 2u);
    // The counters are independent: after two record steps the ring counter still goes from 0 to
    // 1.
    EXPECT_EQ(state->increaseRingSerialNumber(), 1u);
}

TEST(RingSystemData, FlagRestoredFromSystemDatButCountersStartAgain)
{
    test::TempHome home;
    const QString file = RingSystemKit::cachePathWithDirectory_File({}, "System.dat");
    QDir().mkpath(RingSystemKit::domainPath());
    // The archive holds the flag alone, so the counters have nothing to be restored from.
    ASSERT_TRUE(plat::KeyedArchive::writeFile(file, QVariantMap{{"RecordTipsFlag", 5}}));
    const auto state = RingSystemData::restoreOrCreate();
    EXPECT_EQ(state->recordTipsFlag(), 5);
    EXPECT_EQ(state->recordSerialNumber(), 0u);
    EXPECT_EQ(state->increaseRecordSerialNumber(), 1u);
}

TEST(RingSystemData, UnusableSystemDatGivesANewState)
{
    test::TempHome home;
    const QString file = RingSystemKit::cachePathWithDirectory_File({}, "System.dat");
    QDir().mkpath(RingSystemKit::domainPath());
    // Truncate replaces the previous round's content, and the close before the restore makes sure
    // the bytes have reached the file.
    for (const QByteArray& content : {QByteArray(), QByteArray("garbage, not an archive")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        EXPECT_EQ(RingSystemData::restoreOrCreate()->recordTipsFlag(), 63);
    }
    // A readable archive that lacks the flag's key must also give 63, not the 0 that an absent
    // QVariant converts to.
    ASSERT_TRUE(plat::KeyedArchive::writeFile(file, QVariantMap{{"Other", 5}}));
    EXPECT_EQ(RingSystemData::restoreOrCreate()->recordTipsFlag(), 63);
}

TEST(RingSystemData, SettingATransitValuePostsItsKey)
{
    test::TempHome home;
    RingSystemData state;
    Observer observer;
    // Each watch is tied to one key and to this state. The notification carries no userInfo, so a
    // listener has to fetch the new value with transitDataForKey.
    for (const QString& key : {RingSystemData::RING_TRANSIT_DATA_ORIGIN_RING_URL, RingSystemData::RING_TRANSIT_DATA_RING_NAME})
        observer.zetWatchEventName_Object_Callback(key, &state, [&observer](ZetEvent*, const plat::Notification& note) {
            observer.got << note.name;
            EXPECT_FALSE(note.userInfo.has_value());
        });
    state.setTransitData_ForKey(QStringLiteral("file:///bg.mp3"), RingSystemData::RING_TRANSIT_DATA_ORIGIN_RING_URL);
    state.setTransitData_ForKey(QStringLiteral("DIY-无背景音001"), RingSystemData::RING_TRANSIT_DATA_RING_NAME);
    // Compared straight after the setters with no event loop turn between, so the posts must be
    // delivered synchronously and in call order.
    EXPECT_EQ(observer.got, QStringList({"RING_TRANSIT_DATA_ORIGIN_RING_URL", "RING_TRANSIT_DATA_RING_NAME"}));
    EXPECT_EQ(state.transitDataForKey(RingSystemData::RING_TRANSIT_DATA_RING_NAME).toString(), "DIY-无背景音001");
    EXPECT_FALSE(state.transitDataForKey("absent").isValid());
}

TEST(RingSystemData, DeleteComperessedRingLeavesTheMp3)
{
    test::TempHome home;
    RingSystemData state;
    // QFile::open does not create missing parent folders, so the work folder has to exist first.
    QDir().mkpath(RingSystemKit::domainPath());
    const QString mp3 = RingSystemKit::cachePathWithDirectory_File({}, "TryListen.mp3");
    for (const QString& path : {RingSystemData::comperessedRingPath(), RingSystemData::comperessedRingPathALaw(), mp3}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    state.deleteComperessedRing();
    EXPECT_FALSE(QFileInfo::exists(RingSystemData::comperessedRingPath()));
    EXPECT_FALSE(QFileInfo::exists(RingSystemData::comperessedRingPathALaw()));
    EXPECT_TRUE(QFileInfo::exists(mp3));
    state.deleteComperessedRing(); // nothing left to delete is no error
}
