/*
 * Records a text message, hands it to the SMS gateway if the preset answer is Sent, and posts that
 * answer to the caller. The answer is shared by the whole process and doesn't depend on what the
 * gateway does.
 */
#include "platform/ui/MessageComposer.h"

#include "platform/DeviceProfile.h"
#include "platform/MainThread.h"
#include "platform/Outside.h"
#include "platform/SmsGateway.h"

namespace plat {

namespace {
MessageComposer::Result answer = MessageComposer::Sent;
}

bool MessageComposer::canSendText()
{
    return DeviceProfile::values().value(QStringLiteral("canSendText"), true).toBool();
}

void MessageComposer::setAnswer(Result result)
{
    answer = result;
}

void MessageComposer::compose(QObject* receiver, const QStringList& recipients, const QString& body,
                              std::function<void(Result)> done)
{
    const Result result = answer;
    Outside::record(QStringLiteral("sms"), {
        {QStringLiteral("recipients"), recipients},
        {QStringLiteral("body"), body},
        {QStringLiteral("result"), int(result)},
    });
    if (result == Sent)
        SmsGateway::send(recipients, body);
    // The result is captured by value, as the callback runs after compose has returned; an empty
    // done is allowed.
    MainThread::post(receiver, [done = std::move(done), result] {
        if (done)
            done(result);
    });
}

} // namespace plat
