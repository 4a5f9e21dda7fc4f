/*
 * The fixture tests put the account pages on a bare page stack over a temporary home, tap them as
 * a user would, and compare the widgets with what lies behind them. Those are the user defaults,
 * the message list and its file, the global unread count, and a hub that only records what it is
 * asked to open. The plain tests need no window: they check the row tables, about texts, picture
 * names and column names that the controllers compute. Messages get into a page by replacing the
 * shared list, setting the unread count to match, and then calling the page's list callback, in
 * that order.
 */
#include "account/pages/AboutController.h"
#include "account/pages/AccountHomeController.h"
#include "account/pages/FeedController.h"
#include "account/pages/HelpController.h"
#include "account/pages/HelpSetRingController.h"
#include "account/pages/MessageController.h"
#include "account/pages/MoreAppController.h"
#include "account/pages/UCMessageCell.h"
#include "account/pages/UCSettingCell.h"

#include "account/CacheFiles.h"
#include "account/MsgList.h"

#include "core/Global.h"
#include "core/RootViewHook.h"
#include "core/setUtil.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "shell/IRootPage.h"
#include "shell/PushBaseController.h"
#include "shell/UIPicPageControl.h"
#include "shell/VJDialog.h"
#include "tests/support/Dialogs.h"
#include "tests/support/PageStackWindow.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiTouch.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextLines.h"
#include "platform/ui/Window.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What the pages ask of the hub.
class RecordingHub : public IRootPage
{
public:
    // Only notes the column and opens nothing, so after such a tap the message page is still on
    // top. A test that needs it covered has to push a page itself.
    void gotoNewRingListController_trk(const TrackInfoPtr& column, plat::ViewController*) override { columns << column; }
    void gotoLocalHomeView() override { ++localOpened; }
    QList<TrackInfoPtr> columns;
    int localOpened = 0;
};

// Builds one message in the map form that MsgInfo::getListJson reads. The time grows by 60000 per
// id, so message 9 gets 1386000540000, and the tests list ids downwards, latest first. Left at its
// default, the address "1" turns up as partid 1 when the message opens a column.
QVariantMap message(int id, int type, const QString& content, bool read = false, int btype = 0,
                    const QString& address = QStringLiteral("1"))
{
    return {{QStringLiteral("objid"), id},
            {QStringLiteral("title"), QStringLiteral("消息%1").arg(id)},
            {QStringLiteral("content"), content},
            {QStringLiteral("time"), 1386000000000 + qint64(id) * 60000},
            {QStringLiteral("type"), type},
            {QStringLiteral("btype"), btype},
            {QStringLiteral("address"), address},
            {QStringLiteral("hasRead"), read}};
}

// Gives each test a fresh home, hub, window and page stack. Pages go on the stack through open()
// and stay there, so a later open() covers the earlier page.
class SettingsPages : public ::testing::Test
{
protected:
    // The home and the hub are in place before the window, so a page finds both from its
    // constructor on. A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        home = std::make_unique<test::TempHome>();
        IRootPage::set_root(&hub);
        plat::Images::setStrict(true);
        // The tests look at the widgets straight after a tap or a push, so no transition may still
        // be under way then.
        plat::Animation::setInstant(true);
        // Takes the still empty window pointer and fills it; the returned stack is what open()
        // pushes on.
        stack = test::PageStackWindow::open(window);
        ASSERT_NE(stack, nullptr);
    }

    // Undoes SetUp backwards. A message page stores its list when it is left, so the window closes
    // while the hub and the home are still there, and the home goes last.
    void TearDown() override
    {
        // deleteLater only queues the deletion, so no dialog is destroyed while the loop is still
        // walking the stack.
        for (VJDialog* dialog : VJDialog::dialogStack())
            dialog->deleteLater();
        test::PageStackWindow::close(window, stack);
        IRootPage::set_root(nullptr);
        home.reset();
    }

    // Creates the page for the window, sizes it, and pushes it without animation, so it is the
    // current page on return. The frame is set before the push, so the page is shown at its full
    // 320-wide size. The pointer is for looking and tapping only; the caller must not delete it.
    template <typename Page>
    Page* open()
    {
        auto* page = new Page(window.get());
        page->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
        stack->doPushViewController_animated(page, false);
        return page;
    }

    // Taps a row by its index path, wherever it lies in the list. The row is scrolled into view
    // first, because a tap needs a point on the visible part of the table.
    static void tapRow(plat::TableView* table, const plat::IndexPath& path, qreal x = 100)
    {
        table->scrollToRowAtIndexPath(path, plat::TableView::ScrollPosition::Top, false);
        // The row's rectangle is in content coordinates, so the offset is taken off: a centre at
        // 500 with an offset of 440 is tapped at 60. The offset is read back after scrolling
        // because a row near the end may not reach the top.
        const QRectF r = table->rectForRowAtIndexPath(path);
        test::tapAt(table, QPointF(x, (r.center() - table->contentOffset()).y()));
    }

    std::unique_ptr<test::TempHome> home;
    RecordingHub hub;
    std::unique_ptr<plat::Window> window;
    // Not owned here: it is handed back together with the window in TearDown.
    PushBaseController* stack = nullptr;
};

} // namespace

