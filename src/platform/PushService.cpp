/*
 * Answers a registration the way the device profile says and passes notifications on as signals.
 * Both entry points leave a record through Outside first, and the registration's answer goes
 * through MainThread::callLater instead of being emitted inside the call.
 */
#include "platform/PushService.h"

#include "platform/DeviceProfile.h"
#include "platform/MainThread.h"
#include "platform/Outside.h"

namespace plat {

PushService* PushService::instance()
{
    static PushService* service = new PushService();
    return service;
}

void PushService::registerForRemoteNotificationTypes(int types)
{
    const QString behaviour = DeviceProfile::pushBehaviour();
    Outside::record(QStringLiteral("registerForRemoteNotifications"),
                    {{QStringLiteral("types"), types}, {QStringLiteral("behaviour"), behaviour}});
    // Other values, "silent" among them, end here: the request stays recorded, but neither answer
    // is emitted.
    if (behaviour != QStringLiteral("deliver") && behaviour != QStringLiteral("fail"))
        return;
    const int delay = qMax(0, DeviceProfile::values().value(QStringLiteral("pushDelayMs")).toInt());
    // fromHex skips characters that are not hexadecimal, so a token without a digit becomes empty
    // and "deliver" then reports a failure.
    const QByteArray token = QByteArray::fromHex(DeviceProfile::pushToken().toLatin1());
    MainThread::callLater(this, delay, [this, behaviour, token] {
        if (behaviour == QStringLiteral("fail") || token.isEmpty())
            emit didFailToRegister(QStringLiteral("no valid aps-environment entitlement"));
        else
            emit didRegisterWithDeviceToken(token);
    });
}

void PushService::deliverRemoteNotification(const QVariantMap& notification)
{
    Outside::record(QStringLiteral("remoteNotification"), notification);
    emit didReceiveRemoteNotification(notification);
}

QString PushService::description(const QByteArray& token)
{
    const QByteArray hex = token.toHex();
    QString text(u'<');
    // Eight digits are four bytes: six bytes 01 to 06 give "<01020304 0506>", and an empty token
    // gives "<>".
    for (int i = 0; i < hex.size(); i += 8) {
        if (i > 0)
            text.append(u' ');
        text.append(QString::fromLatin1(hex.mid(i, 8)));
    }
    text.append(u'>');
    return text;
}

} // namespace plat
