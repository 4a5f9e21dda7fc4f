/*
 * Launches the whole app through AppScenario and works its home page by taps, drags and direct
 * calls, then checks what the window shows. The fixture launches the app, takes borrowed pointers
 * to the home page and the menu container, and waits out the first loading notice, because a tap
 * made under that notice is lost. Tests steer the page through Global's setup category and unread
 * count and read the effect back from the widgets. Checks that follow a load, a page change or an
 * animated slide wait first; the others expect the change to be complete when the call returns.
 */
#include "catalogue/pages/LibHomeController.h"
#include "core/Global.h"
#include "navigation/MainViewController.h"
#include "navigation/MessageBadge.h"
#include "navigation/PallimorAppDelegate.h"
#include "navigation/QzMenuController.h"
#include "navigation/RootViewController.h"
#include "platform/Outside.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "shell/PageBase.h"
#include "shell/XRSegmentControl.h"
#include "tests/support/AppScenario.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"

#include <QFontMetricsF>
#include <functional>
#include <gtest/gtest.h>

using test::AppScenario;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own launched app, the
// library tab showing and the menu closed.
class HomePage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profile values and the guide flag are set before launch(), so that the start already
        // runs with them. A failed ASSERT in SetUp keeps the test body from running, which is why
        // the tests use home and menu without checking them.
        app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        home = app.home();
        ASSERT_NE(home, nullptr);
        menu = app.hub()->getMenuController();
        // The library's first load shows a loading notice that holds touches.
        ASSERT_TRUE(app.waitForNoLoading());
    }

    // The class of the page the body shows.
    QString shownPage() const
    {
        // The page is found by comparing view pointers: the controller whose view is the body's
        // current content is the one shown. The studio is added by hand because a search below
        // home need not find it. The result is an empty string when the body has no content or no
        // controller owns it.
        QList<plat::ViewController*> pages = home->findChildren<plat::ViewController*>();
        // The one studio is the hub's: the DIY tab borrows it.
        pages << app.hub()->getRingDiyController();
        for (plat::ViewController* page : std::as_const(pages))
            if (page && home->bodyContent() && page->view() == home->bodyContent())
                return QString::fromLatin1(page->metaObject()->className());
        return QString();
    }

    // Left edge of the home view: 0 with the menu closed, 260 with the left menu open.
    qreal homeX() const { return home->view()->frame().x(); }
    // Tests one bit, since menuFlag() is a set of flags and may hold others.
    bool leftOpen() const { return menu->menuFlag() & QzMenuController::ShowingLeft; }

    // Declared before the pointers, which lead into the app it launched and must not be used once
    // it is gone.
    AppScenario app;
    MainViewController* home = nullptr;
    QzMenuController* menu = nullptr;
};

} // namespace

TEST_F(HomePage, SegmentsPickTheSetupCategoryAndReloadTheLibrary)
{
    struct Case
    {
        int segment;
        int category;
        QString libraryTitle;
    };
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3) << "the ring-back tone at start";
    LibHomeController* library = home->libraryHome();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->lblTopTitle->text(), QStringLiteral("选取彩铃"));
    // Segment 0 comes last because its category, 3, is already current at the start; tapped first,
    // it would show no change.
    const QList<Case> cases{{1, 1, QStringLiteral("选取来电铃声")}, {2, 2, QStringLiteral("选取短信铃声")},
                            {0, 3, QStringLiteral("选取彩铃")}};
    for (const Case& c : cases) {
        // Raised before each tap, so that finding it false afterwards shows that this very tap
        // cleared it.
        Global::setEditRingtoneState(true);
        // The segments are tapped 48 points apart: x 24, 72 and 120 for segments 0, 1 and 2.
        app.tapAt(home->segmentedControl(), QPointF(24 + 48 * c.segment, 14));
        EXPECT_EQ(home->getIndexOfSegment(), c.segment);
        EXPECT_EQ(home->currentSegmentIndex, c.segment);
        EXPECT_EQ(Global::getCurrentSetupCategory(), c.category);
        EXPECT_FALSE(Global::isEditRingtoneState());
        // The library reloads for the new category.
        EXPECT_EQ(library->lblTopTitle->text(), c.libraryTitle);
        ASSERT_TRUE(app.waitForNoLoading());
    }
}