// The first two sections are the same for each edition tried; only the third varies, with five
// rows for editions 3 and 5 and four for the others.
TEST(SettingsRows, OnlyEditionsThreeAndFiveHaveTheCarrierCheckIn)
{
    for (int edition : {2, 3, 4, 5, 6, 8}) {
        const QList<QStringList> rows = AccountHomeController::settingSections(edition);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0], (QStringList{"消息", "本地铃声库管理", "个人彩铃库管理"}));
        EXPECT_EQ(rows[1], (QStringList{"缓存文件", "只在WiFi下使用", "自动缓存三首背景音"}));
        QStringList others{"推荐给好友", "帮助", "意见反馈", "关于我们"};
        // The extra row goes in front and moves the rest down by one: help is row 1 of the section
        // in edition 2 but row 2 in edition 3.
        if (edition == 3 || edition == 5)
            others.prepend(QStringLiteral("沃 签到 送流量"));
        EXPECT_EQ(rows[2], others) << edition;
    }
}

// Compares the padding space by space, since the spaces are what lines the text up in each
// edition's layout.
TEST(AboutTexts, EachEditionsLinesArePaddedAsItsLayoutNeeds)
{
    test::TempHome home;
    // The contacts are read from the same settings as the page's, so a changed address or number
    // does not break the test.
    const QString mail = QStringLiteral("邮箱：") + plat::Settings::value(QStringLiteral("supportmail"));
    const QString qq = plat::Settings::value(QStringLiteral("supportqq"));
    struct Case
    {
        int edition;
        // Counts the contact lines too: edition 2 has twelve lines, two of them contacts, which
        // leaves ten to the padding checks below.
        int lines;
        QStringList contacts; // the last lines, exactly
    };
    // Besides the spaces after the mail address, the QQ line differs: a half-width colon and two
    // spaces for editions 2, 3 and 5, a full-width colon for 4 and 6. Edition 8 has a single
    // contact line, the telephone.
    const QList<Case> cases = {
        {2, 12, {mail + QStringLiteral("    "), QStringLiteral("QQ:  ") + qq}},
        {3, 5, {mail + QString(9, u' '), QStringLiteral("QQ:  ") + qq}},
        {5, 5, {mail + QString(9, u' '), QStringLiteral("QQ:  ") + qq}},
        {4, 5, {mail + QString(8, u' '), QStringLiteral("QQ：") + qq}},
        {6, 5, {mail + QString(8, u' '), QStringLiteral("QQ：") + qq}},
        {8, 4, {QStringLiteral("客服电话：") + plat::Settings::value(QStringLiteral("supporttel"))}},
    };
    for (const Case& c : cases) {
        // remove() changes the string in place, so with the CR LF pairs gone a remaining line feed
        // must have stood alone. The text is asked for again below, where the pairs are needed for
        // splitting.
        QString text = AboutController::aboutText(c.edition);
        EXPECT_FALSE(text.remove(QStringLiteral("\r\n")).contains(u'\n')) << "lines end in CR LF only";
        const QStringList lines = AboutController::aboutText(c.edition).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), c.lines) << c.edition;
        EXPECT_EQ(lines.mid(lines.size() - c.contacts.size()), c.contacts) << c.edition;
        const QStringList body = lines.mid(0, lines.size() - c.contacts.size());
        for (const QString& line : body) {
            // Edition 2 has no indent and exactly four spaces at the end: four must match and five
            // must not. A blank line passes the first check with its leading spaces, but the
            // second still holds it to four.
            if (c.edition == 2) {
                EXPECT_FALSE(line.startsWith(u' ') && !line.trimmed().isEmpty()) << line.toStdString();
                EXPECT_TRUE(line.endsWith(QStringLiteral("    ")) && !line.endsWith(QStringLiteral("     ")))
                    << line.toStdString();
            } else if (line.trimmed().isEmpty()) {
                EXPECT_EQ(line, QString(8, u' '));
            } else {
                // The paired checks pin exact widths, seven spaces in front and eight behind; a
                // longer run would satisfy the first half alone.
                EXPECT_TRUE(line.startsWith(QString(7, u' ')) && !line.startsWith(QString(8, u' '))) << line.toStdString();
                EXPECT_TRUE(line.endsWith(QString(8, u' ')) && !line.endsWith(QString(9, u' '))) << line.toStdString();
            }
        }
    }
    EXPECT_TRUE(AboutController::aboutText(2).startsWith(QStringLiteral("ChimLorApp是一款")));
    EXPECT_TRUE(AboutController::aboutText(4).startsWith(QStringLiteral("       Plinta是一款")));
}

