#pragma once

#include <QtGlobal>

#include <atomic>

// The stand-in's "now" for what it times itself (code lifetimes and send
// limits, OAuth time stamps and tokens): the wall clock, which tests may
// stop and move forward (GET /_test/options?freeze-clock=1&advance-clock=S
// with --test-control), so that a minute or an hour passes without waiting.
class ServerClock
{
public:
    qint64 secs() const;
    qint64 msecs() const;
    // Stops the clock where it is; only advance() moves it then.
    void freeze();
    // Moves the clock forward; false for a negative or absurd step.
    bool advance(qint64 seconds);

private:
    std::atomic<qint64> m_shiftMs{0};
    std::atomic<qint64> m_frozenMs{-1};
};
