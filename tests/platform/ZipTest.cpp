/*
 * Unpacks small archives, built by test::writeZip inside a temporary home, with plat::Zip::unzip,
 * and checks both the returned Result and what is on disk afterwards. One test covers a normal
 * unpack; the others cover refusal, cancelling and the size bound, and look for files that must
 * not have been written. Each test makes its own home, so equal names such as ok.zip do not
 * collide.
 */
#include "platform/Zip.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as empty, so comparing with non-empty text also fails when
// the file is absent.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Zip, UnpacksFoldersAndOverwrites)
{
    test::TempHome home;
    const QString zip = home.path() + "/ok.zip";
    ASSERT_TRUE(test::writeZip(zip, {{"dir/", ""}, {"dir/a.txt", "alpha"}, {"b.txt", "beta"}}));
    const QString out = home.path() + "/out";
    QDir().mkpath(out);
    // The old file is longer than "beta" (12 bytes against 4), so overwriting without truncating
    // would leave a tail and fail the comparison.
    QFile old(out + "/b.txt");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    EXPECT_EQ(plat::Zip::unzip(zip, out), plat::Zip::Result::Ok);
    EXPECT_EQ(readAll(out + "/dir/a.txt"), "alpha");
    EXPECT_EQ(readAll(out + "/b.txt"), "beta");
}

TEST(Zip, HostileEntriesRejectTheWholeArchive)
{
    test::TempHome home;
    // The good entry comes first in each list, so unpacking entry by entry until the bad one would
    // leave good.txt behind.
    const QList<test::ZipEntry> hostile[] = {
        {{"good.txt", "x"}, {"../escape.txt", "y"}},
        {{"good.txt", "x"}, {"a/../../escape.txt", "y"}},
        {{"good.txt", "x"}, {"/abs.txt", "y"}},
        {{"good.txt", "x"}, {"..\\win.txt", "y"}},
        {{"good.txt", "x"}, {"link", "/etc/passwd", S_IFLNK | 0777}},
    };
    int i = 0;
    for (const auto& entries : hostile) {
        const QString zip = home.path() + QString("/bad%1.zip").arg(i);
        // The index advances here, so the messages below print one more than the number in the
        // file names: bad0.zip is reported as 1.
        const QString out = home.path() + QString("/out%1/inner").arg(i++);
        ASSERT_TRUE(test::writeZip(zip, entries));
        EXPECT_EQ(plat::Zip::unzip(zip, out), plat::Zip::Result::UnsafeEntry) << i;
        EXPECT_FALSE(QFile::exists(out + "/good.txt")) << i;
        EXPECT_FALSE(QFile::exists(out + "/../escape.txt")) << i;
    }
}

TEST(Zip, MissingCorruptAndCancelled)
{
    test::TempHome home;
    EXPECT_EQ(plat::Zip::unzip(home.path() + "/none.zip", home.path() + "/o"), plat::Zip::Result::Missing);
    const QString junk = home.path() + "/junk.zip";
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK not really");
    f.close();
    EXPECT_EQ(plat::Zip::unzip(junk, home.path() + "/o"), plat::Zip::Result::Unreadable);

    const QString zip = home.path() + "/ok.zip";
    ASSERT_TRUE(test::writeZip(zip, {{"a.txt", "a"}}));
    EXPECT_EQ(plat::Zip::unzip(zip, home.path() + "/c", [] { return true; }), plat::Zip::Result::Cancelled);
    EXPECT_FALSE(QFile::exists(home.path() + "/c/a.txt"));
}

// Entries that unpack past the bound together refuse the archive before
// anything is written; each entry counts with its full size.
TEST(Zip, EntriesPastTheBoundAreRefusedBeforeAnythingIsWritten)
{
    test::TempHome home;
    const QString zip = home.path() + "/bomb.zip";
    ASSERT_TRUE(test::writeZip(zip, {{"a.bin", QByteArray(600000, 'a')}, {"b.bin", QByteArray(600000, 'b')}}));
    EXPECT_LT(QFileInfo(zip).size(), 10000);
    const QString out = home.path() + "/out";
    // 599999 is one byte short of the first entry alone; 1199999 holds either entry but not both.
    // The exact sum, 1200000, is accepted further down.
    for (const qint64 bound : {qint64(599999), qint64(1199999)}) {
        EXPECT_EQ(plat::Zip::unzip(zip, out, {}, bound), plat::Zip::Result::TooLarge) << bound;
        EXPECT_FALSE(QFileInfo::exists(out)) << bound;
    }
    EXPECT_EQ(plat::Zip::unzip(zip, out, {}, 1200000), plat::Zip::Result::Ok);
    EXPECT_EQ(readAll(out + "/b.bin"), QByteArray(600000, 'b'));
}
