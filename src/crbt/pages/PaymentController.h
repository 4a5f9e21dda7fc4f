#pragma once

#include "core/CMDDelegate.h"
#include "core/UserManagerDelegate.h"
#include "crbt/pages/PaymentInfo.h"
#include "shell/PageBase.h"

#include <QMap>
#include <QPointer>
#include <memory>

class CMDHelper;
class TimerItem;
namespace plat {
class Button;
class Label;
class StyledTextView;
class TextField;
} // namespace plat

// The service-opening wizard: one or two steps, built from the carrier
// information of the user's number, that open the ring-back tone function
// and then its DIY function by the route the server names (a request through
// the server, an SMS, a web page, a call, or a text only), binding the
// number first when it is not verified. Once the server says the function is
// open, the page closes and the caller's action runs 0.5 s later. One page
// for the process, presented by the hub.
class PaymentController : public PageBase, public CMDDelegate, public UserManagerDelegate
{
    Q_OBJECT
public:
    static constexpr int kTagRetrySpinfo = 3;
    static constexpr int kResumeDelayMs = 500;
    static constexpr double kKeyboardHeight = 216;

    explicit PaymentController(QObject* parent = nullptr);
    ~PaymentController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void presentationEnded() override;

    // Opening: the caller's action runs once the functions are open. The tone is not used.
    void bindData_action_trk(const plat::Action& action, const TrackInfoPtr& trk);
    // The hub's state poll found the function open, or gave up.
    void refreshCrbtOpenState();

    // Actions of the page's controls.
    void onCloseClick();
    void onNextClick(plat::Button* sender = nullptr);
    void onAgreementClick();
    void onGetCodeClick();
    void onOpenServClick();
    void onBgClick();

    // Layout (what each step shows).
    void doFillData(const std::shared_ptr<PaymentInfo>& info);
    void initWizardBar();
    void onSelWizardAnimated();
    void toNext();
    void refreshMenuState(bool animated);
    void changeTextfieldState_enable(plat::TextField* field, bool enable);
    TimerItem* getTimerItemOnHistoryWithKey_hasBindTel(int key, bool hasBindTel);
    void refreshGetCodeState() {}

    // Replies.
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void CallbackAfterOpenCrbtFinished(const QVariant& data) override;
    void CallbackAfterLoginFinished() override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
    void messageComposeViewController_didFinishWithResult(int result) override;

    // What tests look at.
    const QList<std::shared_ptr<PaymentInfo>>& steps() const { return m_steps; }
    std::shared_ptr<PaymentInfo> currentStep() const { return m_steps.value(_curIdx); }
    int curIdx() const { return _curIdx; }
    TimerItem* timerOf(int wizardType) const { return _dicTimer.value(wizardType); }
    static bool isCallOpenCrbt();
    // The seconds left per step type, as recorded when the wizard last closed.
    static QMap<int, int> countdownHistory();
    // A fresh process: no flag, no history.
    static void resetForTesting();

    // Controls (the views keep the names of the wizard's interface).
    plat::Button* btnRight = nullptr;
    plat::View* viewContent = nullptr;
    plat::View* viewMain = nullptr;
    plat::View* viewWizard = nullptr;
    plat::View* viewTopBody = nullptr;
    plat::View* viewAgreement = nullptr;
    plat::Label* txtViewAgreementDesc = nullptr;
    plat::View* viewInputTelAgreement = nullptr;
    plat::TextField* txtTelAgreement = nullptr;
    plat::Button* btnAgreement = nullptr;
    plat::View* viewCode = nullptr;
    plat::View* viewCodeBody = nullptr;
    plat::StyledTextView* lblTxtDescCode = nullptr;
    plat::View* viewTxtTel = nullptr;
    plat::TextField* txtTel = nullptr;
    plat::View* viewTxtCode = nullptr;
    plat::TextField* txtCode = nullptr;
    plat::Button* btnGetCode = nullptr;
    plat::Button* btnOpenSer = nullptr;
    plat::View* viewResult = nullptr;
    plat::Label* lblDescDone = nullptr;
    plat::View* viewUnsupport = nullptr;
    plat::Label* lblUnsupport = nullptr;
    plat::Button* controlOnTextView = nullptr;
    plat::Button* controlOnTelView = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a successful state check goes on with.
    enum class Next { None, OnNext };

    void buildViews();
    void buildSteps();
    void appendStep(const std::shared_ptr<PaymentInfo>& info);
    void takeRoute(const std::shared_ptr<PaymentInfo>& info);
    void showAsCodeStep(const std::shared_ptr<PaymentInfo>& info);
    void sendOpen(int type, const QString& pwd, const QString& userphone, int actionType, const QString& notice);
    void doGetCodeOnBindTel_actionType(const std::shared_ptr<PaymentInfo>& info);
    void doToBindTel_actionType(const std::shared_ptr<PaymentInfo>& info);
    void doGetUserState();
    void doLogin();
    void sendSpinfo();
    void openSucceeded(const std::shared_ptr<PaymentInfo>& info);
    void openFailed(const std::shared_ptr<PaymentInfo>& info, int code, const QString& message);
    void onUserStateReply(const QVariantMap& reply);
    void onLoginReply(const QVariantMap& reply);
    void onSpinfoReply(const QVariant& data);
    void onSendCodeReply(const QVariantMap& reply);
    void onBindReply(const QVariantMap& reply);
    void dropTimers();
    void stopSteps();
    void resetTimer(TimerItem* item);
    void layoutAgreement();
    void layoutCode();
    void showResult(const std::shared_ptr<PaymentInfo>& info, const QString& text);
    QString typedNumber() const;
    void toast(const QString& text);
    void alert(const QString& text);
    void keyboardWillShow(plat::TextField* field);
    void keyboardWillHide();
    void fieldBeganEditing(plat::TextField* field);
    void fieldEndedEditing();

    QList<std::shared_ptr<PaymentInfo>> m_steps;
    int _curIdx = 0;
    QMap<int, TimerItem*> _dicTimer;
    Next _curAction = Next::None;
    int _curCheckType = 0;
    bool _actionWithBindTel = false;
    int _actionToDoType = 0;
    bool flagWithBindTel = false;
    QString _curInputTelNumber;
    QString _curToBindTelNumber;
    QPointer<CMDHelper> _cmdLogin;
    QPointer<CMDHelper> _cmdSendCode;
    QPointer<CMDHelper> _cmdBind;
    QPointer<CMDHelper> _cmdUserState;
    QPointer<CMDHelper> _cmdSpinfo;
    plat::View* m_shownStepView = nullptr;
    bool m_keyboardMoved = false;
};
