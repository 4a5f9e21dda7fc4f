/*
 * Delivers named notifications to subscribed handlers, synchronously on the posting thread as far
 * as this class is concerned. Posting copies the matching subscriptions under the center's mutex,
 * then calls each one under its receiver's gate. Removal drops the subscriptions first and then
 * passes through the same gate, so it waits for a delivery under way on another thread. The gate
 * is taken before the mutex or without it, never while holding it; the opposite order could
 * deadlock.
 */
#include "platform/NotificationCenter.h"

#include "platform/Delivery.h"

#include <QObject>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// One per receiver: serialises its deliveries with its removal.
struct ReceiverGate
{
    // Recursive because a handler runs with the gate held and may post to its own receiver or
    // remove it on the same thread.
    std::recursive_mutex mutex;
    bool alive = true;
};

struct Subscription
{
    // Serves only as an identity to compare; it is never dereferenced.
    const void* receiver;
    QString name;
    // Null takes the notification from any sender.
    const void* sender;
    NotificationCenter::Handler handler;
    std::shared_ptr<ReceiverGate> gate;
};

} // namespace

struct NotificationCenter::Private
{
    // Guards the subscriptions and is not held while a handler runs, so handlers may add, remove
    // and post.
    mutable std::mutex mutex;
    std::vector<Subscription> subscriptions;

    // Call with the mutex held. All subscriptions of a receiver share one gate; a receiver that
    // comes back after its last removal gets a new one, as the old one is closed for good.
    std::shared_ptr<ReceiverGate> gateFor(const void* receiver)
    {
        for (const Subscription& s : subscriptions)
            if (s.receiver == receiver)
                return s.gate;
        return std::make_shared<ReceiverGate>();
    }
};

NotificationCenter::NotificationCenter() : d(std::make_unique<Private>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter* NotificationCenter::defaultCenter()
{
    // Lives for the process: players held by statics still post while the
    // program's statics are destroyed at exit.
    static NotificationCenter* center = new NotificationCenter;
    return center;
}

void NotificationCenter::addObserver(const void* receiver, const QString& name, const void* sender, Handler handler)
{
    if (!receiver || !handler)
        return;
    std::lock_guard lock(d->mutex);
    d->subscriptions.push_back({receiver, name, sender, std::move(handler), d->gateFor(receiver)});
}

void NotificationCenter::addObserver(QObject* receiver, const QString& name, const void* sender, Handler handler)
{
    if (!receiver)
        return;
    // Counted before adding, so that a second subscription does not connect to destroyed again.
    const bool first = observerCount(receiver) == 0;
    addObserver(static_cast<const void*>(receiver), name, sender,
                [receiver, handler = std::move(handler)](const Notification& note) {
                    Delivery::deliver(receiver, [&] { handler(note); });
                });
    if (first) {
        const void* identity = receiver;
        QObject::connect(receiver, &QObject::destroyed, [this, identity] { removeObserver(identity); });
    }
}

// Removes only exact matches: a null sender here means subscriptions made with null, not those for
// every sender. Duplicates of the same subscription all go at once.
void NotificationCenter::removeObserver(const void* receiver, const QString& name, const void* sender)
{
    std::shared_ptr<ReceiverGate> gate;
    bool last = true;
    {
        std::lock_guard lock(d->mutex);
        std::erase_if(d->subscriptions, [&](const Subscription& s) {
            if (s.receiver == receiver && s.name == name && s.sender == sender) {
                gate = s.gate;
                return true;
            }
            return false;
        });
        for (const Subscription& s : d->subscriptions)
            if (s.receiver == receiver)
                last = false;
    }
    // The gate is shared, so it closes only when nothing else of this receiver remains; closing it
    // earlier would silence its other subscriptions.
    if (gate && last) {
        std::lock_guard wait(gate->mutex);
        gate->alive = false;
    }
}

void NotificationCenter::removeObserver(const void* receiver)
{
    std::shared_ptr<ReceiverGate> gate;
    {
        std::lock_guard lock(d->mutex);
        std::erase_if(d->subscriptions, [&](const Subscription& s) {
            if (s.receiver == receiver) {
                gate = s.gate;
                return true;
            }
            return false;
        });
    }
    if (gate) {
        // Once the lock is gained no other thread is inside a handler of this receiver, and copies
        // still waiting in a post find the gate closed.
        std::lock_guard wait(gate->mutex);
        gate->alive = false;
    }
}

void NotificationCenter::postNotification(const QString& name, const void* sender,
                                          const std::optional<QVariantMap>& userInfo)
{
    // The copies keep the handler and the gate alive even if the subscription is erased during the
    // loop. Observers added by a handler are not in them and miss this notification.
    std::vector<Subscription> matching;
    {
        std::lock_guard lock(d->mutex);
        for (const Subscription& s : d->subscriptions)
            if (s.name == name && (!s.sender || s.sender == sender))
                matching.push_back(s);
    }
    const Notification note{name, sender, userInfo};
    for (const Subscription& s : matching) {
        std::lock_guard gateLock(s.gate->mutex);
        if (!s.gate->alive)
            continue;
        // A handler may have removed this very subscription meanwhile.
        bool current = false;
        {
            std::lock_guard lock(d->mutex);
            for (const Subscription& live : d->subscriptions)
                if (live.receiver == s.receiver && live.name == s.name && live.sender == s.sender) {
                    current = true;
                    break;
                }
        }
        if (current)
            s.handler(note);
    }
}

int NotificationCenter::observerCount(const void* receiver) const
{
    std::lock_guard lock(d->mutex);
    int n = 0;
    for (const Subscription& s : d->subscriptions)
        if (s.receiver == receiver)
            ++n;
    return n;
}

} // namespace plat
