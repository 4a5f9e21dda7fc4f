#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace plat {

class TimedCall;

// A delayed or repeating call that dies with its receiver. Copies share the
// call. It runs on the program's clock (Clock).
class DelayedCall
{
public:
    DelayedCall() = default;
    explicit DelayedCall(TimedCall* call);
    // Stops the call when it has not run yet (or stops repeating); harmless otherwise.
    void cancel();
    bool isPending() const;

private:
    QPointer<TimedCall> m_call;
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
    // Runs fn every ms milliseconds until cancelled or the receiver is gone.
    static DelayedCall callEvery(QObject* receiver, int ms, std::function<void()> fn);
    // Cancels every pending delayed or repeating call of the receiver.
    static void cancelAll(QObject* receiver);

    // Work that would compete with the launch's first frame waits for it.
    // From holdUntilFirstFrame() until the window reports its first frame
    // (a second at most, should the window system never show it),
    // afterFirstFrame() keeps the main thread's calls and then makes them in
    // order; otherwise it makes them at once. A call whose receiver is gone
    // by then is dropped.
    static void holdUntilFirstFrame();
    static void afterFirstFrame(QObject* receiver, std::function<void()> fn);
    static void firstFrameShown();
};

} // namespace plat