TEST(HelpPictures, EditionEightShowsFour)
{
    EXPECT_EQ(HelpController::pictureNames(8, false),
              (QStringList{"help_1.jpg", "help_2.jpg", "help_3.jpg", "help_4.jpg"}));
    // The second argument selects the names ending in "-568h@2x"; the number of pictures depends
    // on the edition.
    EXPECT_EQ(HelpController::pictureNames(2, true).size(), 5);
    EXPECT_EQ(HelpController::pictureNames(2, true).last(), QStringLiteral("help_5-568h@2x.jpg"));
}

// The name runs from the first "[" to the last "]", and a fixed name stands in when nothing usable
// is found.
TEST(MessageColumns, TheNameIsTheGreedyBracketCapture)
{
    struct Case
    {
        const char* content;
        const char* name;
    };
    // "[a] and [b]" gives "a] and [b" because the match takes as much as it can. Empty brackets,
    // no brackets, an empty text and a pair split by a line break all give the fixed name.
    const Case cases[] = {
        {"[流行金曲]", "流行金曲"},
        {"本周新增[影视原声]，快来挑选", "影视原声"},
        {"[a] and [b]", "a] and [b"},
        {"[]", "新增栏目"},
        {"没有括号", "新增栏目"},
        {"[第一行\n第二行]", "新增栏目"},
        {"", "新增栏目"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageController::columnName(QString::fromUtf8(c.content)), QString::fromUtf8(c.name)) << c.content;
}

// Follows one settings page through its switches, its cache row and two of its links. The steps
// build on each other: the cache starts empty, is filled by hand, and is cleared through the page.
TEST_F(SettingsPages, TheSwitchesStoreTheOppositeAndTheCacheRowClears)
{
    auto* page = open<AccountHomeController>();
    test::renderToPng(window.get(), QStringLiteral("account-settings-home"));
    UCSettingCell* wifi = page->cellNamed(UCSettingCell::kOnlyWifi);
    UCSettingCell* autoCache = page->cellNamed(UCSettingCell::kAutoCache);
    ASSERT_TRUE(wifi && autoCache);
    EXPECT_EQ(wifi->btnSwitch->tag(), UCSettingCell::kOnlyWifiTag);
    EXPECT_EQ(autoCache->btnSwitch->tag(), UCSettingCell::kAutoCacheTag);
    // Each switch stores the opposite of what it showed. This one starts off, so the first tap
    // stores true and the tap further down brings it back to false. The auto-cache switch starts
    // on, so its first tap stores false.
    test::tapCenter(wifi->btnSwitch);
    EXPECT_EQ(plat::UserDefaults::value(setUtil::kOnlyUserOnWifiKey), QVariant(true)) << "never stored counts as off";
    test::tapCenter(autoCache->btnSwitch);
    EXPECT_EQ(plat::UserDefaults::value(setUtil::kAutoCacheSongKey), QVariant(false)) << "never stored counts as on";
    test::tapCenter(wifi->btnSwitch);
    EXPECT_FALSE(setUtil::getOnlyUserOnWifi());

    UCSettingCell* cache = page->cellNamed(UCSettingCell::kCache);
    ASSERT_TRUE(cache);
    // An empty cache still has its row, with a disabled button that already says it is cleared.
    EXPECT_EQ(cache->lblSmall->text(), QStringLiteral("0.0K"));
    EXPECT_EQ(cache->btnClear->title(), QStringLiteral("已清除"));
    EXPECT_FALSE(cache->btnClear->isEnabled());
    // The folder need not exist yet, and QFile does not create missing folders when it opens a
    // file.
    QDir().mkpath(CacheFiles::replyCacheFolder());
    QFile reply(CacheFiles::replyCacheFolder() + QStringLiteral("/r"));
    ASSERT_TRUE(reply.open(QIODevice::WriteOnly));
    // 3 * 1024 * 1024 bytes divide evenly into "3.00M", so the text can be compared exactly.
    reply.write(QByteArray(3 * 1024 * 1024, 'x'));
    reply.close();
    // The file was written without the page's knowledge, so the page is made to appear and load
    // again to measure the cache anew.
    page->viewWillAppear(false);
    page->doLoadData();
    // Looked up again, since the cell held from before the reload need not be the one now shown.
    cache = page->cellNamed(UCSettingCell::kCache);
    EXPECT_EQ(cache->lblSmall->text(), QStringLiteral("3.00M"));
    EXPECT_EQ(cache->btnClear->title(), QStringLiteral("清除"));
    test::renderToPng(window.get(), QStringLiteral("account-settings-home-cache"));
    test::tapCenter(cache->btnClear);
    // The button only asks; the file goes when the question is confirmed.
    ASSERT_TRUE(test::alertSays(QStringLiteral("是否清除缓存")));
    test::topAlert()->onBtnDetermineClick();
    EXPECT_FALSE(reply.exists());
    EXPECT_EQ(cache->lblSmall->text(), QStringLiteral("0.0K"));
    EXPECT_FALSE(cache->btnClear->isEnabled());

    // The local library row opens through the hub; help and about are pushed.
    tapRow(page->tableViewSetting, {0, 1});
    EXPECT_EQ(hub.localOpened, 1);
    // The hub merely counted the previous tap, so this page is still on top and its table takes
    // the next one. Row 1 is help only in an edition without the check-in row.
    tapRow(page->tableViewSetting, {2, 1});
    EXPECT_TRUE(qobject_cast<HelpController*>(stack->currentController()));
}

// Walks one list of five messages through tapping, deleting and leaving. The unread count is
// checked after each step, and each step relies on the count the one before it left.
TEST_F(SettingsPages, TheMessagePageMarksDeletesAndOpensWhatAMessageAnnounces)
{
    auto* messages = open<MessageController>();
    test::renderToPng(window.get(), QStringLiteral("account-messages-empty"));
    // 91 full-width characters cannot fit one line of a 320-wide page, so this row has to be
    // taller than its one-line neighbour.
    const QString longText = QString(30, u'长') + QStringLiteral("，") + QString(60, u'文');
    // getMsgList() hands out the list itself, so assigning to it replaces the messages the page
    // works with.
    MsgList::instance()->getMsgList() = MsgInfo::getListJson(QVariantList{
        message(9, 1, QStringLiteral("本周新增[影视原声]，快来挑选")),
        message(8, 3, QStringLiteral("没有地址的网页"), false, 0, QString()),
        message(7, 3, longText, true, 1, QStringLiteral("http://127.0.0.1/x")),
        message(6, 2, QStringLiteral("没有括号")),
        message(5, 3, QStringLiteral("外部地址"), false, 1, QStringLiteral("javascript:alert(1)")),
    });
    // All but message 7 are unread, so the count starts at 4. The taps on rows 1, 4 and 3 take it
    // to 3, 2 and 1, and deleting row 0 takes it to 0.
    Global::setMessageUnreadCount(4);
    messages->onCallBackGetMsgList();
    plat::TableView* table = messages->tableMessage;
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_GT(table->rectForRowAtIndexPath({0, 2}).height(), table->rectForRowAtIndexPath({0, 1}).height() + 15)
        << "a long text is taller";
    auto* first = qobject_cast<UCMessageCell*>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lblTime->backgroundColor(), UCMessageCell::kUnreadColor);
    EXPECT_FALSE(first->imgNext->isHidden());
    // Rows are striped by position: odd ones are grey, even ones white.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->backgroundColor(), QColor(241, 241, 242));
    test::renderToPng(window.get(), QStringLiteral("account-messages-full"));

    // A link without an address only marks itself read.
    tapRow(table, {0, 1});
    EXPECT_TRUE(MsgList::instance()->getMsgList().at(1)->hasRead);
    EXPECT_EQ(Global::getMessageUnreadCount(), 3);
    EXPECT_TRUE(hub.columns.isEmpty());
    // A refused scheme is not handed on.
    tapRow(table, {0, 4});
    EXPECT_EQ(Global::getMessageUnreadCount(), 2);
    // A column without brackets opens "新增栏目" of its type and address.
    tapRow(table, {0, 3});
    ASSERT_EQ(hub.columns.size(), 1);
    EXPECT_EQ(hub.columns.first()->trkName, QStringLiteral("新增栏目"));
    EXPECT_EQ(hub.columns.first()->type, 2);
    // The column's part id is the message's address, here the helper's default "1", as a number.
    EXPECT_EQ(hub.columns.first()->partid, 1);
    EXPECT_EQ(Global::getMessageUnreadCount(), 1);

    // Deleting the last unread one lowers the count; a read one leaves it.
    messages->tableView_commitEditingStyle_forRowAtIndexPath(table, plat::TableViewDataSource::EditingStyle::Delete, {0, 0});
    // Row 0 is message 9, which was never tapped, so deleting it takes the last unread one off the
    // count. Message 8 then moves up to row 0; its tap already marked it read, so the second
    // deletion leaves the count at 0.
    EXPECT_EQ(Global::getMessageUnreadCount(), 0);
    EXPECT_EQ(MsgList::instance()->getMsgList().size(), 4);
    messages->tableView_commitEditingStyle_forRowAtIndexPath(table, plat::TableViewDataSource::EditingStyle::Delete, {0, 0});
    EXPECT_EQ(Global::getMessageUnreadCount(), 0);
    EXPECT_EQ(MsgList::instance()->getMsgList().size(), 3);
    // The list is already down to three, but the table may take its rows out later, so the test
    // waits for it before looking at cells.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->numberOfRowsInSection(0) == 3; }));
    // The colour goes with the row and not with the message, so the stripes must alternate again
    // once rows have moved up.
    for (const plat::IndexPath& path : table->indexPathsForVisibleRows())
        EXPECT_EQ(table->cellForRowAtIndexPath(path)->backgroundColor(),
                  path.row % 2 ? QColor(241, 241, 242) : QColor(Qt::white));

    // Leaving marks every message read and keeps it.
    MsgList::instance()->getMsgList().first()->hasRead = false;
    Global::setMessageUnreadCount(1);
    // Pushing any page over the message page counts as leaving it; it does not have to be popped.
    open<AboutController>();
    EXPECT_EQ(Global::getMessageUnreadCount(), 0);
    // Reloading replaces the list in memory with the stored one, so the flags checked below are
    // those that reached the disk.
    MsgList::instance()->loadByDisk();
    ASSERT_EQ(MsgList::instance()->getMsgList().size(), 3);
    for (const MsgInfoPtr& m : MsgList::instance()->getMsgList())
        EXPECT_TRUE(m->hasRead);
}

