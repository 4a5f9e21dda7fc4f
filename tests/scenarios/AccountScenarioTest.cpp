/*
 * Drives the whole program through its account pages against a test server and checks what the
 * user sees, what is stored on disk and which requests the server logged. A fixture launches the
 * program, moves its clock forward so that the first message fetch goes out, and offers helpers
 * that tap rows, read the stored list and decode the request log. The tests then combine three
 * sources: live state from MsgList and Global, the property list file, and request counts.
 * Requests are asynchronous, so a step that causes one takes the count beforehand where needed,
 * waits for the command, and then for the fetch to end before comparing. Restarts within a test
 * check which settings and marks persist.
 */
#include "account/pages/AccountHomeController.h"
#include "account/pages/FeedController.h"
#include "account/pages/MessageController.h"
#include "account/pages/UCMessageCell.h"
#include "account/pages/UCSettingCell.h"

#include "account/MsgList.h"
#include "catalogue/pages/RingListController.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "navigation/MainViewController.h"
#include "navigation/MessageBadge.h"
#include "navigation/QzMenuController.h"
#include "navigation/RootViewController.h"
#include "platform/AppLifecycle.h"
#include "platform/Outside.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "tests/support/AppScenario.h"
#include "tests/support/Dialogs.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageComposer.h"
#include "platform/ui/Window.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

using test::AppScenario;

