/*
 * Checks how user and carrier records are read from loosely typed JSON, and how setUtil turns
 * network reports into answers and notices. Reports are injected through Reachability, and a
 * setUtil instance acts on them once checkNetWork() has been called. It updates state that the
 * static queries read, then informs either ShellHooks or a registered target. All of this happens
 * within the report, so the tests check without waiting. Each network test makes a temporary home
 * first, so that settings do not carry over.
 */
#include "core/Global.h"
#include "core/setUtil.h"
#include "core/ShellHooks.h"
#include "core/UserInfo.h"
#include "platform/Reachability.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

TEST(UserInfo, ReadWriteAndPageText)
{
    auto user = std::make_shared<UserInfo>();
    // Deliberately mixed types: a number for uid, text for type, 2 for a flag and null for spinfo.
    // Each is converted on reading: 1234 becomes "1234", "3" becomes 3, 2 becomes true, and the
    // null gives no object.
    user->initByJson({{"uid", 1234}, {"nickname", "小明"}, {"mobile", "13800138000"}, {"istruemobile", 2},
                      {"iscrbt", 1}, {"isdiy", false}, {"type", "3"}, {"spinfo", QVariant::fromValue(nullptr)}});
    EXPECT_EQ(user->uid(), "1234");
    EXPECT_TRUE(user->username().isNull());
    EXPECT_EQ(user->type(), 3);
    EXPECT_FALSE(user->spinfo());
    EXPECT_TRUE(user->iscrbt());

    const QVariantMap json = user->toJson();
    EXPECT_EQ(json.value("istruemobile"), QVariant(true));
    // Fields that were never set are left out when writing, not written as null or empty text.
    EXPECT_FALSE(json.contains("username"));
    EXPECT_EQ(json.value("uid").toString(), "1234");
    EXPECT_FALSE(json.contains("spinfo"));

    // Every occurrence of a known placeholder is replaced, while the trailing %d must survive. The
    // text therefore cannot be passed through a formatting function.
    user->setDicAllDescription({{"00100", "%@$appname%@$ for %@$phone%@$, again %@$appname%@$ %d"}});
    EXPECT_EQ(user->getPageDescWith("00100"),
              Global::displayName() + " for 13800138000, again " + Global::displayName() + " %d");
    EXPECT_TRUE(user->getPageDescWith("00300").isNull());

    // The 5 is not a dictionary and is skipped, so three entries give two users.
    EXPECT_EQ(UserInfo::getListJson({QVariantMap{{"uid", "1"}}, 5, QVariantMap{{"uid", "2"}}}).size(), 2);
}

TEST(UserSPInfo, NullsAndPartialOptions)
{
    UserSPInfo sp;
    // Explicit nulls read as 0, and an option with missing parts keeps null strings for them. A
    // null type does not stop url and value beside it from being read.
    sp.initByJson({{"res", 1}, {"spcode", 2}, {"crbtmax", QVariant::fromValue(nullptr)}, {"areacode", "0755"},
                   {"openCrbtOption", QVariantMap{{"type", 2}}},
                   {"openDiyOption", QVariantMap{{"type", QVariant::fromValue(nullptr)}, {"url", "http://x"}, {"value", "10086"}}}});
    EXPECT_EQ(sp.res(), 1);
    EXPECT_EQ(sp.crbtmax(), 0);
    EXPECT_EQ(sp.areacode(), "0755");
    EXPECT_EQ(sp.openCrbtOption(), 2);
    EXPECT_TRUE(sp.openCrbtUrl().isNull());
    EXPECT_TRUE(sp.openCrbtValue().isNull());
    EXPECT_EQ(sp.openDiyOption(), 0);
    EXPECT_EQ(sp.openDiyUrl(), "http://x");
    // Absent keys leave the fields alone on a second read.
    sp.initByJson({{"spcode", 3}});
    EXPECT_EQ(sp.res(), 1);
    EXPECT_EQ(sp.spcode(), 3);
    EXPECT_EQ(sp.openDiyValue(), "10086");
}

namespace {

// Writes each call as one line of text, so a single list shows both what was shown and in which
// order. Flags appear as 1 or 0.
struct NoticeHook : ShellHooks
{
    QStringList calls;
    // The alert's callbacks are kept, so that a test can press the button, or end the alert from
    // outside, whenever it wants.
    std::function<void(const QString&, int)> answer;
    std::function<void(int)> ended;
    void showLoading_noticeDetail_autoHidde(bool spinner, const QString& text, bool autoHide) override
    {
        calls << QString("toast|%1|%2|%3").arg(spinner).arg(text).arg(autoHide);
    }
    void hiddeLoad_anyway() override { calls << "hide"; }
    void unlockView() override { calls << "unlock"; }
    void showNormAlert(const QString& title, const QString& message, const QStringList& buttons, int,
                       std::function<void(const QString&, int)> a, std::function<void(int)> e) override
    {
        calls << QString("alert|%1|%2|%3").arg(title, message, buttons.join(','));
        answer = std::move(a);
        ended = std::move(e);
    }
};

using Status = plat::Reachability::Status;

void report(Status status)
{
    plat::Reachability::instance()->setStatusForTesting(status);
}

} // namespace

