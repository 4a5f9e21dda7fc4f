/*
 * Forwards each participant operation to ZetEventKit with this object as the caller, and ends the
 * participant's subscriptions on destruction.
 */
#include "core/ZetEvent.h"

#include "core/ZetEventKit.h"

ZetEvent::~ZetEvent()
{
    // The centre's handlers hold this object as a raw pointer, so they must go with it. The
    // address is the ZetEvent part, the same key that subscribing uses.
    plat::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this));
}

void ZetEvent::zetWatchEvent()
{
    ZetEventKit::zetWatchEventWithCaller(this);
}

void ZetEvent::zetNoWatchEvent()
{
    ZetEventKit::zetNoWatchEventWithCaller(this);
}

void ZetEvent::zetWatchEventObj(ZetEvent* sender)
{
    // Cancelling first keeps a repeated watch from adding a second subscription.
    ZetEventKit::zetNoWatchEventObj_WithCaller(sender, this);
    ZetEventKit::zetWatchEventObj_WithCaller(sender, this);
}

void ZetEvent::zetNoWatchEventObj(ZetEvent* sender)
{
    ZetEventKit::zetNoWatchEventObj_WithCaller(sender, this);
}

void ZetEvent::zetWatchEventName_Object_Callback(const QString& name, const void* sender, const ZetEcbParam::Sel& sel)
{
    ZetEventKit::zetWatchEventName_Object_Callback_WithCaller(name, sender, sel, this);
}

void ZetEvent::zetNoWatchEventName_Object(const QString& name, const void* sender)
{
    ZetEventKit::zetNoWatchEventName_Object_WithCaller(name, sender, this);
}

void ZetEvent::zetTriggerEvent(const QString& name)
{
    ZetEventKit::zetTriggerEvent_WithCaller(name, this);
}

void ZetEvent::zetTriggerEvent_userInfo(const QString& name, const QVariantMap& userInfo)
{
    ZetEventKit::zetTriggerEvent_userInfo_WithCaller(name, userInfo, this);
}
