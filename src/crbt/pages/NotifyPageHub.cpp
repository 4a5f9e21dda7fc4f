/*
 * Keeps the registered hub pointer in a function-local static and falls back to a shared
 * do-nothing instance while none is set.
 */
#include "crbt/pages/NotifyPageHub.h"

namespace {

NotifyPageHub*& current()
{
    static NotifyPageHub* hub = nullptr;
    return hub;
}

} // namespace

void NotifyPageHub::doSendWxMusic_wxMediaMessage_wxScene(WxReplyReceiver*, const QVariantMap&, int) {}

NotifyPageHub* NotifyPageHub::instance()
{
    static NotifyPageHub silent;
    return current() ? current() : &silent;
}

void NotifyPageHub::setInstance(NotifyPageHub* hub)
{
    current() = hub;
}
