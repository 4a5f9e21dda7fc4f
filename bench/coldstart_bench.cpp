// Start-up: from starting the process to its first window painted, the
// program (a data home of its own, its own ringserver, the audio device not
// opened) against the floor program (first_frame_floor.cpp: the program's
// libraries painting the home page's text) and a minimal Qt Widgets program
// showing an empty 320 x 480 window; offscreen, and on an X display (Xvfb)
// when the machine has one.
#include "bench/Rounds.h"
#include "core/Global.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "tests/support/RefusedDefaultServer.h"
#include "tests/support/RingServerProcess.h"
#include "tests/support/XvfbDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Seconds until the program printed "first frame"; negative when it never did.
double firstFrameSeconds(const QString& program, const QStringList& args, QProcessEnvironment env)
{
    QProcess process;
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
    test::RefusedDefaultServer::install();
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
    test::XvfbDisplay offscreen, x;
    x.start();
    bool within = true;
    for (const test::XvfbDisplay* display : {&offscreen, &x}) {
        if (display == &x && !x.running()) {
            std::printf("no Xvfb: start-up on an X display not measured\n");
            break;
        }
        const QProcessEnvironment env = display->environment();
        const auto start = [&env](const char* program, const QStringList& args = {}) {
            return firstFrameSeconds(QString::fromUtf8(program), args, env);
        };
        // Every start talks to the bench's server, the first ones too.
        if (!prepareHome(homeSeen.path(), server, true) || !prepareHome(homeGuide.path(), server, false)) {
            std::fprintf(stderr, "cannot prepare the data homes\n");
            return 1;
        }
        if (start(RINGCLIENT_PATH, seenArgs) < 0 || start(RINGCLIENT_PATH, guideArgs) < 0 || start(REFERENCE_PATH) < 0
            || start(FLOOR_PATH) < 0) {
            std::fprintf(stderr, "a program did not show its window\n");
            return 1;
        }
        constexpr int kRounds = 15;
        QList<double> home, guide, empty, floor;
        for (int i = 0; i < kRounds; ++i) {
            home << start(RINGCLIENT_PATH, seenArgs);
            floor << start(FLOOR_PATH);
            guide << start(RINGCLIENT_PATH, guideArgs);
            empty << start(REFERENCE_PATH);
        }
        const QString platform = display->platformName();
        within = bench::printRounds(QStringLiteral("start to first home page, %1").arg(platform), home, floor, 1.2,
                                    QStringLiteral("floor"))
                 && within;
        bench::printRounds(QStringLiteral("start to first home page against the empty window, %1").arg(platform), home,
                           empty, 0, QStringLiteral("empty window"));
        bench::printRounds(QStringLiteral("start with the feature guide, %1").arg(platform), guide, floor, 0,
                           QStringLiteral("floor"));
        // Our libraries and the home page's text alone, without the program.
        bench::printRounds(QStringLiteral("floor: libraries and text, %1").arg(platform), floor, empty, 0,
                           QStringLiteral("empty window"));
    }
    return within ? 0 : 1;
}
