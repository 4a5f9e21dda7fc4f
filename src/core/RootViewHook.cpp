/*
 * Routes calls to a replaceable hook held by plain pointer; reset it with nullptr before
 * destroying the registered hook.
 */
#include "core/RootViewHook.h"

namespace {
RootViewHook silentHook;
RootViewHook* currentHook = &silentHook;
} // namespace

void RootViewHook::doSetMsgCount(int) {}
void RootViewHook::openInnerBrowser(const QString&) {}

RootViewHook* RootViewHook::instance()
{
    return currentHook;
}

void RootViewHook::setInstance(RootViewHook* hook)
{
    currentHook = hook ? hook : &silentHook;
}
