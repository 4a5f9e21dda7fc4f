#include "AtomicFile.h"
#include "Bundle.h"
#include "Crypto.h"
#include "DeviceProfile.h"
#include "FolderLock.h"
#include "OpenUrlChannel.h"
#include "PageBase.h"
#include "PallimorAppDelegate.h"
#include "Paths.h"
#include "PlayUtil.h"
#include "QuitSignals.h"
#include "SessionBus.h"
#include "Settings.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QThreadPool>
#include <cstdio>

namespace {

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Ringtone client\n"
        "\n"
        "Environment:\n"
        "  RC_AUDIO_DEVICE=null   Plays into a silent clock-driven device instead of the sound card.\n"
        "  RC_RECORDER_FEED=FILE  Records a WAVE file instead of the microphone, at the pace of the clock\n"
        "                         (then silence); before the device profile's \"recorderFeed\"."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("home"), QStringLiteral("Data folder holding the sandbox and device roots."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("server"), QStringLiteral("Server address host:port."), QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("profile"),
                      QStringLiteral("Device profile property list; its \"recorderFeed\" names a WAVE file recorded "
                                     "instead of the microphone."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("open-url"),
                      QStringLiteral("Opens the URL as another application would: in the program already running on "
                                     "this data folder, else in a new one."),
                      QStringLiteral("URL")});
    parser.addOption({QStringLiteral("source-app"), QStringLiteral("Identifier of the application opening the URL."),
                      QStringLiteral("ID")});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("ringclient"));
    QCoreApplication::setApplicationVersion(plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString());

    // Help and version answer before anything needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // The usage line names the program from the application's arguments.
        QCoreApplication named(argc, argv);
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }

    if (parser.isSet(QStringLiteral("home")))
        plat::Paths::setHome(parser.value(QStringLiteral("home")));
    // Before anything writes: a save killed midway leaves its temporary file.
    // Only a program alone on the data folder clears them, since another
    // one's saves in progress look the same.
    if (plat::FolderLock::acquire(plat::Paths::home()))
        plat::AtomicFile::removeLeftovers(plat::Paths::home());
    if (parser.isSet(QStringLiteral("profile")))
        plat::DeviceProfile::setFile(parser.value(QStringLiteral("profile")));
    if (parser.isSet(QStringLiteral("server"))) {
        // Overrides the settings' server for this run only.
        QString host;
        int port = 0;
        if (!plat::Settings::splitServer(parser.value(QStringLiteral("server")), &host, &port)) {
            std::fprintf(stderr, "--server expects HOST:PORT\n");
            return 2;
        }
        plat::Settings::setOverride(QStringLiteral("host"), host);
        plat::Settings::setOverride(QStringLiteral("port"), QString::number(port));
    }
    const QString openUrl = parser.value(QStringLiteral("open-url"));
    const QString sourceApp = parser.value(QStringLiteral("source-app"));
    // Fontconfig and OpenSSL read their configuration at their first use:
    // that happens on a worker while the launch runs, not in the first frame.
    QThreadPool::globalInstance()->start([] { plat::Fonts::loadConfiguration(); });
    QThreadPool::globalInstance()->start([] { plat::Crypto::md5(QByteArray()); });

    plat::SessionBus::useOnlyARunningBus();
    QApplication app(argc, argv);
    // A program already running on this data folder takes the URL. It is
    // asked with this application object: Qt's global thread pool does not
    // come back once an application object was destroyed.
    if (!openUrl.isEmpty() && plat::OpenUrlChannel::sendToRunning(openUrl, sourceApp))
        return 0;
    // A logout, a shutdown, kill or Ctrl+C quits as closing the window does.
    QObject::connect(plat::QuitSignals::instance(), &plat::QuitSignals::quitRequested, &app, &QCoreApplication::quit);
    plat::QuitSignals::instance()->watch();
    PageBase::installShellHooks();
    PlayUtil::installHooks();

    PallimorAppDelegate delegate;
    delegate.connectPlatform();
    plat::OpenUrlChannel::instance()->listen();
    delegate.application_didFinishLaunchingWithOptions({});
    if (!openUrl.isEmpty())
        delegate.application_openURL_sourceApplication_annotation(openUrl, sourceApp);
    return app.exec();
}
