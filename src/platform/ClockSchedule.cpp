/*
 * Keeps the manual time and the list of pending calls under one mutex. add() puts calls in the
 * list, and advance() takes them out by due time and runs them with the mutex released. Going back
 * to real time hands the remaining calls over to real timers.
 */
#include "platform/ClockSchedule.h"

#include "platform/TimedCall.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QThread>
#include <limits>

namespace plat {

ClockSchedule& ClockSchedule::instance()
{
    static ClockSchedule schedule;
    return schedule;
}

qint64 ClockSchedule::nowMs() const
{
    QMutexLocker lock(&m_lock);
    return m_manual ? m_now : QDateTime::currentMSecsSinceEpoch();
}

bool ClockSchedule::isManual() const
{
    QMutexLocker lock(&m_lock);
    return m_manual;
}

void ClockSchedule::setManual(bool manual, qint64 startMs)
{
    QList<QPointer<TimedCall>> moved;
    qint64 now = 0;
    {
        QMutexLocker lock(&m_lock);
        // Asking for the current mode changes nothing: a new startMs is ignored while time is
        // already manual.
        if (manual == m_manual)
            return;
        m_manual = manual;
        if (manual) {
            m_now = startMs;
            return;
        }
        // Taken out under the lock but restarted after it is released, as QMutex is not recursive.
        moved.swap(m_calls);
        now = m_now;
    }
    // The remaining wait carries over: due at 5000 with now at 3000 starts a 2000 ms wait, and an
    // overdue call gets 0.
    for (const QPointer<TimedCall>& call : moved)
        if (call && call->isActive())
            call->startRealAfter(qMax<qint64>(0, call->due() - now));
}

void ClockSchedule::setNow(qint64 ms)
{
    QMutexLocker lock(&m_lock);
    if (m_manual)
        m_now = ms;
}

TimedCall* ClockSchedule::nextDueBy(qint64 limit) const
{
    TimedCall* next = nullptr;
    for (const QPointer<TimedCall>& call : m_calls) {
        if (!call || !call->isActive() || call->due() > limit)
            continue;
        // Calls due at the same time run in the order they were added.
        if (!next || call->due() < next->due() || (call->due() == next->due() && call->sequence() < next->sequence()))
            next = call;
    }
    return next;
}

void ClockSchedule::advance(qint64 ms)
{
    qint64 target = 0;
    {
        QMutexLocker lock(&m_lock);
        if (!m_manual)
            return;
        target = m_now + qMax<qint64>(0, ms);
    }
    // Picks afresh each round, so a call added by a running one still runs here if due by target.
    // Repeating every 400 from 400, advance(1000) from 0 runs at 400 and 800 and ends at 1000.
    for (;;) {
        QPointer<TimedCall> call;
        {
            QMutexLocker lock(&m_lock);
            m_calls.removeIf([](const QPointer<TimedCall>& c) { return !c || !c->isActive(); });
            call = nextDueBy(target);
            if (!call)
                break;
            // An overdue call, as after setNow(), must not move time back. The step of at least 1
            // below keeps a zero interval from looping forever.
            m_now = qMax(m_now, call->due());
            // The schedule moves on before the call runs, so a call that
            // runs on another thread is never picked twice.
            if (call->isRepeating())
                call->m_due += qMax(1, call->interval());
            else
                m_calls.removeAll(call);
        }
        if (call->thread() == QThread::currentThread()) {
            call->run();
        } else {
            // Only queued: advance() does not wait for the other thread to run it.
            TimedCall* raw = call.data();
            QMetaObject::invokeMethod(raw, [raw] { raw->run(); }, Qt::QueuedConnection);
        }
    }
    QMutexLocker lock(&m_lock);
    m_now = qMax(m_now, target);
}

qint64 ClockSchedule::nextDueIn() const
{
    QMutexLocker lock(&m_lock);
    if (!m_manual)
        return -1;
    TimedCall* next = nextDueBy(std::numeric_limits<qint64>::max());
    return next ? qMax<qint64>(0, next->due() - m_now) : -1;
}

void ClockSchedule::add(TimedCall* call)
{
    QMutexLocker lock(&m_lock);
    call->m_sequence = ++m_sequence;
    m_calls.append(call);
}

void ClockSchedule::remove(TimedCall* call)
{
    QMutexLocker lock(&m_lock);
    m_calls.removeIf([call](const QPointer<TimedCall>& c) { return !c || c.data() == call; });
}

} // namespace plat
