#pragma once

#include <functional>

class QObject;

namespace plat {

// Where what comes back later reaches its receiver: a delayed call or timer
// bound to it, a notification to it, a reply to it, a service's answer to
// what it was asked. The shell hooks in here to run each as the step of the
// page the receiver belongs to.
class Delivery
{
public:
    using Call = std::function<void()>;
    using Hook = std::function<void(QObject* receiver, const Call& call)>;
    // The way a later answer takes to its receiver.
    using Answer = std::function<void(const Call& call)>;
    // Picks that way when the answer is asked for (see answerTo).
    using AskHook = std::function<Answer(QObject* receiver)>;

    // Empty hooks deliver directly.
    static void setHook(Hook hook, AskHook ask = {});
    // Runs the call for the receiver: through the hook on the main thread,
    // directly otherwise or when there is no receiver.
    static void deliver(QObject* receiver, const Call& call);
    // For a service asked now, on the main thread, whose answer comes later:
    // the way that answer takes. Without an ask hook it is delivered to the
    // receiver (directly once that is gone); the shell's runs it as the step
    // of the receiver's page, or, for a receiver of no page (a service, or
    // none), as the step that asks now.
    static Answer answerTo(QObject* receiver);
};

} // namespace plat
