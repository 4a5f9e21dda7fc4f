// ringserver under 200 concurrent clients: curl runs a mixed load (signed
// commands, pictures, preview ranges and whole tones, small pages) with at
// most 200 transfers at once and a 30 s limit for each, first on a fresh data
// folder (every file generated on first use) and then again. No transfer may
// time out or fail. The same number of concurrent whole-file fetches is then
// run against ringserver and against Python's threading HTTP server serving
// a folder that holds the very files ringserver sent, at the same paths, in
// rounds side by side, and the times compared.

#include "bench/Rounds.h"
#include "tests/server/ServerClient.h"
#include "tests/support/RingServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kClients = 200;
constexpr int kTimeLimitSeconds = 30;

struct Transfer {
    QString url;
    QString range; // empty: the whole file
};

struct Outcome {
    double seconds = 0;
    int transfers = 0;
    int failed = 0;   // any answer other than 200 or 206
    int timedOut = 0; // no complete answer within the limit
    double slowest = 0;
    double median = 0;
};

QString quoted(const QString& text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
}

// One curl process, up to kClients transfers at a time.
Outcome runCurl(const QList<Transfer>& transfers, const QString& configPath)
{
    QFile config(configPath);
    config.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (qsizetype i = 0; i < transfers.size(); ++i) {
        if (i)
            config.write("next\n");
        // "next" starts afresh: every transfer carries its own options.
        config.write(("url = " + quoted(transfers.at(i).url) + "\noutput = \"/dev/null\"\nmax-time = "
                      + QString::number(kTimeLimitSeconds) + "\nwrite-out = \"%{http_code} %{time_total} %{exitcode}\\n\"\n")
                         .toUtf8());
        if (!transfers.at(i).range.isEmpty())
            config.write(("range = " + quoted(transfers.at(i).range) + "\n").toUtf8());
    }
    config.close();

    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("--silent"), QStringLiteral("--parallel"), QStringLiteral("--parallel-immediate"),
                QStringLiteral("--parallel-max"), QString::number(kClients), QStringLiteral("--config"), configPath});
    curl.waitForFinished(-1);
    Outcome out;
    out.seconds = timer.nsecsElapsed() / 1e9;
    QList<double> times;
    for (const QByteArray& line : curl.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3)
            continue;
        ++out.transfers;
        const int status = fields.at(0).toInt();
        const double time = fields.at(1).toDouble();
        times << time;
        if (fields.at(2).toInt() == 28)
            ++out.timedOut;
        else if (status != 200 && status != 206)
            ++out.failed;
    }
    std::sort(times.begin(), times.end());
    out.slowest = times.isEmpty() ? 0 : times.last();
    out.median = times.isEmpty() ? 0 : times.at(times.size() / 2);
    out.failed += int(transfers.size()) - out.transfers;
    return out;
}

void print(const char* what, const Outcome& o)
{
    std::printf("%-34s %5d transfers in %7.2f s   median %6.1f ms   slowest %7.1f ms   failed %d   timed out %d\n", what,
                o.transfers, o.seconds, o.median * 1e3, o.slowest * 1e3, o.failed, o.timedOut);
    std::fflush(stdout);
}

// Fetches each distinct address of `transfers` once into `folder`, at the
// address's path below `base`; false when one did not come whole.
bool fetchInto(const QList<Transfer>& transfers, const QString& base, const QString& folder, const QString& configPath)
{
    QStringList urls;
    for (const Transfer& t : transfers) {
        if (!urls.contains(t.url))
            urls << t.url;
    }
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString& url : urls) {
        config.write(("url = " + quoted(url) + "\noutput = " + quoted(folder + QString(url).remove(base))
                      + "\nfail\ncreate-dirs\nwrite-out = \"%{http_code}\\n\"\n")
                         .toUtf8());
    }
    config.close();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("--silent"), QStringLiteral("--config"), configPath});
    if (!curl.waitForFinished(300000) || curl.exitCode() != 0)
        return false;
    return curl.readAllStandardOutput().split('\n').count("200") == urls.size();
}

