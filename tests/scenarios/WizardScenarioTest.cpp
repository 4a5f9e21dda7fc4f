/*
 * Drives the signed-in program against a test server through the wizard that opens the carrier's
 * ring-back tone function, one test per route or kind of answer. The tests start the server with a
 * chosen route, ask from the ring list for a default tone while the function is closed, and land
 * in a PaymentController. From there they press the wizard's buttons and compare titles, toasts,
 * alerts, logged server commands and records of what left the program. Successful runs end in one
 * shared check that the caller's setting resumes once, after its delay. Time in the program is
 * moved by app.advance, while waitUntil waits for answers to arrive, so the order of the two
 * matters in these tests.
 */
#include "crbt/pages/PaymentController.h"
#include "crbt/pages/TimerItem.h"
#include "crbt/UserCrbtSearch.h"

#include "catalogue/pages/RingListController.h"
#include "catalogue/pages/SetAsActions.h"
#include "core/Global.h"
#include "core/UserInfo.h"
#include "navigation/RootViewController.h"
#include "shell/NormAlertView.h"
#include "shell/PageBase.h"
#include "tests/support/AppScenario.h"
#include "tests/support/Dialogs.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/ScenarioFixture.h"
#include "tests/support/TestSupport.h"

#include "core/setUtil.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageComposer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

using test::alertSays;
using test::AppScenario;
using test::topAlert;
using test::waitUntil;

namespace {

// Common ground of the tests below: start() brings the program up with the function closed,
// openWizardFromRingList() leads to the wizard, and expectResumedOnce() checks its end. A test
// calls them in that order and puts its own route between the last two. The app object and the
// ring list helpers come from ScenarioFixture.
class WizardScenario : public test::ScenarioFixture
{
protected:
    // The password's digits stand in the text as more than a part of a time
    // stamp: the demo messages are timed in milliseconds, thirteen digits
    // that hold any six digits now and then.
    static bool holdsPassword(const QByteArray& text, const QByteArray& password)
    {
        // A run of this many digits or more is taken for a time stamp and not for the password.
        constexpr int kTimeStampDigits = 10;
        const auto digit = [&](qsizetype at) { return text.at(at) >= '0' && text.at(at) <= '9'; };
        // Each hit is widened to the whole run of digits around it, and the length of that run
        // decides. With the password 432100, "code=432100&" gives a run of 6 and counts, while
        // "1700432100123" gives 13 and is passed over. The search goes on one character after a
        // rejected hit, so a later or overlapping one is still found.
        for (qsizetype at = text.indexOf(password); at >= 0; at = text.indexOf(password, at + 1)) {
            qsizetype from = at;
            qsizetype to = at + password.size();
            while (from > 0 && digit(from - 1))
                --from;
            while (to < text.size() && digit(to))
                ++to;
            // Here to - from is the length of the whole run, never less than the password itself,
            // so a password of ten digits or more could not be found this way.
            if (to - from < kTimeStampDigits)
                return true;
        }
        return false;
    }

    void TearDown() override
    {
        // The two resets after the base teardown are of static state, which would otherwise carry
        // over into the next test of the same process: the wizard's own, and the answer of the
        // message composer, which one test sets to Failed.
        ScenarioFixture::TearDown();
        PaymentController::resetForTesting();
        plat::MessageComposer::setAnswer(plat::MessageComposer::Sent);
    }

    // The whole program, signed in as the verified user whose ring-back tone
    // and DIY functions are closed at the carrier; the server's opening steps
    // as given.
    void start(const QStringList& carrierSteps)
    {
        // The caller's steps come after the two fixed options, so a test only names what is
        // special to it, such as its route or the carrier's delay.
        app.setServerArgs(QStringList{QStringLiteral("--test-control"), QStringLiteral("--services-closed")}
                               + carrierSteps);
        app.setVerifiedUser();
        // No background tracks are cached: their downloads' loading notice
        // would cover the wizard's own notices at any moment.
        plat::UserDefaults::setValue(setUtil::kAutoCacheSongKey, false);
        // Profile and defaults are set before the launch, so that the program starts up with them.
        plat::UserDefaults::synchronize();
        // A failed ASSERT leaves only this function, not the test that called it. The tests notice
        // a bad start when openWizardFromRingList() gives them no wizard.
        ASSERT_TRUE(app.launchSignedIn());
        // The tests depend on this: the wizard comes up only because the function is still closed
        // when a tone is set.
        ASSERT_FALSE(Global::getUserInfo()->iscrbt());
        ASSERT_TRUE(app.waitForNoLoading());
    }

