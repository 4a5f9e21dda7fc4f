#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace test {

// Spins the event loop until the condition holds or the time runs out. The
// time is only a bound for a condition that never comes: a sanitizer build
// on a machine loaded several times over its cores took more than 10 s for
// one server answer.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace test
