/*
 * Reports the wall clock plus a shift, or a stopped time once one is set; advance() moves
 * whichever of the two is in force.
 */
#include "server/ServerClock.h"

#include <QDateTime>

qint64 ServerClock::msecs() const
{
    const qint64 frozen = m_frozenMs.load();
    return frozen >= 0 ? frozen : QDateTime::currentMSecsSinceEpoch() + m_shiftMs.load();
}

qint64 ServerClock::secs() const
{
    return msecs() / 1000;
}

void ServerClock::freeze()
{
    // msecs() already includes the shift, so time does not jump.
    m_frozenMs = msecs();
}

bool ServerClock::advance(qint64 seconds)
{
    if (seconds < 0 || seconds > 10ll * 365 * 86400)
        return false;
    if (m_frozenMs.load() >= 0)
        m_frozenMs += seconds * 1000;
    else
        m_shiftMs += seconds * 1000;
    return true;
}