TEST_F(HomePage, FootTabsShowTheirPages)
{
    struct Case
    {
        plat::Button* tab;
        QString page;
        QString title;
        bool segment;
    };
    EXPECT_EQ(shownPage(), QStringLiteral("LibHomeController")) << "the library tab shows at start";
    // The library tab already shows, so it is tapped last and every tap in the loop is a real
    // change of page. Its title stays empty because the segmented control stands there instead,
    // and the title check is skipped.
    const QList<Case> cases{
        {home->btnDIY, QStringLiteral("PageRingDIY"), QStringLiteral("DIY"), false},
        {home->btnActivity, QStringLiteral("ActivityHomeController"), QStringLiteral("活动"), false},
        {home->btnUserManager, QStringLiteral("FriendManagerController"), QStringLiteral("好友设置"), false},
        {home->btnChimLorup, QStringLiteral("LibHomeController"), QString(), true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(app.waitForNoLoading()) << "a loading notice holds the taps";
        app.tap(c.tab);
        EXPECT_EQ(shownPage(), c.page);
        EXPECT_EQ(home->bottomBtnTag(), c.tab->tag());
        // Checks all four tabs each time, so a tab left selected from the step before is caught as
        // well.
        for (plat::Button* tab : {home->btnChimLorup, home->btnDIY, home->btnActivity, home->btnUserManager})
            EXPECT_EQ(tab->isSelected(), tab == c.tab) << c.page.toStdString();
        EXPECT_EQ(home->segmentedControl()->isVisible(), c.segment);
        if (!c.segment) {
            EXPECT_EQ(home->lblTopTitle->text(), c.title);
        }
        // Counts direct children only, as a page's own inner widgets would otherwise be included.
        // A page left behind by the previous tab would make it 2.
        EXPECT_EQ(home->viewBody->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1)
            << "one page in the body at a time";
    }
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3);

    // A second tap on the selected DIY tab changes nothing.
    app.tap(home->btnDIY);
    // The content pointer is kept to show that the second tap does not replace the studio. The
    // category is moved to 1 between the taps, so a second tap that ran the tab change again and
    // set the category would show in the last check.
    QWidget* studio = home->bodyContent();
    Global::setSetupCategory(1);
    app.tap(home->btnDIY);
    EXPECT_EQ(home->bodyContent(), studio);
    EXPECT_EQ(Global::getCurrentSetupCategory(), 1);
}

TEST_F(HomePage, UnreadBadgeShowsTheCount)
{
    struct Case
    {
        int count;
        bool shown;
        QString text;
    };
    // The cases sit on both sides of each limit: 0 hides the badge, 1 to 9 print the digit, and
    // from 10 on it reads "N".
    for (const Case& c : {Case{0, false, {}}, Case{1, true, "1"}, Case{9, true, "9"}, Case{10, true, "N"},
                          Case{125, true, "N"}}) {
        Global::setMessageUnreadCount(c.count);
        EXPECT_EQ(home->lblSmall->isVisible(), c.shown) << c.count;
        if (c.shown) {
            EXPECT_EQ(home->lblSmall->text(), c.text) << c.count;
        }
    }
    // Without the settings button (the friends' edit mode) the badge hides.
    home->doShowDoneBtn();
    // The count is still 125 from the last case, so the badge can be hidden here only by the
    // change of buttons.
    EXPECT_FALSE(home->lblSmall->isVisible());
}

