#pragma once

#include "account/pages/ZetJSBridge.h"
#include "core/UserManagerDelegate.h"
#include "shell/PageBase.h"
#include "shell/WxReplyReceiver.h"

#include <QUrl>

namespace plat {
class Button;
class View;
class WebView;
} // namespace plat

// One web page of the server inside the program, with back, forward and
// refresh, and the script bridge through which the page asks the program to
// log in again ("reLogin"), open the studio on a track ("openDiy"), share a
// link to the messaging app ("share") or hide and show the toolbar. The
// studio's greeting upload reaches the page as recordUrlNotify('<id>').
class ZetWebViewController : public PageBase,
                             public ZetJSBridgeDelegate,
                             public UserManagerDelegate,
                             public WxReplyReceiver
{
    Q_OBJECT
public:
    explicit ZetWebViewController(QObject* parent = nullptr);

    // The address to show; loaded when the view loads.
    void initWithURL(const QString& address);
    QUrl url() const { return _url; }

    void viewDidLoad() override;

    void goBackClicked();
    void goForwardClicked();
    void RefreshClicked();
    void popBack();

    void jsBridge_didReceivedNotificationName_userInfo_fromWebView(ZetJSBridge* bridge, const QString& name,
                                                                  const QVariantMap& userInfo,
                                                                  plat::WebView* webView) override;
    void shareUploadComplate(const QString& greetingId);
    void actionSheet_clickedButtonTitle(QObject* sheet, const QString& title) override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
    void onResp(const QVariantMap& response) override;
    void CallbackAfterLoginFinished() override;
    void CallbackOnLoginUnsuccessful() override;

    plat::WebView* mainWebView = nullptr;
    plat::View* _footerView = nullptr;
    plat::Button* _btnBack = nullptr;
    plat::Button* _btnForward = nullptr;
    plat::Button* _btnRefresh = nullptr;
    ZetJSBridge* _jsBridge = nullptr;
    QString shareURL;
    QString shareTitel;
    QString shareDescription;
    int wxsesseion = 0;

    // Posted by the studio when a greeting is uploaded; the greeting's
    // identifier is the user info's "object".
    static inline const QString kShareUploadComplate = QStringLiteral("share_upload_complate");
    static inline const QString kShareToFriend = QStringLiteral("分享到微信好友");
    static inline const QString kShareToMoments = QStringLiteral("分享到微信朋友圈");
    static constexpr int kTagNotInstalled = 400017;
    static constexpr int kTagNotSupported = 400018;

private:
    void updateToolbar();
    void openDiy(const QVariantMap& userInfo);
    void sendShare();
    void setToolbarShown(bool shown);

    QUrl _url;
};
