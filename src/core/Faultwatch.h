#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <exception>

// What the crash reporter is handed: name, reason and details
// ("FaultwatchAddressesKey": the backtrace lines; "FaultwatchSignalKey": the
// signal number of a signal). original is the uncaught exception, if any.
struct FaultwatchException
{
    QString name;
    QString reason;
    QVariantMap userInfo;
    std::exception_ptr original;
};

// Reports a crash once to analytics, then lets the process end the way it
// would have ended. At most ten crashes of a process are reported.
class Faultwatch
{
public:
    static inline const QString kSignalExceptionName = QStringLiteral("FaultwatchSignalExceptionName");
    static inline const QString kSignalKey = QStringLiteral("FaultwatchSignalKey");
    static inline const QString kAddressesKey = QStringLiteral("FaultwatchAddressesKey");

    // The five stack lines after the first four (the handlers' own frames).
    static QStringList backtrace();

    // Writes the report (one analytics event, on disk before this returns),
    // removes the handlers and re-raises: never returns.
    [[noreturn]] void handleException(const FaultwatchException& exception);
    // Hook for saving critical data first; nothing to save yet.
    void validateAndSaveCriticalApplicationData();

    bool dismissed = false;
};

// Installs the handler of uncaught exceptions and the handlers of SIGABRT,
// SIGILL, SIGSEGV, SIGFPE, SIGBUS and SIGPIPE.
void InstallFaultwatch();
void HandleException(const FaultwatchException& exception);
void SignalHandler(int signal);
