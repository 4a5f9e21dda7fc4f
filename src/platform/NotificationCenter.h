#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace plat {

struct Notification
{
    QString name;
    const void* sender = nullptr;
    // Absent when the poster gave no details.
    std::optional<QVariantMap> userInfo;
};

// The process-wide notification centre. Delivery is synchronous, on the
// posting thread, in registration order. Registration and removal are safe
// from any thread; removing a receiver waits for a delivery to it running on
// another thread, so a removed receiver is never called afterwards.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter* defaultCenter();

    // sender nullptr subscribes to every sender. Receivers are identities,
    // never owned and never dereferenced.
    void addObserver(const void* receiver, const QString& name, const void* sender, Handler handler);
    // The same, removed automatically when the QObject is destroyed, and
    // each notification delivered to it through Delivery.
    void addObserver(QObject* receiver, const QString& name, const void* sender, Handler handler);
    // Removes exactly the subscriptions (receiver, name, sender) names;
    // sender nullptr names the any-sender subscriptions.
    void removeObserver(const void* receiver, const QString& name, const void* sender);
    // Removes every subscription of the receiver.
    void removeObserver(const void* receiver);

    void postNotification(const QString& name, const void* sender, const std::optional<QVariantMap>& userInfo = std::nullopt);
    // Number of subscriptions of the receiver (for tests and diagnostics).
    int observerCount(const void* receiver) const;

    NotificationCenter();
    ~NotificationCenter();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
