/*
 * Checks the lists of downloads and recordings kept by LocalRecordManager, together with their
 * property list files in the local folder. Tests either add entries through the manager and look
 * at list, file and downloader, or write the files first and see what loading makes of them.
 * relaunch() stands between the two halves of several tests, so that what follows must come from
 * disk. The fixture supplies a recording downloader and a shell that collects the messages shown.
 * The manager's state is static, so the order of load, change and save matters throughout.
 */
#include "tests/core/StoreFixture.h"

#include "core/Global.h"
#include "platform/PropertyList.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

TrackInfoPtr track(qint64 trkID, int ringType = 1, const QString& name = QString())
{
    auto t = std::make_shared<TrackInfo>();
    t->trkID = trkID;
    t->ringType = ringType;
    t->trkName = name;
    return t;
}

// Recordings made here all share the track id -1999, so only the recording id tells them apart.
TrackInfoPtr recording(const QString& recordID, const QString& name, int ringType = 1, int activityType = 0)
{
    auto t = track(-1999, ringType, name);
    t->trkRecordID = recordID;
    t->activityType = activityType;
    return t;
}

// Keeps the order of the list, so comparisons also check which entry is in front.
QList<qint64> ids(const QList<TrackInfoPtr>& tracks)
{
    QList<qint64> result;
    for (const TrackInfoPtr& t : tracks)
        result.append(t->trkID);
    return result;
}

QStringList recordIds(const QList<TrackInfoPtr>& tracks)
{
    QStringList result;
    for (const TrackInfoPtr& t : tracks)
        result.append(t->trkRecordID);
    return result;
}

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
// calling test. The file is closed on return, so the bytes are on disk for whatever reads them
// next.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A missing file reads as empty, so comparing with non-empty bytes also proves that the file
// exists.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

using LocalRecordStore = StoreTest;

