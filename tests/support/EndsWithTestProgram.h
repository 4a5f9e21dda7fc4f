#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace test {

// Whether the process goes in a process group of its own. One the test stops
// (SIGSTOP) must: when the test's group loses its last parent outside it (the
// shell that started the test program ends), the kernel hangs up and
// continues every stopped process in it, and the program quits on a hang-up.
enum class ProcessGroup { Shared, Own };

// The process, once started, is killed when the test program ends in any
// way, also by a crash or a kill that runs no destructor. The kernel sends
// the signal when the thread that started the child ends: tests start their
// children from the main thread, which lives as long as the program.
inline void endsWithTestProgram(QProcess& process, ProcessGroup group = ProcessGroup::Shared)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent, group] {
        if (group == ProcessGroup::Own)
            setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program may have ended before the line above took effect.
        if (getppid() != parent)
            _exit(127);
    });
}

} // namespace test
