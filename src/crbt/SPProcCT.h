#pragma once

#include "crbt/SPProcGeneral.h"

// A carrier whose processor behaves as the general one.
class SPProcCT : public SPProcGeneral
{
    Q_OBJECT

public:
    explicit SPProcCT(const std::shared_ptr<UserSPInfo>& spinfo);
};
