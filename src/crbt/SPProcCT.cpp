/*
 * Hands the carrier information to the general processor, adding nothing.
 */
#include "crbt/SPProcCT.h"

SPProcCT::SPProcCT(const std::shared_ptr<UserSPInfo>& spinfo)
    : SPProcGeneral(spinfo)
{
}