    // From the ring-back tone segment: the first category's first tone, set
    // as the default ring-back tone; the carrier's gate opens the wizard.
    PaymentController* openWizardFromRingList()
    {
        // This function returns a value, so the fatal ASSERT macros cannot be used in it. It
        // records failures with EXPECT and returns null where it cannot go on, and callers assert
        // on the pointer.
        RingListController* list = openRingList(RingBack);
        if (!list || !pressMenu(list, firstToneRow(list), QStringLiteral("设为默认彩铃")))
            return nullptr;
        NormAlertView* confirm = topAlert();
        // The tag tells the question about the default tone from any other alert that may be on
        // top. EXPECT does not stop the function, hence the separate null check before the button
        // is tapped.
        EXPECT_TRUE(confirm && confirm->tag() == SetAsActions::kTagDefault);
        if (!confirm)
            return nullptr;
        app.tap(confirm->btnDetermine);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("PaymentController")));
        EXPECT_TRUE(app.waitForNoLoading());
        // The cast gives null when another page is on top, so a wizard that never opened reaches
        // the caller as a null pointer too.
        return qobject_cast<PaymentController*>(app.topPage());
    }

    // Waits until the loading toast is visible with exactly this text, and returns false if that
    // does not happen in the time waitUntil allows. The pointers are checked on each try because
    // the toast or its label may not exist yet.
    static bool toastSays(const QString& text)
    {
        return waitUntil([&] {
            return PageBase::loadingToast() && PageBase::loadingToast()->isVisible() && PageBase::loadingLabel()
                && PageBase::loadingLabel()->text() == text;
        });
    }

    // The closing of the wizard and the caller's setting 0.5 s after it, once.
    void expectResumedOnce(PaymentController* wizard)
    {
        // The wizard leaves the top before the setting runs. Its pointer is still read after that,
        // so the page object has to outlive its closing for these checks.
        ASSERT_TRUE(waitUntil([&] { return app.topPage() != wizard; }, 20000));
        EXPECT_TRUE(wizard->_target.isValid()) << "the caller waits for its 0.5 s";
        // Stops one millisecond short of the delay: with 500 ms, 499 pass here and the target must
        // still be held. The single millisecond further down then makes it run, which pins the
        // delay from both sides.
        app.advance(PaymentController::kResumeDelayMs - 1);
        EXPECT_TRUE(wizard->_target.isValid());
        // No setting may have gone to the server before the delay is over.
        EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), 0);
        app.advance(1);
        EXPECT_FALSE(wizard->_target.isValid()) << "the action ran and was dropped";
        // Once: nothing is left to run it again.
        app.advance(PaymentController::kResumeDelayMs);
        EXPECT_FALSE(wizard->_target.isValid());
        EXPECT_NE(app.topPage(), wizard);
    }
};

