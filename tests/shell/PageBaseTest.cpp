/*
 * Checks PageBase's shared interface pieces against a stack of pages: the loading toast, the view
 * lock, alerts, mail and the handling of ring-back tone results. The toast with its show count and
 * the lock overlay are reached through static calls, so the tests share them. Most of those calls
 * only queue their work, so a test calls settle() before it reads the outcome; a forced hide of a
 * toast already up acts at once. The Pages fixture resets this state after a test, and
 * SettingResult adds fakes for the tone service and the page hub.
 */
#include "core/Global.h"
#include "core/setUtil.h"
#include "core/ShellHooks.h"
#include "platform/Clock.h"
#include "platform/Outside.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/MailComposer.h"
#include "shell/CrbtHooks.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"
#include "shell/NormAlertView.h"
#include "shell/PageBase.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Dialogs.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"

using test::topAlert;

using plat::Animation;

namespace {

// The toast, its count and the lock outlive a test because they do not belong to a page object.
// What a test leaves showing would change the counts and frames the next one expects, so the
// teardown clears it.
class Pages : public ShellFixture
{
protected:
    void TearDown() override
    {
        // Some tests drive the clock by hand; later ones wait in real time and would hang on a
        // clock that stands still.
        plat::Clock::setManual(false);
        PageBase::forceHiddeLoad();
        PageBase::unlockView();
        for (VJDialog* d : VJDialog::dialogStack())
            d->dismissAnimated(false);
        // The unlock above is only queued, so the queue has to run before the base fixture takes
        // its own things down.
        QCoreApplication::processEvents();
        ShellFixture::TearDown();
    }
    // Runs the posted toast and lock work.
    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(Pages, ToastMeasuresItsTextAndCountsShows)
{
    // With a spinner and no text the toast falls back to its default wording, checked below.
    PageBase::showLoading_noticeDetail_autoHidde(true, QString(), false);
    settle();
    plat::View* toast = PageBase::loadingToast();
    ASSERT_NE(toast, nullptr);
    const QString text = QStringLiteral("正在获取数据...");
    EXPECT_EQ(PageBase::loadingLabel()->text(), text);
    // The 50 points beside the text hold the spinner and margins: the label starts at x 35 and
    // reaches the toast's right edge, and the spinner sits 8 points from the top and bottom of the
    // 36 point height (8 + 20 + 8). The toast's top is 20 + 222 = 242.
    const qreal w = plat::Fonts::width(text, plat::Fonts::system(13)) + 50;
    // The hub's view starts under the status bar, 20 points down.
    EXPECT_EQ(toast->frame(), QRectF((320 - w) / 2, 20 + (480 - 36) / 2.0, w, 36));
    EXPECT_EQ(PageBase::loadingLabel()->frame(), QRectF(35, 0, w - 35, 36));
    EXPECT_EQ(PageBase::loadingSpinner()->frame(), QRectF(5, 8, 20, 20));
    EXPECT_TRUE(toast->isVisible());
    test::renderToPng(window.get(), QStringLiteral("toast"));

    // Blank text without a spinner measures as no text at all, leaving just the 20 points of
    // margin as width. The same toast view is reused while the count goes up to 2.
    PageBase::showLoading_noticeDetail_autoHidde(false, QStringLiteral("   "), false);
    settle();
    EXPECT_EQ(PageBase::loadingCount(), 2);
    EXPECT_EQ(toast->frame().size(), QSizeF(20, 36));
    EXPECT_FALSE(PageBase::loadingSpinner()->isVisible());

    // Two shows need two hides. The first leaves the toast up with no fade begun, and the second
    // starts the fade.
    PageBase::hiddeLoad_anyway();
    settle();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_FALSE(Animation::isAnyRunning(toast));
    PageBase::hiddeLoad_anyway();
    settle();
    EXPECT_TRUE(Animation::isRunning(toast, "alpha")); // the 0.6 s fade
    // A show during the fade stops it and shows the text at once.
    PageBase::showLoading_noticeDetail_autoHidde(false, QStringLiteral("新的"), false);
    settle();
    EXPECT_FALSE(Animation::isAnyRunning(toast));
    // The stopped fade may have left the toast half transparent, so the new show has to restore
    // full opacity.
    EXPECT_EQ(toast->alpha(), 1.0);
    EXPECT_EQ(PageBase::loadingLabel()->text(), QStringLiteral("新的"));
    // A forced hide ignores the count and skips the fade; its effect is checked with no settle()
    // in between.
    PageBase::forceHiddeLoad();
    EXPECT_FALSE(toast->isVisible());
    EXPECT_EQ(PageBase::loadingCount(), 0);
}

TEST_F(Pages, AForcedHideEndsTheShowsAskedForBeforeItThatStillWait)
{
    // A search's request and page show the toast, a clear cancels the
    // request and hides the toast at once, all before the queue runs.
    PageBase::showLoading_noticeDetail_autoHidde(true, QString(), false);
    PageBase::showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在搜索..."), false);
    PageBase::hiddeLoad_anyway();
    PageBase::forceHiddeLoad();
    settle();
    // Zero shows that the waiting calls were dropped together: shows that still ran would leave 2
    // or, with the ordinary hide, 1, and that hide alone must not take the count below zero.
    EXPECT_EQ(PageBase::loadingCount(), 0);
    // A missing toast is fine as well, since a dropped show need not have built one.
    EXPECT_FALSE(PageBase::loadingToast() && PageBase::loadingToast()->isVisible());

    // What is asked for after it counts as ever.
    PageBase::showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在搜索..."), false);
    settle();
    EXPECT_EQ(PageBase::loadingCount(), 1);
    ASSERT_NE(PageBase::loadingToast(), nullptr);
    EXPECT_TRUE(PageBase::loadingToast()->isVisible());
    PageBase::hiddeLoad_anyway();
    settle();
    EXPECT_EQ(PageBase::loadingCount(), 0);
}

TEST_F(Pages, AResultKeepsItsTwoSecondsWhenARequestFollowsAtOnce)
{
    // Time moves only by advance(), so the edge of the two seconds can be tested to the
    // millisecond.
    plat::Clock::setManual(true);
    const QString result = QStringLiteral("通知成功");
    // A result, then at once the request reporting it, answered within the
    // result's time or after it.
    for (const bool slowRequest : {false, true}) {
        // In the first round the request's hide comes while the result is still up; in the second
        // it comes only after the result's time has run out.
        SCOPED_TRACE(slowRequest);
        // The result asks to hide itself, the request does not. Both are counted, but the
        // request's text and spinner must wait until the result has had its time.
        PageBase::showLoading_noticeDetail_autoHidde(false, result, true);
        PageBase::showLoading_noticeDetail_autoHidde(true, QString(), false);
        // The shows, then the result's hide scheduled from them.
        settle();
        settle();
        plat::View* toast = PageBase::loadingToast();
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(PageBase::loadingLabel()->text(), result);
        EXPECT_FALSE(PageBase::loadingSpinner()->isVisible());
        // The early answer ends only the request's show. The result keeps its text and no fade
        // starts, because its own hide is still to come.
        if (!slowRequest) {
            PageBase::hiddeLoad_anyway();
            settle();
            EXPECT_EQ(PageBase::loadingLabel()->text(), result);
            EXPECT_FALSE(Animation::isAnyRunning(toast));
        }
        // 1999 ms is one short of the limit, so nothing may change yet; the next single
        // millisecond completes the 2000.
        plat::Clock::advance(1999);
        settle();
        EXPECT_EQ(PageBase::loadingLabel()->text(), result);
        plat::Clock::advance(1);
        settle();
        if (slowRequest) {
            // Read: the request still runs, and now says so.
            EXPECT_EQ(PageBase::loadingLabel()->text(), QStringLiteral("正在获取数据..."));
            EXPECT_TRUE(PageBase::loadingSpinner()->isVisible());
            EXPECT_FALSE(Animation::isAnyRunning(toast));
            PageBase::hiddeLoad_anyway();
            settle();
        }
        EXPECT_EQ(PageBase::loadingCount(), 0);
        EXPECT_TRUE(Animation::isRunning(toast, "alpha"));
        // Ends the running fade, so the second round starts with a hidden toast and a count of 0.
        PageBase::forceHiddeLoad();
    }
}

TEST_F(Pages, LongToastTextWrapsIntoLinesOf20Points)
{
    const QFont font = plat::Fonts::system(13);
    // The glyph is measured instead of taken as 13 points wide, so the expected width follows the
    // font really in use.
    const qreal glyph = plat::Fonts::width(QStringLiteral("铃"), font);
    struct Case
    {
        int glyphs;
        qreal height;
    };
    // w = n * 13 + 20: 21 glyphs -> 293 (one line), 22 -> 306 (n 2), 45 -> 605 (n 3).
    for (const Case c : {Case{21, 36}, Case{22, 40}, Case{45, 60}}) {
        // The earlier shows are not hidden between rounds: the count grows, yet the one toast
        // takes the size of the latest text.
        PageBase::showLoading_noticeDetail_autoHidde(false, QString(c.glyphs, QChar(0x94C3)), false);
        settle();
        const qreal w = c.glyphs * glyph + 20;
        EXPECT_EQ(PageBase::loadingToast()->frame().height(), c.height) << c.glyphs;
        // The width stops at 300. The 293 points of 21 glyphs fit on one line of height 36; 306
        // needs two lines (2 * 20 = 40) and 605 just spills into a third (3 * 20 = 60).
        EXPECT_EQ(PageBase::loadingToast()->frame().width(), qMin<qreal>(w, 300)) << c.glyphs;
        // A single line keeps a line count of 1; the wrapped texts use 0, which in UIKit's
        // convention means no limit.
        EXPECT_EQ(PageBase::loadingLabel()->numberOfLines(), c.height == 36 ? 1 : 0);
    }
    test::renderToPng(window.get(), QStringLiteral("toast_three_lines"));
}

TEST_F(Pages, OfflineToastTellsSoAndHidesItself)
{
    setUtil util;
    util.checkNetWork();
    plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::NotReachable);
    // The toast chooses its wording by the connection, so the test goes no further unless the
    // offline state has really taken hold.
    ASSERT_FALSE(setUtil::canConnectNet());
    // Asks for a spinner, its own text and no automatic hide; being offline overrides all three.
    PageBase::showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在获取数据..."), false);
    settle();
    EXPECT_EQ(PageBase::loadingLabel()->text(), QStringLiteral("当前处于离线状态"));
    EXPECT_FALSE(PageBase::loadingSpinner()->isVisible());
    ASSERT_TRUE(test::waitUntil([] { return !PageBase::loadingToast()->isVisible(); }));
    EXPECT_EQ(PageBase::loadingCount(), 0);
    // The reachability object is shared by the whole process, so it is put back online for the
    // tests that follow.
    plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::ReachableViaWiFi);
    setUtil::resetForTesting();
}

