/*
 * Shows a web page between a title bar and a toolbar, and acts on what the page asks through the
 * script bridge. viewDidLoad builds the views, then the bridge, then starts the load, so
 * initWithURL has to come first. Page messages arrive in one delegate method that branches on
 * their name. A share runs in stages: the link is kept in members, an action sheet picks the
 * target, sendShare checks the messaging app and hands the message over, and onResp takes the
 * answer. In the other direction, an uploaded greeting's identifier is passed to a script function
 * of the page.
 */
#include "account/pages/ZetWebViewController.h"

#include "core/Global.h"
#include "core/setUtil.h"
#include "core/UserManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Outside.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WebView.h"
#include "platform/WeChat.h"
#include "playback/PlayUtil.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"
#include "shell/ZETActionSheet.h"

#include <QBuffer>

using namespace plat;

namespace {

// Used both for the toolbar's own frame and for the room the web view leaves below itself, so the
// two stay in step.
constexpr qreal kToolbarHeight = 44;

} // namespace

ZetWebViewController::ZetWebViewController(QObject* parent) : PageBase(parent) {}

void ZetWebViewController::initWithURL(const QString& address)
{
    _url = QUrl(address);
}

void ZetWebViewController::viewDidLoad()
{
    PageBase::viewDidLoad();
    const qreal h = Global::maxContentScreenHeight();
    TopBar::buildTitled(this, Global::displayName(), [this] { popBack(); });
    // The title bar takes the top 50 and the toolbar the bottom 44. With h = 480 the web view is
    // 386 high, from 50 to 436, and the toolbar starts at 436.
    mainWebView = new WebView(view(), QRectF(0, 50, 320, h - 50 - kToolbarHeight));
    _footerView = new View(view(), QRectF(0, h - kToolbarHeight, 320, kToolbarHeight));
    auto* bar = new ImageView(_footerView, QRectF(0, 0, 320, kToolbarHeight));
    bar->setImageNamed(QStringLiteral("web_toolbar_bg.png"));
    // The buttons are 60 wide on a bar of 320: at 20, 130 and 240 they leave margins of 20 at the
    // sides and gaps of 50 between them.
    auto makeButton = [this](qreal x, const QString& picture, void (ZetWebViewController::*action)()) {
        auto* button = new Button(_footerView, QRectF(x, 0, 60, kToolbarHeight));
        button->setImage(picture);
        button->addTarget(Action::of(this, action));
        return button;
    };
    _btnBack = makeButton(20, QStringLiteral("web_back.png"), &ZetWebViewController::goBackClicked);
    _btnForward = makeButton(130, QStringLiteral("web_forward.png"), &ZetWebViewController::goForwardClicked);
    _btnRefresh = makeButton(240, QStringLiteral("web_refresh.png"), &ZetWebViewController::RefreshClicked);

    // Removed with the page.
    NotificationCenter::defaultCenter()->addObserver(
        static_cast<QObject*>(this), kShareUploadComplate, nullptr, [this](const Notification& note) {
            // A notification without user info gives an empty map here, and so an empty
            // identifier, instead of reading an absent optional.
            shareUploadComplate(note.userInfo.value_or(QVariantMap()).value(QStringLiteral("object")).toString());
        });
    PlayUtil::setAudioSessionCategory(QStringLiteral("Playback"));
    // Made before the loads below, because the bridge hands the page its script when a load has
    // finished.
    _jsBridge = new ZetJSBridge(mainWebView, this, this);
    connect(mainWebView, &WebView::started, this, &ZetWebViewController::updateToolbar);
    connect(mainWebView, &WebView::finished, this, &ZetWebViewController::updateToolbar);
    connect(mainWebView, &WebView::failed, this, &ZetWebViewController::updateToolbar);
    mainWebView->loadHtml(QString());
    mainWebView->loadUrl(_url);
    // Gives the buttons their first state without waiting for a signal of the web view; after that
    // the three connections above keep it current.
    updateToolbar();
}

void ZetWebViewController::updateToolbar()
{
    // Back and forward follow the web view's history, while refresh is off during a load. A failed
    // load has to come here as well, or refresh would stay disabled after it.
    _btnBack->setEnabled(mainWebView->canGoBack());
    _btnForward->setEnabled(mainWebView->canGoForward());
    _btnRefresh->setEnabled(!mainWebView->isLoading());
}

void ZetWebViewController::goBackClicked()
{
    mainWebView->goBack();
}

void ZetWebViewController::goForwardClicked()
{
    mainWebView->goForward();
}

void ZetWebViewController::RefreshClicked()
{
    mainWebView->reload();
}

void ZetWebViewController::popBack()
{
    // Nothing in the page goes on playing.
    mainWebView->loadUrl(QUrl(QStringLiteral("about:blank")));
    PageBase::popBack();
}

void ZetWebViewController::jsBridge_didReceivedNotificationName_userInfo_fromWebView(ZetJSBridge*, const QString& name,
                                                                                    const QVariantMap& userInfo,
                                                                                    WebView*)
{
    // Names are compared exactly, and a message with any other name is dropped without an answer
    // to the page.
    if (name == QLatin1String("reLogin")) {
        UserManager::instance()->doLogin(this);
    } else if (name == QLatin1String("openDiy")) {
        openDiy(userInfo);
    } else if (name == QLatin1String("share")) {
        // Kept in members because the sending happens later, after the user has picked a target in
        // the sheet. A key missing from the message leaves an empty text, and a new share message
        // overwrites the previous one.
        shareURL = userInfo.value(QStringLiteral("url")).toString();
        shareTitel = userInfo.value(QStringLiteral("title")).toString();
        shareDescription = userInfo.value(QStringLiteral("description")).toString();
        // The button titles double as identifiers: actionSheet_clickedButtonTitle compares the
        // clicked title with these same two constants.
        auto* sheet = new ZETActionSheet(QString(), this, QStringLiteral("取消"), {kShareToFriend, kShareToMoments});
        sheet->show();
    } else if (name == QLatin1String("hideToolbar")) {
        setToolbarShown(false);
    } else if (name == QLatin1String("showToolbar")) {
        setToolbarShown(true);
    }
}