QStringList toneIds(const QString& dataDir)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {dataDir + QStringLiteral("/catalogue.sqlite"), QStringLiteral("SELECT id FROM tones ORDER BY id")});
    sqlite.waitForFinished(60000);
    return QString::fromLatin1(sqlite.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::RingServerProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "ringserver did not start: %s\n", qPrintable(server.errorOutput()));
        return 1;
    }
    test::ServerClient client(server);
    const QStringList ids = toneIds(server.dataDir());
    if (ids.isEmpty()) {
        std::fprintf(stderr, "no tones in the catalogue\n");
        return 1;
    }
    const QString base = server.baseUrl();

    // Each client: a signed command, the tone's picture, its preview's first
    // bytes, the whole download, and a small page.
    QList<Transfer> mixed;
    for (int c = 0; c < kClients; ++c) {
        const QString id = ids.at(c % ids.size());
        mixed << Transfer{server.commandUrl() + u'?'
                          + QString::fromLatin1(client.signedQuery(QStringLiteral("get_ringinfo"), {{QStringLiteral("ringid"), id}})),
                          {}};
        mixed << Transfer{base + QStringLiteral("/img/tone-%1.png").arg(id), {}};
        mixed << Transfer{base + QStringLiteral("/audio/%1.mp3").arg(id), QStringLiteral("0-65535")};
        mixed << Transfer{base + QStringLiteral("/audio/%1.m4a").arg(id), {}};
        mixed << Transfer{base + QStringLiteral("/web/help%1.html").arg(c), {}};
    }
    QTemporaryDir work;
    const QString config = work.filePath(QStringLiteral("curl.config"));
    const Outcome cold = runCurl(mixed, config);
    print("mixed, fresh data folder", cold);
    const Outcome warm = runCurl(mixed, config);
    print("mixed, files made", warm);

    // Whole files, ringserver against Python's threading server serving the
    // same bytes: each distinct file fetched once from ringserver into a
    // folder, at its own path.
    QList<Transfer> files;
    for (const Transfer& t : mixed) {
        if (t.url.contains(QStringLiteral("/audio/")) || t.url.contains(QStringLiteral("/img/")))
            files << Transfer{t.url, {}};
    }
    const QString served = work.filePath(QStringLiteral("served"));
    if (!fetchInto(files, base, served, work.filePath(QStringLiteral("fetch.config")))) {
        std::fprintf(stderr, "cannot copy the served files\n");
        return 1;
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import functools, http.server as h\n"
                                 "h.ThreadingHTTPServer.request_queue_size = 1024\n"
                                 "class Quiet(h.SimpleHTTPRequestHandler):\n"
                                 "    def log_message(self, *args): pass\n"
                                 "handler = functools.partial(Quiet, directory=%1)\n"
                                 "print('ready', flush=True)\n"
                                 "h.ThreadingHTTPServer(('127.0.0.1', %2), handler).serve_forever()\n")
                      .arg(quoted(served))
                      .arg(port)});
    if (!python.waitForReadyRead(30000)) {
        std::fprintf(stderr, "the reference server did not start\n");
        return 1;
    }
    QList<Transfer> reference;
    const QString referenceBase = QStringLiteral("http://127.0.0.1:%1").arg(port);
    for (const Transfer& t : files)
        reference << Transfer{QString(t.url).replace(base, referenceBase), {}};
    constexpr int kRounds = 5;
    QList<double> ourSeconds, theirSeconds;
    int failed = 0, theirFailed = 0;
    for (int i = 0; i < kRounds; ++i) {
        const Outcome ours = runCurl(files, config);
        const Outcome theirs = runCurl(reference, config);
        ourSeconds << ours.seconds;
        theirSeconds << theirs.seconds;
        failed += ours.failed + ours.timedOut;
        theirFailed += theirs.failed + theirs.timedOut;
        if (i == 0) {
            print("whole files, ringserver", ours);
            print("whole files, python http.server", theirs);
        }
    }
    python.kill();
    python.waitForFinished();
    bench::printRounds(QStringLiteral("%1 whole files, %2 at once, ringserver").arg(files.size()).arg(kClients),
                       ourSeconds, theirSeconds, 0, QStringLiteral("python http.server"));
    if (theirFailed)
        std::printf("THE REFERENCE FAILED %d TRANSFERS: the ratio compares unlike work\n", theirFailed);

    const bool ok = cold.failed + cold.timedOut + warm.failed + warm.timedOut + failed + theirFailed == 0;
    std::printf("%s\n", ok ? "no transfer failed or timed out" : "SOME TRANSFERS FAILED OR TIMED OUT");
    return ok ? 0 : 1;
}