TEST_F(Pages, OneOverlayMovesBetweenLocksAndOneUnlockEndsThem)
{
    auto* target = new plat::View(stack->view(), QRectF(0, 50, 320, 200));
    PageBase::lockView(target);
    settle();
    plat::View* lock = PageBase::lockOverlay();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->parentWidget(), target);
    // The frame is in the target's own coordinates, hence y 0 although the target itself sits at y
    // 50.
    EXPECT_EQ(lock->frame(), QRectF(0, 0, 320, 200));
    PageBase::lockWholeView();
    settle();
    EXPECT_EQ(lock->parentWidget(), window.get());
    EXPECT_EQ(lock->frame(), QRectF(0, 20, 320, 480));
    // The overlay was moved, not copied: nothing of it stays behind in the first target.
    EXPECT_EQ(target->findChildren<plat::View*>().size(), 0);
    PageBase::lockWholeViewExceptTopTitle();
    settle();
    // Leaves the 50 point title bar free: the top goes from 20 to 70 and the height from 480 to
    // 430, so the bottom stays at 500.
    EXPECT_EQ(lock->frame(), QRectF(0, 70, 320, 430));
    PageBase::unlockView();
    settle();
    // Unlike the toast's shows, locks are not counted, so one unlock ends all three. The overlay
    // is detached but not destroyed, as the pointer from the first lock is still read here.
    EXPECT_EQ(lock->parentWidget(), nullptr);
}