namespace {

// Clock step in milliseconds applied after a launch or relaunch, before a test expects that
// launch's get_message request.
constexpr int kFirstLoginMs = 40000;

// GoogleTest builds a new fixture object for each test, so scenario state held in app starts
// afresh, while static state such as the composer's answer must be put back by hand.
class AccountScenario : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Server arguments, the guide flag and the profile are set here because the launch happens
        // later, inside the test body; a test may still add profile values before it launches.
        app.setServerArgs({QStringLiteral("--test-control")});
        app.setGuideSeen();
        app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
    }
    void TearDown() override
    {
        // The answer is static and outlives the fixture, so a test that stops while it is
        // Cancelled would otherwise pass that answer on to the next one.
        plat::MessageComposer::setAnswer(plat::MessageComposer::Sent);
        app.shutDown();
    }

    // Returns false instead of asserting, so callers wrap it in ASSERT_TRUE. The argument is the
    // total number of get_message requests to wait for, not an additional number.
    bool launchAndFetch(int fetches = 1)
    {
        if (!app.launch() || !app.waitForNoLoading())
            return false;
        app.advance(kFirstLoginMs);
        // Seeing the request in the log does not mean its reply has been handled; the second wait
        // lets MsgList finish, so that counts and the stored file can be compared.
        return app.waitForCommand(QStringLiteral("get_message"), fetches)
            && test::waitUntil([] { return !MsgList::instance()->isFetching(); }, 20000);
    }

    // The hub keeps one instance, used both as the side menu and as the page behind the settings
    // button. The cast gives null if that page is absent or of another type, and the helpers
    // dereference the result directly, so the page must exist first.
    AccountHomeController* accountHome() const
    {
        return qobject_cast<AccountHomeController*>(app.hub()->keptPage(QStringLiteral("AccountHomeController")));
    }

    void tapRow(plat::TableView* table, const plat::IndexPath& path)
    {
        // Scrolling comes first because a tap needs the row on screen. The row's rectangle is in
        // content coordinates, so the offset is subtracted afterwards: a centre at y 1030 with an
        // offset of 1000 is tapped at y 30.
        table->scrollToRowAtIndexPath(path, plat::TableView::ScrollPosition::Top, false);
        const QRectF r = table->rectForRowAtIndexPath(path);
        app.tapAt(table, QPointF(100, (r.center() - table->contentOffset()).y()));
    }

    // The row of a settings title.
    void tapSetting(const QString& title)
    {
        // The section and row are looked up in the page's current sections, so the tests depend on
        // titles and not on positions. indexOf needs the exact title and gives -1 when it is
        // missing; the first match ends the search. Without a match the failure is recorded but
        // the test carries on.
        const QList<QStringList> sections = accountHome()->sections();
        for (int s = 0; s < sections.size(); ++s)
            if (const int r = int(sections[s].indexOf(title)); r >= 0)
                return tapRow(accountHome()->tableViewSetting, {s, r});
        ADD_FAILURE() << "no row " << title.toStdString();
    }

    // The checks are EXPECT, since ASSERT macros cannot be used in a function that returns a
    // value. A wrong top page makes the cast return null, which callers must check before using
    // the page.
    MessageController* openMessagesFromTheMenu()
    {
        app.tap(app.home()->btnMenu());
        EXPECT_EQ(app.hub()->getMenuController()->leftViewController(), accountHome());
        EXPECT_TRUE(accountHome()->btnBack->isHidden()) << "no way back in the side menu";
        test::renderToPng(app.window(), QStringLiteral("account-scenario-side-menu"));
        tapSetting(UCSettingCell::kMessages);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("MessageController")));
        return qobject_cast<MessageController*>(app.topPage());
    }

    // The index found in MsgList serves directly as the row in section 0 of the message table,
    // which relies on both having the same order. The first match wins; -1 means no match, so
    // callers check for at least 0 before tapping.
    int rowOf(const std::function<bool(const MsgInfoPtr&)>& test) const
    {
        const QList<MsgInfoPtr>& list = MsgList::instance()->getMsgList();
        for (int i = 0; i < list.size(); ++i)
            if (test(list.at(i)))
                return i;
        return -1;
    }

    // Reads the file and not MsgList, so a comparison shows what a restart would find. The ids
    // keep the file's order, and an entry without a numeric objid counts as 0.
    QList<int> storedIds() const
    {
        QList<int> ids;
        for (const QVariant& m : plat::PropertyList::readFile(MsgList::filePath()).toList())
            ids << m.toMap().value(QStringLiteral("objid")).toInt();
        return ids;
    }

    // Changes the running server's behaviour in the middle of a test. The query is appended as it
    // stands: message-reply=null requests /_test/options?message-reply=null.
    bool setServerOption(const QString& query)
    {
        QNetworkAccessManager net;
        QNetworkReply* reply = net.get(QNetworkRequest(QUrl(app.server().baseUrl() + QStringLiteral("/_test/options?") + query)));
        // get() returns before the transfer is done, and the manager must outlive its reply, so
        // the wait has to happen inside this function.
        test::waitUntil([&] { return reply->isFinished(); });
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok;
    }

    QStringList logged(const QString& command) const
    {
        QStringList out;
        // A log line is split at tabs: field 2, counted from 0, is the command and the rest from
        // field 3 on is the request's text, further tabs included. A rest of objtype%3D2 comes
        // back as objtype=2. Results keep the log's order, so value(0) is the earliest request.
        for (const QString& line : app.requestLog())
            if (line.section(u'\t', 2, 2) == command)
                out << QUrl::fromPercentEncoding(line.section(u'\t', 3).toUtf8());
        return out;
    }

    AppScenario app;
};

} // namespace

