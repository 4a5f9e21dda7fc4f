/*
 * Drives the ringtone-service wizard through a complete page stack and checks its titles, buttons,
 * step dots, countdowns and keyboard handling. Each test first stores a user record with setUser()
 * and then calls open(), because the steps shown depend on that record. Time moves only through
 * tick(), so a sixty-second countdown can be followed second by second without waiting. Every test
 * runs once per screen height, and several also save a picture of the page for that height.
 */
#include "crbt/pages/PaymentController.h"
#include "crbt/pages/TimerItem.h"

#include "core/Global.h"
#include "core/UserInfo.h"
#include "core/UserSPInfo.h"
#include "shell/IRootPage.h"
#include "shell/PushBaseController.h"
#include "shell/VJDialog.h"
#include "tests/support/Dialogs.h"
#include "tests/support/PageStackWindow.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TempHome.h"

#include "platform/Clock.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/StyledTextView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// The defaults describe a verified number with neither service open, which gives a wizard with the
// single step 3. Tests override just the members that matter to them, and designated initialisers
// must keep the declaration order used here.
struct Carrier
{
    bool verified = true;
    int crbtRoute = 1;
    int diyRoute = 10;
    int checkphonemode = 1;
    int res = 1;
    bool iscrbt = false;
    bool isdiy = false;
};

// The user record the wizard reads: a number, its carrier's routes and what is open.
void setUser(const Carrier& c)
{
    // Only res, checkphonemode and the two route types vary between tests. The texts are fixed, so
    // assertions can compare against them: the option's value text, for instance, is what route 9
    // shows in place of a button.
    QVariantMap sp{
        {QStringLiteral("res"), c.res},
        {QStringLiteral("spcode"), 1},
        {QStringLiteral("checkphonemode"), c.checkphonemode},
        {QStringLiteral("isonline"), 1},
        {QStringLiteral("isdiy"), 1},
        {QStringLiteral("isonlinetodiy"), 1},
        {QStringLiteral("openCrbtOption"),
         QVariantMap{{QStringLiteral("type"), c.crbtRoute},
                     {QStringLiteral("url"), QStringLiteral("10658000")},
                     {QStringLiteral("value"), QStringLiteral("请携带身份证到当地营业厅办理彩铃业务。")}}},
        {QStringLiteral("openDiyOption"), QVariantMap{{QStringLiteral("type"), c.diyRoute}}},
        {QStringLiteral("openCrbtMessage"), QStringLiteral("开通彩铃功能后，朋友打来电话时将听到您设置的铃声。资费以运营商为准。")},
        {QStringLiteral("openCrbtMessage2"), QStringLiteral("请输入您的手机号码和短信验证码，验证后开通彩铃功能。")},
        {QStringLiteral("openDiyMessage"), QStringLiteral("<div style=\"font-size:14px;color:#000;\">开通DIY功能后可以把自己录制的铃声设为彩铃。</div>")},
    };
    auto user = std::make_shared<UserInfo>();
    user->initByJson({{QStringLiteral("uid"), QStringLiteral("7")},
                      {QStringLiteral("mobile"), QStringLiteral("13900001234")},
                      {QStringLiteral("istruemobile"), c.verified ? 1 : 0},
                      {QStringLiteral("iscrbt"), c.iscrbt},
                      {QStringLiteral("isdiy"), c.isdiy}});
    auto info = std::make_shared<UserSPInfo>();
    info->initByJson(sp);
    user->setSpinfo(info);
    Global::setUserInfo(user);
    Global::setSetupCategory(3);
}

