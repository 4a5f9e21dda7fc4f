/*
 * Checks the process-wide state behind Global and setUtil, and how it gets to disk and back.
 * Values are set through static calls, written to Global.json or to the user defaults, and read
 * back once the state in memory has been dropped or reloaded. Because that state is static, a test
 * has to put it into a known condition itself and can't count on fresh objects. Each test opens
 * with a TempHome, before it touches the state. The remaining tests cover the rules for
 * credentials, user records, unread counts and setup categories, which need no file.
 */
#include "core/Global.h"
#include "core/NSString.h"
#include "core/RootViewHook.h"
#include "core/setUtil.h"
#include "core/UserInfo.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The path is worked out on each call, so it follows the home of the running test.
QString globalFile()
{
    return Global::getLocalFolder() + "/Global.json";
}

// A missing file or a root that is no dictionary ends up as an empty map, so a "does not contain"
// check on the result also passes when nothing was written.
QVariantMap storedGlobal()
{
    return plat::PropertyList::readFile(globalFile()).toMap();
}

} // namespace

TEST(GlobalState, SaveWritesTheKeysAndLoadRestoresThem)
{
    test::TempHome home;
    Global::setLogin_puid_pwd_rem("alice", "1234", "secret", false);
    Global::setMessageDate("1700000000000");
    setUtil::setOnlyUserOnWifi(true);
    Global::saveToDisk();

    // An XML plist, whatever its name says.
    QFile f(globalFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<plist"));
    const QVariantMap dict = storedGlobal();
    EXPECT_EQ(dict.value("UserName").toString(), "alice");
    EXPECT_EQ(dict.value("PUid").toString(), "1234");
    // The file holds the encrypted form; the check after it guards against an encryption that
    // returns its input.
    EXPECT_EQ(dict.value("PPwd").toString(), NSString::encryption("secret"));
    EXPECT_NE(dict.value("PPwd").toString(), "secret");
    EXPECT_EQ(dict.value("MessageDate").toString(), "1700000000000");
    EXPECT_FALSE(dict.contains("MessageDatePublic"));
    // A stored bool and the stored text "true" both read as "true" here, so this does not pin down
    // the stored type.
    EXPECT_EQ(dict.value("OnlyUserOnWifi").toString(), "true");
    EXPECT_FALSE(dict.contains("beforeName"));
    EXPECT_TRUE(Global::remLogin());

    // A new process.
    Global::resetForTesting();
    setUtil::resetForTesting();
    // setOnlyUserOnWifi() also left its value in the user defaults. With that copy removed, the
    // true expected after the load can only come from Global.json.
    plat::UserDefaults::remove(setUtil::kOnlyUserOnWifiKey);
    Global::loadByDisk();
    EXPECT_EQ(Global::loginName(), "alice");
    EXPECT_EQ(Global::password(), "secret");
    EXPECT_EQ(Global::getPUIDWithCheckIn(), "1234");
    // The user id comes back only as the check-in id.
    EXPECT_TRUE(Global::pUid().isEmpty());
    EXPECT_EQ(Global::getMessageDate(), "1700000000000");
    EXPECT_TRUE(setUtil::getOnlyUserOnWifi());

    // pUid() is empty after the load, and a second save then leaves the key out, although
    // getPUIDWithCheckIn() still gave "1234".
    Global::saveToDisk();
    EXPECT_FALSE(storedGlobal().contains("PUid"));
}

TEST(GlobalState, MissingOrCorruptFileStartsFromDefaults)
{
    test::TempHome home;
    // Set to true beforehand, so that the false below shows loadByDisk() putting the default back
    // even without a file.
    setUtil::setOnlyUserOnWifi(true);
    Global::loadByDisk();
    EXPECT_TRUE(Global::loginName().isNull());
    EXPECT_EQ(Global::getPUIDWithCheckIn(), "0");
    EXPECT_FALSE(setUtil::getOnlyUserOnWifi());

    // The first content can't be parsed at all; the second is well formed, but its root is an
    // array where a dictionary is needed.
    for (const QByteArray& bad : {QByteArray("{not a plist"), QByteArray("<plist><array/></plist>")}) {
        // Opening a file for writing doesn't create its folder, and loading without a file need
        // not have made it.
        QDir().mkpath(Global::getLocalFolder());
        QFile f(globalFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad);
        f.close();
        Global::resetForTesting();
        Global::loadByDisk();
        EXPECT_TRUE(Global::loginName().isNull());
        EXPECT_FALSE(QFile::exists(globalFile()));
        QFile kept(globalFile() + ".bad");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // On the second pass a .bad file is left over from the first, so equal bytes also show
        // that the older copy gets replaced.
        EXPECT_EQ(kept.readAll(), bad);
    }
}

TEST(GlobalState, CredentialsRules)
{
    test::TempHome home;
    Global::setLogin_puid_pwd_rem("新浪微博abc", "1", "p", true);
    // A microblog name never becomes the previous name.
    Global::setLogin_puid_pwd_rem("carol", QString(), QString(), false);
    // "carol" came without a user id, so the previous name is used instead. There is none, which
    // leaves name and password null and the id at "0".
    EXPECT_TRUE(Global::loginName().isNull());
    EXPECT_TRUE(Global::password().isNull());
    EXPECT_EQ(Global::getPUIDWithCheckIn(), "0");

    Global::setLogin_puid_pwd_rem("dave", "3", "pw", true);
    Global::setLogin_puid_pwd_rem("erin", QString(), QString(), true);
    // Without a user id the previous name is restored.
    EXPECT_EQ(Global::loginName(), "dave");
}

TEST(GlobalState, UserRecordAndLogin)
{
    test::TempHome home;
    EXPECT_EQ(Global::getCurrentPUID(), 0);
    EXPECT_FALSE(Global::isLogined());
    // The flag alone is not enough: isLogined() stays false until setUserInfo() supplies a record.
    Global::setLogined(true);
    EXPECT_FALSE(Global::isLogined());

    auto first = std::make_shared<UserInfo>();
    first->initByJson({{"uid", 77}});
    auto sp = std::make_shared<UserSPInfo>();
    first->setSpinfo(sp);
    first->setDicAllDescription({{"00100", "text"}});
    Global::setUserInfo(first);
    EXPECT_TRUE(Global::isLogined());
    EXPECT_EQ(Global::getCurrentPUID(), 77);

    auto second = std::make_shared<UserInfo>();
    second->initByJson({{"uid", "78"}});
    // The description and the sp info move from the old record into the new one. The sp info is
    // the same shared object, not a copy, and the caller's own record is the one changed and
    // installed.
    Global::setUserInfoKeepSp(second);
    EXPECT_EQ(Global::getUserInfo(), second);
    EXPECT_EQ(second->spinfo(), sp);
    EXPECT_EQ(second->getPageDescWith("00100"), "text");
}

namespace {

// Keeps the counts in the order they arrive, so a test can see both the values and how many calls
// were made.
struct BadgeHook : RootViewHook
{
    QList<int> counts;
    void doSetMsgCount(int count) override { counts << count; }
};

} // namespace

TEST(GlobalState, MessagesAndCategories)
{
    test::TempHome home;
    BadgeHook hook;
    RootViewHook::setInstance(&hook);
    Global::setMessageUnreadCount(-3);
    // The hook lives on this test's stack, so it has to be unregistered before the test ends.
    RootViewHook::setInstance(nullptr);
    // The stored count is raised to 0, while the hook is handed the raw -3.
    EXPECT_EQ(Global::getMessageUnreadCount(), 0);
    EXPECT_EQ(hook.counts, QList<int>{-3});

    // The first read stores the current time and keeps it.
    const QString first = Global::getMessageDate();
    // The bound is in milliseconds: a time in seconds, around 1700000000, would fail it.
    EXPECT_GT(first.toLongLong(), 1600000000000LL);
    EXPECT_EQ(Global::getMessageDate(), first);
    // An empty date is ignored and does not clear the stored one.
    Global::setMessageDate(QString());
    EXPECT_EQ(Global::getMessageDate(), first);

    // Categories 1 to 3 have a name and a pair of codes, the failure code being one above the
    // other, as in 200 and 201. The neighbours 0 and 4 show that values outside the range give an
    // empty name and "-99" for both.
    struct Case { int category; const char* name; const char* ok; const char* fail; };
    const Case cases[] = {{0, "", "-99", "-99"}, {1, "来电铃声", "200", "201"}, {2, "短信铃声", "210", "211"},
                          {3, "彩铃", "220", "221"}, {4, "", "-99", "-99"}};
    for (const Case& c : cases) {
        Global::setSetupCategory(c.category);
        EXPECT_EQ(Global::getCurrentSetupCategoryName(), QString::fromUtf8(c.name));
        EXPECT_EQ(Global::getCurrentSetupCategoryValOnFail(false), c.ok);
        EXPECT_EQ(Global::getCurrentSetupCategoryValOnFail(true), c.fail);
    }
    Global::setSetupCategory(3);
    Global::saveSetupCategory();
    // The category is changed between save and resume, so the 3 below must come from the saved
    // value.
    Global::setSetupCategory(1);
    Global::resumeSetupCategory();
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3);
    EXPECT_EQ(Global::getSelRecoID(), -1);
}

