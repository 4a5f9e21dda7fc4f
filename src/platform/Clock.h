#pragma once

#include <QDateTime>

namespace plat {

// The program's one clock. Delayed calls and repeating timers (MainThread)
// and "now" go through it. Tests switch it to manual time: then nothing
// scheduled runs until advance() moves the time past it.
class Clock
{
public:
    // Wall-clock time as the program sees it.
    static QDateTime now();
    static qint64 nowMs(); // milliseconds since the epoch

    static bool isManual();
    // Switches to manual time starting at `start` (default: the real now), or
    // back to real time. Calls scheduled before the switch keep their mode.
    static void setManual(bool manual, const QDateTime& start = {});
    // Manual time only: moves "now" forward by ms, running every call that
    // falls due on the way, in time order, each at its own time.
    static void advance(qint64 ms);
    // Manual time only: sets "now" without running anything (a date change).
    static void setNow(const QDateTime& now);
    // Manual time only: milliseconds until the next pending call, or -1.
    static qint64 nextDueIn();
};

} // namespace plat
