#pragma once

#include <QString>
#include <QVariantMap>

namespace plat {

class WXApiDelegate;

// The WeChat interface as far as this program uses it: registration, sending
// a message, and the URLs WeChat opens the program with. Recorded in the data
// root (Outside::records()); a URL is handled only when its scheme is the
// registered application identifier, as the real interface does.
//
// The messaging app itself is simulated: a message sent to it is sent, and
// the app comes back to the program, as the real one does, by opening the
// program's URL with its answer (OpenUrlChannel::urlOpened, source app
// kAppBundleId), which handleOpenURL hands to the delegate's onResp.
class WeChat
{
public:
    static inline const QString kAppBundleId = QStringLiteral("com.tencent.xin");

    static bool registerApp(const QString& appId);
    // request: "bText", "scene", "text", "message" (as the program sends
    // them). False when the app is not there to take it.
    static bool sendReq(const QVariantMap& request);
    static bool handleOpenURL(const QString& url, WXApiDelegate* delegate);
    static QString registeredAppId();
    // Whether the messaging app is on the device (device profile
    // "messagingApp"), whether it takes shared messages (device profile
    // "messagingAppApi", default yes),
    // and where it is installed from.
    static bool isWXAppInstalled();
    static bool isWXAppSupportApi();
    static QString getWXAppInstallUrl();
};

} // namespace plat