namespace {

// The in-app browser the hub would open.
class BrowserHook : public RootViewHook
{
public:
    // Registers itself for as long as it lives, so a local object in a test catches the addresses
    // and the hook is gone again before TearDown.
    BrowserHook() { RootViewHook::setInstance(this); }
    ~BrowserHook() override { RootViewHook::setInstance(nullptr); }
    void openInnerBrowser(const QString& address) override { opened << address; }
    QStringList opened;
};

} // namespace

// Whatever a message then opens, a tap leaves it read: the row's badge is
// grey on the screen, the count and the store follow. A column or an in-app
// page covers the message page for a while, and leaving marks every message
// read: the rows show it when the page is back.
TEST_F(SettingsPages, EveryKindOfMessageTappedEndsRead)
{
    auto* messages = open<MessageController>();
    BrowserHook browser;
    struct Case
    {
        const char* what;
        QVariantMap message;
        bool covers; // opens a page over the message page
    };
    // Types 1 and 2 open a column. Type 3 is a link, and its btype decides where it goes: 0 to the
    // in-app browser, 1 to the system, and 2 opens nothing in the app. The rows marked false must
    // leave both the hub and the browser hook untouched.
    const QList<Case> cases{
        {"a link for the in-app browser",
         message(8, 3, QStringLiteral("系统公告"), false, 0, QStringLiteral("http://127.0.0.1/n")), true},
        {"a column", message(7, 1, QStringLiteral("本周新增[影视原声]")), true},
        {"a link for the system", message(6, 3, QStringLiteral("活动预告"), false, 1, QStringLiteral("http://127.0.0.1/a")),
         false},
        {"a column of another type", message(5, 2, QStringLiteral("[短信提示音]")), true},
        {"a link without an address", message(4, 3, QStringLiteral("问卷调查"), false, 0, QString()), false},
        {"a link of another kind", message(3, 3, QStringLiteral("别的链接"), false, 2, QStringLiteral("http://127.0.0.1/b")),
         false},
        {"a link with a refused scheme", message(2, 3, QStringLiteral("外部地址"), false, 1, QStringLiteral("javascript:x")),
         false},
        {"another type", message(1, 4, QStringLiteral("未知")), false},
    };
    QVariantList all;
    for (const Case& c : cases)
        all << c.message;
    MsgList::instance()->getMsgList() = MsgInfo::getListJson(all);
    Global::setMessageUnreadCount(int(cases.size()));
    messages->onCallBackGetMsgList();
    plat::TableView* table = messages->tableMessage;
    ASSERT_EQ(table->numberOfRowsInSection(0), cases.size());
    for (int row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.what);
        const int before = Global::getMessageUnreadCount();
        // A covering tap lands either in the hub or in the browser hook, so the sum of both grows
        // whichever it was.
        const qsizetype opened = hub.columns.size() + browser.opened.size();
        tapRow(table, {0, row});
        EXPECT_EQ(hub.columns.size() + browser.opened.size() > opened, c.covers);
        // Row 0 takes the count from 8 to 7, and leaving the page then sets it to 0. From there on
        // each tap starts at 0 and must stay there, hence the lower bound.
        EXPECT_EQ(Global::getMessageUnreadCount(), std::max(0, before - 1));
        if (c.covers) {
            // The hub and the hook only record, so the test pushes a page of its own to cover the
            // messages and pops it to bring them back.
            open<AboutController>();
            stack->doPopViewControllerAnimated(false);
            ASSERT_EQ(stack->currentController(), messages);
            EXPECT_EQ(Global::getMessageUnreadCount(), 0);
        }
        const MsgInfoPtr tapped = MsgList::instance()->getMsgList().at(row);
        EXPECT_TRUE(tapped->hasRead);
        bool stored = false;
        // Reads the file itself and finds the message by its id. A message that is absent from the
        // file leaves the flag false and fails the check like an unread one.
        for (const QVariant& m : plat::PropertyList::readFile(MsgList::filePath()).toList())
            if (m.toMap().value(QStringLiteral("objid")).toInt() == tapped->mID)
                stored = m.toMap().value(QStringLiteral("hasRead")).toBool();
        EXPECT_TRUE(stored) << "kept at once";
        // Every row on the screen shows what the list holds; the tapped one is grey.
        for (const plat::IndexPath& path : table->indexPathsForVisibleRows()) {
            auto* cell = qobject_cast<UCMessageCell*>(table->cellForRowAtIndexPath(path));
            ASSERT_TRUE(cell);
            // The row number is also the index in the list, so a cell can be compared with the
            // message it should show.
            const bool read = MsgList::instance()->getMsgList().at(path.row)->hasRead;
            EXPECT_EQ(cell->lblTime->backgroundColor(), read ? UCMessageCell::kReadColor : UCMessageCell::kUnreadColor)
                << "row " << path.row;
        }
        auto* cell = qobject_cast<UCMessageCell*>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->lblTime->backgroundColor(), UCMessageCell::kReadColor);
    }
    test::renderToPng(window.get(), QStringLiteral("account-messages-all-read"));
}

