#pragma once

#include "crbt/SPProcGeneral.h"

// The number is not verified: the ring-back tone and DIY checks and the
// management-page gate open the phone-verification page, which runs the
// caller's action once the number is verified.
class SPProcUnknown : public SPProcGeneral
{
    Q_OBJECT

public:
    explicit SPProcUnknown(const std::shared_ptr<UserSPInfo>& spinfo);

    bool onDIYOpenSheet_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                              const QVariant& context) override;
    bool onGotoColorRingMgrViewWithTarget_action_context(const plat::Action& action, const QVariant& context) override;

protected:
    bool PaymentProcess() override;
    bool DIYPaymentProcess() override;
    // The step that replaces both checks; the answer is no.
    virtual void stopForVerification();
};
