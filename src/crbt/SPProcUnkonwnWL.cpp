/*
 * Replaces the inherited stop with the payment home page, handing over the stored action without a
 * tone.
 */
#include "crbt/SPProcUnkonwnWL.h"

#include "shell/IRootPage.h"

SPProcUnkonwnWL::SPProcUnkonwnWL(const std::shared_ptr<UserSPInfo>& spinfo)
    : SPProcUnknown(spinfo)
{
}

void SPProcUnkonwnWL::stopForVerification()
{
    if (hasTarget())
        IRootPage::_root()->popToPaymentHome_action_trk(storedAction(), nullptr);
}
