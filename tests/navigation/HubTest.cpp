/*
 * Drives the page stack of a launched program through its RootViewController and checks which page
 * ends on top, how deep the stack is and whether a page object is reused. Typically a test
 * registers fake pages by name, calls an opener, waits until no transition runs and then reads the
 * stack. The side menu is the bottom entry, so a depth of 1 means nothing is open over it.
 * PageRegistry is shared between tests, so the Hub fixture resets it before and after its own.
 */
#include "core/Global.h"
#include "core/UserInfo.h"
#include "core/UserSPInfo.h"
#include "crbt/SPProc.h"
#include "navigation/MainViewController.h"
#include "navigation/PageRegistry.h"
#include "navigation/QzMenuController.h"
#include "navigation/RootViewController.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "shell/PageBase.h"
#include "tests/support/AppScenario.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using test::AppScenario;

namespace fake {

// A page of another subsystem, as its maker would give it.
class Page : public PageBase
{
    Q_OBJECT
public:
    using PageBase::PageBase;
};

// Differs from Page only in its class name, which lets StackQueries tell two stacked pages apart.
class OtherPage : public PageBase
{
    Q_OBJECT
public:
    using PageBase::PageBase;
};

} // namespace fake

namespace {

// A verified number with the carrier's ring-back tone and DIY functions open:
// the carrier processor lets the management page open.
void carrierFunctionsOpen()
{
    // Changes the current user in place when there is one, so its other fields are kept; a new
    // UserInfo is made only when Global holds none.
    auto user = Global::getUserInfo() ? Global::getUserInfo() : std::make_shared<UserInfo>();
    auto sp = std::make_shared<UserSPInfo>();
    sp->setSpcode(0);
    sp->setAreacode(QStringLiteral("010"));
    sp->setCrbtmax(10);
    sp->setIsonline(1);
    sp->setIsdiy(1);
    sp->setIsonlinetodiy(1);
    user->setSpinfo(sp);
    user->setIstruemobile(1);
    user->setIscrbt(true);
    user->setIsdiy(true);
    Global::setUserInfo(user);
    SPProc::changeSPWithSPInfo(sp);
}

class Hub : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the launch. With neither a token nor a failure reported, the first login
        // stays pending while the clock is not moved, so it does not run during a stack test.
        app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
        ASSERT_TRUE(app.launch());
        hub = app.hub();
        // Each test wires in the pages it opens.
        PageRegistry::reset();
    }
    void TearDown() override { PageRegistry::reset(); }

    static void wire(const QString& className)
    {
        PageRegistry::add(className, [](QObject* parent) { return new fake::Page(parent); });
    }
    bool settled() { return test::waitUntil([&] { return !hub->isTransitionRunning(); }); }
    int depth() const { return int(hub->allControllers().size()); }

    AppScenario app;
    RootViewController* hub = nullptr;
};

struct Opener
{
    QString page;
    std::function<void(RootViewController*)> open;
};

// PageRingDIY stands twice because two openers lead to it; a loop over the rows opens that page
// again after it was popped.
QList<Opener> openers()
{
    using R = RootViewController;
    return {
        {"PageRingDIY", [](R* h) { h->gotoDIYByCustomDiy(); }},
        {"PageRingDIY", [](R* h) { h->gotoRecordView(std::make_shared<TrackInfo>()); }},
        {"ContactHomeController", [](R* h) { h->gotoContactViewOnAddFriend(); }},
        {"LibHomeController", [](R* h) { h->gotoLibHomeView(); }},
        {"RingListController", [](R* h) { h->gotoRingListController_trk(std::make_shared<TrackInfo>()); }},
        {"LocalLibHomeController", [](R* h) { h->gotoLocalHomeViewOnDown(); }},
        {"ColorRingMainMgrController",
         [](R* h) {
             // The carrier processor has to let the manager open, so this comes first; the user
             // and carrier stay set for the rows that follow.
             carrierFunctionsOpen();
             h->gotoColorRingMgrView();
         }},
        {"CRBTReplaceController",
         [](R* h) { h->gotoReplaceCRBTViewWithTrk_contacts_replaceType(std::make_shared<TrackInfo>(), {}, 0); }},
        {"FriendDetailController", [](R* h) { h->gotoFriendDetailWithTid(-1); }},
        {"WeiboShareController", [](R* h) { h->gotoWeiboShared_action_supController_content({}, "hi"); }},
        {"UserCenterController", [](R* h) { h->gotoUserCenter_action({}); }},
        {"CheckTelController", [](R* h) { h->gotoCheckTel_action({}); }},
        {"BindViewController", [](R* h) { h->gotoBindController_action({}); }},
        {"ActivityDetailController", [](R* h) { h->gotoActivityDetail({}); }},
        {"ActivityCaseListController", [](R* h) { h->gotoActivityCaseList(); }},
        {"ActivityExplainController", [](R* h) { h->gotoActivityExplain({}); }},
        {"PaymentController", [](R* h) { h->popToPaymentHome_action_trk({}, nullptr); }},
        {"NotificationViewController", [](R* h) { h->gotoNotificationController_action_crbtInfo({}, {}); }},
    };
}

} // namespace

