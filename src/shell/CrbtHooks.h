#pragma once

#include "core/TrackInfo.h"
#include "platform/ui/Action.h"

#include <QVariant>
#include <QVariantMap>

// What the base page asks of the ring-back tone service (CRBTManager, its
// operations and the carrier processors), which sits above the shell. The
// service registers the real hooks at start; until then there is no
// operation to read, no carrier gate and nothing is sent.
class CrbtHooks
{
public:
    // The fields of a ring-back tone operation the base page reads.
    struct Operation
    {
        bool valid = false;
        int state = 0;        // CRBTOperation::state: 1 starting
        int resultCode = 0;   // CRBTOperation::resultCode
        QString resultMsg;    // CRBTOperation::resultMsg
        int idtype = 0;       // SetCrbtInfo::idtype of CRBTSetting::crbtInfo
        bool isClearSetting = false;
        int cmdPhase = 0;     // CRBTSetting::cmdPhase
        QVariant crbtInfo;    // the setting record, handed on to the notify page
    };

    virtual ~CrbtHooks() = default;

    // The operation an event carries under "kCRBTKeyOperation".
    virtual Operation operationOf(const QVariantMap& userInfo);
    // SPProcGeneral::onSetDefault_target_action_context on SPProc::SP: false
    // when the processor holds the action back to run it after its checks.
    virtual bool onSetDefault_target_action_context(const TrackInfoPtr& track, const plat::Action& action,
                                                    const QVariant& context);
    // CRBTManager::doUpload
    virtual void doUpload(const TrackInfoPtr& track);

    // Never null.
    static CrbtHooks* instance();
    // Not owned; nullptr restores the silent default.
    static void setInstance(CrbtHooks* hooks);
};
