/*
 * Takes the phone-binding page through its life as a person would: open it from the side menu,
 * type a number, ask for a code, confirm it, and arrive at the profile. Taps go through the
 * running app to a server, and the tests follow the commands in the request log, the page's
 * fields, and the toasts and alerts. Order matters, since the code field opens after a code was
 * sent and a successful binding is followed by a new login and then the profile. Countdown and
 * delays run on the program clock, which the tests move with advance(), whereas replies are waited
 * for in real time.
 */
#include "tests/account/AccountScenario.h"

#include "account/pages/BindViewController.h"
#include "account/pages/CheckTelController.h"
#include "account/pages/UserCenterController.h"
#include "navigation/MainViewController.h"
#include "navigation/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "shell/UITextFieldEx.h"
#include "tests/support/Dialogs.h"
#include "tests/support/RenderToPng.h"

using account::AccountScenario;
using test::LogCapture;
using test::waitUntil;

namespace {

// Eleven digits, the length that the page accepts.
const QString kMobile = QStringLiteral("13800138000");

// Adds to the shared scenario the way to the page and a count of uploaded analytics points. The
// log capture is a member, so it is in place before a test calls start().
class PhoneBinding : public AccountScenario
{
protected:
    // Gives null when another page is on top, so callers assert the result before using it. ASSERT
    // cannot be used inside, as it needs a function that returns void.
    CheckTelController* openCheckFromUserEntry()
    {
        // The side menu's user-centre entry: an unverified user verifies first.
        tapUserEntry();
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("CheckTelController")));
        return qobject_cast<CheckTelController*>(app.topPage());
    }

    // Counts the log lines that carry the upload command with the given point; each match adds one
    // as a bool. The tabs around the command keep a longer command name from matching.
    int pointCount(const QString& point) const
    {
        int n = 0;
        for (const QString& line : app.requestLog())
            n += line.contains(QStringLiteral("\trecord_point_upload\t")) && line.contains(QStringLiteral("point=") + point);
        return n;
    }

    LogCapture logs;
};

} // namespace

