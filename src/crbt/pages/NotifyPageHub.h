#pragma once

#include "shell/WxReplyReceiver.h"

#include <QVariantMap>

// What the notify-the-callers page asks of the navigation hub beyond
// IRootPage: sending to the messaging app (whose answers the hub routes back
// to the page) and telling the DIY studio to forget its pending file name.
// The hub registers itself when it loads; until then nothing is sent.
class NotifyPageHub
{
public:
    virtual ~NotifyPageHub() = default;

    // A media message to a chat (scene 0) or the moments (1).
    virtual void doSendWxMusic_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene);
    virtual void clearRingDiyFileName() {}

    // Never null.
    static NotifyPageHub* instance();
    // Not owned; nullptr restores the silent default.
    static void setInstance(NotifyPageHub* hub);
};