TEST_F(WizardScenario, TheServerOpensTheFunctionTheStatePollSeesItAndTheSettingResumesOnce)
{
    // The long carrier delay keeps the function closed after the request is accepted, so the first
    // poll has something to miss. The test later sets the delay to 0 to let the carrier finish.
    start({QStringLiteral("--crbt-route"), QStringLiteral("1"), QStringLiteral("--diy-route"), QStringLiteral("10"),
           QStringLiteral("--carrier-delay"), QStringLiteral("3600")});
    PaymentController* wizard = openWizardFromRingList();
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(wizard->steps().size(), 1);
    EXPECT_EQ(wizard->lblTopTitle->text(), QStringLiteral("开通彩铃"));
    EXPECT_EQ(wizard->btnAgreement->title(), QStringLiteral("开通"));
    EXPECT_EQ(wizard->btnRight->title(), QStringLiteral("完成"));
    test::renderToPng(app.window(), QStringLiteral("scenario-wizard-route1"));

    app.tap(wizard->btnAgreement);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("open_crbt")));
    EXPECT_TRUE(toastSays(QStringLiteral("彩铃开通请求已发送成功")));
    // value(0) gives an empty string if nothing was logged, so the checks below fail with a
    // message instead of reading past the end of the list.
    const QString sent = app.loggedQueries(QStringLiteral("open_crbt")).value(0);
    EXPECT_TRUE(sent.contains(QStringLiteral("type=1"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("version=3"))) << sent.toStdString();
    EXPECT_EQ(wizard->btnAgreement->title(), QStringLiteral("重新开通（60秒）"));
    EXPECT_FALSE(wizard->btnAgreement->isEnabled());
    // An accepted request starts two things apart from the countdown on the button: the hub's
    // poll, and the flag that an opening is awaited.
    EXPECT_TRUE(app.hub()->crbtPoll().isRunning());
    EXPECT_TRUE(PaymentController::isCallOpenCrbt());
    app.advance(1000);
    EXPECT_EQ(wizard->btnAgreement->title(), QStringLiteral("重新开通（59秒）"));

    // The carrier has not finished: the first poll finds it closed.
    const int states = app.commandCount(QStringLiteral("get_user_crbt_state"));
    // Together with the 1000 ms above this makes 20000 ms since the request, when the first tick
    // of the poll is due. The count taken before it shows that a new state query went out, not one
    // from earlier.
    app.advance(19000);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_user_crbt_state"), states + 1));
    ASSERT_TRUE(waitUntil([&] { return app.hub()->crbtPoll().ticks() == 1; }));
    // The tick counts the query as it goes: its answer, and the end of every
    // request still out, come before the check, or they could land after the
    // check's answer.
    ASSERT_TRUE(waitUntil([] { return !UserCrbtSearch::instance()->isSearching(); }));
    ASSERT_TRUE(app.waitForNoLoading());
    // Checked only after the query has been answered; before that a closed function would prove
    // nothing about the poll's result.
    EXPECT_FALSE(Global::getUserInfo()->iscrbt());
    // Pressing "完成" now tells the user it is not open yet.
    app.tap(wizard->btnRight);
    EXPECT_TRUE(toastSays(QStringLiteral("彩铃功能尚未开通，请稍候再试")));
    EXPECT_EQ(app.topPage(), wizard);

    // The carrier finishes; the next poll sees it.
    ASSERT_TRUE(app.setServerOption(QStringLiteral("carrier-delay"), QStringLiteral("0")));
    // Another 20000 ms bring the next tick. With the delay now 0 its answer reports the function
    // open, which stops the poll, raises the alert and changes the button.
    app.advance(20000);
    ASSERT_TRUE(waitUntil([] { return Global::getUserInfo()->iscrbt(); }, 20000));
    EXPECT_TRUE(alertSays(QStringLiteral("彩铃功能已开通成功，请点击下一步")));
    EXPECT_FALSE(app.hub()->crbtPoll().isRunning());
    EXPECT_EQ(wizard->btnAgreement->title(), QStringLiteral("已开通"));
    test::renderToPng(app.window(), QStringLiteral("scenario-wizard-opened"));
    topAlert()->dismissAnimated(false);

    app.tap(wizard->btnRight);
    expectResumedOnce(wizard);
}

// One route whose button leads out of the program, or which has no button at all.
struct RouteCase
{
    // Handed to the server as --crbt-route, and also used in the names of the test and its
    // picture.
    int route;
    // An empty title marks a route without a button, for which the test checks the carrier's text
    // instead.
    QString button;
    QString kind;     // the outside record it leaves, if any
    QVariantMap what; // and what that holds
};

// Joins the helpers of WizardScenario with a RouteCase, which the test body reads through
// GetParam().
class WizardRoute : public WizardScenario, public ::testing::WithParamInterface<RouteCase>
{
};

// A route with a button must leave a record of the right kind outside the program, and one without
// must show the carrier's text. Both ways end with the same checks: no opening request sent, and
// the wizard still on top because the function is still closed.
TEST_P(WizardRoute, EndsOutsideTheProgramOrInTheCarriersText)
{
    const RouteCase& c = GetParam();
    start({QStringLiteral("--crbt-route"), QString::number(c.route), QStringLiteral("--diy-route"), QStringLiteral("10")});
    PaymentController* wizard = openWizardFromRingList();
    ASSERT_NE(wizard, nullptr);
    test::renderToPng(app.window(), QStringLiteral("scenario-wizard-route%1").arg(c.route));
    if (c.button.isEmpty()) {
        EXPECT_FALSE(wizard->btnAgreement->isVisible());
        EXPECT_EQ(wizard->txtViewAgreementDesc->text(), QStringLiteral("请携带身份证到当地营业厅办理彩铃业务。"));
    } else {
        EXPECT_EQ(wizard->btnAgreement->title(), c.button);
        app.tap(wizard->btnAgreement);
        ASSERT_TRUE(waitUntil([&] { return !AppScenario::outsideRecords(c.kind).isEmpty(); }));
        const QVariantMap record = AppScenario::outsideRecords(c.kind).last().toMap();
        // Only the keys named in the case are compared, so a record may hold more than these
        // without failing.
        for (auto it = c.what.cbegin(); it != c.what.cend(); ++it)
            EXPECT_EQ(record.value(it.key()), it.value()) << it.key().toStdString();
    }
    // Nothing went to the server; "完成" checks and tells the function is not open yet.
    EXPECT_EQ(app.commandCount(QStringLiteral("open_crbt")), 0);
    app.tap(wizard->btnRight);
    EXPECT_TRUE(toastSays(QStringLiteral("彩铃功能尚未开通，请稍候再试")));
    EXPECT_EQ(app.topPage(), wizard);
}

