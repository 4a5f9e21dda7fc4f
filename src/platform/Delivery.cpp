#include "platform/Delivery.h"

#include "platform/MainThread.h"

namespace plat {

namespace {
Delivery::Hook& hook()
{
    static Delivery::Hook h;
    return h;
}
} // namespace

void Delivery::setHook(Hook h)
{
    hook() = std::move(h);
}

void Delivery::deliver(QObject* receiver, const std::function<void()>& call)
{
    if (receiver && MainThread::isMainThread() && hook())
        hook()(receiver, call);
    else
        call();
}

} // namespace plat
