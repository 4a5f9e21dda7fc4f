/*
 * Covers the password cipher of NSString and the file helpers of FileDateUtil. Each test starts
 * with a temporary home, so settings and cached files stay apart from the user's own. The cipher
 * tests compare text sizes, round trips and the effect of another key; the file tests build small
 * trees with touch() and check listings, sums, removal and dates against them.
 */
#include "core/FileDateUtil.h"
#include "core/NSString.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(NSStringCipher, BlocksAndRoundTrip)
{
    test::TempHome home;
    struct Case { QString password; int base64Size; };
    // One cipher block is 16 bytes, or 24 characters in Base64. Sixteen characters still fit one
    // block, so no extra padding block is added; the seventeenth needs a second one, and 32 bytes
    // become 44 characters.
    const Case cases[] = {{"a", 24}, {"0123456789abcdef", 24}, {"0123456789abcdefg", 44}, {"", 0}};
    for (const Case& c : cases) {
        const QString stored = NSString::encryption(c.password);
        EXPECT_EQ(stored.size(), c.base64Size) << c.password.toStdString();
        EXPECT_EQ(NSString::decryption(stored), c.password);
    }
    // Fixed key, ECB: the same password always gives the same text.
    EXPECT_EQ(NSString::encryption("secret"), NSString::encryption("secret"));
    // Spaces at the ends are lost on the way, those inside are kept.
    EXPECT_EQ(NSString::decryption(NSString::encryption("  pass word  ")), "pass word");
    EXPECT_EQ(NSString::encryption("密码"), "");
    EXPECT_EQ(NSString::decryption(""), "");
    EXPECT_EQ(NSString::decryption("not base64!"), "");
}

TEST(NSStringCipher, KeyIsTheSettingZeroFilled)
{
    test::TempHome home;
    const QString before = NSString::encryption("secret");
    // The override works on the very next call, so a stored password can be read back only while
    // the same key is set.
    plat::Settings::setOverride("pwdkey", "Another9k");
    EXPECT_NE(NSString::encryption("secret"), before);
    EXPECT_NE(NSString::decryption(before), "secret");
}

namespace {

// Makes the parent folders as well. A failed ASSERT here leaves only this helper, not the test
// that called it.
void touch(const QString& path, int bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

} // namespace

TEST(FileDateUtil, ListsSizesAndRemovesByExtension)
{
    test::TempHome home;
    const QString root = home.path() + "/tones";
    touch(root + "/a.m4r", 10);
    touch(root + "/deep/b.m4r", 20);
    touch(root + "/deep/c.mp3", 40);
    touch(root + "/d.txt", 80);
    EXPECT_EQ(FileDateUtil::getAllFileName_regexName(root, "m4r").size(), 2);
    EXPECT_EQ(FileDateUtil::getAllFileName_regexNames(root, {"m4r", "mp3"}).size(), 3);
    // The walk goes into subfolders: 40 + 80 = 120 here, and 10 + 20 + 40 + 80 = 150 for the whole
    // tree.
    EXPECT_EQ(FileDateUtil::getAllFileSize_regexNames(root, {"mp3", "txt"}), 120);
    EXPECT_EQ(FileDateUtil::getDirSize(root), 150);
    EXPECT_TRUE(FileDateUtil::removeAllFile_regexNames(root, {"m4r"}));
    // Nothing is left to remove the second time, which counts as false. The 30 bytes of the two
    // tones are gone from the sum.
    EXPECT_FALSE(FileDateUtil::removeAllFile_regexNames(root, {"m4r"}));
    EXPECT_EQ(FileDateUtil::getDirSize(root), 120);

    // A new folder is made for a listing; a folder of folders weighs 0.
    EXPECT_TRUE(FileDateUtil::getAllFileName_regexName(root + "/new", "m4r").isEmpty());
    EXPECT_TRUE(QDir(root + "/new").exists());
    QDir().mkpath(home.path() + "/only/dirs/inside");
    EXPECT_EQ(FileDateUtil::getDirSize(home.path() + "/only"), 0);

    // Relative paths are inside the Caches folder.
    touch(plat::Paths::caches() + "/rel/x.dat", 7);
    EXPECT_EQ(FileDateUtil::getFileSizeWithPath("rel/x.dat"), 7);
    EXPECT_TRUE(FileDateUtil::removeFileWithPath("rel"));
    EXPECT_FALSE(QDir(plat::Paths::caches() + "/rel").exists());
}

TEST(FileDateUtil, FreshnessAndCalendar)
{
    test::TempHome home;
    const QString file = home.path() + "/cache.json";
    touch(file, 1);
    const QDateTime modified = QFileInfo(file).lastModified();
    // A file goes stale at one full second: 900 ms is still fresh, 1000 ms is not. A missing file
    // always needs a refresh.
    EXPECT_FALSE(FileDateUtil::isNeedRefreshCacheData_refDate(file, modified.addMSecs(900)));
    EXPECT_TRUE(FileDateUtil::isNeedRefreshCacheData_refDate(file, modified.addMSecs(1000)));
    EXPECT_TRUE(FileDateUtil::isNeedRefreshCacheData_refDate(home.path() + "/missing", modified));

    const QDateTime start(QDate(2024, 1, 1), QTime(23, 59, 0));
    EXPECT_EQ(FileDateUtil::compDateWithSecond_endDate(start, start.addSecs(90)), 90);
    EXPECT_EQ(FileDateUtil::compDateWithMinute_endDate(start, start.addSecs(90)), 1);
    EXPECT_EQ(FileDateUtil::compDateWithSecond_endDate(start.addSecs(5), start), -5);
    // Days are counted by the calendar: 23:59 plus 120 seconds is 00:01 on the next day, so the
    // result is 1 after only two minutes. Minutes are cut instead, 90 seconds giving 1.
    EXPECT_EQ(FileDateUtil::compDateWithDay_endDate(start, start.addSecs(120)), 1);
}