// Gives four tests, named route6 to route9. The first three expect a web address or a telephone
// link in an openUrl record; route 9 has neither title nor kind and takes the branch for the
// carrier's text.
INSTANTIATE_TEST_SUITE_P(
    Routes, WizardRoute,
    ::testing::Values(
        RouteCase{6, QStringLiteral("网页开通"), QStringLiteral("openUrl"),
                  {{QStringLiteral("url"), QStringLiteral("https://crbt.carrier.example/open")}}},
        RouteCase{7, QStringLiteral("WAP网页开通"), QStringLiteral("openUrl"),
                  {{QStringLiteral("url"), QStringLiteral("http://wap.carrier.example/crbt")}}},
        RouteCase{8, QStringLiteral("拨打客服电话"), QStringLiteral("openUrl"),
                  {{QStringLiteral("url"), QStringLiteral("telprompt:4008001234")}}},
        RouteCase{9, QString(), QString(), {}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return "route" + std::to_string(info.param.route); });

TEST_F(WizardScenario, TheOpeningSmsReachesTheCarrierWhichOpensTheFunctionAfterItsDelay)
{
    // The phone's own number is the one the user verified.
    app.setProfileValue(QStringLiteral("phoneNumber"), QStringLiteral("13900001234"));
    // The long delay separates the carrier's receipt of the message from the opening, so the test
    // can see the function both closed and open without sending a second message.
    start({QStringLiteral("--crbt-route"), QStringLiteral("5"), QStringLiteral("--diy-route"), QStringLiteral("10"),
           QStringLiteral("--carrier-delay"), QStringLiteral("3600")});
    PaymentController* wizard = openWizardFromRingList();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->btnAgreement->title(), QStringLiteral("发送短信"));
    test::renderToPng(app.window(), QStringLiteral("scenario-wizard-route5"));

    app.tap(wizard->btnAgreement);
    EXPECT_TRUE(toastSays(QStringLiteral("开通短信已发送，请耐心等待几分钟")));
    test::renderToPng(app.window(), QStringLiteral("scenario-wizard-route5-sent"));
    const QVariantList sent = AppScenario::outsideRecords(QStringLiteral("sms"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.value(0).toMap().value(QStringLiteral("recipients")), QVariantList{QStringLiteral("10658000")});
    EXPECT_EQ(sent.value(0).toMap().value(QStringLiteral("body")), QStringLiteral("KTCL"));
    // The text went over the phone network to the carrier, not through the program's server.
    ASSERT_TRUE(waitUntil([&] { return !app.requestLog().filter(QStringLiteral("\t/sms\t")).isEmpty(); }));
    // The log is filtered by the path between tabs, so a line that merely mentions sms elsewhere
    // does not match.
    EXPECT_TRUE(app.requestLog().filter(QStringLiteral("\t/sms\t")).value(0).contains(QStringLiteral("opening requested")));
    EXPECT_EQ(app.commandCount(QStringLiteral("open_crbt")), 0);

    // The carrier takes its time: "完成" finds the function still closed ...
    app.tap(wizard->btnRight);
    EXPECT_TRUE(toastSays(QStringLiteral("彩铃功能尚未开通，请稍候再试")));
    EXPECT_EQ(app.topPage(), wizard);
    // ... and open once it is done.
    ASSERT_TRUE(app.setServerOption(QStringLiteral("carrier-delay"), QStringLiteral("0")));
    // The same press as before, now with another answer: the state check finds the function open
    // and the wizard closes. Here the user's press brings the new state in, not a tick of the
    // poll.
    app.tap(wizard->btnRight);
    expectResumedOnce(wizard);
    EXPECT_TRUE(Global::getUserInfo()->iscrbt());
}

// Counterpart of the test above, with a composer that reports failure.
TEST_F(WizardScenario, ASmsThatIsNotSentOpensNothing)
{
    app.setProfileValue(QStringLiteral("phoneNumber"), QStringLiteral("13900001234"));
    // The delay is 0 on purpose. A message that did reach the carrier would open the function at
    // once, so the toast that it is still closed shows that none arrived.
    start({QStringLiteral("--crbt-route"), QStringLiteral("5"), QStringLiteral("--diy-route"), QStringLiteral("10"),
           QStringLiteral("--carrier-delay"), QStringLiteral("0")});
    PaymentController* wizard = openWizardFromRingList();
    ASSERT_NE(wizard, nullptr);
    // Has to be set before the button is tapped, since that tap asks the composer to send.
    // TearDown puts the answer back to Sent.
    plat::MessageComposer::setAnswer(plat::MessageComposer::Failed);
    app.tap(wizard->btnAgreement);
    EXPECT_TRUE(toastSays(QStringLiteral("短信发送失败，请稍后再试")));
    app.tap(wizard->btnRight);
    EXPECT_TRUE(toastSays(QStringLiteral("彩铃功能尚未开通，请稍候再试")));
    EXPECT_TRUE(app.requestLog().filter(QStringLiteral("\t/sms\t")).isEmpty());
    EXPECT_EQ(app.topPage(), wizard);
}

// Without a phone check the carrier still wants its code or the service
// password: the route button leads to the view that takes it.
struct SecretRouteCase
{
    int route;
    QString button;
    // Decides whether the button for fetching a code must be visible, and whether the test reads
    // its secret from the outbox or uses the service password.
    bool carrierSendsCode;
};

// The same joining of helpers and parameter as in WizardRoute, for the routes that need a secret.
class WizardSecretRoute : public WizardScenario, public ::testing::WithParamInterface<SecretRouteCase>
{
};

// With phone check mode 1 the wizard begins at the agreement step, and its button only moves on to
// the code step. The tests with mode 2 further down begin at the code step directly.
TEST_P(WizardSecretRoute, WithoutAPhoneCheckTheRouteButtonLeadsToTheCodeAndOpens)
{
    const SecretRouteCase& c = GetParam();
    start({QStringLiteral("--crbt-route"), QString::number(c.route), QStringLiteral("--check-phone-mode"),
           QStringLiteral("1"), QStringLiteral("--diy-route"), QStringLiteral("10")});
    PaymentController* wizard = openWizardFromRingList();
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(wizard->currentStep()->wizardType, PaymentInfo::CrbtAgreement);
    EXPECT_TRUE(wizard->btnAgreement->isVisible());
    EXPECT_EQ(wizard->btnAgreement->title(), c.button);
    test::renderToPng(app.window(), QStringLiteral("scenario-wizard-route%1-mode1").arg(c.route));

    app.tap(wizard->btnAgreement);
    // Read straight after the tap with no wait, so the change of step has to happen within the tap
    // itself.
    ASSERT_EQ(wizard->currentStep()->wizardType, PaymentInfo::CrbtCode);
    EXPECT_TRUE(wizard->btnOpenSer->isVisible());
    EXPECT_FALSE(wizard->btnAgreement->isVisible());
    EXPECT_EQ(wizard->lblTopTitle->text(), QStringLiteral("开通彩铃"));
    EXPECT_EQ(wizard->btnGetCode->isVisible(), c.carrierSendsCode);
    EXPECT_TRUE(wizard->txtTel->editor()->isReadOnly()) << "the verified number is only shown";
    test::renderToPng(app.window(), QStringLiteral("scenario-wizard-route%1-mode1-code").arg(c.route));

    QString secret;
    if (c.carrierSendsCode) {
        app.tap(wizard->btnGetCode);
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("open_crbt")));
        EXPECT_TRUE(toastSays(QStringLiteral("验证码发送成功")));
        // The server writes the messages it sends into this file, one JSON object per line. It is
        // read only after the toast has confirmed the sending, so that the line is there.
        QFile outbox(app.server().dataDir() + QStringLiteral("/sms-outbox.jsonl"));
        ASSERT_TRUE(outbox.open(QIODevice::ReadOnly));
        // trimmed() drops the line end after the last object; without it split() would give an
        // empty last piece, which is not JSON. The last line is the newest message.
        const QString text = QJsonDocument::fromJson(outbox.readAll().trimmed().split('\n').last())
                                 .object()
                                 .value(QStringLiteral("text"))
                                 .toString();
        secret = QRegularExpression(QStringLiteral("(\\d{6})")).match(text).captured(1);
    } else {
        // The stand-in carrier's service password: the number's last six digits reversed.
        secret = QStringLiteral("432100");
    }
    // Also catches a message without six digits in a row: captured(1) is then empty and the test
    // stops here.
    ASSERT_EQ(secret.size(), 6);
    // Fetching a code is itself an open_crbt command, so the count differs between the two cases.
    // Taking it here lets the wait below ask for exactly one more in both.
    const int opens = app.commandCount(QStringLiteral("open_crbt"));
    wizard->txtCode->setText(secret);
    app.tap(wizard->btnOpenSer);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("open_crbt"), opens + 1));
    expectResumedOnce(wizard);
    EXPECT_TRUE(Global::getUserInfo()->iscrbt());
}