TEST_F(AccountScenario, MessagesAreCountedReadOpenedDeletedAndKeptAcrossARestart)
{
    // The steps of launchAndFetch are written out here so that the picture is taken before the
    // clock moves on to the first fetch.
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.waitForNoLoading());
    test::renderToPng(app.window(), QStringLiteral("account-scenario-launch"));
    app.advance(kFirstLoginMs);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_message")));
    // The count rises only after the reply has been processed, so waiting for the command alone
    // would be too early.
    ASSERT_TRUE(test::waitUntil([] { return Global::getMessageUnreadCount() >= 30; }, 20000));
    const int total = int(MsgList::instance()->getMsgList().size());
    EXPECT_EQ(Global::getMessageUnreadCount(), total);
    // Both badges show it: the hub's and the home page's ("N" above 9).
    auto* badge = app.window()->findChild<MessageBadge*>();
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->lblMsgCount->text(), QString::number(total));
    EXPECT_EQ(app.home()->lblSmall->text(), QStringLiteral("N"));
    EXPECT_EQ(storedIds().size(), total);
    const QString dateSent = logged(QStringLiteral("get_message")).value(0);
    EXPECT_TRUE(dateSent.contains(QStringLiteral("objtype=2"))) << dateSent.toStdString();

    // From the side menu: the row's badge, then the page, newest first.
    MessageController* page = openMessagesFromTheMenu();
    ASSERT_TRUE(page);
    // The launch made the first request and opening the page makes the second. Its reply may still
    // change the list, so rows are looked up only after it ends.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_message"), 2));
    ASSERT_TRUE(test::waitUntil([] { return !MsgList::instance()->isFetching(); }));
    EXPECT_EQ(page->tableMessage->numberOfRowsInSection(0), total);
    // This is a reference to the live list, so later reads see marks and deletions. It is not used
    // after the relaunch, where the list is fetched again.
    const QList<MsgInfoPtr>& list = MsgList::instance()->getMsgList();
    for (int i = 1; i < list.size(); ++i)
        EXPECT_GE(list[i - 1]->mDateTime, list[i]->mDateTime);
    test::renderToPng(app.window(), QStringLiteral("account-scenario-messages"));

    // A column message: read, the count one lower, its ring list named by the brackets.
    const int column = rowOf([](const MsgInfoPtr& m) { return m->mType == 1 && m->mContent.contains(QStringLiteral("[影视原声]")); });
    ASSERT_GE(column, 0);
    // Taken before the tap and checked below to be above 1: with a single unread message, marking
    // the tapped one would already give 0 and prove nothing about leaving the page.
    const int before = Global::getMessageUnreadCount();
    tapRow(page->tableMessage, {0, column});
    EXPECT_TRUE(list.at(column)->hasRead);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("RingListController")));
    auto* ringList = qobject_cast<RingListController*>(app.topPage());
    EXPECT_NE(ringList, app.hub()->keptPage(QStringLiteral("RingListController"))) << "a ring list of its own";
    EXPECT_EQ(ringList->lblTopDesc->text(), QStringLiteral("影视原声"));
    EXPECT_GT(before, 1);
    // The message page left the screen: everything is read.
    EXPECT_EQ(Global::getMessageUnreadCount(), 0);
    EXPECT_FALSE(badge->isVisible());
    ASSERT_TRUE(app.waitForNoLoading());
    app.tap(ringList->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("MessageController")));

    // A link for the system's browser goes outside, recorded.
    const int link = rowOf([](const MsgInfoPtr& m) { return m->mType == 3 && m->mBtype == 1; });
    ASSERT_GE(link, 0);
    // The records are searched from the start for this address, since other actions may have been
    // recorded as well.
    const QString address = list.at(link)->mUrl;
    tapRow(page->tableMessage, {0, link});
    bool opened = false;
    for (const QVariant& r : plat::Outside::records())
        opened = opened || (r.toMap().value(QStringLiteral("kind")) == QStringLiteral("openUrl")
                            && r.toMap().value(QStringLiteral("url")).toString() == address);
    EXPECT_TRUE(opened) << address.toStdString();

    // A swipe deletes the first row.
    const int deleted = list.first()->mID;
    plat::TableView* table = page->tableMessage;
    // Earlier row taps scrolled the table. With the offset back at 0, the row's content
    // coordinates equal the table's own, so y can be used for the drag unchanged.
    table->setContentOffset(QPointF(0, 0));
    const qreal y = table->rectForRowAtIndexPath({0, 0}).center().y();
    app.drag(table, QPointF(280, y), QPointF(80, y), 200, 10);
    plat::TableViewCell* cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell && cell->deleteButton() && cell->deleteButton()->isVisible());
    app.tap(cell->deleteButton());
    ASSERT_TRUE(test::waitUntil([&] { return table->numberOfRowsInSection(0) == total - 1; }));
    EXPECT_FALSE(storedIds().contains(deleted));
    // Taken after the deletion, this order is what both the restarted list and the store after the
    // next fetch must match.
    const QList<int> order = storedIds();

    // Back to the menu, then a restart: the store, its order and marks are
    // there; the badge stays empty and the next fetch asks from the server's time.
    app.tap(page->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    ASSERT_TRUE(app.relaunch());
    EXPECT_EQ(Global::getMessageUnreadCount(), 0);
    QList<int> ids;
    for (const MsgInfoPtr& m : MsgList::instance()->getMsgList()) {
        ids << m->mID;
        EXPECT_TRUE(m->hasRead);
    }
    EXPECT_EQ(ids, order);
    // The request log carries on across a relaunch, so the new fetch is recognised by one more
    // than the count so far.
    const int fetches = app.commandCount(QStringLiteral("get_message"));
    app.advance(kFirstLoginMs);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_message"), fetches + 1));
    ASSERT_TRUE(test::waitUntil([] { return !MsgList::instance()->isFetching(); }, 20000));
    EXPECT_EQ(storedIds(), order) << "nothing new, the deleted one stays away";
    EXPECT_EQ(Global::getMessageUnreadCount(), 0);
}

