/*
 * Checks the device, folder, alert and address helpers of Global against a temporary home and a
 * made-up device. A test sets values in DeviceProfile, calls Global and compares the result. Calls
 * that would reach the shell, the browser or the system are caught by small hook types or read
 * back from the Outside records. Hooks and savers are global and point at locals of the test, so
 * each test takes them away again before it ends.
 */
#include "core/Global.h"
#include "core/RootViewHook.h"
#include "core/ShellHooks.h"
#include "core/StateSavers.h"
#include "core/UserInfo.h"
#include "platform/Crypto.h"
#include "platform/DeviceProfile.h"
#include "platform/Outside.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestZip.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include <gtest/gtest.h>

TEST(GlobalDevice, PhoneNumberCleanUp)
{
    test::TempHome home;
    struct Case { QString in; QString out; };
    // Spaces go first, then the country prefix with or without the plus. In "+8686123" both +86
    // and the 86 behind it are removed, which leaves 123.
    const Case cases[] = {
        {"+86 138 0013 8000", "13800138000"},
        {"8613800138000", "13800138000"},
        {"138 0013 8000", "13800138000"},
        {"+8686123", "123"},
        {"", ""},
    };
    for (const Case& c : cases) {
        plat::DeviceProfile::setValue("phoneNumber", c.in);
        EXPECT_EQ(Global::getPhoneNumber(), c.out) << c.in.toStdString();
    }
}

