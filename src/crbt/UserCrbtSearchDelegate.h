#pragma once

#include "core/ReceiverGuard.h"

// Receives the answers of the ring-back tone state query.
class UserCrbtSearchDelegate : public ReceiverGuard
{
public:
    virtual void Callback_SearchCrbtStateFinished_isDiy(bool isCrbt, bool isDiy) = 0;

    using Ref = ReceiverGuard::Ref<UserCrbtSearchDelegate>;
};
