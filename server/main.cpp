#include "server/Catalogue.h"
#include "server/RingServer.h"
#include "server/ServerOptions.h"

#include "platform/Paths.h"
#include "platform/QuitSignals.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <malloc.h>

int main(int argc, char** argv)
{
    // Request bodies of megabytes are read on any of hundreds of threads.
    // Left to itself, the C allocator raises its mapping threshold after the
    // first such buffer is freed and keeps the next ones in per-thread arenas
    // for good; a fixed threshold maps every large buffer on its own, so it
    // goes back to the system as soon as it is freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(qPrintable(ServerOptions::usage()), stdout);
        return 0;
    }
    ServerOptions options;
    QString error;
    if (!options.parse(args, &error)) {
        std::fprintf(stderr, "ringserver: %s\n%s", qPrintable(error), qPrintable(ServerOptions::usage()));
        return 2;
    }
    if (options.settingsFile.isEmpty())
        options.settingsFile = plat::Paths::settingsFile();
    if (options.dataDir.isEmpty())
        options.dataDir = plat::Paths::home() + QStringLiteral("/server");
    const QVariantMap settings = plat::Settings::readFile(options.settingsFile);
    // The portal's cipher would read an empty vector as zeros.
    if (settings.value(QStringLiteral("portaliv")).toString().toUtf8().size() != 8) {
        std::fprintf(stderr, "ringserver: the setting \"portaliv\" in %s is missing or not 8 bytes\n",
                     qPrintable(options.settingsFile));
        return 2;
    }
    if (options.port < 0)
        options.port = settings.value(QStringLiteral("port")).toInt();
    // A damaged catalogue would serve failed logins and empty lists; it is
    // refused before anything could write to it.
    const QString catalogue = options.dataDir + QLatin1Char('/') + QLatin1String(Catalogue::kFileName);
    if (!Catalogue::check(catalogue, &error)) {
        std::fprintf(stderr, "ringserver: the catalogue %s is damaged (%s); it was left as it is: move it aside to start"
                             " with a new demo catalogue\n",
                     qPrintable(catalogue), qPrintable(error));
        return 2;
    }

    RingServer server(options, settings);
    // SIGTERM, SIGHUP and SIGINT end the server once the replies in flight
    // are answered; the catalogue closes with it. A reply that takes longer
    // than the grace (a peer that stopped reading) does not keep it alive,
    // and the catalogue is closed without it.
    QObject::connect(plat::QuitSignals::instance(), &plat::QuitSignals::quitRequested, &app, [&] {
        server.stop();
        QTimer::singleShot(std::chrono::seconds(options.shutdownGraceSecs), &app, [&options, &server] {
            std::fprintf(stderr, "ringserver: replies still in flight %d s after the quit signal; ending without them\n",
                         options.shutdownGraceSecs);
            std::fflush(stderr);
            server.closeCatalogue();
            std::_Exit(0);
        });
    });
    plat::QuitSignals::instance()->watch();
    const int port = server.bind(&error);
    if (port < 0) {
        std::fprintf(stderr, "ringserver: %s\n", qPrintable(error));
        return 1;
    }
    bool served = false;
    std::thread serving([&] {
        served = server.run([port] {
            std::printf("listening on %d\n", port);
            std::fflush(stdout);
        });
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    serving.join();
    return served ? 0 : 1;
}
