#pragma once

#include <QVariant>
#include "core/ReceiverGuard.h"

// Receiver of the login session (UserManager). Every operation is optional.
class UserManagerDelegate : public ReceiverGuard
{
public:
    // The login chain has ended logged in.
    virtual void CallbackAfterLoginFinished() {}
    // The user gave up after a failed login.
    virtual void CallbackOnLoginUnsuccessful() {}
    // The user's picture request has ended (with or without a picture).
    virtual void CallbackAfterUserIconLoadFinished() {}
    // The "open_crbt" reply, or an invalid QVariant when the request failed.
    virtual void CallbackAfterOpenCrbtFinished(const QVariant& data) { Q_UNUSED(data) }

    using Ref = ReceiverGuard::Ref<UserManagerDelegate>;
};