// The lock and the notice belong to the page whose step asked for them: a
// page under another page lifts only its own, never the top page's.
TEST_F(Pages, ACoveredPageLiftsOnlyTheLockAndNoticeItAskedFor)
{
    Animation::setInstant(true);
    auto* bottom = new plat::ViewController(stack);
    auto* under = new plat::ViewController(stack);
    auto* top = new plat::ViewController(stack);
    stack->doPushViewController_animated(bottom, false);
    stack->doPushViewController_animated(under, false);
    // The overlay object remains after an unlock, so being locked means that it also has a parent.
    const auto locked = [] { return PageBase::lockOverlay() && PageBase::lockOverlay()->parentWidget(); };
    const auto asUnder = [&](const std::function<void()>& step) {
        // Runs the step in the name of the covered page. Calls made outside actFor() count as
        // those of the page on top at that moment.
        IPush::actFor(under, step);
        settle();
    };

    // Its own, asked for while it was on top, even with a page over it now.
    PageBase::lockWholeView();
    PageBase::showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), false);
    settle();
    // The cover comes only after the lock and notice have settled, so both are already recorded
    // for the page below.
    stack->doPushViewController_animated(top, false);
    asUnder([] {
        PageBase::unlockView();
        PageBase::hiddeLoad_anyway();
    });
    EXPECT_FALSE(locked());
    EXPECT_EQ(PageBase::loadingCount(), 0);

    // The top page's: they stay; nor does the page under it lock the top.
    PageBase::lockWholeView();
    PageBase::showLoading_noticeDetail_autoHidde(true, QStringLiteral("导入中..."), false);
    settle();
    asUnder([] {
        PageBase::unlockView();
        PageBase::hiddeLoad_anyway();
    });
    EXPECT_TRUE(locked());
    EXPECT_EQ(PageBase::loadingCount(), 1);
    EXPECT_TRUE(PageBase::loadingToast()->isVisible());
    // Called outside actFor(), so this is the top page's own unlock and it works. The lock must be
    // gone before the next step can show that the covered page sets none.
    PageBase::unlockView();
    settle();
    asUnder([] { PageBase::lockWholeView(); });
    EXPECT_FALSE(locked());

    // Its own ended from outside (a forced hide), then the top page's: its late hide leaves the top's.
    PageBase::forceHiddeLoad();
    // Brings the lower page back on top, so that the next show is recorded as its own.
    stack->doPopViewControllerAnimated(false);
    PageBase::showLoading_noticeDetail_autoHidde(true, QString(), false);
    settle();
    stack->doPushViewController_animated(top, false);
    PageBase::forceHiddeLoad();
    PageBase::showLoading_noticeDetail_autoHidde(true, QStringLiteral("导入中..."), false);
    settle();
    // The show this hide was meant for has already been ended by force. Counted blindly, it would
    // take the top page's show from 1 to 0.
    asUnder([] { PageBase::hiddeLoad_anyway(); });
    EXPECT_EQ(PageBase::loadingCount(), 1);
}

