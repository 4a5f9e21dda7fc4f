// The program as a new user meets it: the demo server, the user's own device
// profile, the whole window, touches and typing.

#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/SearchHomeController.h"
#include "core/Global.h"
#include "core/UserInfo.h"
#include "navigation/MainViewController.h"
#include "navigation/MessageBadge.h"
#include "navigation/PallimorAppDelegate.h"
#include "navigation/QzMenuController.h"
#include "navigation/RootViewController.h"
#include "platform/PropertyList.h"
#include "platform/PushService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "shell/PageBase.h"
#include "tests/support/AppScenario.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using test::AppScenario;
using test::waitUntil;

namespace {

// The push token with which the demo server's user (verified number,
// ring-back tone service open) signs in.
const QString kDemoUserPushToken = QStringLiteral("0d5e7a11c3b94f28a6e0d9b7c5f3a1e24b6d8f0a2c4e6b8d0f1a3c5e7b9d1f30");

// The argument of every logged command line (the request log's fourth field).
QStringList argumentValues(const AppScenario& app, const QString& key)
{
    QStringList values;
    for (const QString& line : app.requestLog()) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 4)
            continue;
        const QUrlQuery query(fields.at(3));
        if (query.hasQueryItem(key))
            values << query.queryItemValue(key, QUrl::FullyDecoded).replace(u'+', u' ');
    }
    return values;
}

bool loginAlertShown()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* label = qobject_cast<plat::Label*>(w); label && label->isVisible()
            && label->text().contains(QStringLiteral("个人中心暂时无法登录")))
            return true;
    return false;
}

// What a finger at the middle of the view would touch: the view itself, or
// something over it.
bool reachable(QWidget* view)
{
    QWidget* top = view->window();
    const QPoint middle = view->mapTo(top, view->rect().center());
    QWidget* hit = top->childAt(middle);
    return hit && (hit == view || view->isAncestorOf(hit));
}

// Chinese comes from the input method as committed text.
void typeText(QWidget* editor, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

qreal windowY(QWidget* view, qreal y)
{
    return view->mapTo(view->window(), QPointF(0, y)).y();
}

} // namespace

// ---------------------------------------------------------------- device profile

TEST(FirstUse, AProfileOfTheUsersOwnWithoutVendorIdKeepsOneDeviceAcrossStarts)
{
    AppScenario app;
    // As the README invites: the push token (here the demo user's) and the
    // screen height, no vendor identifier.
    const QString profile = app.homePath() + QStringLiteral("/my-phone.plist");
    ASSERT_TRUE(plat::PropertyList::writeFile(profile, QVariantMap{{QStringLiteral("screenHeight"), 568},
                                                                   {QStringLiteral("pushToken"), kDemoUserPushToken}}));
    app.setProfileFile(profile);
    app.setGuideSeen();
    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(start == 0 ? app.launch() : app.relaunch());
        app.advance(1); // the push token arrives
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_crbt_spinfo"), start + 1)) << start;
        ASSERT_TRUE(waitUntil([] { return Global::isLogined(); }, 20000)) << start;
        EXPECT_FALSE(loginAlertShown()) << start;
    }
    const QStringList codes = argumentValues(app, QStringLiteral("usercode"));
    ASSERT_FALSE(codes.isEmpty());
    EXPECT_EQ(QSet<QString>(codes.cbegin(), codes.cend()).size(), 1) << codes.join(u' ').toStdString();
    // The user's file is left as written.
    EXPECT_FALSE(plat::PropertyList::readFile(profile).toMap().contains(QStringLiteral("vendorId")));
}

// ---------------------------------------------------------------- the launch's login

TEST(FirstUse, TheLaunchsOwnLoginWaitsForTheTokenAndReportsToTheLaunch)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("deliver"));
    app.setProfileValue(QStringLiteral("pushDelayMs"), 2000);
    app.setGuideSeen();
    ASSERT_TRUE(app.launch());
    // The home page's library loads meanwhile; no login goes out.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_adlist")));
    ASSERT_TRUE(app.waitForNoLoading());
    EXPECT_EQ(app.commandCount(QStringLiteral("login")), 0) << app.commands().join(u' ').toStdString();

    app.advance(2000);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("login")));
    // A new device's user has no verified number: the launch's after-login
    // step looks the number up by the subscriber identity.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("getphonebyimsi")));
    EXPECT_TRUE(PallimorAppDelegate::loginBack());
    app.advance(PallimorAppDelegate::kFirstLoginDelayMs);
    EXPECT_EQ(app.commandCount(QStringLiteral("login")), 1);
}

TEST(FirstUse, TheDemoUserSignsInWithTheTokenAndTheRingBackToneListIsFetched)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushToken"), kDemoUserPushToken);
    app.setGuideSeen();
    ASSERT_TRUE(app.launch());
    app.advance(1); // the push token arrives
    ASSERT_TRUE(waitUntil([] { return Global::isLogined() && Global::getUserInfo(); }, 20000));
    EXPECT_EQ(Global::getUserInfo()->istruemobile(), 1) << "the first start already signs in as the demo user";
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_crbt_list")));
    EXPECT_TRUE(argumentValues(app, QStringLiteral("type")).contains(QStringLiteral("2")));
    EXPECT_EQ(app.commandCount(QStringLiteral("login")), 1);
}

// ---------------------------------------------------------------- the home page's search