// A row costs no more than the lines it shows: a text of any length gives a
// row of at most a few lines, cut with "…", and the page opens and paints.
// One unbroken megabyte once kept the page in Qt's line breaking for minutes.
TEST_F(SettingsPages, AMessageOfAnyLengthGetsARowOfAFewLines)
{
    auto* messages = open<MessageController>();
    // Past the row's lines the height no longer grows; checked first on
    // texts short enough for a measure of the whole text to end.
    const qreal cut = messages->rowHeightFor(QString(4000, u'x'));
    // This check is fatal on purpose: if twice the text still made a taller row, the test stops
    // here and never measures the megabyte texts.
    ASSERT_EQ(messages->rowHeightFor(QString(8000, u'x')), cut);
    EXPECT_LT(cut, messages->tableMessage->frame().height()) << "a row fits the page";
    // Four short lines must stay below the limit, so the limit lies somewhere above four lines and
    // under the height of the page.
    EXPECT_GT(cut, messages->rowHeightFor(QStringLiteral("一\n二\n三\n四"))) << "up to them, rows grow";
    const QString megabyte(1024 * 1024, u'x');
    // The same limit has to hold for a text without a break, for wide characters, and for 100000
    // short lines, where the breaks and not the width make the lines.
    EXPECT_EQ(messages->rowHeightFor(megabyte), cut);
    EXPECT_EQ(messages->rowHeightFor(QString(1024 * 1024, u'文')), cut);
    EXPECT_EQ(messages->rowHeightFor(QStringLiteral("行\n").repeated(100000)), cut);

    MsgList::instance()->getMsgList() = MsgInfo::getListJson(QVariantList{
        message(4, 3, megabyte),
        message(3, 3, QStringLiteral("第一行\n").repeated(1000)),
        message(2, 1, QStringLiteral("本周新增[影视原声]，快来挑选")),
        message(1, 3, QString(128 * 1024, u'铃')),
    });
    messages->onCallBackGetMsgList();
    plat::TableView* table = messages->tableMessage;
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    // The table must use the same limited height for its rows, while the short message in row 2
    // keeps a lower one.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), cut);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), cut);
    EXPECT_LT(table->rectForRowAtIndexPath({0, 2}).height(), cut);
    // Getting the cell and drawing the window put the long text through layout and painting, not
    // just through the height measure.
    ASSERT_TRUE(qobject_cast<UCMessageCell*>(table->cellForRowAtIndexPath({0, 0})));
    test::renderToPng(window.get(), QStringLiteral("account-messages-long"));
}