TEST_F(Pages, PageIdentifierSurvivesAViewReloadAndIsUnique)
{
    PageBase first;
    PageBase second;
    first.view();
    second.view();
    const QString id = first.delegateName();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_NE(id, second.delegateName());
    // Drops the view but keeps the page object. The identifier belongs to the page, so loading the
    // view again must not make a new one.
    first.unloadView();
    EXPECT_FALSE(first.isViewLoaded());
    first.view();
    EXPECT_EQ(first.delegateName(), id);
}

TEST(PhoneNumber, ElevenDigitsInARowAnywhere)
{
    struct Case
    {
        const char* text;
        bool phone;
    };
    // Twelve digits pass because they contain a run of eleven. The hyphenated number has eleven
    // digits too, but its longest run is four, so it fails.
    for (const Case c : {Case{"13800138000", true}, Case{"ab13800138000cd", true}, Case{"138001380001", true},
                         Case{"1380013800", false}, Case{"138-0013-8000", false}, Case{"", false}})
        EXPECT_EQ(PageBase::isPhoneNumber(QString::fromLatin1(c.text)), c.phone) << c.text;
}

// A ring-back tone operation as the service would post it.
class FakeCrbt : public CrbtHooks
{
public:
    Operation op;
    Operation operationOf(const QVariantMap& userInfo) override
    {
        // Only the presence of the key matters; the value posted under it is not read, and the
        // operation handed out is the one the test prepared.
        return userInfo.contains(QStringLiteral("kCRBTKeyOperation")) ? op : Operation();
    }
};

