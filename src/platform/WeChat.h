#pragma once

#include <QString>

namespace plat {

// The WeChat interface as far as this program uses it: registration and the
// URLs WeChat opens the program with. Recorded in the data root
// (Outside::records()); a URL is handled only when its scheme is the
// registered application identifier, as the real interface does.
class WeChat
{
public:
    static bool registerApp(const QString& appId);
    static bool handleOpenURL(const QString& url);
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
