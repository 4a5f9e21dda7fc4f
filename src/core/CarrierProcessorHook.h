#pragma once

#include <memory>

class UserSPInfo;

// Choosing the carrier processor from the user's carrier-service information
// belongs to the ring-back tone service, above the core services. It registers
// the real hook at start; until then the call does nothing.
class CarrierProcessorHook
{
public:
    virtual ~CarrierProcessorHook() = default;

    // SPProc::changeSPWithSPInfo: spinfo may be null.
    virtual void changeSPWithSPInfo(const std::shared_ptr<UserSPInfo>& spinfo);

    // Never null.
    static CarrierProcessorHook* instance();
    // Not owned; nullptr restores the silent default.
    static void setInstance(CarrierProcessorHook* hook);
};