// Stands in for the page hub: the test lists the pages that count as stacked, and the moves asked
// for are written down in order instead of being carried out.
class FakeHub : public IRootPage
{
public:
    QStringList stacked;
    QStringList calls;
    bool isControllerExist(const QString& name) override { return stacked.contains(name); }
    void popToRingList() override { calls << QStringLiteral("popToRingList"); }
    void popToLibHome() override { calls << QStringLiteral("popToLibHome"); }
    void gotoNotificationController_action_crbtInfo(const plat::Action& action, const QVariant&) override
    {
        calls << QStringLiteral("notify");
        // Keeps the action without running it, so the test can decide when the user leaves the
        // notify page.
        notifyDone = action;
    }
    plat::Action notifyDone;
    bool popToControllerBefore(const QString& name) override
    {
        calls << QStringLiteral("before ") + name;
        return stacked.contains(name);
    }
};

class SettingResult : public Pages
{
protected:
    void SetUp() override
    {
        Pages::SetUp();
        CrbtHooks::setInstance(&crbt);
        IRootPage::set_root(&hub);
        Animation::setInstant(true);
    }
    void TearDown() override
    {
        // The two setters hold plain pointers to members of this fixture, so they are cleared
        // before those members are destroyed.
        CrbtHooks::setInstance(nullptr);
        IRootPage::set_root(nullptr);
        Pages::TearDown();
    }
    // Fills in the operation and calls the page's handler directly, without the notification
    // center. In these tests state 1 starts a setting and state 2 brings its result. The clearing
    // flag is not touched here, so once set it holds for later posts of the same test.
    void post(int state, int code, const QString& msg = QString())
    {
        crbt.op.valid = true;
        crbt.op.state = state;
        crbt.op.resultCode = code;
        crbt.op.resultMsg = msg;
        page.handleSetCRBT(plat::Notification{QStringLiteral("CRBT_OPER_SETTING"), nullptr,
                                              QVariantMap{{QStringLiteral("kCRBTKeyOperation"), 1}}});
        settle();
    }

    FakeCrbt crbt;
    FakeHub hub;
    PageBase page;
};

TEST_F(SettingResult, StartLocksAndSuccessReturnsToTheOrigin)
{
    post(1, 0);
    ASSERT_NE(PageBase::lockOverlay(), nullptr);
    EXPECT_NE(PageBase::lockOverlay()->parentWidget(), nullptr);
    // Both possible origins are stacked, and the ring list is the one expected to be chosen.
    hub.stacked = {QStringLiteral("RingListController"), QStringLiteral("LibHomeController")};
    // This edition sends a successful setting on to the notify-friends page,
    // which leads back to the origin when the user leaves it.
    ASSERT_TRUE(Global::hasToDoNotification());
    post(2, 1);
    EXPECT_EQ(PageBase::lockOverlay()->parentWidget(), nullptr);
    EXPECT_EQ(topAlert(), nullptr);
    // Exactly one call: the way back has to wait until the notify page is left, which the stored
    // action plays next.
    EXPECT_EQ(hub.calls, QStringList{QStringLiteral("notify")});
    ASSERT_TRUE(hub.notifyDone());
    EXPECT_EQ(hub.calls.last(), QStringLiteral("popToRingList"));

    // A clearing never goes there: an alert, then back at once.
    hub.calls.clear();
    crbt.op.isClearSetting = true;
    page._curSelTrk = std::make_shared<TrackInfo>();
    page._curSelTrk->diystate = 2;
    // Code 1006 is a success as well, but one that still takes time to come into effect, so its
    // text differs from that of code 1 below.
    post(2, 1006);
    NormAlertView* alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), -7);
    EXPECT_EQ(alert->lblTitle->text(), QStringLiteral("设置成功"));
    EXPECT_EQ(alert->lblMsg->text(), QStringLiteral("您的彩铃设置已提交成功，设置生效需等待一段时间。"));
    EXPECT_EQ(hub.calls, QStringList{QStringLiteral("popToRingList")});
    // Closed so that topAlert() finds the next result's alert and not this one.
    alert->dismissAnimated(false);

    post(2, 1);
    alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->lblMsg->text(), QStringLiteral("彩铃设置成功"));
}