TEST(GlobalState, UserDefaultsKeys)
{
    test::TempHome home;
    // Defaults of a fresh install.
    EXPECT_FALSE(Global::isCheckinSuccessed());
    EXPECT_TRUE(Global::getLastCheckData(true).isEmpty());
    // True as long as no version has been stored; storing the current version() under
    // kLastCurVersionKey turns it to false further down.
    EXPECT_TRUE(Global::hasShowNewFeatures());
    EXPECT_FALSE(setUtil::getOnlyUserOnWifi());
    EXPECT_TRUE(setUtil::getAutoCacheSong());
    EXPECT_FALSE(Global::getValueOnUserDefaultKeyWith("chimlorup_token").isValid());

    Global::saveCheckinSuccessed();
    Global::saveCheckDate("2024-01-02 03:04:05");
    // An empty date must not replace the one saved just before.
    Global::saveCheckDate(QString());
    Global::setValueInUserDefaultKey_val(Global::kLastCurVersionKey, Global::version());
    Global::setValueInUserDefaultKey_val("12", "1");
    Global::setValueInUserDefaultKey_val("ignored", QVariant());
    // Both switches are set to the opposite of their defaults, so a value that was lost would show
    // after the reload.
    setUtil::setAutoCacheSong(false);
    setUtil::setOnlyUserOnWifi(true);
    const QString uuid = Global::getUUID();

    plat::UserDefaults::reload();
    EXPECT_TRUE(Global::isCheckinSuccessed());
    EXPECT_EQ(plat::UserDefaults::stringValue("CheckinSuccessed_vornKep"), "1");
    EXPECT_EQ(Global::getLastCheckData(false), "2024-01-02 03:04:05");
    // Only the length is checked: 19 characters, as in "2024-01-02 03:04:05".
    EXPECT_EQ(Global::getLastCheckData(true).size(), 19);
    EXPECT_FALSE(Global::hasShowNewFeatures());
    EXPECT_EQ(Global::getValueOnUserDefaultKeyWith("12").toString(), "1");
    EXPECT_FALSE(plat::UserDefaults::contains("ignored"));
    EXPECT_FALSE(setUtil::getAutoCacheSong());
    EXPECT_TRUE(setUtil::getOnlyUserOnWifi());
    EXPECT_EQ(plat::UserDefaults::value("_onlyUserOnWifi").typeId(), QMetaType::Bool);
    EXPECT_EQ(Global::getUUID(), uuid);
    EXPECT_EQ(plat::UserDefaults::stringValue("ChimLor_UUID_VAL"), uuid);
    // GetUUID() makes a new value on each call, unlike getUUID(), which keeps returning the stored
    // one. The two names differ only in the case of one letter.
    EXPECT_NE(Global::GetUUID(), Global::GetUUID());
}
