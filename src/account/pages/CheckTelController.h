#pragma once

#include "account/pages/PhoneBindPage.h"
#include "platform/ui/Action.h"

namespace plat {
class HtmlTextView;
class Label;
} // namespace plat

// The phone-number check page: the user verifies a number with an SMS code,
// is logged in again, and the opener's action runs half a second after the
// page has closed. Made once by the hub and kept: the number, the code-sent
// flag and a running countdown survive a close and reopen.
class CheckTelController : public PhoneBindPage
{
    Q_OBJECT
public:
    explicit CheckTelController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Settings mode and activity mode; action runs once the number is verified.
    void bindData_action(const plat::Action& action);
    void bindDataWithActivity_action(const plat::Action& action);

    void onCheckTel();
    void onCheckCode();
    void popBack();

    void CallbackAfterLoginFinished() override;

    plat::HtmlTextView* txtDesc = nullptr;
    plat::Label* lblNotice = nullptr;

    static inline const QString kDefaultDesc =
        QStringLiteral("需要验证您的手机号码，以便进行下一步设置。请输入您的号码，填写您收到的短信验证码即可。");
    static inline const QString kActivityDesc =
        QStringLiteral("您需要注册会员才能上传DIY铃声作品至活动区，请按提示填写手机号和验证码，完成会员注册。");

protected:
    int& tickCounter() override;
    void showCountdown(int secondsLeft) override;

private:
    void open(const plat::Action& action, const QString& pageView, const QString& desc);
};
