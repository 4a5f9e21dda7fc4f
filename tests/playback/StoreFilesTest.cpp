/*
 * Checks what saving does to the files on disk. The play list and the download list set aside a
 * file whose "list" has an unknown shape, atomic writes leave no extra files, the clean-up at
 * start takes only names of the exact leftover form, and a folder lock refuses a second holder.
 * Tests work in a temporary home, and the shared lists are reset around their use so that nothing
 * carries over from one home to the next.
 */
#include "core/Global.h"
#include "core/TrackInfo.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "playback/DownList.h"
#include "playback/PlayList.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A file that cannot be opened reads as empty, so the callers compare with content that is not
// empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper; the
// calling test goes on.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TrackInfoPtr someTrack()
{
    auto track = std::make_shared<TrackInfo>();
    track->trkID = 42;
    track->trkName = QStringLiteral("铃声");
    return track;
}

} // namespace

// A store whose "list" is something else is what the user had in an unknown
// shape: it is kept aside before the next save replaces it.
TEST(StoreFiles, AListThatIsNoListIsKeptAsideBeforeSaving)
{
    const struct {
        const char* name;
        // A function and not a string, because the path must be worked out after the temporary
        // home of the round exists.
        std::function<QString()> path;
        std::function<void()> loadAndSave;
    } stores[] = {
        {"play list", [] { return PlayList::filePath(); },
         [] {
             PlayList::instance()->resetForTesting();
             PlayList::instance()->loadLocalData();
             PlayList::instance()->appendTrack(someTrack());
             PlayList::instance()->saveLocalData();
             PlayList::instance()->resetForTesting();
         }},
        {"play list saved without loading", [] { return PlayList::filePath(); },
         [] {
             PlayList::instance()->resetForTesting();
             PlayList::instance()->appendTrack(someTrack());
             PlayList::instance()->saveLocalData();
             PlayList::instance()->resetForTesting();
         }},
        {"download list", [] { return DownList::filePath(); },
         [] {
             DownList::instance()->resetForTesting();
             DownList::instance()->loadByDisk();
             DownList::instance()->saveToDisk();
             DownList::instance()->resetForTesting();
         }},
    };
    // Each shape is a valid property list value but not an array, so the file parses and only the
    // type of "list" is wrong.
    const QVariant shapes[] = {QStringLiteral("list"), QVariantMap{{QStringLiteral("a"), 1}}, qint64(3)};
    for (const auto& store : stores) {
        for (const QVariant& shape : shapes) {
            // A new home for each of the nine rounds, so a ".bad" file from an earlier round
            // cannot satisfy the check.
            test::TempHome home;
            const QByteArray original = plat::PropertyList::toData(QVariantMap{{QStringLiteral("list"), shape}});
            writeRaw(store.path(), original);
            store.loadAndSave();
            EXPECT_EQ(readAll(store.path() + QStringLiteral(".bad")), original) << store.name << " " << shape.typeName();
            EXPECT_EQ(plat::PropertyList::readFile(store.path()).toMap().value(QStringLiteral("list")).typeId(),
                      QMetaType::QVariantList)
                << store.name;
        }
    }
}

TEST(StoreFiles, SavesLeaveOnlyTheFile)
{
    test::TempHome home;
    const QString path = plat::Paths::library() + QStringLiteral("/Local/store.plist");
    ASSERT_TRUE(plat::AtomicFile::write(path, "first"));
    ASSERT_TRUE(plat::AtomicFile::write(path, "second"));
    EXPECT_EQ(readAll(path), QByteArray("second"));
    // Hidden files are listed too, so a temporary file with a leading dot would also be noticed.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"store.plist"});
}

// What a save killed between writing and renaming leaves behind is removed
// at start; nothing else is.
TEST(StoreFiles, LeftoversOfKilledSavesAreRemovedAtStart)
{
    test::TempHome home;
    const QString local = plat::Paths::library() + QStringLiteral("/Local");
    // The leftover form is the file name, ".saving-" and exactly six letters or digits. They lie
    // at different depths, so the folders below the home must be searched as well.
    const QStringList leftovers{local + "/dl.plist.saving-a1B2c3", plat::Paths::library() + "/Preferences/ringclient.plist.saving-ZZZZZZ",
                                home.path() + "/settings.plist.saving-000000"};
    // Near misses: three and seven characters after ".saving-" instead of six, and a song whose
    // own name contains that text.
    const QStringList kept{local + "/dl.plist",
                           local + "/notes.backup",
                           local + "/x.saving-abc",
                           local + "/x.saving-abcdefg",
                           plat::Paths::documents() + "/my.saving-song.m4r"};
    for (const QString& path : leftovers + kept)
        writeRaw(path, "x");

    EXPECT_EQ(plat::AtomicFile::removeLeftovers(home.path()), int(leftovers.size()));
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// Only a program alone on a data folder may take what looks like a killed
// save's leftover: another program's lock on the folder says it is not alone.
TEST(StoreFiles, TheFolderLockTellsWhetherAnotherProgramHasTheFolder)
{
    test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/data");
    EXPECT_TRUE(plat::FolderLock::acquire(folder));
    // A second holder, as a second program would be: the first still holds it.
    EXPECT_FALSE(plat::FolderLock::acquire(folder));
    // The lock belongs to one folder: holding the first does not prevent taking another.
    EXPECT_TRUE(plat::FolderLock::acquire(home.path() + QStringLiteral("/other")));
}