// The feedback box's placeholder is long enough to wrap: it shows whole,
// inside the box.
TEST_F(SettingsPages, TheFeedbackPlaceholderShowsWhole)
{
    auto* feed = open<FeedController>();
    plat::Label* placeholder = feed->lblPlaceHold;
    EXPECT_EQ(placeholder->text(), QStringLiteral("请输入反馈内容，并留下您的联系方式email或qq。"));
    // A label shows as many lines as its frame holds.
    const plat::TextLines whole(placeholder->text(), placeholder->font(), placeholder->frame().width(), 10);
    ASSERT_FALSE(whole.isCut());
    // A label limited to one line would cut the text however tall its frame is.
    EXPECT_NE(placeholder->numberOfLines(), 1);
    // Half a unit is allowed for rounding: two lines of 14.2 need 28.4, and a frame of 28 still
    // passes.
    EXPECT_GE(placeholder->frame().height() + 0.5, whole.lines().size() * QFontMetricsF(placeholder->font()).height())
        << whole.lines().size() << " lines";
    // The label's frame is in its parent's coordinates, so the box is the parent's size placed at
    // the origin.
    EXPECT_TRUE(QRectF(QPointF(), placeholder->parentWidget()->size()).contains(placeholder->frame())) << "inside the box";
    test::renderToPng(window.get(), QStringLiteral("account-feedback-placeholder"));
}

