#include "catalogue/pages/ActivityCaseListController.h"
#include "catalogue/pages/ActivityDetailController.h"
#include "catalogue/pages/ActivityExplainController.h"
#include "catalogue/pages/ActivityHomeController.h"
#include "core/Global.h"
#include "core/UserInfo.h"
#include "navigation/MainViewController.h"
#include "navigation/PageRegistry.h"
#include "platform/PushService.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/UserDefaults.h"
#include "shell/PageBase.h"
#include "tests/support/AppScenario.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The whole program: the activities tab shows the list, a row opens the
// detail page through the hub, and its banner the rules.
class ActivityTabScenario : public ::testing::Test
{
protected:
    void TearDown() override { PageRegistry::reset(); }
};

TEST_F(ActivityTabScenario, TheTabListsActivitiesAndTheHubOpensTheirPages)
{
    PageRegistry::add(QStringLiteral("ActivityHomeController"), [](QObject* p) { return new ActivityHomeController(p); });
    PageRegistry::add(QStringLiteral("ActivityDetailController"), [](QObject* p) { return new ActivityDetailController(p); });
    PageRegistry::add(QStringLiteral("ActivityExplainController"), [](QObject* p) { return new ActivityExplainController(p); });
    test::AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
    app.setGuideSeen();
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.waitForNoLoading());

    app.tap(app.home()->btnActivity);
    auto* list = app.home()->findChild<ActivityHomeController*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("act_getlist")));
    ASSERT_TRUE(test::waitUntil([&] { return list->_listData.size() == 6 && !list->_cmdGetActList; }, 20000));
    EXPECT_TRUE(list->view()->isVisible());

    // A second visit of the tab keeps the list.
    app.tap(app.home()->btnChimLorup);
    app.tap(app.home()->btnActivity);
    EXPECT_EQ(app.commandCount(QStringLiteral("act_getlist")), 1);

    const QRectF row = list->baseTableView->rectForRowAtIndexPath({0, 0});
    app.tapAt(list->baseTableView, QPointF(160, row.center().y() - list->baseTableView->contentOffset().y()));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
    auto* detail = qobject_cast<ActivityDetailController*>(app.topPage());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->_activityInfo, list->activityAt(0));
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("act_getworkslist")));
    ASSERT_TRUE(test::waitUntil([&] { return !detail->_listData.isEmpty(); }, 20000));
    // The list settles (its scroll to the resting place, the lock overlay gone).
    app.advance(1000);
    ASSERT_TRUE(test::waitUntil([] { return !PageBase::lockOverlay() || !PageBase::lockOverlay()->isVisible(); }));

    app.tap(detail->btnActivityPic);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityExplainController")));
    EXPECT_EQ(qobject_cast<ActivityExplainController*>(app.topPage())->_activityInfo, list->activityAt(0));
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("act_info")));

    // Back on the detail page its works search stays closed: no field takes
    // the keyboard that the page going away gave up.
    auto* rules = qobject_cast<ActivityExplainController*>(app.topPage());
    ASSERT_TRUE(rules->btnBack);
    app.tap(rules->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(detail->isShowSearchView());
}

// The home page's works entry: the hub opens the user's works and the page
// asks the server for them at once.
TEST_F(ActivityTabScenario, MyWorksOpenWithTheServersWorks)
{
    PageRegistry::add(QStringLiteral("ActivityCaseListController"),
                      [](QObject* p) { return new ActivityCaseListController(p); });
    test::AppScenario app;
    // The demo user with a verified number.
    const QString token = QStringLiteral("0d5e7a11c3b94f28a6e0d9b7c5f3a1e24b6d8f0a2c4e6b8d0f1a3c5e7b9d1f30");
    app.setProfileValue(QStringLiteral("pushToken"), token);
    plat::UserDefaults::setValue(
        Global::kPushTokenKey,
        plat::PushService::description(QByteArray::fromHex(token.toLatin1())).mid(1).chopped(1));
    plat::UserDefaults::synchronize();
    app.setGuideSeen();
    ASSERT_TRUE(app.launch());
    app.advance(1); // the push token arrives and starts the launch's login
    ASSERT_TRUE(test::waitUntil([] { return Global::getUserInfo() && Global::getUserInfo()->istruemobile() == 1; }));
    ASSERT_TRUE(app.waitForNoLoading());

    app.home()->onMyCaseClick();
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityCaseListController")));
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3);
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("act_getworkslist")));
}

} // namespace