TEST_F(HomePage, TheHubsBadgeLeavesTheSettingsTitleReadable)
{
    Global::setMessageUnreadCount(1);
    auto* badge = app.window()->findChild<MessageBadge*>();
    ASSERT_NE(badge, nullptr);
    const QFontMetricsF metrics(home->btnSet->font());
    // The rectangle covers the drawn words rather than the whole button: text width by line
    // height, centred in the button and then moved into window coordinates. The badge may lie over
    // the button's empty margin, but not over the words.
    QRectF title(QPointF(), QSizeF(metrics.horizontalAdvance(home->btnSet->title()), metrics.height()));
    title.moveCenter(home->btnSet->rect().center());
    title.translate(home->btnSet->mapTo(app.window(), QPoint()));
    // This badge prints the number itself, unlike the home page's own label with its "N", so 10
    // and 99 try it with two digits.
    for (int count : {1, 9, 10, 99}) {
        Global::setMessageUnreadCount(count);
        ASSERT_TRUE(badge->isVisible()) << count;
        const QRectF shown(badge->mapTo(app.window(), QPoint()), badge->size());
        EXPECT_FALSE(shown.intersects(title)) << count;
    }
}

TEST_F(HomePage, TheHubsBadgeComesBackWithTheHomeAfterAPushedPage)
{
    Global::setMessageUnreadCount(33);
    auto* badge = app.window()->findChild<MessageBadge*>();
    ASSERT_NE(badge, nullptr);
    // The badge is what a finger finds at its place.
    auto badgeOnTop = [&] {
        // mapTo() needs the window to be an ancestor of the badge, so that is checked before any
        // point is mapped. childAt() then gives the topmost visible widget at the badge's centre,
        // which may be the badge or a label inside it.
        if (!app.window()->isAncestorOf(badge) || !badge->isVisible())
            return false;
        QWidget* seen = app.window()->childAt(badge->mapTo(app.window(), badge->rect().center()));
        return seen && (seen == badge || badge->isAncestorOf(seen));
    };
    ASSERT_TRUE(badgeOnTop());
    LibHomeController* library = home->libraryHome();
    ASSERT_NE(library, nullptr);
    struct Case
    {
        QString page;
        std::function<void()> open;
    };
    const QList<Case> cases{
        {QStringLiteral("RingListController"),
         [&] {
             app.tap(library->btnType);
             // The row tapped below must exist first, so the list data is awaited before the
             // loading notice is.
             ASSERT_TRUE(test::waitUntil([&] { return !library->_listLibData.isEmpty(); }));
             ASSERT_TRUE(app.waitForNoLoading());
             app.tapRow(library->baseTableView, 0);
         }},
        {QStringLiteral("AccountHomeController"), [&] { app.tap(home->btnSet); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        c.open();
        ASSERT_TRUE(app.waitForTopPage(c.page));
        ASSERT_TRUE(app.waitForNoLoading());
        EXPECT_FALSE(badgeOnTop()) << "the page covers it";
        auto* page = qobject_cast<PageBase*>(app.topPage());
        ASSERT_TRUE(page && page->btnBack);
        app.tap(page->btnBack);
        // The home page is not itself the top page: it lives in the menu container, so a return to
        // it is seen as QzMenuController on top.
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
        EXPECT_TRUE(badgeOnTop());
        EXPECT_EQ(badge->lblMsgCount->text(), QStringLiteral("33"));
    }
    test::renderToPng(app.window(), QStringLiteral("home-badge-after-pages"));
    // Read, it goes; a new message brings it back.
    Global::setMessageUnreadCount(0);
    EXPECT_FALSE(badgeOnTop());
    Global::setMessageUnreadCount(1);
    EXPECT_TRUE(badgeOnTop());
    EXPECT_EQ(badge->lblMsgCount->text(), QStringLiteral("1"));
}

// The home page on a screen of each height.
class HomePageScreens : public HomePage, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // Must come before HomePage::SetUp(), which launches the app; a height set later would
        // miss the start.
        app.setProfileValue(QStringLiteral("screenHeight"), GetParam());
        HomePage::SetUp();
    }
};

