/*
 * Carries a signal out of its handler and into the main loop: onSignal writes to the eventfd, the
 * notifier sees it readable, and take emits quitRequested where ordinary code may run.
 */
#include "platform/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// At file scope because a handler gets no object; watch fills it before installing the handlers.
int wakeFd = -1;

// Async-signal-safe: one write, errno kept for the interrupted code.
void onSignal(int)
{
    const int saved = errno;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    errno = saved;
}

} // namespace

QuitSignals* QuitSignals::instance()
{
    static QuitSignals* watcher = new QuitSignals();
    return watcher;
}

bool QuitSignals::watch()
{
    if (m_notifier)
        return true;
    // Non-blocking, so neither the handler's write nor take's read can stall.
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return false;
    m_notifier = new QSocketNotifier(wakeFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::take);
    for (int sig : kSignals) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // Other threads' system calls go on as if nothing happened.
        action.sa_flags = SA_RESTART;
        sigaction(sig, &action, nullptr);
    }
    return true;
}

void QuitSignals::take()
{
    std::uint64_t count = 0;
    // Reading resets the counter; left unread, the descriptor would stay readable and keep waking
    // the loop.
    [[maybe_unused]] const ssize_t read = ::read(wakeFd, &count, sizeof count);
    if (m_taken)
        return;
    m_taken = true;
    emit quitRequested();
}

} // namespace plat
