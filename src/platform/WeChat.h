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
    // Where the messaging app is installed from.
    static QString getWXAppInstallUrl();
};

} // namespace plat
