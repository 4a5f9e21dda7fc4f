// Start-up: from starting the process to its first window painted, the
// program (offscreen, a data home of its own, the audio device not opened)
// against a minimal Qt Widgets program showing an empty 320 x 480 window.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Seconds until the program printed "first frame"; negative when it never did.
double firstFrameSeconds(const QString& program, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RC_EXIT_AT_FIRST_FRAME"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    double seconds = -1;
    while (seconds < 0 && process.waitForReadyRead(30000)) {
        if (process.readAllStandardOutput().contains("first frame"))
            seconds = clock.nsecsElapsed() / 1e9;
    }
    if (!process.waitForFinished(30000))
        process.kill();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QStringList programArgs{QStringLiteral("--home"), home.path()};
    // The first start makes the data home; the rounds measure later starts.
    if (firstFrameSeconds(QStringLiteral(RINGCLIENT_PATH), programArgs) < 0
        || firstFrameSeconds(QStringLiteral(REFERENCE_PATH), {}) < 0) {
        std::fprintf(stderr, "a program did not show its window\n");
        return 1;
    }
    constexpr int kRounds = 15;
    QList<double> ours, theirs;
    for (int i = 0; i < kRounds; ++i) {
        ours << firstFrameSeconds(QStringLiteral(RINGCLIENT_PATH), programArgs);
        theirs << firstFrameSeconds(QStringLiteral(REFERENCE_PATH), {});
    }
    bench::printRatio(QStringLiteral("start to first window (median of 15)"), bench::median(ours),
                      bench::median(theirs), 2.0, QStringLiteral("empty Qt window"));
    return 0;
}