TEST(FirstUse, TheHomeSearchShowsItsBarAndListsToTheFootAtBothHeights)
{
    for (int height : {480, 568}) {
        SCOPED_TRACE(height);
        AppScenario app;
        app.setProfileValue(QStringLiteral("screenHeight"), height);
        app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        ASSERT_TRUE(app.waitForNoLoading());
        MainViewController* home = app.home();
        LibHomeController* library = home->libraryHome();
        ASSERT_TRUE(library && library->txtSearch);

        app.tap(library->txtSearch);
        ASSERT_TRUE(library->isShowSearchView());
        ASSERT_TRUE(app.waitForNoLoading());
        test::renderToPng(app.window(), QStringLiteral("first-use-home-search-%1").arg(height));
        EXPECT_TRUE(reachable(library->txtSearch->editor())) << "the field shows";
        EXPECT_TRUE(reachable(library->btnSearchCancel)) << "取消 shows";
        // The search page's lists end at the foot bar.
        SearchHomeController* search = library->_searchHome;
        for (QWidget* list : {static_cast<QWidget*>(search->scrollHotTag), static_cast<QWidget*>(search->baseTableView)})
            EXPECT_EQ(windowY(list, list->height()), windowY(home->viewFoot, 0));

        // Typing, searching with Return, correcting once the answer is in and
        // searching again. The server may log a search before the client has
        // put up its toast, so the log does not tell it is over.
        const auto answered = [&] { return !search->_cmdSearch; };
        app.tap(library->txtSearch);
        typeText(library->txtSearch->editor(), QStringLiteral("铃"));
        QTest::keyClick(library->txtSearch->editor(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil(answered, 20000));
        ASSERT_TRUE(app.waitForNoLoading());
        EXPECT_TRUE(reachable(library->txtSearch->editor()));
        QTest::keyClick(library->txtSearch->editor(), Qt::Key_Backspace);
        typeText(library->txtSearch->editor(), QStringLiteral("歌"));
        QTest::keyClick(library->txtSearch->editor(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil(answered, 20000));
        EXPECT_TRUE(argumentValues(app, QStringLiteral("key")).contains(QStringLiteral("歌")))
            << argumentValues(app, QStringLiteral("key")).join(u',').toStdString();
        ASSERT_TRUE(app.waitForNoLoading());

        app.tap(library->btnSearchCancel);
        EXPECT_FALSE(library->isShowSearchView());
        EXPECT_EQ(library->view()->frame(), QRectF(0, -50, 320, Global::adaptiveScreenHeith() + 410));
    }
}

// ---------------------------------------------------------------- smaller things

TEST(FirstUse, NoFieldTakesTheKeyboardAtLaunchAndTheGuideFillsTheWindow)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.hub()->startupChain()->viewFeatures);
    QWidget* guide = app.hub()->startupChain()->viewFeatures;
    test::renderToPng(app.window(), QStringLiteral("first-use-guide"));
    EXPECT_EQ(guide->mapTo(app.window(), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(guide->height(), app.window()->height());
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
}

TEST(FirstUse, TheUnreadBadgeStaysUnderTheGuideAndShowsOnTheHomeAfterIt)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushToken"), kDemoUserPushToken);
    ASSERT_TRUE(app.launch());
    StartupChain* chain = app.hub()->startupChain();
    ASSERT_TRUE(chain->viewFeatures);
    app.advance(1); // the push token arrives
    ASSERT_TRUE(waitUntil([] { return Global::isLogined(); }, 20000));
    // The messages come while the guide is up.
    app.advance(40000);
    ASSERT_TRUE(waitUntil([] { return Global::getMessageUnreadCount() > 9; }, 20000));
    auto* badge = app.window()->findChild<MessageBadge*>();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->lblMsgCount->text(), QString::number(Global::getMessageUnreadCount()));
    const QPoint spot = badge->mapTo(app.window(), badge->rect().center());
    QWidget* seen = app.window()->childAt(spot);
    EXPECT_TRUE(seen && (seen == chain->viewFeatures || chain->viewFeatures->isAncestorOf(seen)))
        << (seen ? seen->metaObject()->className() : "nothing");
    test::renderToPng(app.window(), QStringLiteral("first-use-guide-with-messages"));

    // The guide's start button: the home shows, with the badge on it.
    const int last = StartupChain::guidePictureCount(Global::currentTarget()) - 1;
    chain->myScroll->setContentOffset(QPointF(320.0 * last, 0));
    app.tap(chain->btnStart);
    ASSERT_TRUE(waitUntil([&] { return !chain->viewFeatures; }));
    QCoreApplication::processEvents();
    seen = app.window()->childAt(badge->mapTo(app.window(), badge->rect().center()));
    EXPECT_TRUE(seen && (seen == badge || badge->isAncestorOf(seen)))
        << (seen ? seen->metaObject()->className() : "nothing");
}

TEST(FirstUse, DraggingRightOnTheLibraryListOpensTheSideMenu)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
    app.setGuideSeen();
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.waitForNoLoading());
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "no caret in the search field";
    LibHomeController* library = app.home()->libraryHome();
    ASSERT_TRUE(waitUntil([&] { return library->baseTableView->numberOfRowsInSection(0) > 3; }, 20000));
    plat::TableView* list = library->baseTableView;
    // A row of the list, below the top panel.
    const QPointF from = list->mapFrom(app.window(), QPoint(20, 400));
    ASSERT_TRUE(list->rect().contains(from.toPoint()));
    const QPointF listOffset = list->contentOffset();
    app.drag(list, from, from + QPointF(200, 0), 1000);
    QzMenuController* menu = app.hub()->getMenuController();
    EXPECT_TRUE(menu->menuFlag() & QzMenuController::ShowingLeft);
    EXPECT_EQ(list->contentOffset(), listOffset);
    EXPECT_EQ(library->cellMenu(), nullptr) << "the drag is no tap on a row";
}
