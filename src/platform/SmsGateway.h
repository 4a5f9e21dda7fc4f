#pragma once

#include <QStringList>

namespace plat {

// The phone network's SMS service. A text the phone sends goes to the
// stand-in carrier, which listens beside the server the program talks to
// (settings "host" and "port"): POST /sms with the JSON {"from": the
// device profile's "phoneNumber", "to": [numbers], "body"}. The carrier acts
// on the texts its services name (an opening request, for example) and
// ignores the rest. Nothing waits for its answer.
class SmsGateway
{
public:
    static QString address();
    static void send(const QStringList& recipients, const QString& body);
};

} // namespace plat