// Takes each opener through one round: push, compare, pop back to the menu. Every round starts at
// depth 1, so an opener that pushed twice would show as 3.
TEST_F(Hub, EveryOpenerBringsItsPageOnTopOfTheMenu)
{
    ASSERT_EQ(hub->allControllers().value(0), hub->getMenuController()) << "the side menu is the bottom entry";
    for (const Opener& o : openers()) {
        wire(o.page);
        o.open(hub);
        ASSERT_TRUE(settled());
        plat::ViewController* page = hub->keptPage(o.page);
        ASSERT_TRUE(page) << o.page.toStdString();
        EXPECT_EQ(hub->currentController(), page) << o.page.toStdString();
        EXPECT_EQ(depth(), 2) << o.page.toStdString();
        hub->doPopToRootViewControllerAnimated(false);
        ASSERT_TRUE(settled());
        EXPECT_EQ(hub->keptPage(o.page), page) << "kept for the next opening";
    }
}

// An opener whose page has no factory must leave the stack alone and log the missing name. The
// rounds pop nothing, because none of them should push and the depth stays 1 throughout.
TEST_F(Hub, APageNameNotWiredInOpensNothingAndIsLogged)
{
    test::LogCapture log;
    for (const Opener& o : openers()) {
        // Wired in at launch; the studio is made there with the DIY tab.
        if (PageRegistry::has(o.page) || o.page == QStringLiteral("PageRingDIY"))
            continue;
        o.open(hub);
        EXPECT_EQ(depth(), 1) << o.page.toStdString();
        EXPECT_TRUE(test::LogCapture::lines().contains(QStringLiteral("No page is named ") + o.page))
            << o.page.toStdString();
    }
    hub->popToLibHome();
    hub->openInnerBrowser(QStringLiteral("http://127.0.0.1/x"));
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(hub->currentController(), hub->getMenuController());
}

// The second opening finds its page already on top, so the stack stays at menu and page, depth 2,
// while the statistics point is still sent both times.
TEST_F(Hub, OpeningTheTopPageAgainPushesNothing)
{
    wire(QStringLiteral("UserCenterController"));
    hub->gotoUserCenter_action({});
    ASSERT_TRUE(settled());
    hub->gotoUserCenter_action({});
    ASSERT_TRUE(settled());
    EXPECT_EQ(depth(), 2);
    // Each opening sends the statistics point "30".
    EXPECT_TRUE(test::waitUntil([&] {
        // Requests arrive some time after the calls, so each poll counts the log afresh from 0 and
        // the wait ends on exactly 2.
        int points = 0;
        for (const QString& line : app.requestLog())
            points += line.contains(QStringLiteral("\trecord_point_upload\t")) && line.contains(QStringLiteral("point=30"));
        return points == 2;
    }));
}

// Follows the depth through both cases. popToDiy puts the studio on the menu: 2. The manager goes
// on top: 3, then the ring list: 4. Opening the manager again takes the ring list off, giving 3
// where another push would give 5.
TEST_F(Hub, PoppingToAPageNeverMadeMakesIt)
{
    wire(QStringLiteral("PageRingDIY"));
    wire(QStringLiteral("RingListController"));
    hub->popToDiy();
    ASSERT_TRUE(settled());
    plat::ViewController* studio = hub->getRingDiyController();
    EXPECT_EQ(hub->currentController(), studio);
    EXPECT_EQ(depth(), 2);

    // The ring-back tone manager already stacked is popped back to, not pushed again.
    carrierFunctionsOpen();
    wire(QStringLiteral("ColorRingMainMgrController"));
    hub->gotoColorRingMgrView();
    ASSERT_TRUE(settled());
    hub->gotoRingListController_trk(std::make_shared<TrackInfo>());
    ASSERT_TRUE(settled());
    EXPECT_EQ(depth(), 4);
    hub->gotoColorRingMgrView();
    ASSERT_TRUE(settled());
    EXPECT_EQ(depth(), 3);
    EXPECT_EQ(hub->currentController(), hub->keptPage(QStringLiteral("ColorRingMainMgrController")));
}

