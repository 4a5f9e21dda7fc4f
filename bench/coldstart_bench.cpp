// Start-up: from starting the process to its first window painted, the
// program (offscreen, a data home of its own, its own ringserver, the audio
// device not opened) against a minimal Qt Widgets program showing an empty
// 320 x 480 window; also the floor program (first_frame_floor.cpp) against
// the same window.
#include "BenchSupport.h"
#include "Global.h"
#include "RingServerProcess.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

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

// The data home talks to the bench's server with the server's keys; with
// `guideSeen` the user went through this version's feature guide before.
bool prepareHome(const QString& home, const test::RingServerProcess& server, bool guideSeen)
{
    plat::Paths::setHome(home);
    QVariantMap settings = plat::Settings::readFile(plat::Paths::settingsFile());
    settings.insert(QStringLiteral("host"), server.host());
    settings.insert(QStringLiteral("port"), QString::number(server.port()));
    settings.insert(QStringLiteral("appid"), server.appId());
    settings.insert(QStringLiteral("signkey"), server.signKey());
    bool ok = plat::PropertyList::writeFile(plat::Paths::settingsFile(), settings);
    if (guideSeen) {
        plat::UserDefaults::reload();
        plat::UserDefaults::setValue(Global::kLastCurVersionKey, Global::version());
        ok = plat::UserDefaults::synchronize() && ok;
    }
    plat::Paths::setHome(QString());
    return ok;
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
    // Later starts: the first start makes each data home; one has been
    // through the feature guide (the home page shows), the other has not
    // (the guide covers the home page again).
    QTemporaryDir homeSeen, homeGuide;
    const QStringList seenArgs{QStringLiteral("--home"), homeSeen.path()};
    const QStringList guideArgs{QStringLiteral("--home"), homeGuide.path()};
    if (firstFrameSeconds(QStringLiteral(RINGCLIENT_PATH), seenArgs) < 0
        || firstFrameSeconds(QStringLiteral(RINGCLIENT_PATH), guideArgs) < 0
        || firstFrameSeconds(QStringLiteral(REFERENCE_PATH), {}) < 0
        || firstFrameSeconds(QStringLiteral(FLOOR_PATH), {}) < 0) {
        std::fprintf(stderr, "a program did not show its window\n");
        return 1;
    }
    if (!prepareHome(homeSeen.path(), server, true) || !prepareHome(homeGuide.path(), server, false)) {
        std::fprintf(stderr, "cannot prepare the data homes\n");
        return 1;
    }
    constexpr int kRounds = 15;
    QList<double> home, guide, theirs, floor;
    for (int i = 0; i < kRounds; ++i) {
        home << firstFrameSeconds(QStringLiteral(RINGCLIENT_PATH), seenArgs);
        theirs << firstFrameSeconds(QStringLiteral(REFERENCE_PATH), {});
        guide << firstFrameSeconds(QStringLiteral(RINGCLIENT_PATH), guideArgs);
        floor << firstFrameSeconds(QStringLiteral(FLOOR_PATH), {});
    }
    bench::printRatio(QStringLiteral("start to first home page (median of 15)"), bench::median(home),
                      bench::median(theirs), 2.0, QStringLiteral("empty Qt window"));
    bench::printRatio(QStringLiteral("start with the feature guide (median of 15)"), bench::median(guide),
                      bench::median(theirs), 0, QStringLiteral("empty Qt window"));
    // Our libraries and the home page's text alone, without the program.
    bench::printRatio(QStringLiteral("floor: libraries and text (median of 15)"), bench::median(floor),
                      bench::median(theirs), 0, QStringLiteral("empty Qt window"));
    return 0;
}