// 作品 shows while the 活动 tab does, beside 设置, clear of the title and of
// both unread badges, and opens the user's works.
TEST_P(HomePageScreens, TheActivityTabOffersMyWorks)
{
    // A count above 0 puts up both unread badges, so the overlap checks below compare against
    // badges that really show.
    Global::setMessageUnreadCount(3);
    auto* badge = app.window()->findChild<MessageBadge*>();
    ASSERT_NE(badge, nullptr);
    // Rectangles in window coordinates can be compared even when the widgets have different
    // parents.
    const auto onWindow = [&](QWidget* w) { return QRectF(w->mapTo(app.window(), QPoint()), w->size()); };
    // A finger on the button's middle touches the button.
    const auto underFinger = [&](QWidget* w) {
        QWidget* seen = app.window()->childAt(w->mapTo(app.window(), w->rect().center()));
        return seen && (seen == w || w->isAncestorOf(seen));
    };
    struct Case
    {
        plat::Button* tab;
        bool works;
    };
    // The activity tab comes back between the other tabs, so the button has to appear anew each
    // time and hide on the way to each of the three others.
    const QList<Case> cases{{home->btnActivity, true}, {home->btnDIY, false},      {home->btnActivity, true},
                            {home->btnUserManager, false}, {home->btnActivity, true}, {home->btnChimLorup, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab->title().toStdString());
        ASSERT_TRUE(app.waitForNoLoading()) << "a loading notice holds the taps";
        app.tap(c.tab);
        // The activity list locks the screen while it loads.
        ASSERT_TRUE(test::waitUntil([] { return !PageBase::lockOverlay() || !PageBase::lockOverlay()->isVisible(); }));
        ASSERT_TRUE(app.waitForNoLoading());
        EXPECT_EQ(home->btnMyCase->isVisible(), c.works);
        EXPECT_TRUE(underFinger(home->btnSet));
        EXPECT_TRUE(home->lblSmall->isVisible());
        EXPECT_TRUE(badge->isVisible());
    }

    // A link's free recording takes the body over the 活动 tab.
    app.tap(home->btnActivity);
    // Makes sure the button was there before the link, as otherwise finding it hidden afterwards
    // would prove nothing. The link changes the body without a tap on a tab, a separate way by
    // which the button has to go.
    ASSERT_TRUE(home->btnMyCase->isVisible());
    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(QStringLiteral("gtdiy://x?action=diy"),
                                                                                   QString()));
    EXPECT_EQ(shownPage(), QStringLiteral("PageRingDIY"));
    EXPECT_FALSE(home->btnMyCase->isVisible());

    app.tap(home->btnActivity);
    ASSERT_TRUE(home->btnMyCase->isVisible());
    EXPECT_EQ(home->btnMyCase->title(), QStringLiteral("作品"));
    EXPECT_TRUE(underFinger(home->btnMyCase));
    const QRectF works = onWindow(home->btnMyCase);
    for (QWidget* other : {static_cast<QWidget*>(home->btnSet), static_cast<QWidget*>(home->lblSmall),
                           static_cast<QWidget*>(badge)})
        EXPECT_FALSE(works.intersects(onWindow(other))) << other->metaObject()->className();
    const QFontMetricsF metrics(home->lblTopTitle->font());
    // Measured from the text, as the label may be wider than the words it draws.
    QRectF title(QPointF(), QSizeF(metrics.horizontalAdvance(home->lblTopTitle->text()), metrics.height()));
    title.moveCenter(onWindow(home->lblTopTitle).center());
    EXPECT_FALSE(works.intersects(title)) << "活动 stays readable";
    test::renderToPng(app.window(), QStringLiteral("home-activity-%1").arg(GetParam()));

    app.tap(home->btnMyCase);
    EXPECT_TRUE(app.waitForTopPage(QStringLiteral("ActivityCaseListController")));
    test::renderToPng(app.window(), QStringLiteral("my-works-%1").arg(GetParam()));
}