// Opens each page from two places. Over menu and CheckTel it is pushed as the third entry; Bind
// then makes four, and the second opening drops Bind again. Both times the list must hold the same
// three objects in the same order.
TEST_F(Hub, TheRingBackTonePagesGoOverTheirOpenerOrBackToWhereTheyAre)
{
    // Their openers push a page not stacked (the page that opened them stays
    // to come back to) and pop back to one that is.
    const QList<Opener> cases{
        {"ColorRingMainMgrController",
         [](RootViewController* h) {
             carrierFunctionsOpen();
             h->gotoColorRingMgrView();
         }},
        {"CRBTReplaceController",
         [](RootViewController* h) {
             h->gotoReplaceCRBTViewWithTrk_contacts_replaceType(std::make_shared<TrackInfo>(), {}, 0);
         }},
        {"CRBTSettingAfterDeletedController",
         [](RootViewController* h) {
             h->gotoSettingCRBTAfterDeletedViewWithTrk_contacts_replaceType(std::make_shared<TrackInfo>(), {}, 0);
         }},
    };
    wire(QStringLiteral("CheckTelController"));
    wire(QStringLiteral("BindViewController"));
    for (const Opener& c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        wire(c.page);
        hub->gotoCheckTel_action({});
        ASSERT_TRUE(settled());
        plat::ViewController* opener = hub->currentController();
        c.open(hub);
        ASSERT_TRUE(settled());
        const QList<plat::ViewController*> expected{hub->getMenuController(), opener, hub->keptPage(c.page)};
        EXPECT_EQ(hub->allControllers(), expected);
        hub->gotoBindController_action({});
        ASSERT_TRUE(settled());
        c.open(hub);
        ASSERT_TRUE(settled());
        EXPECT_EQ(hub->allControllers(), expected);
        hub->doPopToRootViewControllerAnimated(false);
        ASSERT_TRUE(settled());
    }
}

