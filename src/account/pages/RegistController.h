#pragma once

#include "platform/ui/Action.h"
#include "shell/PageBase.h"

#include <QPointer>

class LoginController;
class UITextFieldEx;
namespace plat {
class Button;
}

// The older e-mail registration form, shown in the login form's place. It
// checks what was typed and sends nothing.
class RegistController : public PageBase
{
    Q_OBJECT
public:
    explicit RegistController(LoginController* loginForm, QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void bindData_action_backAction(const plat::Action& action, bool backRunsAction);

    void onRegistClick();
    void onLoginClick();
    void onBackClick();

    // The alert text for the entry, or empty when it may register.
    static QString registError(const QString& email, const QString& password);

    UITextFieldEx* txtEmail = nullptr;
    UITextFieldEx* txtPassword = nullptr;
    plat::Button* btnRegist = nullptr;
    plat::Button* btnLogin = nullptr;

private:
    QPointer<LoginController> _loginForm;
    plat::Action _action;
    bool _backRunsAction = false;
};
