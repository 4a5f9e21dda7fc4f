#include "catalogue/MarketingManager.h"
#include "core/setUtil.h"
#include "crbt/pages/PaymentController.h"
#include "platform/Reachability.h"
#include "navigation/StartupChain.h"
#include "platform/Settings.h"
#include "tests/scenarios/StudioScenario.h"

namespace {

using namespace studioscenario;

const QString kLink = QStringLiteral("gtdiy://x?action=diy&name=A&code=1000&backurl=x");
const QString kLoginFailed = QStringLiteral("个人中心暂时无法登录");
const QString kNoNetwork = QStringLiteral("无法连接到网络，请检查您的网络设置");

// What is open when the link comes; its answer would release or change something.
enum class Open {
    // The launch's login failed: "个人中心暂时无法登录" (取消 / 重试).
    LoginFailure,
    // The network went away: "无法连接到网络…" (知道了), shown once until answered.
    NetworkAlert,
    // The ring-back tone wizard, presented, its opening request on its way.
    Wizard,
};

struct Row
{
    const char* name;
    Open open;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// A link ends the question, sheet or presented page on screen; its owner
// lets go of what it held for the answer, as its cancel does, and nothing of
// it comes back over the link's studio.
class LinkEndsQuestion : public StudioScenario, public ::testing::WithParamInterface<Row>
{
protected:
    void TearDown() override
    {
        StudioScenario::TearDown();
        plat::Settings::clearOverrides();
        plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::ReachableViaWiFi);
        PaymentController::resetForTesting();
    }

    // Whether the condition comes true while the program runs on for a few
    // seconds, its clock moving with it.
    bool comesTrue(const std::function<bool()>& condition)
    {
        return waitUntil(
            [&] {
                app.advance(100);
                return condition();
            },
            3000);
    }

    // The link; its studio on top, nothing of the page under it shown over it.
    PageRingDIY* follow()
    {
        if (!app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString())
            || !app.waitForTopPage(QStringLiteral("PageRingDIY"), 20000))
            return nullptr;
        app.advance(500);
        EXPECT_EQ(VJDialog::dialogStack().size(), 0) << topAlertText();
        return studio();
    }

    static void report(plat::Reachability::Status status)
    {
        plat::Reachability::instance()->setStatusForTesting(status);
    }

    // The verified user's ring-back tone and DIY functions closed at the
    // carrier, which opens them on the service password; the wizard
    // presented over a ring list, the password typed, the opening request
    // held at the server.
    PaymentController* wizardOpening()
    {
        app.setServerArgs({QStringLiteral("--test-control"), QStringLiteral("--services-closed"),
                           QStringLiteral("--crbt-route"), QStringLiteral("2"), QStringLiteral("--check-phone-mode"),
                           QStringLiteral("2"), QStringLiteral("--diy-route"), QStringLiteral("10")});
        app.setVerifiedUser();
        // No background tracks are cached: their notices would cover the wizard's.
        plat::UserDefaults::setValue(setUtil::kAutoCacheSongKey, false);
        plat::UserDefaults::synchronize();
        EXPECT_TRUE(app.launchSignedIn());
        EXPECT_TRUE(app.waitForNoLoading());
        RingListController* list = openRingList(RingBack);
        if (!list || !pressMenu(list, firstToneRow(list), QStringLiteral("设为默认彩铃")))
            return nullptr;
        NormAlertView* confirm = steps::topAlert();
        if (!confirm || confirm->tag() != SetAsActions::kTagDefault)
            return nullptr;
        app.tap(confirm->btnDetermine);
        if (!app.waitForTopPage(QStringLiteral("PaymentController")) || !app.waitForNoLoading())
            return nullptr;
        auto* wizard = qobject_cast<PaymentController*>(app.topPage());
        wizard->txtCode->setText(QStringLiteral("432100"));
        EXPECT_TRUE(app.server().hold(QStringLiteral("open_crbt")));
        app.tap(wizard->btnOpenSer);
        EXPECT_TRUE(waitUntil([&] { return app.server().held(QStringLiteral("open_crbt")) == 1; }, 20000));
        return wizard;
    }
};

