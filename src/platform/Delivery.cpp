/*
 * Keeps the two hooks in function statics and sends each call through them or runs it directly.
 */
#include "platform/Delivery.h"

#include "platform/MainThread.h"

#include <QPointer>

namespace plat {

namespace {
Delivery::Hook& hook()
{
    static Delivery::Hook h;
    return h;
}

Delivery::AskHook& askHook()
{
    static Delivery::AskHook h;
    return h;
}
} // namespace

void Delivery::setHook(Hook h, AskHook ask)
{
    hook() = std::move(h);
    askHook() = std::move(ask);
}

void Delivery::deliver(QObject* receiver, const Call& call)
{
    // The thread test comes before hook(), so other threads do not read the unlocked static.
    if (receiver && MainThread::isMainThread() && hook())
        hook()(receiver, call);
    else
        call();
}

Delivery::Answer Delivery::answerTo(QObject* receiver)
{
    if (MainThread::isMainThread() && askHook())
        return askHook()(receiver);
    // QPointer turns null with its receiver, so a late answer meets no dangling pointer.
    return [receiver = QPointer<QObject>(receiver)](const Call& call) { deliver(receiver, call); };
}

} // namespace plat
