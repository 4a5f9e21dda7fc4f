#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

namespace plat {

// The SMS composer. Each message is recorded (Outside's records, kind
// "sms") and answered the way the user chose (setAnswer; sent unless told
// otherwise); a sent one goes out on the phone network (SmsGateway).
class MessageComposer
{
public:
    enum Result { Cancelled = 0, Sent = 1, Failed = 2 };

    // Whether the device can send texts (device profile "canSendText", default yes).
    static bool canSendText();
    static void setAnswer(Result result);
    // done runs later on the main thread, unless the receiver is gone.
    static void compose(QObject* receiver, const QStringList& recipients, const QString& body,
                        std::function<void(Result)> done);
};

} // namespace plat
