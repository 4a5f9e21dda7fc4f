#include "ZetEventKit.h"

namespace {

plat::NotificationCenter* center()
{
    return plat::NotificationCenter::defaultCenter();
}

void subscribe(ZetEvent* caller, const QString& name, const void* sender, const ZetEcbParam::Sel& sel)
{
    if (!sel)
        return;
    center()->addObserver(static_cast<const void*>(caller), name, sender,
                          [caller, sel](const plat::Notification& note) { sel(caller, note); });
}

} // namespace

void ZetEventKit::zetWatchEventWithCaller(ZetEvent* caller)
{
    if (!caller)
        return;
    const ZetEventTable table = caller->zetGetEventCallbacks();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.value() && it.value()->range() == 1)
            subscribe(caller, it.key(), nullptr, it.value()->sel());
}

void ZetEventKit::zetNoWatchEventWithCaller(ZetEvent* caller)
{
    if (!caller)
        return;
    const ZetEventTable table = caller->zetGetEventCallbacks();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.value() && it.value()->range() == 1)
            center()->removeObserver(static_cast<const void*>(caller), it.key(), nullptr);
}

void ZetEventKit::zetWatchEventObj_WithCaller(ZetEvent* sender, ZetEvent* caller)
{
    if (!sender || !caller)
        return;
    const ZetEventTable table = caller->zetGetEventCallbacks();
    for (const QString& name : sender->zetGetEvents()) {
        const auto param = table.value(name);
        if (param && param->range() == 0)
            subscribe(caller, name, sender, param->sel());
    }
}

void ZetEventKit::zetNoWatchEventObj_WithCaller(ZetEvent* sender, ZetEvent* caller)
{
    if (!sender || !caller)
        return;
    const ZetEventTable table = caller->zetGetEventCallbacks();
    for (const QString& name : sender->zetGetEvents()) {
        const auto param = table.value(name);
        if (param && param->range() == 0)
            center()->removeObserver(static_cast<const void*>(caller), name, sender);
    }
}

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
    center()->postNotification(name, caller);
}

void ZetEventKit::zetTriggerEvent_userInfo_WithCaller(const QString& name, const QVariantMap& userInfo,
                                                      ZetEvent* caller)
{
    center()->postNotification(name, caller, userInfo);
}
