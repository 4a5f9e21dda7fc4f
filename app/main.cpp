#include "navigation/PallimorAppDelegate.h"
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "platform/DeviceProfile.h"
#include "platform/FolderLock.h"
#include "platform/OpenUrlChannel.h"
#include "platform/Paths.h"
#include "platform/QuitSignals.h"
#include "platform/SessionBus.h"
#include "platform/Settings.h"
#include "platform/ui/Fonts.h"
#include "playback/PlayUtil.h"
#include "shell/PageBase.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QThreadPool>
#include <cstdio>

namespace {

// How long a second program waits for a first one that has just started to
// take URLs.
constexpr int kStartingMs = 10000;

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

// The end of a second program on a data folder that one already runs on:
// the running one takes the URL, if there is one, and this one says what
// became of it.
int handOver(const QString& url, const QString& sourceApp)
{
    const QByteArray folder = QDir::toNativeSeparators(plat::Paths::home()).toLocal8Bit();
    if (url.isEmpty()) {
        std::fprintf(stderr, "ringclient already runs on the data folder %s: nothing more to do.\n", folder.constData());
        return 0;
    }
    switch (plat::OpenUrlChannel::sendToRunning(url, sourceApp, kStartingMs)) {
    case plat::OpenUrlChannel::HandOver::Taken:
        std::fprintf(stderr, "ringclient already runs on the data folder %s: it opens the URL.\n", folder.constData());
        return 0;
    case plat::OpenUrlChannel::HandOver::Refused:
        std::fprintf(stderr, "ringclient running on the data folder %s refused the URL; it was not opened.\n",
                     folder.constData());
        return 1;
    case plat::OpenUrlChannel::HandOver::NoAnswer:
    case plat::OpenUrlChannel::HandOver::NoListener:
        break;
    }
    std::fprintf(stderr, "ringclient already runs on the data folder %s but did not answer; the URL was not opened.\n",
                 folder.constData());
    return 1;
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
    // One program per data folder: a second one would save over the first
    // one's stores what it read at its own start. It hands over what it was
    // asked and ends, before it reads or writes anything there.
    if (!plat::FolderLock::acquire(plat::Paths::home())) {
        QCoreApplication second(argc, argv);
        return handOver(openUrl, sourceApp);
    }
    // Before anything writes: a save killed midway leaves its temporary file.
    // Only a program alone on the data folder clears them, since another
    // one's saves in progress look the same.
    plat::AtomicFile::removeLeftovers(plat::Paths::home());
    // Fontconfig and OpenSSL read their configuration at their first use:
    // that happens on a worker while the launch runs, not in the first frame.
    QThreadPool::globalInstance()->start([] { plat::Fonts::loadConfiguration(); });
    QThreadPool::globalInstance()->start([] { plat::Crypto::md5(QByteArray()); });

    plat::SessionBus::useOnlyARunningBus();
    QApplication app(argc, argv);
    // A logout, a shutdown, kill or Ctrl+C quits as closing the window does.
    QObject::connect(plat::QuitSignals::instance(), &plat::QuitSignals::quitRequested, &app, &QCoreApplication::quit);
    plat::QuitSignals::instance()->watch();
    PageBase::installShellHooks();
    PlayUtil::installHooks();

    PallimorAppDelegate delegate;
    delegate.connectPlatform();
    if (!plat::OpenUrlChannel::instance()->listen())
        std::fprintf(stderr, "ringclient takes no URLs from other programs on this data folder: %s\n",
                     qPrintable(plat::OpenUrlChannel::instance()->errorString()));
    delegate.application_didFinishLaunchingWithOptions({});
    if (!openUrl.isEmpty())
        delegate.application_openURL_sourceApplication_annotation(openUrl, sourceApp);
    const int status = app.exec();
    // The hand-over socket goes with the program.
    plat::OpenUrlChannel::instance()->close();
    return status;
}
