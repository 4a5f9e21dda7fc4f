#pragma once

#include "core/CarrierProcessorHook.h"
#include "shell/CrbtHooks.h"

// Connects the layers below to the ring-back tone service: the carrier
// processor change of the core services and what the base page asks.
class CRBTServiceHooks : public CrbtHooks, public CarrierProcessorHook
{
public:
    // Registers the hooks and the upload queue's saver (at start, before the
    // user record is first set).
    static void install();

    Operation operationOf(const QVariantMap& userInfo) override;
    bool onSetDefault_target_action_context(const TrackInfoPtr& track, const plat::Action& action,
                                            const QVariant& context) override;
    void doUpload(const TrackInfoPtr& track) override;
    void changeSPWithSPInfo(const std::shared_ptr<UserSPInfo>& spinfo) override;
};