TEST_F(LocalRecordStore, FinishedDownloadsMoveToTheFrontAndSurviveARelaunch)
{
    LocalRecordManager::doLoadAll();
    auto first = track(1);
    first->targetFilePath = homePath("converted.m4r");
    LocalRecordManager::doAddTrkDown(first);
    LocalRecordManager::doAddTrkDown(track(2, 3));
    auto again = track(1);
    // A value far from the present, to show that adding the track overwrites it with the current
    // time.
    again->saveTime = 5;
    LocalRecordManager::doAddTrkDown(again);

    // Adding id 1 a second time replaces the old entry and moves it to the front; without that the
    // list would be 2, 1 or hold three entries.
    EXPECT_EQ(ids(LocalRecordManager::getDownList()), (QList<qint64>{1, 2}));
    EXPECT_EQ(LocalRecordManager::getDownTrkWithId(1), again); // the same object
    EXPECT_EQ(again->trkSaveTime, QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_GT(again->saveTime, 1000000000);

    // No save has been asked for yet, so adding a download writes the file by itself.
    const QVariantMap file = plat::PropertyList::readFile(local("dl.plist")).toMap();
    ASSERT_EQ(file.value("list").toList().size(), 2);

    first->targetFilePath.clear();
    again->targetFilePath = homePath("converted.m4r");
    // The path was set on the listed object directly, past the manager, so the file has to be
    // written explicitly.
    LocalRecordManager::saveDownToDisk();
    relaunch();
    ASSERT_EQ(ids(LocalRecordManager::getDownList()), (QList<qint64>{1, 2}));
    // Local paths come back from the program's own store.
    EXPECT_EQ(LocalRecordManager::getDownList().first()->targetFilePath, homePath("converted.m4r"));
}

TEST_F(LocalRecordStore, RemovingDownloadsGoesThroughTheDownloader)
{
    LocalRecordManager::doLoadAll();
    // Odd ids get ring type 3 and even ids type 1. As each one goes to the front, the list reads
    // 4, 3, 2, 1.
    for (qint64 id : {1, 2, 3, 4})
        LocalRecordManager::doAddTrkDown(track(id, id % 2 ? 3 : 1));
    writeBytes(downloads.folder + "/3.m4r", QByteArray(2048, 'x'));

    const QList<TrackInfoPtr> backTones = LocalRecordManager::getDownListWithType(3);
    EXPECT_EQ(ids(backTones), (QList<qint64>{3, 1}));
    // The size is taken from the file named after the id in the download folder, and it is in
    // bytes.
    EXPECT_FLOAT_EQ(backTones.first()->trkSize, 2048);

    LocalRecordManager::doRmTrkDown(99); // not listed: nothing
    EXPECT_TRUE(downloads.deleted.isEmpty());
    LocalRecordManager::doRmTrkDown(4);
    LocalRecordManager::doRmTrksDownWithType(3);
    // The downloader is asked once per track, in list order for the removal by type: 4 first, then
    // 3 and 1.
    EXPECT_EQ(downloads.deleted, (QList<qint64>{4, 3, 1}));
    EXPECT_EQ(ids(LocalRecordManager::getDownList()), (QList<qint64>{2}));

    relaunch();
    EXPECT_EQ(ids(LocalRecordManager::getDownList()), (QList<qint64>{2}));
}

TEST_F(LocalRecordStore, RecordingsAreKeyedByRecordingIdentifier)
{
    LocalRecordManager::doLoadAll();
    LocalRecordManager::doAddTrkDIY(recording("r1", "P001"));
    LocalRecordManager::doAddTrkDIY(recording("r2", "P001"));          // same name, both kept
    LocalRecordManager::doAddTrkDIY(recording("r3", "act", 1, 1));     // an activity work
    LocalRecordManager::doAddTrkDIY(recording("r4", "back", 3));
    LocalRecordManager::doAddTrkDIY(recording("r1", "P001 again"));    // replaces r1

    // r1 was added first and again last, so it stands in front and occurs once; r2 stays although
    // it shares the name "P001".
    EXPECT_EQ(recordIds(LocalRecordManager::getDIYList()), (QStringList{"r1", "r4", "r3", "r2"}));
    // r3 has ring type 1 as well, but as an activity work it is listed only by
    // getDIYActivityList().
    EXPECT_EQ(recordIds(LocalRecordManager::getDIYListWithType(1)), (QStringList{"r1", "r2"}));
    EXPECT_EQ(recordIds(LocalRecordManager::getDIYActivityList()), (QStringList{"r3"}));
    EXPECT_EQ(LocalRecordManager::getDIYTrkWithId("r4")->trkName, QStringLiteral("back"));
    EXPECT_EQ(LocalRecordManager::getDIYTrkWithId("nope"), nullptr);

    // Removing by type follows the same rule: r1 and r2 go, while the activity work r3 stays in
    // spite of its type 1.
    LocalRecordManager::doRmTrksDIYWithType(1);
    EXPECT_EQ(recordIds(LocalRecordManager::getDIYList()), (QStringList{"r4", "r3"}));
    relaunch();
    EXPECT_EQ(recordIds(LocalRecordManager::getDIYList()), (QStringList{"r4", "r3"}));
}

TEST_F(LocalRecordStore, RemovingARecordingDeletesItsFilesButNothingOutsideTheHome)
{
    LocalRecordManager::doLoadAll();
    const QString m4r = homePath("rec/a.m4r");
    const QString mp3 = homePath("rec/a.mp3");
    writeBytes(m4r, "m4r");
    writeBytes(mp3, "mp3");
    auto rec = recording("r1", "a");
    rec->targetFilePath = m4r;
    // A recording can own two files, and removing it has to delete both.
    rec->targetMp3FilePath = mp3;
    LocalRecordManager::doAddTrkDIY(rec);

    // A folder of its own, away from the test's home, to stand for a file the program must leave
    // alone.
    QTemporaryDir outside;
    const QString foreign = outside.filePath("keep.m4r");
    writeBytes(foreign, "keep");
    auto stray = recording("r2", "b");
    stray->targetFilePath = foreign;
    LocalRecordManager::doAddTrkDIY(stray);

    LocalRecordManager::doRmTrkDIY("r1");
    LocalRecordManager::doRmTrkDIY("r2");
    EXPECT_FALSE(QFile::exists(m4r));
    EXPECT_FALSE(QFile::exists(mp3));
    EXPECT_TRUE(QFile::exists(foreign));
    // The entry r2 goes from the list even though its file was kept.
    EXPECT_TRUE(LocalRecordManager::getDIYList().isEmpty());
}

TEST_F(LocalRecordStore, DefaultNamesSkipTakenNumbers)
{
    // Each case gives the names already taken, the counter stored per track id, and the name
    // expected. The search starts at the counter, or at 1 if there is none, and takes the first
    // free number, padded to at least three digits. With P001 and P003 taken, that is P002. For
    // "AAAA005" and the prefix "AA", removing every "AA" leaves "005", so 5 is taken and the
    // answer is AA006; removing only the first would leave "AA005", which reads as 0.
    struct Case {
        const char* what;
        QStringList diyNames;
        QStringList crbtNames;
        QVariantMap counters;
        QString prefix;
        QString expected;
    } cases[] = {
        {"gap", {"P001", "P003"}, {}, {}, "P", "P002"},
        {"list and ring-back names both count", {"P001"}, {"P002"}, {}, "P", "P003"},
        {"ring-back names", {}, {"P001", "P002"}, {}, "P", "P003"},
        {"prefix removed everywhere", {"AAAA005"}, {}, {{"7", 5}}, "AA", "AA006"},
        {"counter is the start", {}, {}, {{"7", 41}}, "DIY-", "DIY-041"},
        {"other prefix ignored", {"Q001"}, {}, {}, "P", "P001"},
        {"no digits takes nothing", {"Pabc"}, {}, {}, "P", "P001"},
        {"four digits", {"P999"}, {}, {{"7", 999}}, "P", "P1000"},
        {"not starting with a digit reads 0", {"Px5"}, {}, {}, "P", "P001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalRecordManager::resetForTesting();
        // Without this, files from the previous case would still be there. The call at the end of
        // the loop has to get at the new files itself, as doLoadAll() is not called.
        QDir(LocalRecordManager::getIFile()).removeRecursively();
        QVariantList list;
        for (const QString& name : c.diyNames)
            list.append(recording(name, name)->toRingJson());
        // The ring-back names are the keys of the stored dictionary.
        QVariantMap names;
        for (const QString& name : c.crbtNames)
            names.insert(name, "1");
        ASSERT_TRUE(plat::PropertyList::writeFile(local("diy.plist"), QVariantMap{{"list", list}}));
        ASSERT_TRUE(plat::PropertyList::writeFile(local("diy_crbt_names.plist"), names));
        ASSERT_TRUE(plat::PropertyList::writeFile(local("diy_count.plist"), c.counters));
        // The id 7 is what selects the counter stored under the key "7".
        EXPECT_EQ(LocalRecordManager::defaultNewDiyName_trkID_isCrbt(c.prefix, 7, true), c.expected);
    }
}

TEST_F(LocalRecordStore, DefaultNameCounterIsTheNumberGivenOut)
{
    LocalRecordManager::doLoadAll();
    LocalRecordManager::doAddTrkDIY(recording("r1", "P001"));
    LocalRecordManager::doAddTrkDIY(recording("r3", "P003"));
    EXPECT_EQ(LocalRecordManager::defaultNewDiyName_trkID_isCrbt("P", 7, false), QStringLiteral("P002"));
    // Asking again gives the same name: a number counts as taken only once a recording with that
    // name has been added.
    EXPECT_EQ(LocalRecordManager::defaultNewDiyName_trkID_isCrbt("P", 7, false), QStringLiteral("P002"));
    LocalRecordManager::doAddTrkDIY(recording("r2", "P002"));
    EXPECT_EQ(LocalRecordManager::defaultNewDiyName_trkID_isCrbt("P", 7, false), QStringLiteral("P004"));
    // Id 8 has a counter of its own that starts from the beginning, yet it also arrives at 4,
    // since 1 to 3 are taken by names that all ids share.
    EXPECT_EQ(LocalRecordManager::defaultNewDiyName_trkID_isCrbt("P", 8, false), QStringLiteral("P004"));

    LocalRecordManager::saveDIYToDisk();
    const QVariantMap counters = plat::PropertyList::readFile(local("diy_count.plist")).toMap();
    // The counter holds the number given out last, not the next one to try.
    EXPECT_EQ(counters.value("7").toLongLong(), 4);
    EXPECT_EQ(counters.value("8").toLongLong(), 4);

    auto back = recording("r9", "彩铃001", 3);
    LocalRecordManager::doAddCrbtTrkDIY(back);
    // The flag chooses between two separate sets of names: the ring-back name is found with true,
    // and P003 only with false.
    EXPECT_TRUE(LocalRecordManager::isExistsDIYTrkName_isCrbt("彩铃001", true));
    EXPECT_TRUE(LocalRecordManager::isExistsDIYTrkName_isCrbt("P003", false));
    EXPECT_FALSE(LocalRecordManager::isExistsDIYTrkName_isCrbt("P003", true));
    relaunch();
    EXPECT_TRUE(LocalRecordManager::isExistsDIYTrkName_isCrbt("彩铃001", true));
    // Only number 001 is taken for this prefix, but the counter of id 7 stands at 4 whatever the
    // prefix, so the search starts there and gives 004.
    EXPECT_EQ(LocalRecordManager::defaultNewDiyName_trkID_isCrbt("彩铃", 7, false), QStringLiteral("彩铃004"));
}

TEST_F(LocalRecordStore, CounterFilesAreNotWrittenBeforeTheyWereRead)
{
    ASSERT_TRUE(plat::PropertyList::writeFile(local("diy_count.plist"), QVariantMap{{"7", 12}}));
    // Saving here with counters that were never read would replace the stored 12 with nothing.
    LocalRecordManager::doSaveAll(); // nothing loaded: nothing to write
    EXPECT_EQ(plat::PropertyList::readFile(local("diy_count.plist")).toMap().value("7").toInt(), 12);
    EXPECT_FALSE(QFile::exists(local("dl.plist")));
    EXPECT_FALSE(QFile::exists(local("mb.plist")));
}

TEST_F(LocalRecordStore, LostRecordingIsFoundAgainUnderItsName)
{
    const QString record = Global::getDocumentFile() + "/Record";
    // The file lies in the Record folder under the recording's name, while the stored path points
    // to a folder that does not exist.
    writeBytes(record + "/found.m4r", "x");
    auto found = recording("r1", "found");
    found->targetFilePath = homePath("gone/found.m4r");
    auto lost = recording("r2", "lost");
    lost->targetFilePath = homePath("gone/lost.m4r");
    auto sneaky = recording("r3", "../found");
    sneaky->targetFilePath = homePath("gone/x.m4r");
    ASSERT_TRUE(plat::PropertyList::writeFile(
        local("diy.plist"), QVariantMap{{"list", QVariantList{found->toRingJson(), lost->toRingJson(), sneaky->toRingJson()}}}));

    LocalRecordManager::doLoadAll();
    const auto list = LocalRecordManager::getDIYList();
    ASSERT_EQ(list.size(), 3);
    // Canonical paths are compared, so two spellings of the same folder, for example through a
    // symbolic link, count as equal.
    EXPECT_EQ(QFileInfo(list[0]->targetFilePath).canonicalFilePath(), QFileInfo(record + "/found.m4r").canonicalFilePath());
    // When no file of that name turns up, the stored path is left as it was.
    EXPECT_EQ(list[1]->targetFilePath, homePath("gone/lost.m4r"));
    EXPECT_EQ(list[2]->targetFilePath, homePath("gone/x.m4r")); // a name is never a path
}

TEST_F(LocalRecordStore, OneBadElementKeepsTheOthers)
{
    ASSERT_TRUE(plat::PropertyList::writeFile(
        local("dl.plist"),
        QVariantMap{{"list", QVariantList{QVariantMap{{"objid", 1}}, QStringLiteral("junk"), QVariantMap{{"objid", 2}}}}}));
    ASSERT_TRUE(plat::PropertyList::writeFile(
        local("diy.plist"), QVariantMap{{"list", QVariantList{qint64(5), recording("r1", "a")->toRingJson()}}}));
    // One value has no leading digits and the other is of the wrong type. Neither leads to a
    // message; the two toasts below come from the lists.
    ASSERT_TRUE(plat::PropertyList::writeFile(local("diy_count.plist"), QVariantMap{{"7", "x9"}, {"8", QVariantList{}}}));

    LocalRecordManager::doLoadAll();
    EXPECT_EQ(ids(LocalRecordManager::getDownList()), (QList<qint64>{1, 2}));
    EXPECT_EQ(recordIds(LocalRecordManager::getDIYList()), (QStringList{"r1"}));
    // One message per damaged list file. Their order shows that doLoadAll() reads the recordings
    // before the downloads.
    ASSERT_EQ(shell.toasts.size(), 2);
    EXPECT_TRUE(shell.toasts[0].startsWith("loadDIYByDisk exception:"));
    EXPECT_TRUE(shell.toasts[1].startsWith("loadDownByDisk exception:"));
    // "x9" has no leading digits: counter 0; the list value is skipped.
    EXPECT_EQ(LocalRecordManager::defaultNewDiyName_trkID_isCrbt("P", 8, false), QStringLiteral("P001"));
}

TEST_F(LocalRecordStore, UnreadableStoreIsKeptAsideNotOverwritten)
{
    const QByteArray garbage("<plist>half a file");
    writeBytes(local("dl.plist"), garbage);
    writeBytes(local("mb.plist"), garbage);
    // This file parses, but its list is a plain text. It is set aside just like the two that can't
    // be read.
    ASSERT_TRUE(plat::PropertyList::writeFile(local("diy.plist"), QVariantMap{{"list", QStringLiteral("not a list")}}));

    LocalRecordManager::doLoadAll();
    EXPECT_TRUE(LocalRecordManager::getDownList().isEmpty());
    // With its file unusable, the template list falls back to eight entries instead of being
    // empty.
    EXPECT_EQ(LocalRecordManager::getTemplateList().size(), 8);
    EXPECT_EQ(shell.toasts.size(), 3);

    // Adding and saving after the failed load is the step that would overwrite the old bytes if
    // they had not been moved away.
    LocalRecordManager::doAddTrkDown(track(7));
    LocalRecordManager::doSaveAll();
    EXPECT_EQ(readBytes(local("dl.plist.bad")), garbage);
    EXPECT_EQ(readBytes(local("mb.plist.bad")), garbage);
    EXPECT_TRUE(QFile::exists(local("diy.plist.bad")));
    // The new file holds just track 7, as nothing could be taken over from the damaged one.
    EXPECT_EQ(plat::PropertyList::readFile(local("dl.plist")).toMap().value("list").toList().size(), 1);
}

TEST_F(LocalRecordStore, LogMergesEntries)
{
    // An empty content or an empty key is dropped before the file is even created.
    LocalRecordManager::doSaveLog_content("doSetRingtone", "");
    LocalRecordManager::doSaveLog_content("", "x");
    EXPECT_FALSE(QFile::exists(local("log0.plist")));
    LocalRecordManager::doSaveLog_content("doSetRingtone", "文件:/a.m4r 不存在");
    LocalRecordManager::doSaveLog_content("doSetMessagetone", "文件:/b.m4r 不存在");
    LocalRecordManager::doSaveLog_content("doSetRingtone", "文件:/c.m4r 不存在");
    // The second entry for doSetRingtone replaced the first, and the one for doSetMessagetone
    // survived it. The file is read directly without a save, so each accepted call writes it.
    EXPECT_EQ(plat::PropertyList::readFile(local("log0.plist")).toMap(),
              (QVariantMap{{"doSetRingtone", "文件:/c.m4r 不存在"}, {"doSetMessagetone", "文件:/b.m4r 不存在"}}));
}