// With menu, CheckTel and Bind stacked, going back to a page that is not there swaps Bind for it
// and keeps CheckTel: three entries before, three after. Popping further or pushing on top would
// both break the comparison.
TEST_F(Hub, GoingBackToAPageNotStackedReplacesOnlyTheTopPage)
{
    struct Case
    {
        QString page;
        std::function<void(RootViewController*)> popTo;
    };
    const QList<Case> cases{
        {QStringLiteral("LibHomeController"), [](RootViewController* h) { h->popToLibHome(); }},
        {QStringLiteral("PageRingDIY"), [](RootViewController* h) { h->popToDiy(); }},
        {QStringLiteral("RingListController"), [](RootViewController* h) { h->popToRingList(); }},
        {QStringLiteral("UserCenterController"), [](RootViewController* h) { h->popToUserCenter(); }},
    };
    wire(QStringLiteral("CheckTelController"));
    wire(QStringLiteral("BindViewController"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        wire(c.page);
        hub->gotoCheckTel_action({});
        hub->gotoBindController_action({});
        ASSERT_TRUE(settled());
        plat::ViewController* below = hub->keptPage(QStringLiteral("CheckTelController"));
        c.popTo(hub);
        ASSERT_TRUE(settled());
        const QList<plat::ViewController*> expected{hub->getMenuController(), below, hub->keptPage(c.page)};
        EXPECT_EQ(hub->allControllers(), expected);
        hub->doPopToRootViewControllerAnimated(false);
        ASSERT_TRUE(settled());
    }
}

// The queries take the class name with its namespace, not the name a page is registered under. The
// stack is menu at 0, fake::Page at 1 and fake::OtherPage at 2, and a class not stacked gives -1.
TEST_F(Hub, StackQueries)
{
    wire(QStringLiteral("UserCenterController"));
    PageRegistry::add(QStringLiteral("CheckTelController"),
                      [](QObject* parent) { return new fake::OtherPage(parent); });
    hub->gotoUserCenter_action({});
    hub->gotoCheckTel_action({});
    ASSERT_TRUE(settled());
    EXPECT_TRUE(hub->isLastController(QStringLiteral("fake::OtherPage")));
    EXPECT_FALSE(hub->isLastController(QStringLiteral("fake::Page")));
    EXPECT_TRUE(hub->isControllerExist(QStringLiteral("fake::Page")));
    EXPECT_EQ(hub->controllerPostion(QStringLiteral("fake::Page")), 1);
    EXPECT_EQ(hub->controllerPostion(QStringLiteral("MainViewController")), -1);
    // Nothing lies below the menu and NoSuchPage is not stacked, so both calls return false and
    // leave OtherPage on top for the call after them.
    EXPECT_FALSE(hub->popToControllerBefore(QStringLiteral("QzMenuController"))) << "the bottom page";
    EXPECT_FALSE(hub->popToControllerBefore(QStringLiteral("NoSuchPage")));
    EXPECT_TRUE(hub->popToControllerBefore(QStringLiteral("fake::OtherPage")));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(hub->isLastController(QStringLiteral("fake::Page")));
}

// Unlike the pages above, a web page is not kept for reuse: a second address gets a second object,
// and the first is deleted once it leaves the stack.
TEST_F(Hub, EveryAddressGetsAFreshWebPage)
{
    wire(QStringLiteral("ZetWebViewController"));
    hub->openInnerBrowser(QStringLiteral("http://127.0.0.1/a"));
    ASSERT_TRUE(settled());
    QPointer<plat::ViewController> first = hub->innerViewController();
    hub->openInnerBrowser(QStringLiteral("http://127.0.0.1/b"));
    ASSERT_TRUE(settled());
    EXPECT_NE(hub->innerViewController(), first.data());
    EXPECT_EQ(depth(), 3) << "the first one stays stacked";
    hub->doPopToRootViewControllerAnimated(false);
    ASSERT_TRUE(settled());
    // Delivers any pending deferred deletion now, without waiting for an event loop to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "released once off the stack";
}

// False comes first because it leaves the stack at depth 1, ready for the true round without a
// pop. The same hub answers both ways, so the device value has to be read at the call.
TEST_F(Hub, InstallHelpOpensOnlyOnAJailbrokenDevice)
{
    wire(QStringLiteral("InstallDebController"));
    for (bool jailbroken : {false, true}) {
        plat::DeviceProfile::setValue(QStringLiteral("jailbroken"), jailbroken);
        hub->gotoInstallDebHome();
        ASSERT_TRUE(settled());
        EXPECT_EQ(depth(), jailbroken ? 2 : 1);
    }
}

// The studio page has one view that the DIY tab and the stack share. The test follows it from the
// tab onto the stack and back, comparing with the same pointer at each stop.
TEST(OneStudio, PushedItLeavesTheDiyTabAndComesBackToIt)
{
    PageRegistry::reset();
    PageRegistry::add(QStringLiteral("PageRingDIY"), [](QObject* parent) { return new fake::Page(parent); });
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
    app.setGuideSeen();
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.waitForNoLoading());
    RootViewController* hub = app.hub();
    MainViewController* home = app.home();
    plat::ViewController* studio = hub->getRingDiyController();
    ASSERT_TRUE(studio);

    app.tap(home->btnDIY);
    EXPECT_EQ(home->bodyContent(), studio->view());

    hub->gotoDIYByCustomDiy();
    ASSERT_TRUE(test::waitUntil([&] { return !hub->isTransitionRunning(); }));
    EXPECT_EQ(hub->currentController(), studio);
    // A widget has one parent at a time, so being under the hub's view means the studio has left
    // the tab.
    EXPECT_EQ(studio->view()->parentWidget(), hub->view()) << "one view, now on the stack";

    hub->doPopViewControllerAnimated(true);
    ASSERT_TRUE(test::waitUntil([&] { return !hub->isTransitionRunning(); }));
    EXPECT_EQ(home->bodyContent(), studio->view()) << "back in the DIY tab";

    PageRegistry::reset();
}

#include "HubTest.moc"
