/*
 * Stands in for the messaging app's interface, with the registered application id as its only
 * state. That id doubles as a URL scheme: sendReq() builds the app's answer as a URL of that
 * scheme and posts it to OpenUrlChannel, and handleOpenURL() takes only such URLs and turns their
 * query into a call on the delegate. So registerApp() has to come first, with an id that is not
 * empty.
 */
#include "platform/WeChat.h"

#include "platform/DeviceProfile.h"
#include "platform/MainThread.h"
#include "platform/OpenUrlChannel.h"
#include "platform/Outside.h"
#include "platform/WXApiDelegate.h"

#include <QUrl>
#include <QUrlQuery>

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

bool WeChat::sendReq(const QVariantMap& request)
{
    Outside::record(QStringLiteral("wxSendReq"), request);
    if (appIdentifier.isEmpty() || !isWXAppSupportApi())
        return false;
    // The user sends it in the app, which then opens the program again.
    QUrl back;
    back.setScheme(appIdentifier);
    back.setHost(QStringLiteral("wechat"));
    back.setQuery(QUrlQuery{{QStringLiteral("type"), QStringLiteral("SendMessageToWXResp")},
                            {QStringLiteral("errCode"), QStringLiteral("0")}});
    const QString url = back.toString();
    OpenUrlChannel* channel = OpenUrlChannel::instance();
    // The lambda holds its own copy of url, as it may run after this function has returned.
    MainThread::post(channel, [channel, url] { emit channel->urlOpened(url, kAppBundleId); });
    return true;
}

bool WeChat::handleOpenURL(const QString& url, WXApiDelegate* delegate)
{
    const QUrl parsed(url);
    // QUrl turns the scheme into lower case, so an id with capitals matches only when case is
    // ignored.
    const bool handled = !appIdentifier.isEmpty() && parsed.scheme().compare(appIdentifier, Qt::CaseInsensitive) == 0;
    // Only the scheme and host: the query may carry a login code.
    Outside::record(QStringLiteral("wechatHandleOpenURL"),
                    {{QStringLiteral("url"), parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString()},
                     {QStringLiteral("handled"), handled}});
    // The result tells whether the URL was meant for this interface, even when nothing is
    // delivered for want of a delegate or a type.
    if (!handled || !delegate)
        return handled;
    const QUrlQuery query(parsed);
    const QString type = query.queryItemValue(QStringLiteral("type"));
    if (type.isEmpty())
        return handled;
    QVariantMap answer{{QStringLiteral("type"), type}};
    if (query.hasQueryItem(QStringLiteral("errCode")))
        answer.insert(QStringLiteral("errCode"), query.queryItemValue(QStringLiteral("errCode")).toInt());
    if (type.endsWith(QLatin1String("Resp")))
        delegate->onResp(answer);
    else
        delegate->onReq(answer);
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
