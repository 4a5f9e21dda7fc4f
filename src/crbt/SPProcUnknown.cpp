/*
 * Reduces both checks and the management-page gate to one overridable step, stopForVerification,
 * so a subclass changes only that. Outside the ring-back tone category the checks pass.
 */
#include "crbt/SPProcUnknown.h"

#include "shell/IRootPage.h"

SPProcUnknown::SPProcUnknown(const std::shared_ptr<UserSPInfo>& spinfo)
    : SPProcGeneral(spinfo)
{
}

bool SPProcUnknown::onDIYOpenSheet_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                         const QVariant& context)
{
    // Opening the sheet is not held back; only the continuation is stored.
    storeContinuation(trk, action, context);
    return true;
}

bool SPProcUnknown::onGotoColorRingMgrViewWithTarget_action_context(const plat::Action& action,
                                                                    const QVariant& context)
{
    // Must come first: stopForVerification reads the action back through hasTarget and
    // storedAction.
    storeContinuation(nullptr, action, context);
    stopForVerification();
    return false;
}

void SPProcUnknown::stopForVerification()
{
    if (hasTarget())
        IRootPage::_root()->gotoCheckTel_action(storedAction());
}

bool SPProcUnknown::PaymentProcess()
{
    if (!inCRBTCategory())
        return true;
    stopForVerification();
    return false;
}

bool SPProcUnknown::DIYPaymentProcess()
{
    return PaymentProcess();
}
