/*
 * Runs the authorisation in a web view and reports its outcome to the caller. Each appearance of
 * the page starts the flow afresh: the SDK supplies an address, each finished load is searched for
 * a code, and the code goes back to the SDK. Its answers all arrive in one callback, where
 * _waitingForUser tells the authorisation step from the user query that follows.
 */
#include "account/pages/WeiboLoginController.h"

#include "account/SinaWeiboSDK.h"
#include "core/Global.h"
#include "platform/ui/WebView.h"
#include "platform/UserDefaults.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"

#include <QRegularExpression>
#include <QUrl>

using namespace plat;

WeiboLoginController::WeiboLoginController(QObject* parent) : PageBase(parent) {}

QString WeiboLoginController::verifierIn(const QString& text)
{
    // The lookarounds reject longer runs: "1234567" gives nothing, while "123456 " gives 123456.
    // Six digits at the very end of the text don't match either, since a further character is
    // required.
    static const QRegularExpression code(QStringLiteral("(?<![0-9])([0-9]{6})(?=[^0-9])"));
    return code.match(text).captured(1);
}

void WeiboLoginController::viewDidLoad()
{
    PageBase::viewDidLoad();
    TopBar::buildTitled(this, QStringLiteral("微博授权"), [this] { onBackClick(); });
    webView = new WebView(view(), QRectF(0, 50, 320, Global::maxContentScreenHeight() - 50));
    webView->setNavigationFilter([this](const QUrl& url, bool) {
        if (!url.query().contains(QStringLiteral("cancel=")))
            return true;
        SinaWeiboSDK::instance()->refuse();
        return false;
    });
    connect(webView, &WebView::finished, this, &WeiboLoginController::onLoaded);
}

void WeiboLoginController::bindData_action(QObject* target, Report action)
{
    _target = target;
    _action = std::move(action);
}

void WeiboLoginController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    webView->loadHtml(QString());
    _waitingForUser = false;
    _codeTaken = false;
    SinaWeiboSDK* sdk = SinaWeiboSDK::instance();
    // Drops the earlier session before the callback is set and a new authorisation begins.
    sdk->sina_weibo_exit();
    sdk->setTarget_action(this, [this](const QVariant& first, const QVariant&) { onResult(first); });
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在加载页面"), true);
    const QPointer<WeiboLoginController> self(this);
    sdk->sina_weibo_authorization([self](const QUrl& page) {
        if (self && page.isValid())
            self->webView->loadUrl(page);
    });
}

void WeiboLoginController::onLoaded()
{
    if (_codeTaken)
        return;
    const QPointer<WeiboLoginController> self(this);
    webView->pageText([self](const QString& text) {
        // Checked again because the text arrives later: two loads can both be waiting for it, and
        // only the first code found may be passed on.
        if (!self || self->_codeTaken)
            return;
        const QString code = verifierIn(text);
        if (code.isEmpty())
            return;
        self->_codeTaken = true;
        SinaWeiboSDK::instance()->continueWithVerifier(code);
    });
}

void WeiboLoginController::onResult(const QVariant& first)
{
    if (_waitingForUser) {
        onUser(first);
        return;
    }
    // Refused: the page stays and nothing more happens.
    if (!first.toBool())
        return;
    // Blanks the web view, then sets the flag before asking, so that the next answer is taken as
    // the user and not as a second authorisation result.
    webView->loadHtml(QString());
    _waitingForUser = true;
    SinaWeiboSDK::instance()->sina_weibo_getUserName();
}

void WeiboLoginController::onUser(const QVariant& user)
{
    _waitingForUser = false;
    const QVariantMap dict = user.toMap();
    if (!dict.isEmpty())
        UserDefaults::setValue(Global::kSinaScreenNameKey, dict.value(QStringLiteral("screen_name")).toString());
    // An empty answer counts as not bound and leaves the stored screen name as it was.
    leave(dict.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
}

void WeiboLoginController::leave(const QString& bound)
{
    SinaWeiboSDK::instance()->setTarget_action(nullptr, nullptr);
    PageBase::popBack();
    IRootPage::_root()->refreshWeiboState();
    const QPointer<QObject> target = _target;
    // Calling a local copy keeps the function intact even if the member changes during the call.
    const Report action = _action;
    if (target && action)
        action(bound);
}

void WeiboLoginController::onBackClick()
{
    // Leaving by the back button tells the caller nothing.
    hiddeLoad_anyway();
    webView->stop();
    SinaWeiboSDK::instance()->setTarget_action(nullptr, nullptr);
    PageBase::popBack();
}
