#pragma once

#include "bench/ProcessMemory.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>

namespace bench {

// The start-up benchmark's programs: once the first frame has been painted,
// print "first frame" and then "memory RESIDENT PEAK" (bytes), and end when
// the event loop next runs, as the program does under RC_EXIT_AT_FIRST_FRAME.
inline void reportFirstFrame(bool& reported)
{
    if (reported)
        return;
    reported = true;
    QMetaObject::invokeMethod(qApp, [] {
        std::printf("first frame\n");
        std::fflush(stdout);
        const ProcessMemory memory = ProcessMemory::ofThisProcess();
        std::printf("memory %lld %lld\n", memory.resident, memory.peak);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
}

} // namespace bench
