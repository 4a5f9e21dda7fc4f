/*
 * Turns the participants' event tables into subscriptions at the notification centre. Watching
 * without a sender takes the range 1 entries, watching a sender takes the range 0 entries it
 * lists, and the cancelling calls walk the same tables to find what to remove. Observers and
 * senders are identified by address. A posted event comes back through the closure made in
 * subscribe, which hands it to the handler by way of Delivery.
 */
#include "core/ZetEventKit.h"

#include "platform/Delivery.h"

#include <QObject>

namespace {

plat::NotificationCenter* center()
{
    return plat::NotificationCenter::defaultCenter();
}

void subscribe(ZetEvent* caller, const QString& name, const void* sender, const ZetEcbParam::Sel& sel)
{
    // A table entry without a handler is skipped, as calling an empty std::function would throw.
    if (!sel)
        return;
    center()->addObserver(static_cast<const void*>(caller), name, sender,
                          [caller, sel](const plat::Notification& note) {
                              // The cast gives null for a participant that is no QObject. The
                              // closure keeps its own copy of the handler but only a raw pointer
                              // to the caller, so the subscription must end before the caller
                              // does.
                              plat::Delivery::deliver(dynamic_cast<QObject*>(caller), [&] { sel(caller, note); });
                          });
}

// The caller's callbacks for an event of any sender (range 1).
template <typename Visit>
void forEachAnySenderEvent(ZetEvent* caller, Visit visit)
{
    const ZetEventTable table = caller->zetGetEventCallbacks();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.value() && it.value()->range() == 1)
            visit(it.key(), *it.value());
}

// The caller's callbacks for the events the sender posts (range 0).
template <typename Visit>
void forEachSenderEvent(ZetEvent* sender, ZetEvent* caller, Visit visit)
{
    // For a sender that lists A and B, and a table with A at range 0, B at range 1 and C at range
    // 0, only A is visited.
    const ZetEventTable table = caller->zetGetEventCallbacks();
    for (const QString& name : sender->zetGetEvents()) {
        // A name missing from the table gives a null pointer.
        const auto param = table.value(name);
        if (param && param->range() == 0)
            visit(name, *param);
    }
}

} // namespace

void ZetEventKit::zetWatchEventWithCaller(ZetEvent* caller)
{
    if (!caller)
        return;
    forEachAnySenderEvent(caller, [caller](const QString& name, const ZetEcbParam& param) {
        subscribe(caller, name, nullptr, param.sel());
    });
}

void ZetEventKit::zetNoWatchEventWithCaller(ZetEvent* caller)
{
    if (!caller)
        return;
    forEachAnySenderEvent(caller, [caller](const QString& name, const ZetEcbParam&) {
        // Relies on the table still listing the names it had when watching began.
        center()->removeObserver(static_cast<const void*>(caller), name, nullptr);
    });
}

void ZetEventKit::zetWatchEventObj_WithCaller(ZetEvent* sender, ZetEvent* caller)
{
    if (!sender || !caller)
        return;
    forEachSenderEvent(sender, caller, [sender, caller](const QString& name, const ZetEcbParam& param) {
        subscribe(caller, name, sender, param.sel());
    });
}

void ZetEventKit::zetNoWatchEventObj_WithCaller(ZetEvent* sender, ZetEvent* caller)
{
    if (!sender || !caller)
        return;
    forEachSenderEvent(sender, caller, [sender, caller](const QString& name, const ZetEcbParam&) {
        center()->removeObserver(static_cast<const void*>(caller), name, sender);
    });
}

// The sender must be the address of its ZetEvent part, since that is what events are posted with.
// In a class with several bases, a pointer to another base can differ.
void ZetEventKit::zetWatchEventName_Object_Callback_WithCaller(const QString& name, const void* sender,
                                                              const ZetEcbParam::Sel& sel, ZetEvent* caller)
{
    if (caller)
        subscribe(caller, name, sender, sel);
}

void ZetEventKit::zetNoWatchEventName_Object_WithCaller(const QString& name, const void* sender, ZetEvent* caller)
{
    if (caller)
        center()->removeObserver(static_cast<const void*>(caller), name, sender);
}

void ZetEventKit::zetTriggerEvent_WithCaller(const QString& name, ZetEvent* caller)
{
    // The caller becomes the notification's sender, which subscriptions for one sender are matched
    // against.
    center()->postNotification(name, caller);
}

void ZetEventKit::zetTriggerEvent_userInfo_WithCaller(const QString& name, const QVariantMap& userInfo,
                                                      ZetEvent* caller)
{
    center()->postNotification(name, caller, userInfo);
}
