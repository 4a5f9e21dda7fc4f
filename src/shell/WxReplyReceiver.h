#pragma once

#include "core/ReceiverGuard.h"

#include <QVariantMap>

// A page that sent a message to the messaging app and hears its answers.
class WxReplyReceiver : public ReceiverGuard
{
public:
    // A request from the messaging app, and the answer to a send.
    virtual void onReq(const QVariantMap& request) { Q_UNUSED(request) }
    virtual void onResp(const QVariantMap& response) { Q_UNUSED(response) }

    using Ref = ReceiverGuard::Ref<WxReplyReceiver>;
};