// The parameter is the screen height in points. SetUp puts it in the device profile and also
// passes it to the window, so page layout and window agree.
class WizardPageTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // The temporary home comes first here and goes last in TearDown, so whatever the steps
        // between them store is kept inside it.
        home = std::make_unique<test::TempHome>();
        plat::DeviceProfile::setValue(QStringLiteral("screenHeight"), GetParam());
        PaymentController::resetForTesting();
        // With animations instant, frames and visibility have their final values as soon as a call
        // returns, which the assertions rely on.
        plat::Animation::setInstant(true);
        // The manual clock stands still until it is advanced, so a slow machine cannot make a
        // countdown lose a second between two assertions.
        plat::Clock::setManual(true);
        stack = test::PageStackWindow::open(window, GetParam());
        // A fatal failure in SetUp keeps the test body from running, so open() can use stack
        // without a check.
        ASSERT_NE(stack, nullptr);
    }

    void TearDown() override
    {
        // deleteLater() only schedules the deletion, so no dialog is destroyed while the list is
        // being walked.
        for (VJDialog* dialog : VJDialog::dialogStack())
            dialog->deleteLater();
        test::PageStackWindow::close(window, stack);
        page = nullptr;
        plat::Clock::setManual(false);
        PaymentController::resetForTesting();
        home.reset();
    }

    // The wizard opened as the hub opens it: made once, presented, bound.
    PaymentController* open()
    {
        // A second open() in the same test presents and binds the same page object again. That is
        // how reopening and the table of cases exercise a page that still holds its earlier state.
        if (!page) {
            page = new PaymentController(window.get());
            page->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
        }
        stack->doPresentModalViewController_animated(page, false);
        page->bindData_action_trk(plat::Action(&resumed, [this] { ++resumedCount; }), nullptr);
        // Lets events queued by presenting and binding run before the caller looks at the page.
        QCoreApplication::processEvents();
        return page;
    }

    void tick(int seconds = 1)
    {
        // Advances in single seconds rather than one jump, so tick(20) gives a countdown twenty
        // separate chances to fire.
        for (int i = 0; i < seconds; ++i)
            plat::Clock::advance(1000);
        QCoreApplication::processEvents();
    }

    QString png(const QString& name) const
    {
        // The height is part of the name, for example wizard-countdown-480, so the runs for the
        // two heights do not overwrite each other's pictures.
        return QStringLiteral("wizard-%1-%2").arg(name).arg(GetParam());
    }

    std::unique_ptr<test::TempHome> home;
    std::unique_ptr<plat::Window> window;
    // Neither raw pointer is deleted by the fixture itself. The stack is handed back to
    // PageStackWindow::close(), and page is null until the first open(), which creates it with the
    // window as its parent.
    PushBaseController* stack = nullptr;
    PaymentController* page = nullptr;
    QObject resumed;
    int resumedCount = 0;
};

