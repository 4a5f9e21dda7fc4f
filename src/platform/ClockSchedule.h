#pragma once

#include <QList>
#include <QMutex>
#include <QPointer>

namespace plat {

class TimedCall;

// The state behind Clock: real or manual time and, on manual time, the
// pending calls in the order they fall due.
class ClockSchedule
{
public:
    static ClockSchedule& instance();

    qint64 nowMs() const;
    bool isManual() const;
    void setManual(bool manual, qint64 startMs);
    void advance(qint64 ms);
    void setNow(qint64 ms);
    qint64 nextDueIn() const;

    void add(TimedCall* call); // call->due() already set
    void remove(TimedCall* call);

private:
    TimedCall* nextDueBy(qint64 limit) const; // with the lock held

    mutable QMutex m_lock;
    bool m_manual = false;
    qint64 m_now = 0;
    quint64 m_sequence = 0;
    QList<QPointer<TimedCall>> m_calls;

    friend class TimedCall;
};

} // namespace plat