// The height becomes the end of each test's name, for example TheActivityTabOffersMyWorks/480.
INSTANTIATE_TEST_SUITE_P(Heights, HomePageScreens, ::testing::Values(480, 568),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

TEST_F(HomePage, SideMenuOpensByDragAndButtonAndClosesByTap)
{
    // A slow drag to x 200 opens the left menu: the rest of the way in
    // (260 - 200) / 260 of 0.3 s, without a bounce.
    app.drag(home->view(), QPointF(20, 200), QPointF(220, 200), 1000);
    EXPECT_TRUE(leftOpen());
    EXPECT_EQ(homeX(), 260);
    // With 60 of 260 points left the slide takes about 0.069 s. The tolerance leaves room for a
    // release that is not exactly at x 200.
    EXPECT_NEAR(menu->lastSettleDuration(), (260.0 - 200.0) / 260.0 * 0.3, 0.002);
    EXPECT_FALSE(menu->lastSettleBounced());
    EXPECT_TRUE(home->viewMask->isVisible());
    ASSERT_TRUE(menu->leftViewController());
    // The menu's view is in the container only while the menu is open; after closing, its parent
    // is expected to be null.
    EXPECT_EQ(menu->leftViewController()->view()->parentWidget(), menu->view());

    // A tap on the 60 points still visible closes it.
    app.tapAt(home->view(), QPointF(30, 200));
    EXPECT_FALSE(leftOpen());
    EXPECT_EQ(homeX(), 0);
    EXPECT_FALSE(home->viewMask->isVisible());
    EXPECT_EQ(menu->leftViewController()->view()->parentWidget(), nullptr);

    // The menu button opens it; tapping the strip where the button now sits closes it.
    app.tap(home->btnMenu());
    EXPECT_TRUE(leftOpen());
    EXPECT_EQ(homeX(), 260);
    app.tap(home->btnMenu());
    EXPECT_FALSE(leftOpen());
    EXPECT_EQ(homeX(), 0);

    // Opening twice leaves one menu view in the container.
    menu->showLeftController(false);
    menu->showLeftController(false);
    // The two are the home view and the left menu's view; a menu view added again would make
    // three.
    EXPECT_EQ(menu->view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 2);
    menu->showRootController(false);
}

TEST_F(HomePage, DragsThatMustNotMoveTheHomePage)
{
    struct Case
    {
        const char* what;
        QPointF from, to;
        int ms;
    };
    // The first case covers 200 points in 100 ms, which is 2000 points per second. The same path
    // in 1000 ms runs at 200 and does open the menu, so speed alone makes the difference.
    for (const Case& c : {Case{"a drag starting faster than 600 points per second", {20, 200}, {220, 200}, 100},
                          Case{"a leftward drag with no right menu", {220, 200}, {20, 200}, 1000},
                          Case{"a vertical drag", {100, 100}, {110, 300}, 1000}}) {
        app.drag(home->view(), c.from, c.to, c.ms);
        EXPECT_FALSE(leftOpen()) << c.what;
        EXPECT_EQ(homeX(), 0) << c.what;
    }
    // With the recognisers off no drag acts.
    menu->setMenuEnable(false);
    // This is the slow drag that opens the menu when the recognisers are on, so a home page that
    // stays at 0 shows that the switch took effect.
    app.drag(home->view(), QPointF(20, 200), QPointF(220, 200), 1000);
    EXPECT_EQ(homeX(), 0);
    menu->setMenuEnable(true);
}

TEST_F(HomePage, ReleaseSpeedAndDirectionDecideTheSlide)
{
    // A flick of 1300 points per second opens with a bounce in 260 / 1300 + 0.3 s.
    menu->pan(QzMenuController::PanState::Began, {}, QPointF(100, 0));
    // pan() is called directly with the distance moved and the speed, which gives exact values
    // that a simulated drag would not. At 40 of 260 points the page is still near the closed end,
    // so it is the speed that opens it.
    menu->pan(QzMenuController::PanState::Changed, QPointF(40, 0), QPointF(1300, 0));
    menu->pan(QzMenuController::PanState::Ended, QPointF(40, 0), QPointF(1300, 0));
    EXPECT_TRUE(menu->lastSettleBounced());
    // 260 / 1300 + 0.3 gives 0.5 s. The duration is known as soon as the drag ends, while the
    // position has to be waited for below.
    EXPECT_NEAR(menu->lastSettleDuration(), 260.0 / 1300.0 + 0.3, 1e-9);
    ASSERT_TRUE(test::waitUntil([&] { return leftOpen() && homeX() == 260; }));

    // A drag that turns back before the release closes it again.
    menu->pan(QzMenuController::PanState::Began, {}, QPointF(100, 0));
    // Distances count from the start of the drag, so -60 takes the open page from 260 to 200. A
    // rightward drag released at 200 opens the menu; here the leftward speed at the release closes
    // it.
    menu->pan(QzMenuController::PanState::Changed, QPointF(-30, 0), QPointF(100, 0));
    menu->pan(QzMenuController::PanState::Changed, QPointF(-60, 0), QPointF(-100, 0));
    menu->pan(QzMenuController::PanState::Ended, QPointF(-60, 0), QPointF(-100, 0));
    ASSERT_TRUE(test::waitUntil([&] { return !leftOpen() && homeX() == 0; }));
}

TEST(HomePagePicture, LooksFinishedOnBothScreens)
{
    for (int height : {480, 568}) {
        // Created inside the loop, so that each height gets an app of its own, launched after the
        // height is set.
        AppScenario app;
        app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
        app.setProfileValue(QStringLiteral("screenHeight"), height);
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        // The loading count can also be 0 before the library has begun to load, so its request is
        // awaited first.
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_partlist")));
        ASSERT_TRUE(test::waitUntil([] { return PageBase::loadingCount() == 0; }));
        Global::setMessageUnreadCount(3);
        EXPECT_EQ(app.window()->height(), height);
        // The foot bar sits at the bottom of the window.
        EXPECT_EQ(app.home()->viewFoot->mapTo(app.window(), QPoint(0, 50)).y(), height);
        test::renderToPng(app.window(), QStringLiteral("home-%1").arg(height));
        app.tap(app.home()->btnMenu());
        test::renderToPng(app.window(), QStringLiteral("home-menu-%1").arg(height));
    }
}

TEST_F(HomePage, AdvertisementLinksByKind)
{
    struct Case
    {
        QString link;
        qint64 partid;
        QString name;
    };
    // The link is split at its first bar only: "7|a|b" gives the id 7 and the name "a|b". Without
    // a bar there is still a track, with id 0 and an empty name.
    for (const Case& c : {Case{"12|新歌速递", 12, "新歌速递"}, Case{"7|a|b", 7, "a|b"}, Case{"no bar", 0, {}}}) {
        const TrackInfoPtr track = MainViewController::trackFromAdLink(c.link);
        EXPECT_EQ(track->partid, c.partid) << c.link.toStdString();
        EXPECT_EQ(track->trkName, c.name) << c.link.toStdString();
    }
    // Kind 1 opens the address outside, only for the allowed schemes.
    const auto opened = [] {
        int count = 0;
        // Each matching record adds 1, as the comparison's bool counts as a number. The sum covers
        // all records so far, so a refused link shows as a count that stays at 1.
        for (const QVariant& record : plat::Outside::records())
            count += record.toMap().value(QStringLiteral("kind")).toString() == QStringLiteral("openUrl");
        return count;
    };
    home->onBtnDivContentClick(1, QStringLiteral("https://example.com/promo"));
    EXPECT_EQ(opened(), 1);
    home->onBtnDivContentClick(1, QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(opened(), 1);
    // Kind 2 opens the ring list in the ring-back tone category.
    Global::setSetupCategory(1);
    home->onBtnDivContentClick(2, QStringLiteral("12|x"));
    // The category was set to 1 just before, so reading 3 shows that the click changed it. It is
    // read at once, while the page is waited for.
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3);
    EXPECT_TRUE(app.waitForTopPage(QStringLiteral("RingListController")));
}
