/*
 * Polls a condition between rounds of event processing until it holds or a deadline passes.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace test {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    constexpr int kCheckMs = 5;
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(kCheckMs);
    while (!condition()) {
        // Reached only after a failed check, so even a zero timeout tests once.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace test
