/*
 * Ends each inherited stop in an alert, whether or not an action is stored.
 */
#include "crbt/SPProcUnsupport.h"

#include "crbt/CRBTManager.h"

SPProcUnsupport::SPProcUnsupport(const std::shared_ptr<UserSPInfo>& spinfo)
    : SPProcUnknown(spinfo)
{
}

void SPProcUnsupport::stopForVerification()
{
    CRBTManager::instance()->crbtMgrNotSupportAlert();
}
