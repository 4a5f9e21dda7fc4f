#pragma once

#include <QByteArray>
#include <QObject>
#include <QVariantMap>

namespace plat {

// The system's push service. Registering asks for a device token; the device
// profile decides the answer: "pushBehaviour" "deliver" gives the token
// ("pushToken", hexadecimal) after "pushDelayMs" (default 0), "fail" reports
// a failure after that delay, "silent" never answers. Remote notifications
// are delivered with deliverRemoteNotification (the test switch). Every
// request is recorded in the data root (Outside::records()).
class PushService : public QObject
{
    Q_OBJECT
public:
    static PushService* instance();

    // types: badge 1, sound 2, alert 4.
    void registerForRemoteNotificationTypes(int types);
    // Hands a notification to the program as the system would.
    void deliverRemoteNotification(const QVariantMap& notification);

    // The system's text of token data: lowercase hexadecimal in groups of
    // eight, single blanks between, in angle brackets ("<0a1b2c3d 4e5f...>").
    static QString description(const QByteArray& token);

signals:
    void didRegisterWithDeviceToken(const QByteArray& token);
    void didFailToRegister(const QString& error);
    void didReceiveRemoteNotification(const QVariantMap& notification);

private:
    PushService() = default;
};

} // namespace plat
