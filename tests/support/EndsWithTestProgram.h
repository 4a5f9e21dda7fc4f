#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace test {

// The process, once started, is killed when the test program ends in any
// way, also by a crash or a kill that runs no destructor. The kernel sends
// the signal when the thread that started the child ends: tests start their
// children from the main thread, which lives as long as the program.
inline void endsWithTestProgram(QProcess& process)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program may have ended before the line above took effect.
        if (getppid() != parent)
            _exit(127);
    });
}

} // namespace test
