/*
 * Composes a post, counts the characters left and sends the text through the SDK. Sending passes
 * the length check first, then either posts at once or asks the user to authorise, in which case
 * the post follows when the authorisation page reports "1". A success closes the page after a
 * short delay, and the caller's action runs after a second one.
 */
#include "account/pages/WeiboShareController.h"

#include "account/SinaWeiboSDK.h"
#include "core/Global.h"
#include "platform/MainThread.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"

using namespace plat;

namespace {

// Used twice in a row after a success: the page closes at about 500 ms and the caller's action
// runs at about 1000 ms.
constexpr int kLeaveDelayMs = 500;

} // namespace

WeiboShareController::WeiboShareController(QObject* parent) : PageBase(parent) {}

void WeiboShareController::viewDidLoad()
{
    PageBase::viewDidLoad();
    TopBar::buildTitled(this, QStringLiteral("分享到微博"), [this] { popBack(); });
    auto* box = new View(view(), QRectF(10, 62, 300, 44));
    box->setBackgroundColor(Qt::white);
    box->setCornerRadius(6);
    txtContent = new TextField(box, QRectF(8, 4, 284, 36), Fonts::system(15));
    lblCount = new Label(view(), QRectF(210, 110, 100, 20));
    lblCount->setFont(Fonts::system(14));
    lblCount->setAlignment(Qt::AlignRight);
    connect(txtContent, &TextField::textChanged, this, &WeiboShareController::updateCounter);
    connect(txtContent, &TextField::returnPressed, this, &WeiboShareController::onSend);
}

void WeiboShareController::bindData_action_content(const Action& action, const QString& content)
{
    // Called for its effect: the view has to be built before txtContent is used below.
    view();
    _action = action;
    txtContent->setText(content);
    updateCounter();
    txtContent->becomeFirstResponder();
}

void WeiboShareController::updateCounter()
{
    // Goes negative past the limit: 150 counted characters show -10 in red, while exactly 140 show
    // 0 in black and can still be sent.
    const int left = kMaxCharacters - Global::charNumber(txtContent->text());
    lblCount->setText(QString::number(left));
    lblCount->setTextColor(left >= 0 ? Qt::black : Qt::red);
}

void WeiboShareController::onSend()
{
    if (Global::charNumber(txtContent->text()) > kMaxCharacters) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("内容不能超过140个字符"), true);
        return;
    }
    if (SinaWeiboSDK::isBound()) {
        post();
        return;
    }
    auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("需要进行微博授权，是否继续？"), kTagAuthorise, this,
                                    QStringLiteral("否"), QStringLiteral("是"));
    alert->show();
}

void WeiboShareController::normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag)
{
    if (tag != kTagAuthorise || title != QStringLiteral("是"))
        return;
    txtContent->resignFirstResponder();
    // Any report other than "1" leaves the composer open with its text, so the user can try again.
    IRootPage::_root()->gotoSinaWeibo_action_supController(this, [this](const QString& bound) {
        if (bound == QLatin1String("1"))
            post();
    });
}

void WeiboShareController::post()
{
    SinaWeiboSDK* sdk = SinaWeiboSDK::instance();
    // Here a true first value means failure, the reverse of the authorisation result, where true
    // means success.
    sdk->setTarget_action(this, [this](const QVariant& failed, const QVariant&) { onPosted(failed.toBool()); });
    sdk->sina_weibo_post_status(txtContent->text());
}

void WeiboShareController::onPosted(bool failed)
{
    SinaWeiboSDK::instance()->setTarget_action(nullptr, nullptr);
    if (failed) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("暂时无法分享，请稍等再试!"), true);
        return;
    }
    // Blocks input during the delay, so the text can't be sent twice; popBack turns it on again.
    view()->setUserInteractionEnabled(false);
    showLoading_noticeDetail_autoHidde(false, QStringLiteral("分享成功"), true);
    MainThread::callLater(this, kLeaveDelayMs, [this] { popBack(); });
}

void WeiboShareController::popBack()
{
    view()->setUserInteractionEnabled(true);
    PageBase::popBack();
    // The back button comes through here too, so the caller's action is scheduled whether or not
    // anything was posted. The delayed call holds its own copy of it.
    const Action action = _action;
    MainThread::callLater(this, kLeaveDelayMs, [action] { action(); });
}
