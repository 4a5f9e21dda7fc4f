/*
 * Holds what the phone-number pages share: the fields and buttons, the request for a code by text
 * message, the countdown before another can be requested, and the binding of the number.
 * requestCode fixes the number in _keptNumber and sendBinding sends that number with the typed
 * code. Both replies come in through CMDCallback_data_cmd, which hands them to onSendCodeReply or
 * onBindingReply. A successful code request starts the countdown, which locks the number field and
 * the get-code button until it ends.
 */
#include "account/pages/PhoneBindPage.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/UserInfo.h"
#include "core/UserManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "shell/UITextFieldEx.h"

using namespace plat;

namespace {

// The countdown's length in ticks; the timer ticks once every 1000 ms, so this is also its length
// in seconds.
constexpr int kTicks = 60;

// A field on its stretchable background picture, which lies under its text.
UITextFieldEx* fieldWithBackground(View* parent, const QString& placeholder)
{
    auto* field = new UITextFieldEx(parent);
    auto* bg = new ImageView(field);
    bg->setImageNamed(QStringLiteral("cllc_input_bg.png"));
    bg->setStretchCaps(10, 10);
    bg->lower();
    field->setPlaceholder(placeholder);
    return field;
}

// The reply's "msg" when it is a text to show, else the page's own text.
QString shownText(const QVariantMap& reply, const QString& otherwise)
{
    // The type is checked because a number would convert to a string as well: a msg of 5 is not
    // shown as "5" but replaced by the page's own text.
    const QVariant msg = reply.value(QStringLiteral("msg"));
    return msg.typeId() == QMetaType::QString && !msg.toString().isEmpty() ? msg.toString() : otherwise;
}

} // namespace

PhoneBindPage::PhoneBindPage(QObject* parent) : PageBase(parent) {}

PhoneBindPage::~PhoneBindPage()
{
    // The requests were given this page as their delegate, so they are cancelled before it goes.
    cancelRequests();
}

void PhoneBindPage::buildControls(const QString& confirmTitle)
{
    const qreal h = Global::maxContentScreenHeight();
    scrollView = new ScrollView(view(), QRectF(0, 50, 320, h - 50));
    View* content = scrollView->contentView();
    // A button over the whole content, made first so that it lies under the fields: a tap beside
    // them puts the keyboard away through onBgClick.
    auto* background = new Button(content, QRectF(0, 0, 320, 411 + Global::adaptiveScreenHeith()));
    background->addTarget(Action::of(this, &PhoneBindPage::onBgClick));

    // Neither the fields nor the buttons have a frame yet; fields get theirs from placeField,
    // which also sizes their background.
    txtPhone = fieldWithBackground(content, QStringLiteral("请输入手机号码"));
    txtCode = fieldWithBackground(content, QStringLiteral("请输入短信验证码"));
    for (Button** button : {&btnGetCode, &btnOk}) {
        *button = new Button(content);
        (*button)->setBackgroundImage(QStringLiteral("cllc_btn_bg.png"));
        (*button)->setBackgroundCaps(10, 10);
        (*button)->setTitleColor(Qt::white);
        (*button)->setTitleColor(QColor(255, 255, 255, 128), Button::Disabled);
    }
    btnGetCode->setTitle(kGetCodeTitle);
    btnGetCode->setTitle(kGetCodeTitle, Button::Highlighted);
    btnOk->setTitle(confirmTitle);
}

void PhoneBindPage::placeField(UITextFieldEx* field, const QRectF& frame)
{
    field->setFrame(frame);
    field->setPadding_top_right_bottom_left(true, 0, 20, 0, 10);
    // Looks among the field's direct children, where fieldWithBackground put the picture. Its
    // frame is relative to the field and so starts at 0, 0.
    if (auto* bg = field->findChild<ImageView*>(QString(), Qt::FindDirectChildrenOnly))
        bg->setFrame(QRectF(QPointF(0, 0), frame.size()));
}

void PhoneBindPage::onBgClick()
{
    txtPhone->resignFirstResponder();
    txtCode->resignFirstResponder();
}

void PhoneBindPage::setControlsEnabled(bool enabled)
{
    txtPhone->setEnabled(enabled);
    txtCode->setEnabled(enabled);
    btnGetCode->setEnabled(enabled);
    btnOk->setEnabled(enabled);
}

void PhoneBindPage::fillKeptNumber()
{
    QString number = Global::getPhoneNumber();
    // A number already kept is left alone. Otherwise the user's own mobile number is preferred
    // when it has 11 characters, and the stored phone number is the fallback.
    if (_keptNumber.isEmpty()) {
        const auto user = Global::getUserInfo();
        if (user && user->mobile().size() == 11)
            number = user->mobile();
        if (!number.isEmpty())
            _keptNumber = number;
    }
}

bool PhoneBindPage::typedNumberIsValid() const
{
    const QString typed = txtPhone->text();
    return typed.size() == 11 && isPhoneNumber(typed);
}

void PhoneBindPage::requestCode(const QString& pageView)
{
    // Every way out has to undo this: the refusal below does so at once, and a sent request leaves
    // it to onSendCodeReply.
    setControlsEnabled(false);
    if (!typedNumberIsValid()) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("请输入正确的手机号"), true);
        setControlsEnabled(true);
        return;
    }
    if (_cmdSendCode)
        _cmdSendCode->cancelConnect();
    // Kept from here on, so that the binding uses the number the code was requested for, whatever
    // the field holds later.
    _keptNumber = txtPhone->text();
    // Stays locked until onSendCodeReply unlocks it.
    lockWholeView();
    _cmdSendCode = CMDs::CMD_send_vcode_mobile(this, _keptNumber);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在获取验证码..."), false);
    if (!pageView.isEmpty())
        Global::trackPageview(pageView);
}

