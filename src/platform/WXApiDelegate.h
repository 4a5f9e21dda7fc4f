#pragma once

#include <QVariantMap>

namespace plat {

// What the messaging app brings back when it opens the program: a request
// of its own, or the answer to a message sent to it ("type", "errCode":
// 0 sent, -2 cancelled).
class WXApiDelegate
{
public:
    virtual ~WXApiDelegate() = default;
    virtual void onReq(const QVariantMap& request) { Q_UNUSED(request) }
    virtual void onResp(const QVariantMap& response) { Q_UNUSED(response) }
};

} // namespace plat
