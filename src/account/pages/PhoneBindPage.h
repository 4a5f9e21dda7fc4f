#pragma once

#include "core/CMDDelegate.h"
#include "core/UserManagerDelegate.h"
#include "platform/MainThread.h"
#include "shell/PageBase.h"

#include <QPointer>

class CMDHelper;
class UITextFieldEx;
namespace plat {
class Button;
class ScrollView;
} // namespace plat

// What the number check page and the re-bind page share: the number and
// code fields, send_vcode with its 60-tick countdown, user_binding with the
// typed code, and the login again once the number is bound. The pages differ
// in their layout, their countdown text and what follows the login.
class PhoneBindPage : public PageBase, public CMDDelegate, public UserManagerDelegate
{
    Q_OBJECT
public:
    explicit PhoneBindPage(QObject* parent = nullptr);
    ~PhoneBindPage() override;

    // The number the page works with, and whether a code was sent while the
    // page lived.
    QString keptNumber() const { return _keptNumber; }
    bool codeSent() const { return _codeSent; }
    bool isCountingDown() const { return _timer.isPending(); }

    void onBgClick();
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    UITextFieldEx* txtPhone = nullptr;
    UITextFieldEx* txtCode = nullptr;
    plat::Button* btnGetCode = nullptr;
    plat::Button* btnOk = nullptr;
    plat::ScrollView* scrollView = nullptr;

    static inline const QString kGetCodeTitle = QStringLiteral("获取验证码");

protected:
    // The scroll view under the title bar with the four controls in it.
    void buildControls(const QString& confirmTitle);
    // A field and its background picture at the frame.
    static void placeField(UITextFieldEx* field, const QRectF& frame);
    void setControlsEnabled(bool enabled);
    // The phone's own number, or the user's 11-character mobile when the page
    // keeps none yet.
    void fillKeptNumber();
    bool typedNumberIsValid() const;
    // Asks for a code for the typed number.
    void requestCode(const QString& pageView);
    // Sends the kept number and the typed code.
    void sendBinding();
    void cancelRequests();
    void stopCountdown();
    void countdownTick();

    // The tick counter of the page's class, kept across its instances.
    virtual int& tickCounter() = 0;
    virtual void showCountdown(int secondsLeft) = 0;
    virtual void codeWasSent() {}

    QString _keptNumber;
    bool _codeSent = false;
    plat::DelayedCall _timer;
    QPointer<CMDHelper> _cmdSendCode;
    QPointer<CMDHelper> _cmdBinding;

private:
    void onSendCodeReply(const QVariantMap& reply);
    void onBindingReply(const QVariantMap& reply);
};
