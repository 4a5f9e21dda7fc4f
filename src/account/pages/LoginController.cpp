/*
 * Runs the login form: it checks the entry, opens the forgotten-password dialog and lays the
 * registration form over itself. The checks are static functions that return the alert's text, or
 * an empty string when the entry passes, and the click handlers show that text. The caller's
 * action is kept in _action; it runs on the way back if the caller asked for that, or moves to the
 * registration form when that form is opened.
 */
#include "account/pages/LoginController.h"

#include "account/pages/RegistController.h"
#include "core/Global.h"
#include "platform/Regex.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "shell/TopBar.h"
#include "shell/UITextFieldEx.h"

using namespace plat;

namespace {

// As the regular-expression engine receives it: one backslash before each
// "w" and before the last dot.
const QString kEmailPattern = QStringLiteral("^[-+.\\w]{1,64}@[-.\\w]{1,64}\\.[-.\\w]{2,6}$");

void alert(const QString& text)
{
    PageBase::showNormAlert_message_btnTitle(QStringLiteral("提示"), text, QStringLiteral("知道了"));
}

} // namespace

UITextFieldEx* LoginController::formField(View* parent, const QRectF& frame, const QString& placeholder)
{
    auto* field = new UITextFieldEx(parent, frame);
    field->setBackgroundColor(Qt::white);
    field->setCornerRadius(6);
    field->setPadding_top_right_bottom_left(true, 0, 20, 0, 10);
    field->setPlaceholder(placeholder);
    return field;
}

Button* LoginController::formButton(View* parent, const QRectF& frame, const QString& title)
{
    auto* button = new Button(parent, frame);
    button->setBackgroundImage(QStringLiteral("cllc_btn_bg.png"));
    button->setBackgroundCaps(10, 10);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    return button;
}

LoginController::LoginController(QObject* parent) : PageBase(parent) {}

bool LoginController::isEmail(const QString& email)
{
    // The pattern is anchored at both ends, so the whole text must fit: 1 to 64 characters before
    // the @, then a domain whose part after a dot has 2 to 6 characters. A space anywhere makes it
    // fail.
    return Regex::matches(kEmailPattern, email);
}

QString LoginController::loginError(const QString& name, const QString& password)
{
    // The first failing check decides the message, so the order matters: an empty password is
    // reported as empty and not as too short.
    if (name.trimmed().isEmpty())
        return QStringLiteral("用户名不能为空");
    if (password.isEmpty())
        return QStringLiteral("密码不能为空");
    // Five characters are refused and six pass. The password is not trimmed, so blanks in it
    // count.
    if (password.size() <= 5)
        return QStringLiteral("密码不能少度少于6位");
    if (password.contains(u'&'))
        return QStringLiteral("您的密码存在特殊字符，\n请与我们客服联系，谢谢！");
    return QString();
}

QString LoginController::findPasswordError(const QString& email)
{
    // Tested before the pattern, which an empty text would fail too, so that it gets its own
    // message.
    if (email.isEmpty())
        return QStringLiteral("请输入邮箱");
    if (!isEmail(email))
        return QStringLiteral("邮箱格式不正确");
    return QString();
}

void LoginController::viewDidLoad()
{
    PageBase::viewDidLoad();
    TopBar::buildTitled(this, QStringLiteral("登录"), [this] { onBackClick(); });
    viewLogin = new View(view(), QRectF(0, 50, 320, Global::maxContentScreenHeight() - 50));
    txtUserName = formField(viewLogin, QRectF(20, 30, 280, 40), QStringLiteral("用户名/邮箱"));
    txtPassword = formField(viewLogin, QRectF(20, 84, 280, 40), QStringLiteral("密码"));
    txtPassword->setSecure(true);
    btnLogin = formButton(viewLogin, QRectF(20, 142, 280, 42), QStringLiteral("登录"));
    btnRegist = formButton(viewLogin, QRectF(20, 198, 135, 40), QStringLiteral("注册"));
    btnFindPassword = formButton(viewLogin, QRectF(165, 198, 135, 40), QStringLiteral("忘记密码"));
    connect(txtUserName, &TextField::returnPressed, txtPassword, &TextField::becomeFirstResponder);
    connect(txtPassword, &TextField::returnPressed, this, &LoginController::onLoginClick);
    btnLogin->addTarget(Action::of(this, &LoginController::onLoginClick));
    btnRegist->addTarget(Action::of(this, &LoginController::onRegistClick));
    btnFindPassword->addTarget(Action::of(this, &LoginController::onFindPasswordClick));

    // The registration form is built along with this page, covers it from the top, title bar
    // included, and stays hidden until onRegistClick shows it.
    registController = new RegistController(this, this);
    View* form = registController->view();
    form->setParent(view());
    form->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    form->setHidden(true);
}

void LoginController::viewWillAppear(bool animated)
{
    PageBase::viewWillAppear(animated);
    // A login name with this prefix is not offered as a user name: the name field is emptied and
    // the password field is left as it is. Other names are filled in together with the stored
    // password.
    if (Global::loginName().startsWith(QStringLiteral("新浪微博"))) {
        txtUserName->setText(QString());
    } else {
        txtUserName->setText(Global::loginName());
        txtPassword->setText(Global::password());
    }
}

void LoginController::bindData_action_backAction(const Action& action, bool backRunsAction)
{
    _action = action;
    _backRunsAction = backRunsAction;
}

void LoginController::targetAction()
{
    // Taken out of the member before it runs, so a second call does not run it again, and an
    // action that binds a new one here does not have that one cleared afterwards.
    const Action action = _action;
    _action.clear();
    action();
}

void LoginController::onLoginClick()
{
    // The name is checked and kept without its outer blanks, the password exactly as typed.
    const QString name = txtUserName->text().trimmed();
    const QString error = loginError(name, txtPassword->text());
    if (!error.isEmpty()) {
        alert(error);
        return;
    }
    userName = name;
    password = txtPassword->text();
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在登录中"), false);
    txtUserName->resignFirstResponder();
    txtPassword->resignFirstResponder();
}

void LoginController::onRegistClick()
{
    // The action moves to the registration form: it is cleared here so that going back from this
    // page does not run it as well.
    registController->bindData_action_backAction(_action, _backRunsAction);
    _action.clear();
    _backRunsAction = false;
    // Called by hand because the form is shown by unhiding its view and not by opening it as a
    // page.
    registController->viewWillAppear(false);
    registController->view()->setHidden(false);
    registController->view()->raise();
}

void LoginController::flipBackFromRegist()
{
    // Only hides the form; the same one is shown again by the next onRegistClick. The action given
    // to it does not come back here.
    registController->view()->setHidden(true);
}

void LoginController::onFindPasswordClick()
{
    auto* dialog = new InputAlertView(QStringLiteral("通过邮箱找回密码"), this, QStringLiteral("取消"), QStringLiteral("确定"));
    dialog->txtField()->setPlaceholder(QStringLiteral("请输入您注册时使用的邮箱地址"));
    dialog->show();
}

void LoginController::inputAlertView_clickedButtonWithTitle(InputAlertView* dialog, const QString& title)
{
    // The title tells the buttons apart, so this text must stay equal to the confirm title given
    // in onFindPasswordClick.
    if (title != QStringLiteral("确定"))
        return;
    const QString error = findPasswordError(dialog->txtField()->text());
    if (!error.isEmpty())
        alert(error);
}

void LoginController::onBackClick()
{
    forceHiddeLoad();
    // The action runs before the page is popped.
    if (_backRunsAction)
        targetAction();
    PageBase::popBack();
}
