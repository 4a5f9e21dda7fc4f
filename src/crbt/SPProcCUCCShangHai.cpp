/*
 * Passes the carrier information on to the general processor unchanged.
 */
#include "crbt/SPProcCUCCShangHai.h"

SPProcCUCCShangHai::SPProcCUCCShangHai(const std::shared_ptr<UserSPInfo>& spinfo)
    : SPProcGeneral(spinfo)
{
}