TEST_P(LinkEndsQuestion, TheOwnerLetsGoOfWhatTheAnswerWouldHaveReleased)
{
    switch (GetParam().open) {
    case Open::LoginFailure: {
        app.setVerifiedUser();
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        // The server refuses the launch's login for its signature.
        plat::Settings::setOverride(QStringLiteral("signkey"), QStringLiteral("wrong"));
        app.advance(1);
        ASSERT_TRUE(waitUntil([] { return test::alertSays(kLoginFailed); }, 30000));
        plat::Settings::setOverride(QStringLiteral("signkey"), app.server().signKey());
        const int sent = int(app.commands().size());

        PageRingDIY* s = follow();
        ASSERT_NE(s, nullptr);
        // The studio's tone address waits for a login, which now starts: the
        // request goes out after it.
        const auto loginThenRequest = [&] {
            const QStringList after = app.commands().mid(sent);
            const int login = int(after.indexOf(QStringLiteral("login")));
            return login >= 0 && after.indexOf(QStringLiteral("get_fileurllist"), login) > login;
        };
        EXPECT_TRUE(waitUntil(
            [&] {
                app.advance(100);
                return loginThenRequest();
            },
            30000))
            << "the failed attempt never ended: " << app.commands().mid(sent).join(u' ').toStdString();
        EXPECT_FALSE(test::alertSays(kLoginFailed)) << "the ended alert came back";
        break;
    }
    case Open::NetworkAlert: {
        start(false);
        report(plat::Reachability::Status::NotReachable);
        ASSERT_TRUE(waitUntil([] { return test::alertSays(kNoNetwork); }));
        report(plat::Reachability::Status::ReachableViaWiFi);

        ASSERT_NE(follow(), nullptr);
        // The next loss of the network is told again.
        report(plat::Reachability::Status::NotReachable);
        EXPECT_TRUE(waitUntil([] { return test::alertSays(kNoNetwork); })) << "the alert's shown flag stayed set";
        if (NormAlertView* alert = steps::topAlert())
            app.tap(alert->btnOnly);
        report(plat::Reachability::Status::ReachableViaWiFi);
        break;
    }
    case Open::Wizard: {
        PaymentController* wizard = wizardOpening();
        ASSERT_NE(wizard, nullptr);
        PageRingDIY* s = follow();
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(app.hub()->isExists(wizard)) << "the wizard stayed on the stack";
        const int states = app.commandCount(QStringLiteral("get_user_crbt_state"));

        // The opening's reply comes: it sets nothing, and the link's studio stays.
        ASSERT_TRUE(app.server().release(QStringLiteral("open_crbt")));
        EXPECT_FALSE(comesTrue([&] {
            return app.topPage() != s || app.commandCount(QStringLiteral("get_user_crbt_state")) > states
                || app.commandCount(QStringLiteral("set_user_crbt")) > 0;
        })) << "top: " << app.topPage()->metaObject()->className() << ", set_user_crbt "
            << app.commandCount(QStringLiteral("set_user_crbt"));
        EXPECT_FALSE(wizard->_target.isValid()) << "the tone's setting still waits for the wizard";
        EXPECT_EQ(app.topPage(), s);
        EXPECT_EQ(VJDialog::dialogStack().size(), 0) << topAlertText();
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Questions, LinkEndsQuestion,
                         ::testing::Values(Row{"loginFailureAlert", Open::LoginFailure},
                                           Row{"networkAlert", Open::NetworkAlert},
                                           Row{"ringBackWizard", Open::Wizard}),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The first start of a version: its guide, and over it a forced update's
// prompt. A link changes nothing at all: no studio opens, the prompt and the
// guide under it stay, and the address to go back to is not taken.
TEST_F(LinkEndsQuestion, AForcedUpdatePromptStaysOverALinkAndNothingUnderItChanges)
{
    app.setServerArgs({QStringLiteral("--update-address"), QStringLiteral("http://127.0.0.1:9/ringclient-next"),
                       QStringLiteral("--update-forced")});
    ASSERT_TRUE(app.launch());
    app.advance(1); // the push token arrives and starts the launch's login
    ASSERT_TRUE(waitUntil([] { return test::alertSays(QStringLiteral("检测到新版本，请及时更新")); }, 20000));
    NormAlertView* prompt = steps::topAlert();
    ASSERT_NE(prompt, nullptr);
    plat::ViewController* under = app.topPage();
    StartupChain* chain = app.hub()->startupChain();
    ASSERT_TRUE(chain->viewFeatures && chain->viewFeatures->isVisible()) << "the guide is under the prompt";
    const QRectF hubFrame = app.hub()->view()->frame();

    app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString());

    EXPECT_FALSE(comesTrue([&] {
        return app.topPage() != under || !prompt->isVisible() || !chain->viewFeatures
               || !chain->viewFeatures->isVisible();
    })) << "top: " << app.topPage()->metaObject()->className();
    EXPECT_EQ(steps::topAlert(), prompt);
    EXPECT_TRUE(prompt->isVisible());
    ASSERT_NE(prompt->btnOnly, nullptr);
    EXPECT_EQ(prompt->btnOnly->currentTitle(), QStringLiteral("开始更新"));
    ASSERT_TRUE(chain->viewFeatures);
    EXPECT_TRUE(chain->viewFeatures->isVisible()) << "the guide under the prompt went";
    EXPECT_EQ(app.hub()->view()->frame(), hubFrame);
    EXPECT_FALSE(plat::UserDefaults::contains(Global::kBackUrlKey)) << "the link's address to go back to was taken";
}

// Offline, the link's studio says at once that its background could not be
// fetched and records without one; the help of a first visit closes on a tap.
TEST_F(LinkEndsQuestion, OfflineTheLinksStudioSaysItsBackgroundCouldNotBeFetched)
{
    start(false);
    report(plat::Reachability::Status::NotReachable);
    ASSERT_TRUE(waitUntil([] { return test::alertSays(kNoNetwork); }));
    app.tap(steps::topAlert()->btnOnly);

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    PageRingDIY* s = studio();
    EXPECT_TRUE(comesTrue([] { return test::alertSays(QStringLiteral("歌曲导入失败，请重试")); }))
        << "the studio says: " << s->lblImport->text().toStdString();
    EXPECT_TRUE(s->viewImport->isHidden());
    if (NormAlertView* told = steps::topAlert())
        app.tap(told->btnOnly);

    ASSERT_TRUE(s->viewHelp->isVisible()) << "a first visit shows the help";
    app.tap(s->viewHelp);
    EXPECT_TRUE(waitUntil([&] { return !s->viewHelp->isVisible(); })) << "the help stays under taps";
    EXPECT_TRUE(underFinger(s->btnBottomLeft));
    app.tap(s->btnBottomLeft);
    app.advance(100);
    EXPECT_TRUE(s->isRecording()) << "the studio records without background";
    app.tap(s->btnStop);
}

// A start whose full-screen advertisement is up: a link ends it as its close
// button does, and the link's studio and the pages after it lie where they
// lie on a start without it, on both screens.
class LinkOverAdvert : public StudioScenario, public ::testing::WithParamInterface<int>
{
protected:
    // Where a page lies in the window, and whether a finger at the foot of
    // the screen touches it.
    struct Placing
    {
        QString page;
        QRect frame;
        bool footIsPage = false;
        bool operator==(const Placing&) const = default;
        friend void PrintTo(const Placing& p, std::ostream* os)
        {
            *os << p.page.toStdString() << " at " << p.frame.x() << "," << p.frame.y() << " " << p.frame.width()
                << "x" << p.frame.height() << (p.footIsPage ? "" : ", something else at the foot");
        }
    };

    Placing placing()
    {
        QWidget* page = app.topPage()->view();
        QWidget* window = page->window();
        QWidget* foot = window->childAt(window->width() / 2, window->height() - 2);
        return {QString::fromLatin1(app.topPage()->metaObject()->className()),
                QRect(page->mapTo(window, QPoint(0, 0)), page->size()),
                foot && (foot == page || page->isAncestorOf(foot))};
    }

    // The link's studio, the home page after its Back, a ring list.
    QList<Placing> pagesAfterLink(const QString& picture)
    {
        QList<Placing> placings;
        PageRingDIY* s = openLinkStudio(kLink);
        if (!s)
            return {};
        // The import's notice has its time.
        app.advance(2000);
        placings << placing();
        test::renderToPng(app.window(), picture);
        app.tap(s->btnBack);
        if (!app.waitForTopPage(QStringLiteral("QzMenuController")))
            return placings;
        placings << placing();
        RingListController* list = openRingList(CallTone);
        if (!list)
            return placings;
        placings << placing();
        app.tap(list->btnBack);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
        return placings;
    }
};

TEST_P(LinkOverAdvert, TheLinksStudioAndThePagesAfterItLieAsWithoutTheAdvert)
{
    const int height = GetParam();
    app.setProfileValue(QStringLiteral("screenHeight"), height);
    start(false);
    // The first start has no advertisement to show; it stores the server's
    // pop-up with its picture for the next.
    ASSERT_TRUE(waitUntil([] {
        MarketingManager::instance()->filterCache();
        return !MarketingManager::instance()->listAdMarketing().isEmpty();
    }, 30000));
    const QList<Placing> plain = pagesAfterLink(QStringLiteral("studio-link-%1").arg(height));
    ASSERT_EQ(plain.size(), 3);

    app.shutDown();
    ASSERT_TRUE(app.launchSignedIn());
    ASSERT_TRUE(app.waitForNoLoading());
    StartupChain* chain = app.hub()->startupChain();
    ASSERT_TRUE(chain->controlMarketing && chain->controlMarketing->isVisible()) << "the advertisement is up";

    EXPECT_EQ(pagesAfterLink(QStringLiteral("studio-link-over-advert-%1").arg(height)), plain);
    EXPECT_EQ(chain->controlMarketing, nullptr) << "the advertisement stayed";
}

INSTANTIATE_TEST_SUITE_P(Screens, LinkOverAdvert, ::testing::Values(480, 568),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
