#include "MessageComposer.h"

#include "DeviceProfile.h"
#include "MainThread.h"
#include "Outside.h"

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
    MainThread::post(receiver, [done = std::move(done), result] {
        if (done)
            done(result);
    });
}

} // namespace plat