void PhoneBindPage::sendBinding()
{
    Global::trackPageview(QStringLiteral("系统设置/个人中心/验证手机号/完成"));
    if (_cmdBinding)
        _cmdBinding->cancelConnect();
    // Sends the kept number and not the field's text. The controls disabled below come back in
    // onBindingReply.
    _cmdBinding = CMDs::CMD_user_binding_info_type_operating(this, _keptNumber, QStringLiteral("1"), 1, txtCode->text());
    setControlsEnabled(false);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), false);
}

void PhoneBindPage::cancelRequests()
{
    if (_cmdSendCode)
        _cmdSendCode->cancelConnect();
    if (_cmdBinding)
        _cmdBinding->cancelConnect();
    _cmdSendCode.clear();
    _cmdBinding.clear();
}

void PhoneBindPage::stopCountdown()
{
    _timer.cancel();
    _timer = DelayedCall();
}

void PhoneBindPage::countdownTick()
{
    // A reference, so the changes below go to the page's own counter. From 0 the ticks show 60, 59
    // and so on down to 1 (counter 59); the tick at 60 ends the countdown and frees the controls.
    int& counter = tickCounter();
    if (counter < kTicks) {
        showCountdown(kTicks - counter);
        txtPhone->setEnabled(false);
        btnGetCode->setEnabled(false);
    } else {
        counter = 0;
        stopCountdown();
        btnGetCode->setTitle(kGetCodeTitle);
        btnGetCode->setTitle(kGetCodeTitle, Button::Highlighted);
        txtPhone->setEnabled(true);
        btnGetCode->setEnabled(true);
    }
    ++counter;
}

void PhoneBindPage::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Deleted later and not at once, since the request is still compared below and is the one
    // making this call.
    request->deleteLater();
    // A reply that is not a map becomes an empty one, whose code reads as 0, so it is handled as a
    // failure with the page's own text.
    const QVariantMap reply = data.typeId() == QMetaType::QVariantMap ? data.toMap() : QVariantMap();
    if (cmd == QLatin1String("send_vcode")) {
        // Only the current request is forgotten; a reply from an earlier one must not clear the
        // pointer to its successor.
        if (request == _cmdSendCode)
            _cmdSendCode.clear();
        onSendCodeReply(reply);
    } else if (cmd == QLatin1String("user_binding")) {
        if (request == _cmdBinding)
            _cmdBinding.clear();
        onBindingReply(reply);
    }
}

void PhoneBindPage::onSendCodeReply(const QVariantMap& reply)
{
    unlockView();
    hiddeLoad_anyway();
    // Comes before the countdown starts, as countdownTick then disables the number field and the
    // get-code button again.
    setControlsEnabled(true);
    if (reply.value(QStringLiteral("code")).toInt() == 1) {
        _codeSent = true;
        codeWasSent();
        txtCode->becomeFirstResponder();
        // A running timer is stopped first, or two would count at the same time. The first tick is
        // made directly, so 60 shows at once and not a second later.
        stopCountdown();
        tickCounter() = 0;
        countdownTick();
        _timer = MainThread::callEvery(this, 1000, [this] { countdownTick(); });
        return;
    }
    showNormAlert_message_btnTitle(QStringLiteral("提示"), shownText(reply, QStringLiteral("验证码获取失败，请稍后再试")),
                                   QStringLiteral("知道了"));
    // Any value from kTicks up sends countdownTick into its ending branch, which stops the timer,
    // restores the title and enables the controls.
    tickCounter() = kTicks + 1;
    countdownTick();
}

void PhoneBindPage::onBindingReply(const QVariantMap& reply)
{
    unlockView();
    hiddeLoad_anyway();
    setControlsEnabled(true);
    // The countdown keeps the number and the get-code button locked.
    if (isCountingDown()) {
        txtPhone->setEnabled(false);
        btnGetCode->setEnabled(false);
    }
    const int code = reply.value(QStringLiteral("code")).toInt();
    // This code is answered by the edition: 3 and 5 name one carrier in the alert, 4 and 6 the
    // other.
    if (code == 2007) {
        const int edition = Global::currentTarget();
        if (edition == 3 || edition == 5)
            showNormAlert_message_btnTitle(QStringLiteral("提示"),
                                           QStringLiteral("此程序为联通版，您输入的手机号码与该运营商不匹配"),
                                           QStringLiteral("知道了"));
        else if (edition == 4 || edition == 6)
            showNormAlert_message_btnTitle(QStringLiteral("提示"),
                                           QStringLiteral("此程序为电信版，您输入的手机号码与该运营商不匹配"),
                                           QStringLiteral("知道了"));
        return;
    }
    if (code == 1) {
        // The user's record gets the new number before the login is started.
        if (const auto user = Global::getUserInfo())
            user->setMobile(_keptNumber);
        UserManager::instance()->doLogin(this);
        return;
    }
    // The server's own refusal says what to do next (a wrong code, an
    // expired one, one spent by too many wrong tries).
    showLoading_noticeDetail_autoHidde(false, shownText(reply, QStringLiteral("绑定失败")), true);
}