// Gives the tests route3, with a code sent by the carrier, and route2, with the service password.
INSTANTIATE_TEST_SUITE_P(SecretRoutes, WizardSecretRoute,
                         ::testing::Values(SecretRouteCase{3, QStringLiteral("短信验证码开通"), true},
                                           SecretRouteCase{2, QStringLiteral("服务密码开通"), false}),
                         [](const ::testing::TestParamInfo<SecretRouteCase>& info) {
                             return "route" + std::to_string(info.param.route);
                         });

// Unlike the routes that wait for a delayed carrier, this one sets no delay, so the first press of
// "完成" already finds the function open. One tap on the route button must send one opening request.
TEST_F(WizardScenario, TheSmsConfirmationRouteOpensOnceTheCarrierHasIt)
{
    start({QStringLiteral("--crbt-route"), QStringLiteral("4"), QStringLiteral("--diy-route"), QStringLiteral("10")});
    PaymentController* wizard = openWizardFromRingList();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->btnAgreement->title(), QStringLiteral("回复短信验证"));
    app.tap(wizard->btnAgreement);
    EXPECT_TRUE(toastSays(QStringLiteral("处理成功，请等待确认短信")));
    EXPECT_EQ(app.loggedQueries(QStringLiteral("open_crbt")).size(), 1);
    app.tap(wizard->btnRight);
    expectResumedOnce(wizard);
}

