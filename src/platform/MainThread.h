#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace plat {

// A delayed call that dies with its receiver. Copies share the call.
class DelayedCall
{
public:
    DelayedCall() = default;
    explicit DelayedCall(QTimer* timer) : m_timer(timer) {}
    // Stops the call when it has not run yet; harmless otherwise.
    void cancel();
    bool isPending() const;

private:
    QPointer<QTimer> m_timer;
};

class MainThread
{
public:
    static bool isMainThread();
    // Runs fn on the main thread later, unless the receiver is gone by then.
    static void post(QObject* receiver, std::function<void()> fn);
    // Runs fn on the main thread and waits for it: directly when already there.
    static void runAndWait(const std::function<void()>& fn);
    // Runs fn on the receiver's thread after ms milliseconds, unless cancelled
    // or the receiver is destroyed first. Call from the receiver's thread.
    static DelayedCall callLater(QObject* receiver, int ms, std::function<void()> fn);
    // Cancels every pending delayed call of the receiver.
    static void cancelAll(QObject* receiver);
};

} // namespace plat