TEST_F(AccountScenario, ALinkForTheSystemBrowserIsMarkedReadAndKeptSoAtOnce)
{
    ASSERT_TRUE(launchAndFetch());
    MessageController* page = openMessagesFromTheMenu();
    ASSERT_TRUE(page);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_message"), 2));
    ASSERT_TRUE(test::waitUntil([] { return !MsgList::instance()->isFetching(); }));
    const QList<MsgInfoPtr>& list = MsgList::instance()->getMsgList();
    for (const QString& title : {QStringLiteral("活动预告"), QStringLiteral("下载指南")}) {
        SCOPED_TRACE(title.toStdString());
        const int row = rowOf([&](const MsgInfoPtr& m) { return m->mTitle == title; });
        ASSERT_GE(row, 0);
        // Both messages must start unread. In the second round this also shows that the first tap
        // marked its own row and left the other alone.
        const MsgInfoPtr message = list.at(row);
        ASSERT_EQ(message->mBtype, 1) << "opened by the system";
        ASSERT_FALSE(message->hasRead);
        // The page stays on screen here, so the count drops by exactly one; leaving the page, as
        // opening a ring list does, sets it to 0.
        const int unread = Global::getMessageUnreadCount();
        tapRow(page->tableMessage, {0, row});
        EXPECT_FALSE(plat::Outside::records().isEmpty());
        EXPECT_EQ(plat::Outside::records().last().toMap().value(QStringLiteral("url")).toString(), message->mUrl);
        EXPECT_EQ(app.topPage(), page) << "the page stays";
        EXPECT_EQ(Global::getMessageUnreadCount(), unread - 1);
        auto* cell = qobject_cast<UCMessageCell*>(page->tableMessage->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->lblTime->backgroundColor(), UCMessageCell::kReadColor);
        // The program may be closed next, from the browser: the mark is kept now.
        bool stored = false;
        for (const QVariant& m : plat::PropertyList::readFile(MsgList::filePath()).toList())
            if (m.toMap().value(QStringLiteral("objid")).toInt() == message->mID)
                stored = m.toMap().value(QStringLiteral("hasRead")).toBool();
        EXPECT_TRUE(stored);
    }
}

