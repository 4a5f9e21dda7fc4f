/*
 * Gives a benchmark its client environment and its reference timings. The constructor points the
 * process-wide paths and settings at a temporary home and at a ringserver it starts; the
 * destructor undoes the home. The curl helpers run curl as a child process and parse the time it
 * prints, while syncSeconds times a flush to disk that a caller can add to a curl time.
 */
#include "bench/BenchSupport.h"

#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/Settings.h"
#include "tests/support/RefusedDefaultServer.h"
#include "tests/support/RingServerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <unistd.h>

namespace bench {

BenchEnvironment::BenchEnvironment() : m_server(std::make_unique<test::RingServerProcess>())
{
    test::RefusedDefaultServer::install();
    plat::Paths::setHome(m_home.path());
    plat::Settings::reload();
    // On failure m_ok stays false and the overrides below are not set, so callers must check ok()
    // before they measure.
    if (!m_server->start()) {
        std::fprintf(stderr, "ringserver did not start: %s\n", qPrintable(m_server->errorOutput()));
        return;
    }
    plat::Settings::setOverride(QStringLiteral("host"), m_server->host());
    plat::Settings::setOverride(QStringLiteral("port"), QString::number(m_server->port()));
    plat::Settings::setOverride(QStringLiteral("appid"), m_server->appId());
    plat::Settings::setOverride(QStringLiteral("signkey"), m_server->signKey());
    plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::ReachableViaWiFi);
    m_ok = true;
}

BenchEnvironment::~BenchEnvironment()
{
    // The server goes first, while its client's home folder still exists; m_home removes that
    // folder after this body.
    m_server.reset();
    plat::Paths::setHome(QString());
}

double curlSeconds(const QString& url, qint64 last, const QString& output)
{
    // curl's own transfer time, without its process start.
    QStringList args{QStringLiteral("-s"), QStringLiteral("-o"), output.isEmpty() ? QStringLiteral("/dev/null") : output,
                     QStringLiteral("-w"), QStringLiteral("%{time_total}")};
    // The range is inclusive: last = 99 asks for 100 bytes, and last = 0 for one.
    if (last >= 0)
        args << QStringLiteral("-r") << QStringLiteral("0-%1").arg(last);
    args << url;
    QProcess curl;
    curl.start(QStringLiteral("curl"), args);
    curl.waitForFinished(120000);
    return curl.readAllStandardOutput().trimmed().toDouble();
}

double curlLookupThenBytesSeconds(const QString& lookupUrl, const QString& url, qint64 last, double* lookupSeconds)
{
    const QStringList each{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                           QStringLiteral("-w"), QStringLiteral("%{time_total}\n")};
    // curl's --next starts a new set of options, so the common ones are given again for the second
    // address.
    QStringList args = each;
    args << lookupUrl << QStringLiteral("--next") << each << QStringLiteral("-r")
         << QStringLiteral("0-%1").arg(last) << url;
    QProcess curl;
    curl.start(QStringLiteral("curl"), args);
    curl.waitForFinished(120000);
    const QList<QByteArray> lines = curl.readAllStandardOutput().split('\n');
    double total = 0;
    // Output "0.004\n0.010\n" splits into three parts; the empty last one converts to 0, and the
    // sum is 0.014.
    for (const QByteArray& line : lines)
        total += line.trimmed().toDouble();
    if (lookupSeconds)
        *lookupSeconds = lines.value(0).trimmed().toDouble();
    return total;
}

double syncSeconds(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    ::fdatasync(file.handle());
    return clock.nsecsElapsed() / 1e9;
}

} // namespace bench
