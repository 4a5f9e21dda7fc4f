#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/SetAsActions.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTSetting.h"
#include "crbt/pages/NotificationViewController.h"
#include "crbt/SetCrbtInfo.h"
#include "navigation/MainViewController.h"
#include "navigation/PallimorAppDelegate.h"
#include "navigation/RootViewController.h"
#include "platform/ui/Button.h"
#include "shell/NormAlertView.h"
#include "shell/VJDialog.h"
#include "tests/support/AppScenario.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using test::AppScenario;

namespace {

// Every way the home page's body changes, on the system versions whose
// containers pass the appear notices on differently: the page that leaves
// is hidden and hears no ring-back tone event, the page that comes does.
class HomeBody : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        app.setProfileValue(QStringLiteral("systemVersion"), QString::fromLatin1(GetParam()));
        app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        ASSERT_TRUE(app.waitForNoLoading());
        home = app.home();
        library = home->libraryHome();
        ASSERT_NE(library, nullptr);
    }

    void tapTab(plat::Button* tab)
    {
        ASSERT_TRUE(app.waitForNoLoading()) << "a loading notice holds the taps";
        app.tap(tab);
        // The activity list locks the screen while it loads.
        ASSERT_TRUE(test::waitUntil([] { return !PageBase::lockOverlay() || !PageBase::lockOverlay()->isVisible(); }));
        ASSERT_TRUE(app.waitForNoLoading());
    }

    void link()
    {
        ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(
            QStringLiteral("gtdiy://x?action=diy&backurl=x"), QString()));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    }

    // A page over the home page, left by its 返回首页.
    void backHome()
    {
        app.hub()->gotoNotificationController_action_crbtInfo(plat::Action(), QVariant());
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController")));
        app.tap(qobject_cast<NotificationViewController*>(app.topPage())->btnHome);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    }

    // A setting that ended without success, as the manager reports it; the
    // alerts that say so, each answered.
    int failureAlertsOnASettingEvent()
    {
        auto tone = std::make_shared<TrackInfo>();
        tone->trkID = 1008;
        tone->trkName = QStringLiteral("目录铃声");
        tone->sourcetype = 2;
        const auto setting = std::make_shared<CRBTSetting>(SetCrbtInfo::fromTrack_contacts(tone, {}, false));
        setting->cancel();
        CRBTManager::instance()->notifyWithOperaiton(setting);
        app.advance(100);
        int alerts = 0;
        while (!VJDialog::dialogStack().isEmpty()) {
            auto* alert = qobject_cast<NormAlertView*>(VJDialog::dialogStack().last());
            if (!alert || alert->tag() != SetAsActions::kTagCrbtFailed)
                break;
            ++alerts;
            app.tap(alert->btnDetermine);
            app.advance(100);
        }
        EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
        return alerts;
    }

    AppScenario app;
    MainViewController* home = nullptr;
    LibHomeController* library = nullptr;
};

// What a person does to change the body: a foot tab, a link, 返回首页 on a page over the home.
enum class Step { LibraryTab, DiyTab, ActivityTab, FriendsTab, Link, Home };

struct BodyChange
{
    const char* name;
    QList<Step> steps;
    bool studioShows;
    bool libraryShows;
};

} // namespace

TEST_P(HomeBody, OnlyThePageShownHearsARingBackToneEvent)
{
    using enum Step;
    const QList<BodyChange> changes{
        {"the DIY tab", {DiyTab}, true, false},
        {"the library tab", {LibraryTab}, false, true},
        {"the activity tab", {ActivityTab}, false, false},
        {"the friends tab", {FriendsTab}, false, false},
        {"a link over the library tab", {LibraryTab, Link}, true, false},
        {"a link over the DIY tab", {DiyTab, Link}, true, false},
        {"a link over the activity tab", {ActivityTab, Link}, true, false},
        {"a link over the friends tab", {FriendsTab, Link}, true, false},
        {"home over a link over the library tab", {LibraryTab, Link, Home}, true, false},
        {"home over the activity tab", {ActivityTab, Home}, false, false},
        {"home over the library tab", {LibraryTab, Home}, false, true},
        {"the library tab after a link", {Link, LibraryTab}, false, true},
    };
    for (const BodyChange& change : changes) {
        SCOPED_TRACE(change.name);
        for (Step step : change.steps) {
            switch (step) {
            case LibraryTab: tapTab(home->btnChimLorup); break;
            case DiyTab: tapTab(home->btnDIY); break;
            case ActivityTab: tapTab(home->btnActivity); break;
            case FriendsTab: tapTab(home->btnUserManager); break;
            case Link: link(); break;
            case Home: backHome(); break;
            }
            if (HasFatalFailure())
                return;
        }
        EXPECT_EQ(library->view()->isVisible(), change.libraryShows);
        EXPECT_EQ(app.hub()->getRingDiyController()->view()->isVisible(), change.studioShows);
        // The studio answers only the settings of its own work: the library
        // alone may hear a setting of a catalogue tone.
        EXPECT_EQ(failureAlertsOnASettingEvent(), int(change.libraryShows))
            << "an alert only from the library, and only while it shows";
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, HomeBody, ::testing::Values("7.0", "4.3"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("system") + std::string(info.param).substr(0, 1);
                         });