TEST_F(PhoneBinding, TheUserEntryVerifiesTheNumberWithTheSmsCodeAndThenOpensTheProfileOnce)
{
    start();
    // The way to the page needs an account without a verified number, so this is settled before
    // the entry is tapped.
    ASSERT_NE(Global::getUserInfo()->istruemobile(), 1);
    CheckTelController* page = openCheckFromUserEntry();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblTopTitle->text(), QStringLiteral("免费绑定手机号"));
    EXPECT_TRUE(page->txtDesc->plainText().startsWith(QStringLiteral("需要验证您的手机号码")));
    EXPECT_FALSE(page->txtCode->isEnabled()) << "no code was sent yet";
    EXPECT_FALSE(page->btnOk->isEnabled());
    test::renderToPng(app.window(), QStringLiteral("account-check-tel"));

    // Ten digits, then eleven characters with a letter: refused, nothing sent.
    for (const QString& bad : {QStringLiteral("1380013800"), QStringLiteral("1380013800a")}) {
        type(page->txtPhone, bad);
        app.tap(page->btnGetCode);
        EXPECT_TRUE(toastSays(QStringLiteral("请输入正确的手机号"))) << bad.toStdString();
        EXPECT_TRUE(page->btnGetCode->isEnabled());
    }
    // Twelve characters go in and eleven stay, which leaves the field holding the number that the
    // request below uses.
    type(page->txtPhone, kMobile + QStringLiteral("9"));
    EXPECT_EQ(page->txtPhone->text(), kMobile) << "a twelfth character cannot be typed";
    // Checked after both refused numbers, so it shows that the page turned them away itself.
    EXPECT_EQ(app.commandCount(QStringLiteral("send_vcode")), 0);

    // The code is asked for; the countdown runs on the program clock.
    app.tap(page->btnGetCode);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("send_vcode")));
    // The command in the log shows that the request went out; the page changes once the reply is
    // back, so the caption has to be waited for as well.
    ASSERT_TRUE(waitUntil([&] { return page->btnGetCode->currentTitle() == QStringLiteral("再次获取(60)"); }, 20000));
    EXPECT_FALSE(page->txtPhone->isEnabled());
    EXPECT_FALSE(page->btnGetCode->isEnabled());
    EXPECT_TRUE(page->txtCode->isEnabled());
    EXPECT_TRUE(page->btnOk->isEnabled());
    // The page keeps the number that the code was sent to, apart from the now disabled field.
    EXPECT_EQ(page->keptNumber(), kMobile);
    app.advance(1000);
    EXPECT_EQ(page->btnGetCode->currentTitle(), QStringLiteral("再次获取(59)"));
    test::renderToPng(app.window(), QStringLiteral("account-check-tel-countdown"));
    // One second has passed, so 58 more leave 60 - 59 = 1, and the button is still closed. The
    // next second completes the minute and gives back caption, button and number field.
    app.advance(58000);
    EXPECT_EQ(page->btnGetCode->currentTitle(), QStringLiteral("再次获取(1)"));
    EXPECT_FALSE(page->btnGetCode->isEnabled());
    app.advance(1000);
    EXPECT_EQ(page->btnGetCode->currentTitle(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(page->btnGetCode->isEnabled());
    EXPECT_TRUE(page->txtPhone->isEnabled());

    // The code is read from what was sent to this number, since the page itself never learns it
    // before it is typed.
    const QString code = smsCode(kMobile);
    ASSERT_EQ(code.size(), 6);

    // An empty code is not sent; a wrong one is refused by the server.
    page->txtCode->setText(QString());
    app.tap(page->btnOk);
    EXPECT_TRUE(toastSays(QStringLiteral("验证码不能为空")));
    // No request went out, so the empty code was stopped on the page and uses up none of the tries
    // that the server counts.
    EXPECT_EQ(app.commandCount(QStringLiteral("user_binding")), 0);
    // The wrong code must differ from the right one, so "111111" steps in should the real code
    // happen to be "000000".
    type(page->txtCode, code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
    app.tap(page->btnOk);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("user_binding")));
    EXPECT_TRUE(toastSays(QStringLiteral("验证码错误，还可以再试4次"))) << "the server's own words";
    // A refused code leaves the page open with the confirm button enabled, so the next try needs
    // no new code.
    EXPECT_EQ(app.topPage(), page);
    EXPECT_TRUE(page->btnOk->isEnabled()) << "the user may confirm again";

    // The right code binds; the login runs again; the page closes and the
    // profile opens half a second later, once.
    const int logins = app.commandCount(QStringLiteral("login"));
    const int points = pointCount(QStringLiteral("30"));
    type(page->txtCode, code);
    app.tap(page->btnOk);
    // The second binding request, as the refused code above was the first.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("user_binding"), 2));
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("login"), logins + 1));
    ASSERT_TRUE(waitUntil([&] { return !app.hub()->isControllerExist(QStringLiteral("CheckTelController")); }, 20000));
    EXPECT_TRUE(toastSays(QStringLiteral("绑定成功")));
    EXPECT_EQ(Global::getUserInfo()->istruemobile(), 1);
    EXPECT_EQ(Global::getUserInfo()->mobile(), kMobile);
    // The check page is gone but the profile is not there yet: it waits for half a second of
    // program time, which the next line lets pass.
    EXPECT_FALSE(app.hub()->isControllerExist(QStringLiteral("UserCenterController")));
    app.advance(500);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("UserCenterController")));
    auto* profile = qobject_cast<UserCenterController*>(app.topPage());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->lblPhone->text(), kMobile);
    // Five more seconds leave room for a second opening to show itself. The wait is for the point
    // to arrive at all, and the exact comparison after it catches a double one.
    app.advance(5000);
    ASSERT_TRUE(waitUntil([&] { return pointCount(QStringLiteral("30")) > points; }, 20000));
    EXPECT_EQ(pointCount(QStringLiteral("30")), points + 1) << "the profile opened once";
    EXPECT_EQ(app.hub()->allControllers().size(), 2);

    // The code is kept nowhere; neither it nor the login token reaches the
    // logs, the analytics (crash reports go there too) or the outside records.
    EXPECT_EQ(filesHolding(code), QStringList());
    const QString token = plat::UserDefaults::stringValue(Global::kPushTokenKey);
    QStringList records = LogCapture::lines();
    for (const QString& name : {QStringLiteral("/analytics.jsonl"), QStringLiteral("/outside.jsonl")}) {
        // Each file is added as a single record. One that does not exist fails to open and adds
        // nothing.
        QFile file(app.homePath() + name);
        if (file.open(QIODevice::ReadOnly))
            records << QString::fromUtf8(file.readAll());
    }
    for (const QString& record : records) {
        EXPECT_FALSE(record.contains(code)) << record.toStdString();
        // Every string contains the empty one, so the token is looked for just when there is one.
        if (!token.isEmpty()) {
            EXPECT_FALSE(record.contains(token)) << record.toStdString();
        }
    }
}