TEST_P(WizardPageTest, EachStepShowsItsTextsButtonsAndDots)
{
    struct Case
    {
        const char* name;
        Carrier carrier;
        // The expected wizardType of each step, in the order the user meets them.
        QList<int> types;
        QString title;
        // The right-hand button reads 下一步 while another step follows and 完成 on the last one.
        QString right;
        QString button;       // the route or open button
        bool getCodeShown;
        QString placeholder;  // of the code field, on a code step
    };
    // A route alone does not fix the step. With an unverified number and route 3, step 4 registers
    // the phone by SMS code. With a verified number, route 2 and checkphonemode 2, the same step
    // asks for the service password and hides the get-code button. The default DIY route 10 adds
    // no step, while DIY route 1 adds step 5.
    const QList<Case> cases = {
        {"route1", {}, {3}, QStringLiteral("开通彩铃"), QStringLiteral("完成"), QStringLiteral("开通"), false, {}},
        {"route5-and-diy", {.crbtRoute = 5, .diyRoute = 1}, {3, 5}, QStringLiteral("开通彩铃"), QStringLiteral("下一步"),
         QStringLiteral("发送短信"), false, {}},
        {"route9", {.crbtRoute = 9}, {3}, QStringLiteral("开通彩铃"), QStringLiteral("完成"), QString(), false, {}},
        {"bind-number", {.verified = false, .crbtRoute = 3}, {4}, QStringLiteral("手机注册"), QStringLiteral("完成"),
         QStringLiteral("注册"), true, QStringLiteral("短信验证码")},
        {"service-password", {.crbtRoute = 2, .checkphonemode = 2}, {4}, QStringLiteral("开通彩铃"),
         QStringLiteral("完成"), QStringLiteral("开通"), false, QStringLiteral("服务密码")},
        {"diy-code", {.crbtRoute = 1, .diyRoute = 3, .iscrbt = true}, {6}, QStringLiteral("开通彩铃DIY"),
         QStringLiteral("完成"), QStringLiteral("开通"), true, QStringLiteral("输入验证码")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUser(c.carrier);
        open();
        QList<int> types;
        for (const auto& step : page->steps())
            types << step->wizardType;
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(page->lblTopTitle->text(), c.title);
        EXPECT_EQ(page->btnRight->title(), c.right);
        EXPECT_TRUE(page->btnRight->isVisible());
        // One dot per step, 25 points apart, the bar centred.
        EXPECT_EQ(page->viewWizard->frame().width(), 25.0 * (c.types.size() - 1) + 15);
        // One step gives a width of 15 and x = 152.5; two steps give 25 + 15 = 40 and x = 140.
        EXPECT_EQ(page->viewWizard->frame().x(), (320 - page->viewWizard->frame().width()) / 2);
        // Right after opening, the current step is the first one, so in the two-step case the
        // views and button checked below belong to step 3.
        const auto step = page->currentStep();
        if (step->isCodeStep()) {
            EXPECT_TRUE(page->viewCode->isVisible());
            EXPECT_EQ(page->btnOpenSer->title(), c.button);
            EXPECT_EQ(page->btnGetCode->isVisible(), c.getCodeShown);
            EXPECT_EQ(page->txtCode->placeholder(), c.placeholder);
        } else if (c.button.isEmpty()) {
            // Route 9 has nothing to press: the button is hidden and the carrier's instruction
            // text takes its place.
            EXPECT_FALSE(page->btnAgreement->isVisible());
            EXPECT_EQ(page->txtViewAgreementDesc->text(), QStringLiteral("请携带身份证到当地营业厅办理彩铃业务。"));
        } else {
            EXPECT_TRUE(page->viewAgreement->isVisible());
            EXPECT_EQ(page->btnAgreement->title(), c.button);
        }
        test::renderToPng(window.get(), png(QLatin1String(c.name)));
        // Closes the page so that the next case can present the same object with a different user
        // record.
        page->onCloseClick();
        QCoreApplication::processEvents();
    }
}

TEST_P(WizardPageTest, AnUnsupportedNumberGetsTheNoticeAndNoSteps)
{
    // With res 1003 the page builds no steps at all, whatever the routes say, and shows just the
    // notice under a neutral title.
    setUser({.res = 1003});
    open();
    EXPECT_TRUE(page->steps().isEmpty());
    EXPECT_EQ(page->lblTopTitle->text(), QStringLiteral("提示"));
    EXPECT_FALSE(page->btnRight->isVisible());
    EXPECT_TRUE(page->viewUnsupport->isVisible());
    EXPECT_EQ(page->lblUnsupport->text(), QStringLiteral("您所在的省份暂不支持该项业务，请联系当地运营商。"));
    test::renderToPng(window.get(), png(QStringLiteral("unsupported")));
}

TEST_P(WizardPageTest, TheRouteCountdownTicksEverySecondAndGivesTheButtonBack)
{
    setUser({});
    open();
    // timerOf() takes the step's wizardType, not its position in the list.
    TimerItem* item = page->timerOf(3);
    ASSERT_NE(item, nullptr);
    // What an accepted opening request does to the step.
    Global::setValueInUserDefaultKey_val(QStringLiteral("3"), QStringLiteral("1"));
    // The flag stored just before under the step's type is what makes the title read 重新开通. Without
    // it, as in the reopening test, the same countdown reads 开通.
    item->start();
    EXPECT_EQ(page->btnAgreement->title(), QStringLiteral("重新开通（60秒）"));
    EXPECT_FALSE(page->btnAgreement->isEnabled());
    test::renderToPng(window.get(), png(QStringLiteral("countdown")));
    // Covers the 59 ticks from 59 down to 1. The assertions are fatal so that one slip does not
    // produce dozens of follow-up failures.
    for (int left = 59; left >= 1; --left) {
        tick();
        ASSERT_EQ(page->btnAgreement->title(), QStringLiteral("重新开通（%1秒）").arg(left));
        ASSERT_FALSE(page->btnAgreement->isEnabled());
    }
    // The sixtieth second removes the number altogether; a title with 0秒 is never shown.
    tick();
    EXPECT_EQ(page->btnAgreement->title(), QStringLiteral("重新开通"));
    EXPECT_TRUE(page->btnAgreement->isEnabled());
    EXPECT_FALSE(item->isTicking());
}

TEST_P(WizardPageTest, ACodeCountdownEndsWithAskAgain)
{
    // With the ringtone service already open, DIY route 3 leaves only step 6, whose countdown runs
    // on the get-code button instead of the agreement button.
    setUser({.crbtRoute = 1, .diyRoute = 3, .iscrbt = true});
    open();
    TimerItem* item = page->timerOf(6);
    ASSERT_NE(item, nullptr);
    item->start();
    EXPECT_EQ(page->btnGetCode->title(), QStringLiteral("再次获取（60秒）"));
    tick(60);
    EXPECT_EQ(page->btnGetCode->title(), QStringLiteral("再次获取"));
    EXPECT_TRUE(page->btnGetCode->isEnabled());
    // A failed request resets the button at once.
    item->start();
    // stop() restores the first-time title 获取验证码, whereas a countdown that runs out leaves 再次获取.
    item->stop();
    EXPECT_EQ(page->btnGetCode->title(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(page->btnGetCode->isEnabled());
}

TEST_P(WizardPageTest, ReopeningWithinAMinuteKeepsTheRunningCountdown)
{
    setUser({});
    open();
    page->timerOf(3)->start();
    tick(20);
    EXPECT_EQ(page->btnAgreement->title(), QStringLiteral("开通（40秒）"));
    page->onCloseClick();
    // The saved value is one below the 40 still on the button: it is the next number due, and the
    // one the reopened page shows first.
    EXPECT_EQ(PaymentController::countdownHistory().value(3), 39);
    // Closed: nothing ticks, and the time closed does not count.
    tick(5);
    open();
    EXPECT_EQ(page->btnAgreement->title(), QStringLiteral("开通（39秒）"));
    EXPECT_FALSE(page->btnAgreement->isEnabled());
    tick();
    EXPECT_EQ(page->btnAgreement->title(), QStringLiteral("开通（38秒）"));
    // From 38, another 38 seconds bring the countdown to its end and enable the button again.
    tick(38);
    EXPECT_EQ(page->btnAgreement->title(), QStringLiteral("开通"));
    EXPECT_TRUE(page->btnAgreement->isEnabled());
    // Finished countdowns are not carried into the next opening.
    page->onCloseClick();
    open();
    EXPECT_EQ(page->btnAgreement->title(), QStringLiteral("开通"));
}

TEST_P(WizardPageTest, TheKeyboardLiftsTheContentJustEnoughAndPutsItBack)
{
    setUser({.verified = false, .crbtRoute = 3});
    open();
    page->txtCode->becomeFirstResponder();
    QCoreApplication::processEvents();
    // Measured in the page's own coordinates after the lift, so it includes however far the
    // content has moved.
    const qreal fieldBottom = page->txtCode->mapTo(page->view(), QPoint(0, int(page->txtCode->height()))).y();
    const qreal keyboardTop = Global::maxContentScreenHeight() - PaymentController::kKeyboardHeight;
    // The field and the 87 points beneath it must end above the keyboard. The extra point allows
    // for the field height being cut to a whole number.
    EXPECT_LE(fieldBottom + 87, keyboardTop + 1);
    EXPECT_TRUE(page->controlOnTextView->isVisible());
    test::renderToPng(window.get(), png(QStringLiteral("keyboard")));
    page->onBgClick();
    QCoreApplication::processEvents();
    // 50 is the resting position of the content; going back to it shows that the lift was undone
    // completely.
    EXPECT_EQ(page->viewContent->y(), 50);
    EXPECT_FALSE(page->controlOnTextView->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Screens, WizardPageTest, ::testing::Values(480, 568));

} // namespace