TEST_F(AccountScenario, TheSettingsButtonOpensTheHomeWhoseMessageRowSurvivesBadReplies)
{
    ASSERT_TRUE(launchAndFetch());
    // Reference for both bad replies: ids and their order must be the same after each. At least 30
    // entries ensure that a wiped or shortened list would be noticed.
    const QList<int> before = storedIds();
    ASSERT_GE(before.size(), 30);
    app.tap(app.home()->btnSet);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("AccountHomeController")));
    EXPECT_FALSE(accountHome()->btnBack->isHidden());
    UCSettingCell* row = accountHome()->cellNamed(UCSettingCell::kMessages);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->lblSmall->text(), QString::number(before.size()));
    EXPECT_FALSE(row->lblSmall->isHidden());
    test::renderToPng(app.window(), QStringLiteral("account-scenario-settings-logged-in"));

    // Each round opens the message page once under a different bad reply. Both must leave the ids
    // and the message date as they were; the null reply must also leave the file identical byte
    // for byte.
    for (const QString& kind : {QStringLiteral("null"), QStringLiteral("wrong-types")}) {
        SCOPED_TRACE(kind.toStdString());
        ASSERT_TRUE(setServerOption(QStringLiteral("message-reply=") + kind));
        QFile store(MsgList::filePath());
        ASSERT_TRUE(store.open(QIODevice::ReadOnly));
        const QByteArray bytes = store.readAll();
        store.close();
        const QString date = Global::getMessageDate();
        // Counted anew in each round, since the previous round added a request of its own.
        const int fetches = app.commandCount(QStringLiteral("get_message"));
        tapSetting(UCSettingCell::kMessages);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("MessageController")));
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_message"), fetches + 1));
        // Without this wait the comparisons could pass simply because the bad reply had not been
        // handled yet.
        ASSERT_TRUE(test::waitUntil([] { return !MsgList::instance()->isFetching(); }, 20000));
        EXPECT_EQ(storedIds(), before);
        EXPECT_EQ(Global::getMessageDate(), date);
        if (kind == QStringLiteral("null")) {
            ASSERT_TRUE(store.open(QIODevice::ReadOnly));
            EXPECT_EQ(store.readAll(), bytes) << "not even written";
            store.close();
        }
        ASSERT_TRUE(app.waitForNoLoading());
        app.tap(qobject_cast<MessageController*>(app.topPage())->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("AccountHomeController")));
    }
    // Normal replies are restored before leaving the page.
    ASSERT_TRUE(setServerOption(QStringLiteral("message-reply=normal")));
    app.tap(accountHome()->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
}

TEST_F(AccountScenario, FeedbackAndTheRecommendationReachTheServer)
{
    ASSERT_TRUE(launchAndFetch());
    app.tap(app.home()->btnSet);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("AccountHomeController")));

    // A refused text stays in the form; a valid one is sent and the page goes back.
    tapSetting(UCSettingCell::kFeedback);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FeedController")));
    auto* feed = qobject_cast<FeedController*>(app.topPage());
    feed->txtContent->setPlainText(QStringLiteral("100%好用"));
    app.tap(feed->btnSubmit);
    ASSERT_TRUE(test::alertSays(QStringLiteral("您的反馈内容存在特殊字符，\n请与我们客服联系，谢谢")));
    // The alert is closed through its own handler so that the next tap reaches the submit button.
    test::topAlert()->onBtnOnlyClick();
    feed->txtContent->setPlainText(QStringLiteral("  很好用\n邮箱 me@example.com  "));
    app.tap(feed->btnSubmit);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("feedback")));
    // The earliest logged feedback is the valid text, which also shows that the refused one was
    // not sent.
    const QString sent = logged(QStringLiteral("feedback")).value(0);
    // The outer spaces are gone and the line break has become one space. The closing & shows that
    // nothing trails the content.
    EXPECT_TRUE(sent.contains(QStringLiteral("content=很好用 邮箱 me@example.com&"))) << sent.toStdString();
    // The cleared form shows that the reply has arrived. Moving the clock earlier could use up the
    // delay before the return to the previous page is scheduled.
    ASSERT_TRUE(test::waitUntil([&] { return feed->text().isEmpty(); }, 20000));
    app.advance(FeedController::kGoBackDelayMs);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("AccountHomeController")));

    // A cancelled message is not reported; a sent one is, with the user's mobile.
    plat::MessageComposer::setAnswer(plat::MessageComposer::Cancelled);
    tapSetting(UCSettingCell::kRecommend);
    app.advance(AccountHomeController::kRecommendDelayMs);
    // The page must accept touches again before the second tap, or that tap would be lost.
    ASSERT_TRUE(test::waitUntil([&] { return accountHome()->view()->isUserInteractionEnabled(); }));
    plat::MessageComposer::setAnswer(plat::MessageComposer::Sent);
    tapSetting(UCSettingCell::kRecommend);
    app.advance(AccountHomeController::kRecommendDelayMs);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("set_user_spread")));
    // Two messages were composed but one request is logged, so the cancelled one added none.
    EXPECT_EQ(app.commandCount(QStringLiteral("set_user_spread")), 1);
    QStringList bodies;
    for (const QVariant& r : plat::Outside::records())
        if (r.toMap().value(QStringLiteral("kind")) == QStringLiteral("sms"))
            bodies << r.toMap().value(QStringLiteral("body")).toString();
    // Both attempts are recorded outside, the cancelled one included, because the composer was
    // opened each time.
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies.first().startsWith(QStringLiteral("我正在使用【") + Global::displayName() + QStringLiteral("】")));
    // The link is on the server the program talks to, here on a free port.
    EXPECT_TRUE(bodies.first().endsWith(QStringLiteral("戳这里：") + app.server().baseUrl() + QStringLiteral("/web/app.html")))
        << bodies.first().toStdString();
    // The demo user here has no mobile: the server refuses and says why.
    ASSERT_TRUE(test::waitUntil([] { return test::topAlert() != nullptr; }, 20000));
    EXPECT_TRUE(test::alertSays(QStringLiteral("提示")));
}