TEST_F(PhoneBinding, AFailedCodeRequestLeavesTheButtonReadyAndReopeningKeepsTheNumber)
{
    start();
    CheckTelController* page = openCheckFromUserEntry();
    ASSERT_NE(page, nullptr);
    // The server refuses a number that is no mobile number.
    type(page->txtPhone, QStringLiteral("23800138000"));
    // The number has eleven digits and so passes the page's own check; it starts with 2, and it is
    // the server that refuses it.
    app.tap(page->btnGetCode);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("send_vcode")));
    ASSERT_TRUE(waitUntil([] { return test::topAlert() != nullptr; }, 20000));
    EXPECT_TRUE(test::alertSays(QStringLiteral("手机号码有误")));
    // A refused request must not start the countdown, or the person would wait a minute before
    // correcting the number.
    EXPECT_EQ(page->btnGetCode->currentTitle(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(page->btnGetCode->isEnabled());
    EXPECT_FALSE(page->codeSent());
    // The person closes the alert with its button.
    plat::Button* understood = nullptr;
    // The button is found by its caption among the visible ones and tapped like any other, so the
    // alert closes the way it does for a person.
    for (plat::Button* b : test::topAlert()->findChildren<plat::Button*>())
        if (b->isVisible() && b->title() == QStringLiteral("知道了"))
            understood = b;
    ASSERT_NE(understood, nullptr);
    app.tap(understood);
    // The alert has to be gone before the page is used again.
    ASSERT_TRUE(waitUntil([] { return test::topAlert() == nullptr; }));

    // A code sent, then back out: the opener's action never runs; on the
    // next opening the number and the code field are still there.
    type(page->txtPhone, kMobile);
    app.tap(page->btnGetCode);
    // The refused request counts too, so this one is the second.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("send_vcode"), 2, 60000));
    ASSERT_TRUE(waitUntil([&] { return page->codeSent(); }, 20000));
    page->btnBack->sendTap();
    ASSERT_TRUE(waitUntil([&] { return app.topPage() == app.hub()->getMenuController(); }));
    // One second is longer than the half second after which a successful binding opens the
    // profile, so an action that ran by mistake would show by now. It also takes the countdown
    // from 60 to 59, the value expected at the end.
    app.advance(1000);
    EXPECT_FALSE(app.hub()->isControllerExist(QStringLiteral("UserCenterController")));
    tapUserEntry();
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CheckTelController")));
    // The very same object is on top again, which is why the number, the enabled fields and the
    // running countdown are still there.
    EXPECT_EQ(app.topPage(), page) << "kept by the hub";
    EXPECT_EQ(page->txtPhone->text(), kMobile);
    EXPECT_TRUE(page->txtCode->isEnabled());
    EXPECT_TRUE(page->btnOk->isEnabled());
    EXPECT_TRUE(page->txtCode->text().isEmpty());
    EXPECT_EQ(page->btnGetCode->currentTitle(), QStringLiteral("再次获取(59)")) << "the countdown ran on";
}

// The gateway's refusals reach the person in its own words: a code asked for
// again within its minute, and a code spent by five wrong tries.
TEST_F(PhoneBinding, TheGatewaysRefusalsAreShownInItsWords)
{
    start();
    CheckTelController* page = openCheckFromUserEntry();
    ASSERT_NE(page, nullptr);
    type(page->txtPhone, kMobile);
    app.tap(page->btnGetCode);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("send_vcode")));
    ASSERT_TRUE(waitUntil([&] { return page->codeSent(); }, 20000));
    // Kept from the first message, to be compared after the refused second request and tried once
    // the code is spent.
    const QString code = smsCode(kMobile);
    ASSERT_EQ(code.size(), 6);

    // The page's countdown runs on the program's clock, the gateway's minute
    // on the server's: the page lets the person ask again, the gateway refuses.
    app.advance(60000);
    // The minute has passed for the page alone, so the button is open while the gateway still
    // counts.
    ASSERT_TRUE(page->btnGetCode->isEnabled());
    app.tap(page->btnGetCode);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("send_vcode"), 2));
    ASSERT_TRUE(waitUntil([] { return test::topAlert() != nullptr; }, 20000));
    QString said;
    // The seconds in the text depend on real time, so the label is found by its beginning and
    // checked by its end. If no label matches, said stays empty and the check fails.
    for (plat::Label* label : test::topAlert()->findChildren<plat::Label*>())
        if (label->text().startsWith(QStringLiteral("获取验证码太频繁，请")))
            said = label->text();
    EXPECT_TRUE(said.endsWith(QStringLiteral("秒后再试"))) << said.toStdString();
    test::renderToPng(app.window(), QStringLiteral("account-check-tel-resend-refused"));
    plat::Button* understood = nullptr;
    for (plat::Button* b : test::topAlert()->findChildren<plat::Button*>())
        if (b->isVisible() && b->title() == QStringLiteral("知道了"))
            understood = b;
    ASSERT_NE(understood, nullptr);
    app.tap(understood);
    ASSERT_TRUE(waitUntil([] { return test::topAlert() == nullptr; }));
    // The first code is therefore still the valid one, and the wrong tries below count against it.
    EXPECT_EQ(smsCode(kMobile), code) << "no second SMS";

    // The next number, wrapped at a million and padded to six digits: 000041 gives 000042 and
    // 999999 gives 000000. It can never equal the right code.
    const QString wrongCode = QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
    const QString spent = QStringLiteral("验证码错误次数过多，已失效，请重新获取");
    // No binding was asked for before, so the attempt number is also the number of requests
    // expected. The first wrong code leaves 5 - 1 = 4 tries, the fourth leaves 1, and the fifth
    // brings the text for a spent code.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        type(page->txtCode, wrongCode);
        app.tap(page->btnOk);
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("user_binding"), attempt));
        EXPECT_TRUE(toastSays(attempt < 5 ? QStringLiteral("验证码错误，还可以再试%1次").arg(5 - attempt) : spent))
            << "attempt " << attempt << ": " << toastText().toStdString();
    }
    test::renderToPng(app.window(), QStringLiteral("account-check-tel-code-spent"));
    // Spent: the right code is refused too, and the number stays unbound.
    type(page->txtCode, code);
    app.tap(page->btnOk);
    // The right code still goes to the server as the sixth request, so the refusal is the server's
    // and not the page's.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("user_binding"), 6));
    EXPECT_TRUE(toastSays(spent));
    EXPECT_EQ(app.topPage(), page);
    EXPECT_NE(Global::getUserInfo()->istruemobile(), 1);
}
