/*
 * Catches fatal signals and uncaught exceptions and turns them into a report with a short stack.
 * onTerminate and SignalHandler are the two entries; both fill a FaultwatchException, get the
 * backtrace added and end in Faultwatch::handleException, which sends the event, takes the
 * handlers out and lets the process die of its first cause. Both paths share crashCount. The
 * handlers must be gone before the final raise, rethrow or abort, or that would enter them again.
 */
#include "core/Faultwatch.h"

#include "platform/Analytics.h"
#include "platform/Bundle.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <pthread.h>
#include <typeinfo>

namespace {

constexpr int kMaxReports = 10;
constexpr int kMaxFrames = 128;
constexpr int kSkippedFrames = 4;
constexpr int kReportedFrames = 5;
constexpr int kSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE};

std::atomic<int> crashCount{0};
std::terminate_handler previousTerminate = nullptr;

void setSignalHandlers(void (*handler)(int))
{
    for (int sig : kSignals) {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

void removeHandlers()
{
    // With no earlier handler saved, abort stands in, which is what the default terminate handler
    // calls.
    std::set_terminate(previousTerminate ? previousTerminate : std::abort);
    setSignalHandlers(SIG_DFL);
}

// The process must still end the default way when nothing more is reported.
[[noreturn]] void endWithSignal(int sig)
{
    setSignalHandlers(SIG_DFL);
    // Inside its handler the signal is blocked; let it through now.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Reached only if raise comes back.
    std::abort();
}

[[noreturn]] void onTerminate()
{
    FaultwatchException exception;
    exception.original = std::current_exception();
    exception.name = QStringLiteral("UnknownException");
    if (exception.original) {
        try {
            // Rethrowing is how the type inside an exception_ptr is found. A std::exception gives
            // its dynamic type name and what(); other types, or terminate without an exception,
            // keep UnknownException and an empty reason.
            std::rethrow_exception(exception.original);
        } catch (const std::exception& error) {
            exception.name = QString::fromLatin1(typeid(error).name());
            exception.reason = QString::fromUtf8(error.what());
        } catch (...) {
        }
    }
    HandleException(exception);
    // Past the report limit: end as without a handler.
    removeHandlers();
    std::abort();
}

} // namespace

QStringList Faultwatch::backtrace()
{
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    char** symbols = backtrace_symbols(frames, count);
    QStringList lines;
    // Indexes 4 to 8 are kept; a stack of 6 frames gives two lines, and a failed symbol lookup
    // gives none.
    for (int i = kSkippedFrames; symbols && i < count && i < kSkippedFrames + kReportedFrames; ++i)
        lines.append(QString::fromLocal8Bit(symbols[i]));
    // backtrace_symbols returns one malloc block for all lines, so a single free is enough.
    free(symbols);
    return lines;
}

void Faultwatch::handleException(const FaultwatchException& exception)
{
    validateAndSaveCriticalApplicationData();

    const QString version = plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString();
    const QStringList lines = exception.userInfo.value(kAddressesKey).toStringList();
    plat::Analytics* analytics = plat::Analytics::instance();
    analytics->trackEvent(QStringLiteral("ErrorMessage_%1").arg(version), exception.reason,
                          lines.join(u'\n'), 1);
    analytics->flush(); // on disk before the process goes

    dismissed = true;
    removeHandlers();

    if (exception.name == kSignalExceptionName)
        endWithSignal(exception.userInfo.value(kSignalKey).toInt());
    if (exception.original)
        std::rethrow_exception(exception.original); // uncaught again: the default termination
    std::abort();
}

void Faultwatch::validateAndSaveCriticalApplicationData() {}

void InstallFaultwatch()
{
    plat::Analytics::instance(); // made now, not inside a crash
    const std::terminate_handler previous = std::set_terminate(onTerminate);
    // On a second install set_terminate returns onTerminate itself; saving that would make
    // removeHandlers put it straight back.
    if (previous != onTerminate)
        previousTerminate = previous;
    setSignalHandlers(SignalHandler);
}

// The report runs on the crashing thread: waiting for the main thread could
// hang a process whose main thread is the one that crashed or is blocked.
void HandleException(const FaultwatchException& exception)
{
    // fetch_add gives the old value: the tenth crash sees 9 + 1 = 10 and is reported, the eleventh
    // gets 11 and returns.
    if (crashCount.fetch_add(1) + 1 > kMaxReports)
        return;
    FaultwatchException copy = exception;
    copy.userInfo.insert(Faultwatch::kAddressesKey, Faultwatch::backtrace());
    Faultwatch().handleException(copy);
}

void SignalHandler(int signal)
{
    if (crashCount.fetch_add(1) + 1 > kMaxReports)
        endWithSignal(signal);
    FaultwatchException exception;
    exception.name = Faultwatch::kSignalExceptionName;
    exception.reason = QStringLiteral("Signal %1 was raised.").arg(signal);
    // handleException reads this number back to raise the same signal.
    exception.userInfo.insert(Faultwatch::kSignalKey, signal);
    exception.userInfo.insert(Faultwatch::kAddressesKey, Faultwatch::backtrace());
    Faultwatch().handleException(exception);
}