// Three open_crbt commands are expected in all: the first fetches the code, the second carries the
// wrong one and the third the right one. The numbers given to waitForCommand follow that count.
TEST_F(WizardScenario, AWrongSmsCodeOpensNothingAndTheRightOneOpensTheFunction)
{
    start({QStringLiteral("--crbt-route"), QStringLiteral("3"), QStringLiteral("--check-phone-mode"), QStringLiteral("2"),
           QStringLiteral("--diy-route"), QStringLiteral("10")});
    PaymentController* wizard = openWizardFromRingList();
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(wizard->currentStep()->wizardType, PaymentInfo::CrbtCode);
    EXPECT_TRUE(wizard->btnGetCode->isVisible());
    test::renderToPng(app.window(), QStringLiteral("scenario-wizard-route3"));

    app.tap(wizard->btnGetCode);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("open_crbt")));
    EXPECT_TRUE(toastSays(QStringLiteral("验证码发送成功")));
    EXPECT_EQ(wizard->btnGetCode->title(), QStringLiteral("再次获取（60秒）"));
    // The code the carrier sent, from the server's outbox.
    QFile outbox(app.server().dataDir() + QStringLiteral("/sms-outbox.jsonl"));
    ASSERT_TRUE(outbox.open(QIODevice::ReadOnly));
    const QString text =
        QJsonDocument::fromJson(outbox.readAll().trimmed().split('\n').last()).object().value(QStringLiteral("text")).toString();
    const QString code = QRegularExpression(QStringLiteral("(\\d{6})")).match(text).captured(1);
    ASSERT_EQ(code.size(), 6);
    // The wrong code must differ from the real one, which could by chance be 111111; in that case
    // 222222 is taken.
    const QString wrong = code == QStringLiteral("111111") ? QStringLiteral("222222") : QStringLiteral("111111");

    // Taken before the wrong attempt, so that the same number can show both that a refusal asks
    // for no state and that the acceptance asks for one.
    const int states = app.commandCount(QStringLiteral("get_user_crbt_state"));
    wizard->txtCode->setText(wrong);
    app.tap(wizard->btnOpenSer);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("open_crbt"), 2));
    ASSERT_TRUE(waitUntil([] { return alertSays(QStringLiteral("验证码错误")); }));
    topAlert()->dismissAnimated(false);
    EXPECT_FALSE(Global::getUserInfo()->iscrbt());
    EXPECT_EQ(app.topPage(), wizard);
    EXPECT_EQ(app.commandCount(QStringLiteral("get_user_crbt_state")), states) << "no state check after a refusal";

    wizard->txtCode->setText(code);
    app.tap(wizard->btnOpenSer);
    // Accepted: the state check finds the function open and the wizard closes.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("open_crbt"), 3));
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_user_crbt_state"), states + 1))
        << (topAlert() ? topAlert()->lblMsg->text().toStdString() : std::string("no alert"));
    expectResumedOnce(wizard);
    EXPECT_TRUE(Global::getUserInfo()->iscrbt());
}

