/*
 * Keeps the current hook in one static pointer that starts at a built-in do-nothing object, so
 * callers can use instance without a check.
 */
#include "core/CarrierProcessorHook.h"

namespace {
CarrierProcessorHook silentHook;
CarrierProcessorHook* currentHook = &silentHook;
} // namespace

void CarrierProcessorHook::changeSPWithSPInfo(const std::shared_ptr<UserSPInfo>&) {}

CarrierProcessorHook* CarrierProcessorHook::instance()
{
    return currentHook;
}

void CarrierProcessorHook::setInstance(CarrierProcessorHook* hook)
{
    currentHook = hook ? hook : &silentHook;
}
