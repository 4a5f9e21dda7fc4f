#pragma once

#include <functional>

class QObject;

namespace plat {

// Where what comes back later reaches its receiver: a delayed call or timer
// bound to it, a notification to it, a reply to it. The shell hooks in here
// to run each as the step of the page the receiver belongs to.
class Delivery
{
public:
    using Hook = std::function<void(QObject* receiver, const std::function<void()>& call)>;

    // An empty hook delivers directly.
    static void setHook(Hook hook);
    // Runs the call for the receiver: through the hook on the main thread,
    // directly otherwise or when there is no receiver.
    static void deliver(QObject* receiver, const std::function<void()>& call);
};

} // namespace plat
