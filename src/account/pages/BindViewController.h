#pragma once

#include "account/pages/PhoneBindPage.h"
#include "platform/ui/Action.h"

namespace plat {
class Label;
class View;
} // namespace plat

// The re-bind page: the same binding as the number check page, opened from
// the profile with a back button (pushed) or without one (presented). It
// closes only when the fresh login shows the number as verified.
class BindViewController : public PhoneBindPage
{
    Q_OBJECT
public:
    explicit BindViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void bindData_action_hasBack(const plat::Action& action, bool hasBack);
    bool hasBack() const { return _hasBack; }

    void onGetCodeClick();
    void onBindClick();

    void CallbackAfterLoginFinished() override;

    plat::Label* lblTip = nullptr;
    plat::View* viewLine = nullptr;

    static inline const QString kDefaultTip = QStringLiteral("DIY个性铃音随心设，只为TA做，只给TA听...");

protected:
    int& tickCounter() override;
    void showCountdown(int secondsLeft) override;
    void codeWasSent() override;

private:
    void layOutControls();

    bool _hasBack = false;
};
