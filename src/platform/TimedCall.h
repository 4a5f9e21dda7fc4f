#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

class QTimer;

namespace plat {

// One delayed or repeating call, a child of its receiver so that it dies with
// it. On real time it runs from a QTimer; on manual time the clock's schedule
// runs it when the time is advanced past it.
class TimedCall : public QObject
{
    Q_OBJECT

public:
    TimedCall(QObject* receiver, int intervalMs, bool repeating, std::function<void()> fn);

    void start();
    void stop();
    bool isActive() const { return m_active.load(); }

    // Runs the call once; a single-shot call ends itself first.
    void run();
    // Moves a manual call onto a real timer with what remains of its wait.
    void startRealAfter(qint64 ms);

    qint64 due() const { return m_due; }
    quint64 sequence() const { return m_sequence; }
    bool isManual() const { return m_manual; }

    int interval() const { return m_interval; }
    bool isRepeating() const { return m_repeating; }

private:
    friend class ClockSchedule;

    std::function<void()> m_fn;
    int m_interval;
    bool m_repeating;
    std::atomic<bool> m_active = false;
    bool m_manual = false;
    qint64 m_due = 0;
    quint64 m_sequence = 0;
    QTimer* m_timer = nullptr;
};

} // namespace plat