void ZetWebViewController::openDiy(const QVariantMap& userInfo)
{
    // A missing or non-numeric id becomes 0.
    const qint32 id = qint32(userInfo.value(QStringLiteral("id")).toLongLong());
    const QVariant name = userInfo.value(QStringLiteral("name"));
    const QString style = userInfo.value(QStringLiteral("style")).toString();
    // This is true for an explicit null from the page. A missing name is an invalid variant of
    // another type, so it counts as a name and is passed on as empty text.
    const bool noName = name.typeId() == QMetaType::Nullptr;
    // With id 7, a null name and style a, the text is {id:7,name:null,style:'a'}. Name and style
    // go through one two-argument call, which fills both places in a single pass, so a %3 inside
    // the name is not taken for the style's place.
    Global::SetTmpArgs(noName ? QStringLiteral("{id:%1,name:null,style:'%2'}").arg(id).arg(style)
                              : QStringLiteral("{id:%1,name:'%2',style:'%3'}").arg(id).arg(name.toString(), style));
    // The track carries the id and, unless it was null, the name; the style travels in the
    // temporary arguments set above.
    auto track = std::make_shared<TrackInfo>();
    track->trkID = id;
    if (!noName)
        track->trkName = name.toString();
    IRootPage::_root()->gotoDIYByTrack(track);
}

void ZetWebViewController::actionSheet_clickedButtonTitle(QObject*, const QString& title)
{
    // The number is the messaging app's scene: 0 is a chat, 1 is Moments. Any other title, such as
    // that of the cancel button, ends the share here.
    if (title == kShareToFriend)
        wxsesseion = 0;
    else if (title == kShareToMoments)
        wxsesseion = 1;
    else
        return;
    sendShare();
}

void ZetWebViewController::sendShare()
{
    // The checks run in this order because asking about the supported interface makes sense only
    // once the app is known to be installed. Each one that fails ends the share; it is not resumed
    // after an alert is answered.
    if (!setUtil::canConnectNet())
        return;
    if (!WeChat::isWXAppInstalled()) {
        (new NormAlertView(QStringLiteral("提示"), QStringLiteral("您当前未安装微信客户端，是否现在安装？"), kTagNotInstalled,
                           this, QStringLiteral("否"), QStringLiteral("是")))
            ->show();
        return;
    }
    if (!WeChat::isWXAppSupportApi()) {
        (new NormAlertView(QStringLiteral("提示"),
                           QStringLiteral("您所安装的微信客户端版本不支持分享功能，是否去AppStore升级微信客户端？"),
                           kTagNotSupported, this, QStringLiteral("否"), QStringLiteral("是")))
            ->show();
        return;
    }
    // The thumbnail is the program's own icon, whatever link the page shares; the page has no say
    // in it.
    QByteArray thumb;
    QBuffer buffer(&thumb);
    buffer.open(QIODevice::WriteOnly);
    Images::named(QStringLiteral("icon.png")).toImage().save(&buffer, "JPG", 100);
    const QVariantMap message{
        {QStringLiteral("title"), shareTitel},
        {QStringLiteral("description"), shareDescription},
        {QStringLiteral("thumbData"), thumb},
        {QStringLiteral("mediaObject"),
         QVariantMap{{QStringLiteral("kind"), QStringLiteral("webpage")}, {QStringLiteral("webpageUrl"), shareURL}}},
    };
    IRootPage::_root()->doSendWxShare_wxMediaMessage_wxScene(this, message, wxsesseion);
}

void ZetWebViewController::normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag)
{
    // Both alerts of sendShare are answered here. The tag tells them from other alerts, and the
    // title must be the one of their confirming button; declining does nothing.
    if ((tag == kTagNotInstalled || tag == kTagNotSupported) && title == QStringLiteral("是"))
        Outside::openUrl(WeChat::getWXAppInstallUrl());
}

void ZetWebViewController::onResp(const QVariantMap& response)
{
    // The presence of errCode is tested separately because a missing value would also read as 0,
    // which is the code for success.
    if (response.value(QStringLiteral("type")).toString() == QLatin1String("SendMessageToWXResp")
        && response.contains(QStringLiteral("errCode")) && response.value(QStringLiteral("errCode")).toInt() == 0)
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("通知成功"), true);
}

void ZetWebViewController::shareUploadComplate(const QString& greetingId)
{
    // The observer is registered before the bridge is made, hence the test. scriptString supplies
    // the quotes, so identifier 12 is sent as recordUrlNotify('12');.
    if (_jsBridge)
        _jsBridge->runInTrustedPage(QStringLiteral("recordUrlNotify(%1);").arg(ZetJSBridge::scriptString(greetingId)));
}

void ZetWebViewController::setToolbarShown(bool shown)
{
    // The web view takes over the toolbar's room when that is hidden: with h = 480 its height goes
    // from 386 to 430, and back when the toolbar returns.
    const qreal h = Global::maxContentScreenHeight();
    _footerView->setHidden(!shown);
    mainWebView->setFrame(QRectF(0, 50, 320, h - 50 - (shown ? kToolbarHeight : 0)));
}

// Success and failure are treated alike: neither reloads the page nor tells it the outcome.
void ZetWebViewController::CallbackAfterLoginFinished()
{
    hiddeLoad_anyway();
}

void ZetWebViewController::CallbackOnLoginUnsuccessful()
{
    hiddeLoad_anyway();
}
