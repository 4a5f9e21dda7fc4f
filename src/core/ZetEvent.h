#pragma once

#include "core/ZetEcbParam.h"

#include <QStringList>
#include <QVariantMap>
#include <optional>

// A participant of the event bus. It lists the events it posts and its table
// of handlers (built once per class and shared by its instances); the other
// operations forward to ZetEventKit with the participant as caller. A
// participant's subscriptions end when it is destroyed.
class ZetEvent
{
public:
    virtual ~ZetEvent();

    virtual QStringList zetGetEvents() = 0;
    virtual ZetEventTable zetGetEventCallbacks() = 0;

    void zetWatchEvent();
    void zetNoWatchEvent();
    // Watching the same sender twice still delivers each event once.
    void zetWatchEventObj(ZetEvent* sender);
    void zetNoWatchEventObj(ZetEvent* sender);
    // sender nullptr: any sender.
    void zetWatchEventName_Object_Callback(const QString& name, const void* sender, const ZetEcbParam::Sel& sel);
    void zetNoWatchEventName_Object(const QString& name, const void* sender);
    void zetTriggerEvent(const QString& name);
    void zetTriggerEvent_userInfo(const QString& name, const QVariantMap& userInfo);
};
