/*
 * Checks how the cache's size is summed and worded, and what clearing removes or leaves. The tests
 * put real files of known length under a temporary home, with download records beside them where
 * needed, and compare the results of CacheFiles with sums worked out by hand.
 */
#include "account/CacheFiles.h"

#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/TrackInfo.h"
#include "playback/DownList.h"
#include "playback/DownUtil.h"
#include "ringtones/RingtonesManager.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Only the length matters, so the content is filler. A failed ASSERT here leaves this helper
// alone; the calling test records the failure and runs on.
void writeBytes(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

// Makes a finished download as the program would know it: a file at the path DownUtil gives and a
// record in LocalRecordManager. The track's fields are filled in first because the path is asked
// of the track.
TrackInfoPtr download(qint32 id, int ringType, qint64 size)
{
    auto track = std::make_shared<TrackInfo>();
    track->trkID = id;
    track->trkName = QStringLiteral("铃声%1").arg(id);
    track->ringType = ringType;
    track->downloadStatus = TrackInfo::DownFinished;
    writeBytes(DownUtil::getTrkFilePath(track), size);
    LocalRecordManager::doAddTrkDown(track);
    return track;
}

class CacheFilesTest : public ::testing::Test
{
protected:
    // The home member is built before SetUp and destroyed after TearDown, so both resets happen
    // while the temporary home is in place.
    void SetUp() override
    {
        DownList::instance(); // the download paths' hook
        LocalRecordManager::resetForTesting();
    }
    void TearDown() override { LocalRecordManager::resetForTesting(); }
    test::TempHome home;
};

} // namespace

// The limit itself still reads in K: 1024 gives "1024.00K", and one byte more, 1/1024 KB, gives
// "1.00M". Zero and negative sizes share "0.0K" with a single decimal, and nothing larger than M
// is used.
TEST(CacheSizeText, KilobytesUpTo1024ThenMegabytes)
{
    struct Case
    {
        double kb;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.0K"}, {-1, "0.0K"}, {0.5, "0.50K"}, {1024, "1024.00K"}, {1024 + 1.0 / 1024, "1.00M"}, {1536, "1.50M"},
        {2048 * 1024, "2048.00M"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CacheFiles::sizeText(c.kb), QString::fromLatin1(c.text)) << c.kb;
}

TEST_F(CacheFilesTest, TheSizeSumsTheThreePlacesAndOneByteMoreSwitchesToMegabytes)
{
    EXPECT_EQ(CacheFiles::sizeText(CacheFiles::sizeInKB()), QStringLiteral("0.0K"));
    writeBytes(CacheFiles::replyCacheFolder() + QStringLiteral("/reply1"), 512 * 1024);
    download(7, 3, 256 * 1024);
    download(8, 1, 900 * 1024); // a call ringtone download is no cache
    writeBytes(CacheFiles::crbtWorkFolder() + QStringLiteral("/CRBT-9.wav"), 256 * 1024);
    // Entries in the reply cache's subfolders (the streamed tones) are not summed.
    writeBytes(CacheFiles::replyCacheFolder() + QStringLiteral("/Music/5.mp3"), 100 * 1024);
    // 512 KB of replies, 256 of download 7 and 256 of ring-back work make exactly 1024. Counting
    // the 900 or the 100 KB file would push the text into megabytes.
    EXPECT_EQ(CacheFiles::sizeText(CacheFiles::sizeInKB()), QStringLiteral("1024.00K"));
    writeBytes(CacheFiles::replyCacheFolder() + QStringLiteral("/reply2"), 1);
    EXPECT_EQ(CacheFiles::sizeText(CacheFiles::sizeInKB()), QStringLiteral("1.00M"));
}

// Each kept file has a removed counterpart that differs in one respect, so the test shows which
// property decides.
TEST_F(CacheFilesTest, ClearingKeepsInstalledTonesDiyWorksAndStores)
{
    const QString reply = CacheFiles::replyCacheFolder() + QStringLiteral("/reply1");
    writeBytes(reply, 1000);
    const TrackInfoPtr cached = download(7, 3, 2000);
    // Same ring type as the cached track; only being set as a ringtone below sets it apart.
    const TrackInfoPtr installed = download(11, 3, 3000);
    const TrackInfoPtr callTone = download(8, 1, 4000);
    ASSERT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(DownUtil::getTrkFilePath(installed), 11,
                                                                         QString(), QStringLiteral("装的")),
              RingtonesManager::kSuccess);
    const QString crbtCache = CacheFiles::crbtWorkFolder() + QStringLiteral("/CRBT-9.wav");
    writeBytes(crbtCache, 5000);
    // The user's works: one filed in the ring-back tone folder, one in its own.
    auto work = std::make_shared<TrackInfo>();
    // This work shares its folder with CRBT-9.wav, which is to be removed. Its entry among the DIY
    // records is what tells them apart.
    work->trkRecordID = QStringLiteral("CRBT");
    work->trkName = QStringLiteral("我的作品");
    work->targetFilePath = CacheFiles::crbtWorkFolder() + QStringLiteral("/我的作品.wav");
    writeBytes(work->targetFilePath, 6000);
    LocalRecordManager::doAddTrkDIY(work);
    auto other = std::make_shared<TrackInfo>();
    other->trkRecordID = QStringLiteral("r2");
    other->targetFilePath = Global::getDocumentFile() + QStringLiteral("/Record/r2/作品.m4r");
    writeBytes(other->targetFilePath, 6000);
    LocalRecordManager::doAddTrkDIY(other);
    // Saved before the listing, so that there are store files to compare after clearing. The
    // comparison covers their names, not their content.
    LocalRecordManager::doSaveAll();
    const QStringList stores = QDir(Global::getLocalFolder()).entryList(QDir::Files);
    ASSERT_FALSE(stores.isEmpty());

    CacheFiles::clear();

    EXPECT_FALSE(QFileInfo::exists(reply));
    EXPECT_FALSE(QFileInfo::exists(DownUtil::getTrkFilePath(cached)));
    EXPECT_FALSE(LocalRecordManager::getDownTrkWithId(7));
    EXPECT_FALSE(QFileInfo::exists(crbtCache));
    EXPECT_TRUE(QFileInfo::exists(DownUtil::getTrkFilePath(installed))) << "installed as a ringtone";
    EXPECT_TRUE(LocalRecordManager::getDownTrkWithId(11));
    EXPECT_TRUE(RingtonesManager::isRingtone(RingtonesManager::newRingFileName_recordID(11, QString())));
    EXPECT_TRUE(QFileInfo::exists(DownUtil::getTrkFilePath(callTone)));
    EXPECT_TRUE(QFileInfo::exists(work->targetFilePath));
    EXPECT_TRUE(QFileInfo::exists(other->targetFilePath));
    EXPECT_EQ(QDir(Global::getLocalFolder()).entryList(QDir::Files), stores);
    // What is left counts: the installed tone and the work.
    EXPECT_EQ(CacheFiles::sizeInKB(), (3000.0 + 6000.0) / 1024);
}
