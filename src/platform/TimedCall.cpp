/*
 * Runs a stored function once or repeatedly, waiting on ClockSchedule when the clock is manual at
 * start() and on a QTimer otherwise. startRealAfter() also switches a call to the timer, which
 * ends in run().
 */
#include "platform/TimedCall.h"

#include "platform/ClockSchedule.h"
#include "platform/Delivery.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace plat {

TimedCall::TimedCall(QObject* receiver, int intervalMs, bool repeating, std::function<void()> fn)
    : QObject(receiver)
    , m_fn(std::move(fn))
    , m_interval(qMax(0, intervalMs))
    , m_repeating(repeating)
{
}

void TimedCall::start()
{
    m_active = true;
    ClockSchedule& schedule = ClockSchedule::instance();
    if (schedule.isManual()) {
        m_manual = true;
        m_due = schedule.nowMs() + m_interval;
        schedule.add(this);
    } else {
        startRealAfter(m_interval);
    }
}

void TimedCall::startRealAfter(qint64 ms)
{
    m_manual = false;
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, [this] {
            // A repeating call moved from manual time waits its remainder first.
            if (m_repeating && m_timer->interval() != m_interval)
                m_timer->setInterval(m_interval);
            run();
        });
    }
    m_timer->setSingleShot(!m_repeating);
    // With 300 ms left of a repeating 1000 ms call, the timer starts at 300 and the handler above
    // sets 1000 at the first timeout. A negative wait becomes 0.
    m_timer->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
}

void TimedCall::stop()
{
    m_active = false;
    if (m_timer)
        m_timer->stop();
    if (m_manual)
        ClockSchedule::instance().remove(this);
}

void TimedCall::run()
{
    if (!m_active)
        return;
    // A copy: the call may destroy its receiver, and with it this object.
    std::function<void()> fn = m_fn;
    if (!m_repeating) {
        m_active = false;
        if (m_timer)
            m_timer->stop();
        // Deletion waits for the event loop, so parent() can still be read below.
        deleteLater();
    }
    Delivery::deliver(parent(), fn);
}

} // namespace plat
