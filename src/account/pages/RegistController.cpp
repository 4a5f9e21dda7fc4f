/*
 * Lays out an e-mail and password form and screens the entry locally. The password field's return
 * key and the register button both lead to onRegistClick, which hands the two texts to registError
 * and either alerts the problem or puts up the loading notice. There are two ways out: the login
 * button asks the login form to flip back, while the title bar runs the action kept by
 * bindData_action_backAction, if it was told to, and then pops the page.
 */
#include "account/pages/RegistController.h"

#include "account/pages/LoginController.h"
#include "core/Global.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "shell/TopBar.h"
#include "shell/UITextFieldEx.h"

using namespace plat;

RegistController::RegistController(LoginController* loginForm, QObject* parent)
    : PageBase(parent), _loginForm(loginForm)
{
}

// The checks run in order and the first failure is the one reported, so "a&b" is called too short
// and its "&" is not mentioned. Five characters fail and six pass.
QString RegistController::registError(const QString& email, const QString& password)
{
    if (email.isEmpty())
        return QStringLiteral("请输入邮箱！");
    if (!LoginController::isEmail(email))
        return QStringLiteral("邮箱格式不正确！");
    if (password.size() <= 5)
        return QStringLiteral("密码长度小于6位！");
    for (QChar c : {u'^', u',', u'&', u'%', u'"'})
        if (password.contains(c))
            return QStringLiteral("密码不能含有以下特殊符号:\n^  ,  &  %  \"");
    return QString();
}

void RegistController::viewDidLoad()
{
    PageBase::viewDidLoad();
    TopBar::buildTitled(this, QStringLiteral("注册"), [this] { onBackClick(); });
    auto* form = new View(view(), QRectF(0, 50, 320, Global::maxContentScreenHeight() - 50));
    txtEmail = LoginController::formField(form, QRectF(20, 30, 280, 40), QStringLiteral("邮箱"));
    txtPassword = LoginController::formField(form, QRectF(20, 84, 280, 40), QStringLiteral("密码（至少6位）"));
    txtPassword->setSecure(true);
    btnRegist = LoginController::formButton(form, QRectF(20, 142, 280, 42), QStringLiteral("注册"));
    btnLogin = LoginController::formButton(form, QRectF(20, 198, 280, 40), QStringLiteral("已有账号，登录"));
    connect(txtPassword, &TextField::returnPressed, this, &RegistController::onRegistClick);
    btnRegist->addTarget(Action::of(this, &RegistController::onRegistClick));
    btnLogin->addTarget(Action::of(this, &RegistController::onLoginClick));
}

void RegistController::viewWillAppear(bool animated)
{
    // The fields are made in viewDidLoad and emptied at each appearance, so no typed password
    // outlives a return to the form.
    PageBase::viewWillAppear(animated);
    txtEmail->setText(QString());
    txtPassword->setText(QString());
}

void RegistController::bindData_action_backAction(const Action& action, bool backRunsAction)
{
    _action = action;
    _backRunsAction = backRunsAction;
}

void RegistController::onRegistClick()
{
    const QString error = registError(txtEmail->text(), txtPassword->text());
    if (!error.isEmpty()) {
        showNormAlert_message_btnTitle(QStringLiteral("提示"), error, QStringLiteral("知道了"));
        return;
    }
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在注册..."), false);
}

void RegistController::onLoginClick()
{
    // The pointer turns null when the login form is destroyed; the click then does nothing.
    if (_loginForm)
        _loginForm->flipBackFromRegist();
}

void RegistController::onBackClick()
{
    forceHiddeLoad();
    if (_backRunsAction) {
        // Copied and cleared before the call, so the stored action cannot run twice, even if it
        // leads back here.
        const Action action = _action;
        _action.clear();
        action();
    }
    PageBase::popBack();
}
