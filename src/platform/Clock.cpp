/*
 * Passes each request on to the one ClockSchedule, converting between QDateTime and epoch
 * milliseconds, and keeps no state itself.
 */
#include "platform/Clock.h"

#include "platform/ClockSchedule.h"

namespace plat {

QDateTime Clock::now()
{
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

qint64 Clock::nowMs()
{
    return ClockSchedule::instance().nowMs();
}

bool Clock::isManual()
{
    return ClockSchedule::instance().isManual();
}

void Clock::setManual(bool manual, const QDateTime& start)
{
    // An invalid start, which is also the default argument, becomes the real current time;
    // switching back to real time ignores it.
    ClockSchedule::instance().setManual(manual, start.isValid() ? start.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch());
}

void Clock::advance(qint64 ms)
{
    ClockSchedule::instance().advance(ms);
}

void Clock::setNow(const QDateTime& now)
{
    ClockSchedule::instance().setNow(now.toMSecsSinceEpoch());
}

qint64 Clock::nextDueIn()
{
    return ClockSchedule::instance().nextDueIn();
}

} // namespace plat
