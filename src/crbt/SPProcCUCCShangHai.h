#pragma once

#include "crbt/SPProcGeneral.h"

// A carrier whose processor behaves as the general one.
class SPProcCUCCShangHai : public SPProcGeneral
{
    Q_OBJECT

public:
    explicit SPProcCUCCShangHai(const std::shared_ptr<UserSPInfo>& spinfo);
};
