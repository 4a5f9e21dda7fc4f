#pragma once

#include "crbt/SPProcUnknown.h"

// The service is not available: the ring-back tone and DIY checks and the
// management-page gate show the not-supported alert.
class SPProcUnsupport : public SPProcUnknown
{
    Q_OBJECT

public:
    explicit SPProcUnsupport(const std::shared_ptr<UserSPInfo>& spinfo);

protected:
    void stopForVerification() override;
};
