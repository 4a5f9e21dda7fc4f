/*
 * Verifies a phone number with an SMS code and then runs the action its opener handed over. Both
 * bind methods go through open, which sets the texts and works out from the code-sent flag and the
 * countdown which controls can be used. A finished login pops the page and starts the action after
 * a delay. Leaving through the top bar instead cancels the requests and drops the action.
 */
#include "account/pages/CheckTelController.h"

#include "core/Global.h"
#include "core/setUtil.h"
#include "core/UserInfo.h"
#include "platform/MainThread.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shell/TopBar.h"
#include "shell/UITextFieldEx.h"

using namespace plat;

namespace {

// Kept outside the object and apart from the re-bind page's counter, so the two pages count
// independently.
int checkTelTicks = 0;

constexpr int kActionDelayMs = 500;

QString framed(const QString& text)
{
    return QStringLiteral("<div style=\"font-size:14px;color:#000;line-height:14px;\">%1</div>").arg(text);
}

} // namespace

CheckTelController::CheckTelController(QObject* parent) : PhoneBindPage(parent) {}

int& CheckTelController::tickCounter()
{
    return checkTelTicks;
}

void CheckTelController::viewDidLoad()
{
    PhoneBindPage::viewDidLoad();
    // The lambda calls this class's popBack, not the base one, so the back button also gives up
    // the pending binding.
    TopBar::buildTitled(this, QStringLiteral("免费绑定手机号"), [this] { popBack(); });
    buildControls(QStringLiteral("确认绑定"));
    scrollView->setContentSize(QSizeF(320, 411));
    View* content = scrollView->contentView();
    txtDesc = new HtmlTextView(content, QRectF(15, 12, 290, 64));
    placeField(txtPhone, QRectF(20, 86, 170, 40));
    txtPhone->setMaxLength(11);
    // Shares a row with the number field, which ends at 190. The button spans 198 to 300, the
    // right edge of the code field below.
    btnGetCode->setFrame(QRectF(198, 86, 102, 40));
    placeField(txtCode, QRectF(20, 138, 280, 40));
    btnOk->setFrame(QRectF(20, 196, 280, 42));
    lblNotice = new Label(content, QRectF(20, 252, 280, 100));
    lblNotice->setFont(Fonts::system(13));
    lblNotice->setTextColor(QColor(90, 90, 90));
    lblNotice->setNumberOfLines(0);
    btnGetCode->addTarget(Action::of(this, &CheckTelController::onCheckTel));
    btnOk->addTarget(Action::of(this, &CheckTelController::onCheckCode));
}

void CheckTelController::viewDidAppear(bool animated)
{
    PhoneBindPage::viewDidAppear(animated);
    // Only a notice: the controls stay as open left them.
    if (!setUtil::canConnectNet())
        showLoading_noticeDetail_autoHidde(false, setUtil::isOnly3G() ? QStringLiteral("当前网络处于2G/3G状态,只在WiFi下使用")
                                                                     : QStringLiteral("当前处于离线状态"),
                                           true);
}

void CheckTelController::viewWillDisappear(bool animated)
{
    PhoneBindPage::viewWillDisappear(animated);
    onBgClick();
}

void CheckTelController::viewDidDisappear(bool animated)
{
    PhoneBindPage::viewDidDisappear(animated);
    // The page object is kept between openings, so the old code is cleared here while the number
    // stays.
    txtCode->setText(QString());
}

void CheckTelController::bindData_action(const Action& action)
{
    const auto user = Global::getUserInfo();
    // With no user, or an empty description, the default text is shown.
    const QString serverText = user ? user->getPageDescWith(QStringLiteral("00100")) : QString();
    open(action, QStringLiteral("系统设置/手机号验证"), serverText.isEmpty() ? kDefaultDesc : serverText);
}

void CheckTelController::bindDataWithActivity_action(const Action& action)
{
    open(action, QStringLiteral("活动专区/我要参加/手机号验证"), kActivityDesc);
}

void CheckTelController::open(const Action& action, const QString& pageView, const QString& desc)
{
    view();
    Global::trackPageview(pageView);
    _target = action;
    txtDesc->setHtml(framed(desc));
    // Everything is enabled first and then narrowed down; in the other order this call would undo
    // the locks set below.
    setControlsEnabled(true);
    fillKeptNumber();
    // Code entry needs a code that was sent. Reopened during a countdown with _codeSent true, the
    // page accepts a code while the number and the get-code button stay locked.
    txtCode->setEnabled(_codeSent);
    btnOk->setEnabled(_codeSent);
    // A countdown still running keeps the number and the button locked.
    txtPhone->setEnabled(!isCountingDown());
    btnGetCode->setEnabled(!isCountingDown());
    txtPhone->setText(_keptNumber);
    const auto user = Global::getUserInfo();
    lblNotice->setText(user ? user->getPageDescWith(QStringLiteral("00300")) : QString());
}

void CheckTelController::onCheckTel()
{
    requestCode(QStringLiteral("系统设置/个人中心/验证手机号"));
}

void CheckTelController::onCheckCode()
{
    if (txtCode->text().isEmpty()) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("验证码不能为空"), true);
        return;
    }
    sendBinding();
}

void CheckTelController::showCountdown(int secondsLeft)
{
    const QString title = QStringLiteral("再次获取(%1)").arg(secondsLeft);
    btnGetCode->setTitle(title);
    // The highlighted title is set too, so the seconds also show while the button is pressed.
    btnGetCode->setTitle(title, Button::Highlighted);
}

void CheckTelController::CallbackAfterLoginFinished()
{
    showLoading_noticeDetail_autoHidde(false, QStringLiteral("绑定成功"), true);
    MainThread::callLater(this, kActionDelayMs, [this] { delayDoActionOnTarget(); });
    // The base version is called because this class's popBack would clear _target, which the
    // action scheduled above still needs.
    PageBase::popBack();
}

void CheckTelController::popBack()
{
    PageBase::popBack();
    cancelRequests();
    _target.clear();
}