TEST_F(AccountScenario, OnlyOnWifiKeepsACellularDeviceOffTheNetwork)
{
    // Set before the launch, so the program starts on a cellular connection; the first fetch still
    // succeeds because the restriction is not yet on.
    app.setProfileValue(QStringLiteral("network"), QStringLiteral("cellular"));
    ASSERT_TRUE(launchAndFetch());
    app.tap(app.home()->btnSet);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("AccountHomeController")));

    // Switched on over cellular: the message page fetches nothing.
    test::tapCenter(accountHome()->cellNamed(UCSettingCell::kOnlyWifi)->btnSwitch);
    EXPECT_FALSE(setUtil::canConnectNet());
    // isFetching may already be false when the page opens, so the unchanged request count is the
    // real evidence that nothing was sent.
    const int fetches = app.commandCount(QStringLiteral("get_message"));
    tapSetting(UCSettingCell::kMessages);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("MessageController")));
    ASSERT_TRUE(test::waitUntil([] { return !MsgList::instance()->isFetching(); }));
    EXPECT_EQ(app.commandCount(QStringLiteral("get_message")), fetches);
    ASSERT_TRUE(app.waitForNoLoading());
    app.tap(qobject_cast<MessageController*>(app.topPage())->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("AccountHomeController")));

    // Switched off again, also after a quit: the fetch goes out.
    test::tapCenter(accountHome()->cellNamed(UCSettingCell::kOnlyWifi)->btnSwitch);
    EXPECT_TRUE(setUtil::canConnectNet());
    ASSERT_TRUE(app.relaunch());
    EXPECT_FALSE(setUtil::getOnlyUserOnWifi());
    app.advance(kFirstLoginMs);
    // The blocked visit added no request, so the fetch after the restart is exactly number fetches
    // + 1.
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("get_message"), fetches + 1));
}

TEST_F(AccountScenario, WithoutAutomaticCachingTheLaunchFetchesNoBackgroundTracks)
{
    ASSERT_TRUE(launchAndFetch());
    // The filter works on decoded request text. One matching get_partlist request is the baseline
    // for the launch with caching on.
    const QStringList caching = logged(QStringLiteral("get_partlist")).filter(QStringLiteral("childobjtype=4"));
    EXPECT_EQ(caching.size(), 1) << "three background tracks are cached at launch";
    app.tap(app.home()->btnSet);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("AccountHomeController")));
    test::tapCenter(accountHome()->cellNamed(UCSettingCell::kAutoCache)->btnSwitch);
    EXPECT_FALSE(setUtil::getAutoCacheSong());
    // The advertisement list is requested at launch regardless of the caching switch. Waiting for
    // one more of them shows that the relaunch got far enough for a missing caching request to
    // mean something.
    const int adLists = app.commandCount(QStringLiteral("get_adlist"));
    ASSERT_TRUE(app.relaunch());
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_adlist"), adLists + 1));
    ASSERT_TRUE(app.waitForNoLoading());
    // The log still holds the first launch's request, so a total of 1 means the relaunch added
    // none; with caching still on it would be expected to reach 2.
    EXPECT_EQ(logged(QStringLiteral("get_partlist")).filter(QStringLiteral("childobjtype=4")).size(), 1);
}
