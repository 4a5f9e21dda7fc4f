#include "WeChat.h"

#include "DeviceProfile.h"
#include "Outside.h"

#include <QUrl>

namespace plat {

namespace {

QString appIdentifier;

} // namespace

bool WeChat::registerApp(const QString& appId)
{
    appIdentifier = appId;
    Outside::record(QStringLiteral("wechatRegister"), {{QStringLiteral("appId"), appId}});
    return !appId.isEmpty();
}

bool WeChat::handleOpenURL(const QString& url)
{
    const QUrl parsed(url);
    const bool handled = !appIdentifier.isEmpty() && parsed.scheme().compare(appIdentifier, Qt::CaseInsensitive) == 0;
    // Only the scheme and host: the query may carry a login code.
    Outside::record(QStringLiteral("wechatHandleOpenURL"),
                    {{QStringLiteral("url"), parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString()},
                     {QStringLiteral("handled"), handled}});
    return handled;
}

QString WeChat::registeredAppId()
{
    return appIdentifier;
}

bool WeChat::isWXAppInstalled()
{
    return DeviceProfile::messagingAppInstalled();
}

bool WeChat::isWXAppSupportApi()
{
    return isWXAppInstalled() && DeviceProfile::values().value(QStringLiteral("messagingAppApi"), true).toBool();
}

QString WeChat::getWXAppInstallUrl()
{
    return QStringLiteral("https://itunes.apple.com/cn/app/id414478124");
}

} // namespace plat
