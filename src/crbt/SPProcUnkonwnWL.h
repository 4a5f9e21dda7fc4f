#pragma once

#include "crbt/SPProcUnknown.h"

// The number is not verified, in the editions that open the service-opening
// wizard for it instead of the phone-verification page.
class SPProcUnkonwnWL : public SPProcUnknown
{
    Q_OBJECT

public:
    explicit SPProcUnkonwnWL(const std::shared_ptr<UserSPInfo>& spinfo);

protected:
    void stopForVerification() override;
};
