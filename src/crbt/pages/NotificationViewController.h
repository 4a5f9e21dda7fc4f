#pragma once

#include "core/CMDDelegate.h"
#include "crbt/SetCrbtInfo.h"
#include "shell/PageBase.h"
#include "shell/WxReplyReceiver.h"

#include <QPointer>

class CMDHelper;
namespace plat {
class Button;
class Label;
class ScrollView;
} // namespace plat

// Shown after a ring-back tone setting succeeded: it says so once more and
// offers to tell the people concerned, by sharing the tone into a chat of
// the messaging app or by an SMS to the callers, and a way home. Leaving it
// runs the step the setting page handed over (or returns to where the
// setting began).
class NotificationViewController : public PageBase, public CMDDelegate, public WxReplyReceiver
{
    Q_OBJECT
public:
    static constexpr int kTagInstall = 400017;
    static constexpr int kTagUpgrade = 400018;
    static constexpr int kSmsDelayMs = 300;

    explicit NotificationViewController(QObject* parent = nullptr);
    ~NotificationViewController() override;

    void viewDidLoad() override;
    void doBindData_action_crbtInfo(const plat::Action& action, const QVariant& crbtInfo);
    SetCrbtInfoPtr crbtInfo() const { return _setting; }

    void onWeixinClick();
    void onSmsClick();
    void onHomeClick();
    void popBack();
    // YES: a web-page message; NO: a music message.
    void doSendWxMusic(bool webPage);
    // The SMS body of an edition for a tone name.
    static QString smsBody(int edition, const QString& trkName);

    void messageComposeViewController_didFinishWithResult(int result) override;
    void onResp(const QVariantMap& response) override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;

    plat::ScrollView* scrollerBody = nullptr;
    plat::Button* btnWeixin = nullptr;
    plat::Button* btnSms = nullptr;
    plat::Button* btnHome = nullptr;
    plat::Label* lblSetDone = nullptr;
    QPointer<CMDHelper> _cmdGetFileurllist;

private:
    void composeSms();
    void leaveReplacePages();
    static QString productWeb();

    SetCrbtInfoPtr _setting;
    QPointer<CMDHelper> _cmdSpread;
};
