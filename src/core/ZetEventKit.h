#pragma once

#include "core/ZetEvent.h"

// The event bus over the platform's notification centre. Delivery happens
// synchronously on the posting thread; subscribing and cancelling are safe
// from any thread. Every subscription is (receiver, name, sender or any).
class ZetEventKit
{
public:
    ZetEventKit() = delete;

    static void zetWatchEventWithCaller(ZetEvent* caller);
    static void zetNoWatchEventWithCaller(ZetEvent* caller);
    static void zetWatchEventObj_WithCaller(ZetEvent* sender, ZetEvent* caller);
    static void zetNoWatchEventObj_WithCaller(ZetEvent* sender, ZetEvent* caller);
    static void zetWatchEventName_Object_Callback_WithCaller(const QString& name, const void* sender,
                                                            const ZetEcbParam::Sel& sel, ZetEvent* caller);
    static void zetNoWatchEventName_Object_WithCaller(const QString& name, const void* sender, ZetEvent* caller);
    static void zetTriggerEvent_WithCaller(const QString& name, ZetEvent* caller);
    static void zetTriggerEvent_userInfo_WithCaller(const QString& name, const QVariantMap& userInfo, ZetEvent* caller);
};