TEST(setUtilNetwork, TruthTable)
{
    test::TempHome home;
    setUtil util;
    util.checkNetWork();
    // An empty kind means that no report has come yet.
    struct Row { std::optional<Status> kind; bool onlyWifi; bool can, only3g, have, on3g, onWifi; };
    // Before the first report everything counts as reachable, so can, on3g and onWifi are all
    // true. This row has to come first, because a report cannot be taken back. The WWAN rows
    // differ only in the setting: with WiFi-only on, can turns false while have stays true, so a
    // network exists but may not be used.
    const Row rows[] = {
        {std::nullopt, true, true, false, true, true, true},
        {Status::ReachableViaWiFi, true, true, false, true, false, true},
        {Status::ReachableViaWWAN, false, true, true, true, true, false},
        {Status::ReachableViaWWAN, true, false, true, true, true, false},
        {Status::NotReachable, false, false, false, false, false, false},
    };
    for (const Row& r : rows) {
        setUtil::setOnlyUserOnWifi(r.onlyWifi);
        if (r.kind)
            report(*r.kind);
        // The row index, printed when a check fails.
        const int i = int(&r - rows);
        EXPECT_EQ(setUtil::canConnectNet(), r.can) << i;
        EXPECT_EQ(setUtil::isOnly3G(), r.only3g) << i;
        EXPECT_EQ(setUtil::haveNetWork(), r.have) << i;
        EXPECT_EQ(setUtil::onLine_3gState(), r.on3g) << i;
        EXPECT_EQ(setUtil::online_wifiState(), r.onWifi) << i;
    }
}

TEST(setUtilNetwork, NoticesOnChanges)
{
    test::TempHome home;
    NoticeHook hook;
    ShellHooks::setInstance(&hook);
    {
        // The inner scope destroys util while the hook is still installed, so the end of the test
        // can show that reports no longer reach it.
        setUtil util;
        util.checkNetWork();
        setUtil::setOnlyUserOnWifi(true);
        // WiFi satisfies the WiFi-only setting, so there is nothing to tell the user.
        report(Status::ReachableViaWiFi);
        EXPECT_TRUE(hook.calls.isEmpty());

        report(Status::ReachableViaWWAN);
        // A toast without spinner that hides itself, then the loading view is removed and the
        // screen unlocked, so the user is not left waiting for a transfer that may not run.
        EXPECT_EQ(hook.calls, QStringList({"toast|0|当前网络处于2G/3G状态,只在WiFi下使用|1", "hide", "unlock"}));
        EXPECT_FALSE(setUtil::canConnectNet());
        // Switching the setting off takes effect without a new report.
        setUtil::setOnlyUserOnWifi(false);
        EXPECT_TRUE(setUtil::canConnectNet());

        hook.calls.clear();
        report(Status::NotReachable);
        // A second loss while the alert is still open must not stack another one on top of it.
        report(Status::NotReachable);
        EXPECT_EQ(hook.calls.count("alert|提示|无法连接到网络，请检查您的网络设置|知道了"), 1);
        ASSERT_TRUE(hook.answer);
        // Answering marks the alert as gone, so the next loss may show it again even though the
        // network never came back in between.
        hook.answer("知道了", 0);
        hook.calls.clear();
        report(Status::NotReachable);
        EXPECT_EQ(hook.calls.count("alert|提示|无法连接到网络，请检查您的网络设置|知道了"), 1);

        // A target takes the change instead of the notices.
        QObject target;
        int called = 0;
        // The status is the same as before, but the target is still called, once per report.
        util.setTarget_onActon(&target, [&] { ++called; });
        hook.calls.clear();
        report(Status::NotReachable);
        EXPECT_EQ(called, 1);
        EXPECT_TRUE(hook.calls.isEmpty());
    }
    // A destroyed instance no longer observes.
    hook.calls.clear();
    report(Status::NotReachable);
    EXPECT_TRUE(hook.calls.isEmpty());
    // The hook is a local object, so the global pointer has to be cleared before it goes.
    ShellHooks::setInstance(nullptr);
}

TEST(setUtilNetwork, AnAlertEndedFromOutsideShowsAgainAtTheNextLoss)
{
    test::TempHome home;
    NoticeHook hook;
    ShellHooks::setInstance(&hook);
    {
        setUtil util;
        util.checkNetWork();
        setUtil::setOnlyUserOnWifi(false);
        report(Status::NotReachable);
        ASSERT_EQ(hook.calls.count("alert|提示|无法连接到网络，请检查您的网络设置|知道了"), 1);
        ASSERT_TRUE(hook.ended);
        // The alert closes without a button press. If this did not count as closed, the loss below
        // would stay silent for good.
        hook.ended(0);
        hook.calls.clear();
        report(Status::ReachableViaWiFi);
        report(Status::NotReachable);
        EXPECT_EQ(hook.calls.count("alert|提示|无法连接到网络，请检查您的网络设置|知道了"), 1);
    }
    ShellHooks::setInstance(nullptr);
}

TEST(setUtilNetwork, FlagsAndDefaults)
{
    test::TempHome home;
    EXPECT_TRUE(setUtil::isOffline());
    // Raises the WiFi flag alone, without any report: the program stops counting as offline and
    // the 3G flag stays down.
    setUtil::open_WIFI(true);
    EXPECT_FALSE(setUtil::isOffline());
    EXPECT_TRUE(setUtil::local_wifiState());
    EXPECT_FALSE(setUtil::local_3gState());
    setUtil::setError_counts(true);
    // Reads back the flag set through setError_counts, despite the unlike names.
    EXPECT_TRUE(setUtil::isFirst_netError());
}