TEST(GlobalDevice, VagueStringMasksTheMiddle)
{
    struct Case { QString in; QString out; };
    // The first three characters stay, the next four become xxxx and the rest follows: 12345678
    // gives 123, xxxx and 8. With seven or fewer characters there is nothing behind the mask, so
    // the text stays whole. The prefix is taken off before the length is judged, which is why "86
    // 1234567" is not masked.
    const Case cases[] = {
        {"13800138000", "138xxxx8000"},
        {"+86 13800138000", "138xxxx8000"},
        {"1234567", "1234567"},
        {"12345678", "123xxxx8"},
        {"86 1234567", "1234567"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Global::getVagueString(c.in), c.out) << c.in.toStdString();
    // A null string stays null and does not turn into an empty one.
    EXPECT_TRUE(Global::getVagueString(QString()).isNull());
}

TEST(GlobalDevice, CarrierCodeTable)
{
    test::TempHome home;
    struct Case { const char* mcc; const char* mnc; int code; const char* name; };
    // The network code counts only under country code 460: 00, 02 and 07 give 0, 01 gives 1 and 03
    // gives 2. Another network, another country or empty codes fall to 4, Unknown.
    const Case cases[] = {
        {"460", "00", 0, "中国移动"}, {"460", "02", 0, "中国移动"}, {"460", "07", 0, "中国移动"},
        {"460", "01", 1, "riro"},     {"460", "03", 2, "zira"},     {"460", "11", 4, "Unknown"},
        {"310", "00", 4, "Unknown"},  {"", "", 4, "Unknown"},
    };
    for (const Case& c : cases) {
        plat::DeviceProfile::setValue("mcc", c.mcc);
        plat::DeviceProfile::setValue("mnc", c.mnc);
        EXPECT_EQ(Global::getCarrier(), c.code) << c.mcc << c.mnc;
        EXPECT_EQ(Global::curCarrierName(), QString::fromUtf8(c.name));
    }
}

TEST(GlobalDevice, DeviceIdentifierBySystemVersion)
{
    test::TempHome home;
    plat::DeviceProfile::setValue("vendorId", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Stored in lower case on purpose for the check below: the address is turned to upper case
    // before it is hashed, while the hash itself is in lower case.
    plat::DeviceProfile::setValue("macAddress", "a4:5e:60:12:34:56");
    // From version 7 on the vendor identifier is hashed, in upper case. The forms "7.1.2" and "8"
    // show that the version need not have exactly one dot.
    for (const char* v : {"7.0", "7.1.2", "8"}) {
        plat::DeviceProfile::setValue("systemVersion", v);
        EXPECT_EQ(Global::getDeviceIdentifier(), plat::Crypto::md5HexUpper("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")) << v;
    }
    for (const char* v : {"6.1.4", "5.0"}) {
        plat::DeviceProfile::setValue("systemVersion", v);
        EXPECT_EQ(Global::getDeviceIdentifier(), plat::Crypto::md5HexLower("A4:5E:60:12:34:56")) << v;
    }
    // Without a vendor identifier each call makes a fresh one.
    plat::DeviceProfile::setValue("systemVersion", "7.0");
    plat::DeviceProfile::setValue("vendorId", "");
    // Only the length can be checked, since the value differs from call to call; 32 is the length
    // of an MD5 in hex.
    EXPECT_EQ(Global::getDeviceIdentifier().size(), 32);
}

TEST(GlobalDevice, Md5StringAndTextHelpers)
{
    EXPECT_TRUE(Global::md5String("").isNull());
    EXPECT_EQ(Global::md5String("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // A Chinese character counts as two: 2 + 2 * 2 = 6. Its UTF-8 length would give 8 instead.
    EXPECT_EQ(Global::charNumber("ab铃声"), 6);
    EXPECT_TRUE(Global::searchResult_searchText("Hello world", "hELLo"));
    EXPECT_FALSE(Global::searchResult_searchText("Hello", "world"));
    EXPECT_EQ(Global::getTimeStrWithDate_format(QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)), "yyyyMMddHHmmss"),
              "20240203040506");
    // Fourteen characters, as many as the yyyyMMddHHmmss form above gives.
    EXPECT_EQ(Global::getCurrentTimeStr().size(), 14);
    EXPECT_EQ(Global::getCurrentTime().size(), 19);
}

TEST(GlobalDevice, ScreenHeights)
{
    test::TempHome home;
    plat::DeviceProfile::setValue("screenHeight", 568);
    EXPECT_EQ(Global::maxScreenHeight(), 568);
    // The content height is 20 less than the screen, 568 - 20 = 548. The adaptive height is what
    // goes beyond 480: 568 - 480 = 88, and 0 for the shorter screen below.
    EXPECT_EQ(Global::maxContentScreenHeight(), 548);
    EXPECT_EQ(Global::adaptiveScreenHeith(), 88.0f);
    EXPECT_TRUE(Global::isIPhone5());
    // Nothing kept from the run with 568 may reach the checks for 480.
    Global::resetForTesting();
    plat::DeviceProfile::setValue("screenHeight", 480);
    EXPECT_EQ(Global::maxScreenHeight(), 480);
    EXPECT_EQ(Global::adaptiveScreenHeith(), 0.0f);
    EXPECT_TRUE(Global::isRetinaScreen());
    EXPECT_EQ(Global::getSystemVersionFirstNumber(), 7);
    EXPECT_TRUE(Global::iOS5Later());
}

TEST(GlobalDevice, FoldersUseAbsolutePathsAndLeaveCurrentFolderAlone)
{
    test::TempHome home;
    // Remembered because the folder helpers must not change the current folder, which the whole
    // process shares.
    const QString before = QDir::currentPath();
    EXPECT_EQ(Global::getIFile(), plat::Paths::caches());
    // The call above returns the Caches folder, yet this folder under Library must exist as well
    // afterwards.
    EXPECT_TRUE(QDir(plat::Paths::library() + "/VornKepSetup_Caches/Local").exists());
    const QString work = Global::getDocumentFile();
    EXPECT_EQ(work, plat::Paths::documents() + "/VornKepSetup_Caches");
    EXPECT_TRUE(QDir(work + "/Record/CRBT").exists());
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(Global::getPathWithLibrary("a/b"), plat::Paths::library() + "/a/b");
    EXPECT_FALSE(Global::hasChangePath());
    // A package build is what a jailbroken phone runs.
    EXPECT_TRUE(Global::isDebVersion());
    plat::DeviceProfile::setValue("jailbroken", false);
    EXPECT_FALSE(Global::isDebVersion());
    // The documents folder does not depend on whether the phone is jailbroken.
    EXPECT_EQ(Global::getDocumentFile(), work);

    QDir().mkpath(plat::Paths::caches() + "/sizes/sub");
    // Only files directly in the folder count here, 10 + 5 = 15; the 100 bytes in sub are left
    // out. FileDateUtil::getDirSize, in contrast, goes into subfolders.
    for (const auto& [name, bytes] : {std::pair{"sizes/a", 10}, {"sizes/b", 5}, {"sizes/sub/c", 100}}) {
        QFile f(plat::Paths::caches() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    }
    EXPECT_EQ(Global::fileSize("sizes"), 15);
    EXPECT_EQ(Global::fileSize("missing"), 0);
}

namespace {

struct BrowserHook : RootViewHook
{
    QString opened;
    void openInnerBrowser(const QString& address) override { opened = address; }
};

// The hook lives on the stack, so it is taken away before the return. The address must therefore
// reach it during the call; a later one would be missed and the result would be empty.
QString signedAddress(const QString& page)
{
    BrowserHook hook;
    RootViewHook::setInstance(&hook);
    Global::openInnerBrowser(page);
    RootViewHook::setInstance(nullptr);
    return hook.opened;
}

} // namespace

TEST(GlobalDevice, SignedInAppAddress)
{
    test::TempHome home;
    auto user = std::make_shared<UserInfo>();
    user->setUid("42");
    Global::setUserInfo(user);

    const QString plain = signedAddress("http://127.0.0.1:8808/page.htm");
    // The prefix fixes the order of the first parameters. The time behind it changes with each
    // call, so it is read out of the address and not guessed.
    ASSERT_TRUE(plain.startsWith("http://127.0.0.1:8808/page.htm?appid=10000001&src=01000&timespan="));
    const QUrlQuery query(QUrl(plain).query());
    const QString time = query.queryItemValue("timespan");
    const QString usercode = query.queryItemValue("usercode");
    EXPECT_EQ(query.queryItemValue("uid"), "42");
    EXPECT_EQ(usercode, Global::getDeviceIdentifier());
    // The hash covers the bare values without names or separators, in this order: appid, src,
    // time, uid, usercode and last the sign key. The two literals join into 1000000101000.
    EXPECT_EQ(query.queryItemValue("hash"),
              Global::md5String("10000001" "01000" + time + "42" + usercode + plat::Settings::value("signkey")));
    // The key goes into the hash only and must not appear in the address.
    EXPECT_FALSE(plain.contains(plat::Settings::value("signkey")));

    // The page has a query already, so the parameters are joined with & and not with a second
    // question mark.
    const QString withQuery = signedAddress("http://h/p.htm?a=1");
    EXPECT_TRUE(withQuery.startsWith("http://h/p.htm?a=1&appid=10000001&"));
    // The whole address is escaped with the plain set.
    EXPECT_TRUE(signedAddress("http://h/活动 页.htm").startsWith("http://h/%E6%B4%BB%E5%8A%A8%20%E9%A1%B5.htm?appid="));
}

namespace {

// Turns each alert into one line of text, so kind, order and wording can be compared together. The
// callbacks are dropped, since no button is pressed here.
struct AlertHook : ShellHooks
{
    QStringList calls;
    void showNormAlert(const QString& title, const QString& message, const QStringList& buttons, int tag,
                       std::function<void(const QString&, int)>, std::function<void(int)>) override
    {
        calls << QString("norm|%1|%2|%3|%4").arg(title, message, buttons.join(',')).arg(tag);
    }
    void showSystemAlert(const QString& title, const QString& message, const QStringList& buttons) override
    {
        calls << QString("system|%1|%2|%3").arg(title, message, buttons.join(','));
    }
};

} // namespace

TEST(GlobalDevice, AlertsGoThroughTheShell)
{
    AlertHook hook;
    ShellHooks::setInstance(&hook);
    Global::todoMsg("稍后再试");
    Global::alert("bad");
    ShellHooks::setInstance(nullptr);
    EXPECT_EQ(hook.calls, QStringList({"norm|提示|稍后再试|确定|8", "system||bad|ok"}));
}

TEST(GlobalDevice, RestartSavesInOrderThenRecordsTheRequest)
{
    test::TempHome home;
    QStringList order;
    // Each saver notes its name and checks what has been written by its turn, so the test fixes
    // the order of the savers and of the steps between them.
    StateSavers::setSaver(StateSavers::Store::DownList, [&] { order << "down"; });
    StateSavers::setSaver(StateSavers::Store::MsgList, [&] {
        order << "msg";
        // Together with the check in the next saver this places the write of checkin_terminate
        // after the message list and before the local records.
        EXPECT_FALSE(plat::UserDefaults::contains("checkin_terminate"));
    });
    StateSavers::setSaver(StateSavers::Store::LocalRecordManager, [&] {
        order << "local";
        EXPECT_TRUE(plat::UserDefaults::contains("checkin_terminate"));
    });
    StateSavers::setSaver(StateSavers::Store::UploadList, [&] {
        order << "upload";
        // The restart may be asked for only after the last saver has run, otherwise unsaved lists
        // could be lost.
        EXPECT_TRUE(plat::Outside::records().isEmpty());
    });
    Global::doRestartSpringBoard();
    EXPECT_EQ(order, QStringList({"down", "msg", "local", "upload"}));
    // The state of Global itself is saved to its own file along with the lists.
    EXPECT_TRUE(QFile::exists(Global::getLocalFolder() + "/Global.json"));
    ASSERT_EQ(plat::Outside::records().size(), 1);
    EXPECT_EQ(plat::Outside::records()[0].toMap().value("kind").toString(), "restartHomeScreen");

    // The savers hold references to order, a local of this test, so they must be cleared before it
    // goes out of scope.
    for (auto store : {StateSavers::Store::DownList, StateSavers::Store::MsgList, StateSavers::Store::LocalRecordManager,
                       StateSavers::Store::UploadList})
        StateSavers::setSaver(store, {});

    // A phone that cannot run commands only saves.
    plat::DeviceProfile::setValue("jailbroken", false);
    Global::doRestartSpringBoard();
    // The count is still 1, so the second call added no restart request.
    EXPECT_EQ(plat::Outside::records().size(), 1);
}

TEST(GlobalDevice, TelephoneLookupAllowed)
{
    test::TempHome home;
    // Without a login the lookup is refused.
    EXPECT_FALSE(Global::hasGetTelphoneNumber());
    auto user = std::make_shared<UserInfo>();
    Global::setUserInfo(user);
    Global::setLogined(true);
    plat::DeviceProfile::setValue("mnc", "00");
    EXPECT_TRUE(Global::hasGetTelphoneNumber());
    // The login and the carrier stay the same; an empty imsi alone is enough to refuse.
    plat::DeviceProfile::setValue("imsi", "");
    EXPECT_FALSE(Global::hasGetTelphoneNumber());
    // A user whose istruemobile is 1 is refused too. The imsi is filled again so that only this
    // flag can be the cause.
    user->setIstruemobile(1);
    plat::DeviceProfile::setValue("imsi", "460001");
    EXPECT_FALSE(Global::hasGetTelphoneNumber());
}

TEST(GlobalDevice, UnzipRefusesHostileArchive)
{
    test::TempHome home;
    EXPECT_FALSE(Global::doUnzipWith_toPath(home.path() + "/none.zip", home.path() + "/out"));
    const QString zip = home.path() + "/update.zip";
    // The good entry stands before the one that climbs out of the target folder. Even so index.htm
    // must not be there afterwards: one such entry refuses the whole archive, and nothing is left
    // half unpacked.
    ASSERT_TRUE(test::writeZip(zip, {{"index.htm", "ok"}, {"../outside.txt", "no"}}));
    EXPECT_FALSE(Global::doUnzipWith_toPath(zip, home.path() + "/update"));
    EXPECT_FALSE(QFile::exists(home.path() + "/update/index.htm"));
    EXPECT_FALSE(QFile::exists(home.path() + "/outside.txt"));
    // The same archive path and target work once the bad entry is gone, so the refusal came from
    // that entry and left nothing behind that blocks a new try.
    ASSERT_TRUE(test::writeZip(zip, {{"index.htm", "ok"}}));
    EXPECT_TRUE(Global::doUnzipWith_toPath(zip, home.path() + "/update"));
    EXPECT_TRUE(QFile::exists(home.path() + "/update/index.htm"));
}
