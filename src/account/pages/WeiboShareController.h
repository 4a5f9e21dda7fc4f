#pragma once

#include "platform/ui/Action.h"
#include "shell/PageBase.h"

namespace plat {
class Label;
class TextField;
} // namespace plat

// The microblog composer: up to 140 characters (as Global::charNumber
// counts them) posted to the bound account; the return key sends. Without
// a bound account it offers the authorisation page first.
class WeiboShareController : public PageBase
{
    Q_OBJECT
public:
    explicit WeiboShareController(QObject* parent = nullptr);

    void viewDidLoad() override;

    void bindData_action_content(const plat::Action& action, const QString& content);
    void updateCounter();
    void onSend();
    void popBack();
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;

    plat::TextField* txtContent = nullptr;
    plat::Label* lblCount = nullptr;

    static constexpr int kMaxCharacters = 140;
    static constexpr int kTagAuthorise = 3001;

private:
    void post();
    void onPosted(bool failed);

    plat::Action _action;
};