// Uses the password once with success, then searches what the program and the server have written
// for it. The verified number ends in 001234, which reversed gives 432100.
TEST_F(WizardScenario, TheServicePasswordIsSentButKeptNowhere)
{
    // The stand-in carrier's service password: the number's last six digits reversed.
    const QString password = QStringLiteral("432100");
    start({QStringLiteral("--crbt-route"), QStringLiteral("2"), QStringLiteral("--check-phone-mode"), QStringLiteral("2"),
           QStringLiteral("--diy-route"), QStringLiteral("10")});
    PaymentController* wizard = openWizardFromRingList();
    ASSERT_NE(wizard, nullptr);
    EXPECT_FALSE(wizard->btnGetCode->isVisible());
    EXPECT_EQ(wizard->txtCode->placeholder(), QStringLiteral("服务密码"));
    // Pressed with the field still empty, which must bring only the reminder.
    app.tap(wizard->btnOpenSer);
    EXPECT_TRUE(toastSays(QStringLiteral("服务密码不能为空")));
    wizard->txtCode->setText(password);
    test::renderToPng(app.window(), QStringLiteral("scenario-wizard-route2"));
    app.tap(wizard->btnOpenSer);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("open_crbt")));
    expectResumedOnce(wizard);

    // The program is shut down before the search, so that what it writes on its way out is
    // searched as well.
    app.shutDown();
    // Not in any file of the program's data folder (reply cache, analytics,
    // outside records, crash reports, defaults), nor in the server's log.
    QDirIterator it(app.homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.filePath().toStdString();
        EXPECT_FALSE(holdsPassword(file.readAll(), password.toLatin1())) << it.filePath().toStdString();
        ++files;
    }
    // Without this the test would also pass on an empty or wrong folder, where the loop never
    // runs.
    EXPECT_GT(files, 0);
    // The line feed between the joined lines keeps digits at their ends apart. Run together they
    // could form ten digits or more and hide a password from holdsPassword().
    EXPECT_FALSE(holdsPassword(app.requestLog().join(u'\n').toUtf8(), password.toLatin1()));
}