// Opens the remaining pages one over the other on the same stack, so each must work with the
// earlier ones still beneath it.
TEST_F(SettingsPages, HelpPagesFollowTheScrollAndTheOtherPagesRender)
{
    auto* help = open<HelpController>();
    EXPECT_EQ(help->pageControl->numberOfPages(), 5);
    // The dots only show the position; scrolling is what changes it.
    EXPECT_FALSE(help->pageControl->isUserInteractionEnabled());
    // The dot follows the nearest page: an offset of 2.4 page widths is still page 2, and 2.6 is
    // already page 3.
    help->scrollView->setContentOffset(QPointF(HelpController::kPageWidth * 2, 0));
    EXPECT_EQ(help->pageControl->currentPage(), 2);
    help->scrollView->setContentOffset(QPointF(HelpController::kPageWidth * 2.4, 0));
    EXPECT_EQ(help->pageControl->currentPage(), 2);
    help->scrollView->setContentOffset(QPointF(HelpController::kPageWidth * 2.6, 0));
    EXPECT_EQ(help->pageControl->currentPage(), 3);
    help->scrollView->setContentOffset(QPointF(0, 0));
    test::renderToPng(window.get(), QStringLiteral("account-help"));

    auto* about = open<AboutController>();
    EXPECT_EQ(about->lblTopTitle->text(), QStringLiteral("关于我们"));
    EXPECT_TRUE(about->lblTitle->text().contains(QStringLiteral(" v")));
    EXPECT_EQ(about->txtContent->text(), AboutController::aboutText(Global::currentTarget()));
    test::renderToPng(window.get(), QStringLiteral("account-about"));

    auto* feed = open<FeedController>();
    EXPECT_FALSE(feed->lblPlaceHold->isHidden());
    test::renderToPng(window.get(), QStringLiteral("account-feedback"));
    // Text set from code has to hide the placeholder as typing does.
    feed->setText(QStringLiteral("why?"));
    EXPECT_TRUE(feed->lblPlaceHold->isHidden());
    // The text is refused with an alert before it is sent, and it stays in the box.
    test::tapCenter(feed->btnSubmit);
    EXPECT_TRUE(test::alertSays(QStringLiteral("您的反馈内容存在特殊字符，\n请与我们客服联系，谢谢")));
    EXPECT_EQ(feed->text(), QStringLiteral("why?")) << "kept for correction";
    // The alert is closed before the next page opens, so it does not lie over the pages and
    // pictures that follow.
    test::topAlert()->onBtnOnlyClick();

    auto* legacy = open<HelpSetRingController>();
    EXPECT_EQ(legacy->tableViewSetting->numberOfSections(), 2);
    EXPECT_EQ(legacy->lblTopTitle->text(), QStringLiteral("设置"));
    test::renderToPng(window.get(), QStringLiteral("account-legacy-settings"));

    auto* more = open<MoreAppController>();
    auto product = std::make_shared<RecommendInfo>();
    product->rName = QStringLiteral("铃声助手");
    product->rSynopsis = QStringLiteral("更多好听的铃声");
    product->rUrl = QStringLiteral("http://127.0.0.1/store/1");
    // The list is filled by hand instead of being fetched; the same product twice is enough to
    // give two rows.
    more->listData = {product, product};
    more->loadData();
    EXPECT_EQ(more->tableViewApp->numberOfRowsInSection(0), 2);
    test::renderToPng(window.get(), QStringLiteral("account-more-apps"));
}
