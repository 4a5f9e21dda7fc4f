#pragma once

#include "platform/ui/Action.h"
#include "shell/InputAlertView.h"
#include "shell/PageBase.h"

#include <QPointer>

class RegistController;
class UITextFieldEx;
namespace plat {
class Button;
class View;
} // namespace plat

// The older e-mail login form, with the flip to the registration form and
// the forgotten-password dialog. It checks what was typed and sends nothing:
// the account comes from the token login and the number binding. Nothing
// in the program opens it.
class LoginController : public PageBase, public InputAlertViewDelegate
{
    Q_OBJECT
public:
    explicit LoginController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The caller's action, and whether going back runs it.
    void bindData_action_backAction(const plat::Action& action, bool backRunsAction);
    void targetAction();

    void onLoginClick();
    void onRegistClick();
    void onFindPasswordClick();
    void onBackClick();
    void inputAlertView_clickedButtonWithTitle(InputAlertView* alert, const QString& title) override;

    // The alert text for the entry, or empty when it may log in.
    static QString loginError(const QString& name, const QString& password);
    // The alert text for the address of the forgotten-password dialog.
    static QString findPasswordError(const QString& email);
    // The address pattern both forms use.
    static bool isEmail(const QString& email);
    // The two forms' fields and buttons.
    static UITextFieldEx* formField(plat::View* parent, const QRectF& frame, const QString& placeholder);
    static plat::Button* formButton(plat::View* parent, const QRectF& frame, const QString& title);

    UITextFieldEx* txtUserName = nullptr;
    UITextFieldEx* txtPassword = nullptr;
    plat::Button* btnLogin = nullptr;
    plat::Button* btnRegist = nullptr;
    plat::Button* btnFindPassword = nullptr;
    plat::View* viewLogin = nullptr;
    RegistController* registController = nullptr;
    QString userName;
    QString password;
    bool isFromSina = false;

    // Back from the registration form.
    void flipBackFromRegist();

private:
    plat::Action _action;
    bool _backRunsAction = false;
};