// Goes through one wizard page in three stages: refusals given by the server, replies handed
// straight to the callback, and at last an acceptance. The order matters, because an accepted
// request starts the countdown and the poll, which the earlier stages require to be absent.
TEST_F(WizardScenario, EveryAnswerToAnOpeningRequestIsShownAndActedOn)
{
    start({QStringLiteral("--crbt-route"), QStringLiteral("1"), QStringLiteral("--diy-route"), QStringLiteral("10"),
           QStringLiteral("--carrier-delay"), QStringLiteral("3600")});
    PaymentController* wizard = openWizardFromRingList();
    ASSERT_NE(wizard, nullptr);
    // At most one of the two texts is set. With both empty the answer must show nothing at all.
    struct Case
    {
        int res;          // what the carrier answers
        QString alert;    // the alert it gives, or
        QString toast;    // the toast
    };
    const QList<Case> refused = {
        {1010, QStringLiteral("验证码错误"), {}},
        {1011, QStringLiteral("验证码已过期，请重新获取"), {}},
        {2002, {}, QStringLiteral("验证短信已经发送")},
        {2005, {}, QStringLiteral("处理成功，请等待确认短信")},
        {1003, QStringLiteral("运营商答复1003"), {}}, // any other: the carrier's message
        {2007, {}, {}},                               // another carrier's number: nothing in this edition
    };
    // Counts the opening requests sent so far. It is raised before each wait, so the first tap
    // waits for 1; after the six refusals it stands at 6, and the accepted request makes it 7.
    int sent = 0;
    for (const Case& c : refused) {
        SCOPED_TRACE(c.res);
        ASSERT_TRUE(app.setServerOption(QStringLiteral("open-result"), QString::number(c.res)));
        // The last case's toast hides on its own after 2 s.
        app.advance(2000);
        ASSERT_TRUE(app.waitForNoLoading());
        app.tap(wizard->btnAgreement);
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("open_crbt"), ++sent));
        if (!c.alert.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return alertSays(c.alert); }));
            // Closed before the next case, which would otherwise find the old alert still on top.
            topAlert()->dismissAnimated(false);
        } else if (!c.toast.isEmpty()) {
            EXPECT_TRUE(toastSays(c.toast));
        } else {
            // Answered once the request's notices are gone.
            ASSERT_TRUE(app.waitForNoLoading());
            EXPECT_EQ(topAlert(), nullptr);
        }
        // The page stays usable, nothing is awaited and no poll runs.
        EXPECT_EQ(app.topPage(), wizard);
        // The button must come back enabled with its first title, since the next case taps it
        // again.
        EXPECT_TRUE(wizard->btnAgreement->isEnabled());
        EXPECT_EQ(wizard->btnAgreement->title(), QStringLiteral("开通"));
        EXPECT_FALSE(PaymentController::isCallOpenCrbt());
        EXPECT_FALSE(app.hub()->crbtPoll().isRunning());
    }

    // Answers that never came, or came without a result: the opening failed.
    const QList<QPair<QVariant, QString>> lost = {
        {QVariant(), QStringLiteral("由于您的号码套餐类型限制，无法自动开通炫铃功能，请拨打客服电话开通或到当地营业厅办理")},
        {QVariantMap{{QStringLiteral("code"), 2}, {QStringLiteral("msg"), QStringLiteral("系统繁忙")}},
         QStringLiteral("彩铃开通请求发送失败，请稍后再试")},
        {QVariantMap{{QStringLiteral("code"), 1}, {QStringLiteral("data"), QVariant::fromValue(nullptr)}},
         QStringLiteral("彩铃开通请求发送失败，请稍后再试")},
        {QVariantMap{{QStringLiteral("code"), 1},
                     {QStringLiteral("data"), QVariantMap{{QStringLiteral("message"), QStringLiteral("号码已停机")}}}},
         QStringLiteral("号码已停机")},
    };
    // These replies go directly into the callback without a request, so the count in sent stays as
    // it is. An empty variant stands for no reply. A code of 2 gives the general text and not the
    // server's msg, as does a null data; a data with only a message shows that message.
    for (const auto& [reply, text] : lost) {
        SCOPED_TRACE(text.toStdString());
        wizard->CallbackAfterOpenCrbtFinished(reply);
        ASSERT_TRUE(waitUntil([&] { return alertSays(text); }));
        topAlert()->dismissAnimated(false);
        EXPECT_FALSE(PaymentController::isCallOpenCrbt());
    }

    // Accepted: the key "3" is set, the countdown and the poll start.
    ASSERT_TRUE(app.setServerOption(QStringLiteral("open-result"), QStringLiteral("1")));
    app.tap(wizard->btnAgreement);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("open_crbt"), ++sent));
    EXPECT_TRUE(toastSays(QStringLiteral("彩铃开通请求已发送成功")));
    EXPECT_EQ(Global::getValueOnUserDefaultKeyWith(QStringLiteral("3")).toString(), QStringLiteral("1"));
    EXPECT_EQ(wizard->btnAgreement->title(), QStringLiteral("重新开通（60秒）"));
    EXPECT_TRUE(app.hub()->crbtPoll().isRunning());
    EXPECT_TRUE(PaymentController::isCallOpenCrbt());
    // Asked again while awaited: only the reminder, nothing sent.
    app.advance(60000);
    // The 60 seconds of the countdown are over, so the title loses its number. The carrier still
    // holds the function back, so the request remains awaited and the next tap meets the reminder.
    EXPECT_EQ(wizard->btnAgreement->title(), QStringLiteral("重新开通"));
    app.tap(wizard->btnAgreement);
    EXPECT_TRUE(toastSays(QStringLiteral("彩铃开通请求已发出，请耐心等待几分钟")));
    // Still 7: the repeated tap must not have sent an eighth request.
    EXPECT_EQ(app.commandCount(QStringLiteral("open_crbt")), sent);
}

} // namespace