TEST_F(SettingResult, FailureShowsTheHelpAlertAndStays)
{
    // An origin to go back to is there, so the empty call list below shows that a failure really
    // keeps the user on the page.
    hub.stacked = {QStringLiteral("ContactHomeController")};
    post(2, 1005);
    NormAlertView* alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), 900116);
    EXPECT_EQ(alert->lblMsg->text(), QStringLiteral("彩铃设置失败，请稍后再试"));
    EXPECT_EQ(alert->btnCancel->currentTitle(), QStringLiteral("帮助"));
    EXPECT_EQ(alert->btnDetermine->currentTitle(), QStringLiteral("是"));
    EXPECT_TRUE(hub.calls.isEmpty());
    alert->dismissAnimated(false);
    // A message sent by the service is shown as it is; the general failure text above appeared
    // because none was given.
    post(2, 0, QStringLiteral("号码未开通彩铃"));
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->lblMsg->text(), QStringLiteral("号码未开通彩铃"));
}

TEST_F(Pages, CoreAlertsShowThroughTheShellHooks)
{
    Animation::setInstant(true);
    // Connects the core's hooks to the shell, so that the call below, which knows nothing of
    // pages, ends in a real alert.
    PageBase::installShellHooks();
    QString answered;
    ShellHooks::instance()->showNormAlert(QStringLiteral("提示"), QStringLiteral("无法连接到网络，请检查您的网络设置"),
                                          {QStringLiteral("知道了")}, 4,
                                          [&](const QString& title, int) { answered = title; });
    settle();
    ASSERT_EQ(VJDialog::dialogStack().size(), 1);
    auto* alert = qobject_cast<NormAlertView*>(VJDialog::dialogStack().first());
    ASSERT_NE(alert, nullptr);
    test::renderToPng(window.get(), QStringLiteral("alert_core"));
    // Calls the handler of the single button directly. Its title must come back through the
    // callback, and with instant animation it is there by the next line.
    alert->onBtnOnlyClick();
    EXPECT_EQ(answered, QStringLiteral("知道了"));
    // The hooks are global and the fixture's teardown does not remove them.
    ShellHooks::setInstance(nullptr);
}

TEST_F(Pages, MailOfATrackCarriesItsFileAndReportsTheResult)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.m4r"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("m4r-bytes");
    // Closing writes the buffered bytes to disk, so the mail finds the complete file.
    out.close();
    auto track = std::make_shared<TrackInfo>();
    track->trkName = QStringLiteral("小情歌");
    track->targetFilePath = file;
    PageBase page;
    page.doLoadSendEmailController(track);
    // The label is tested for null first, as the toast may not have been built while the mail is
    // still on its way.
    ASSERT_TRUE(test::waitUntil([] { return PageBase::loadingLabel() && PageBase::loadingToast()->isVisible(); }));
    EXPECT_EQ(PageBase::loadingLabel()->text(), QStringLiteral("邮件已发送"));
    const QVariantList records = plat::Outside::records();
    ASSERT_FALSE(records.isEmpty());
    const QVariantMap mail = records.last().toMap();
    EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(),
              QStringLiteral("小情歌(%1)").arg(Global::displayName()));
    // The attachment is named after the track, not after the file on disk, which is called
    // tone.m4r.
    EXPECT_EQ(mail.value(QStringLiteral("attachmentName")).toString(), QStringLiteral("小情歌.m4r"));
    EXPECT_EQ(mail.value(QStringLiteral("attachmentMime")).toString(), QStringLiteral("audio"));
    // The length of "m4r-bytes", so the file's content was really read.
    EXPECT_EQ(mail.value(QStringLiteral("attachmentSize")).toInt(), 9);
    EXPECT_TRUE(mail.value(QStringLiteral("body")).toString().startsWith(
        QStringLiteral("设置铃声步骤：\n         1、在您的电脑上查收此封邮件")));
}

} // namespace
