#include "AtomicFile.h"
#include "DeviceProfile.h"
#include "PageBase.h"
#include "Paths.h"
#include "PlayUtil.h"
#include "Settings.h"
#include "ui/Window.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ringclient"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Ringtone client"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("home"), QStringLiteral("Data folder holding the sandbox and device roots."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("server"), QStringLiteral("Server address host:port."), QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("profile"), QStringLiteral("Device profile property list."), QStringLiteral("FILE")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("home")))
        plat::Paths::setHome(parser.value(QStringLiteral("home")));
    // Before anything writes: a save killed midway leaves its temporary file.
    plat::AtomicFile::removeLeftovers(plat::Paths::home());
    if (parser.isSet(QStringLiteral("profile")))
        plat::DeviceProfile::setFile(parser.value(QStringLiteral("profile")));
    if (parser.isSet(QStringLiteral("server"))) {
        // Overrides the settings' server for this run only.
        const QString server = parser.value(QStringLiteral("server"));
        const int colon = server.lastIndexOf(u':');
        bool portOk = false;
        const int port = colon > 0 ? server.mid(colon + 1).toInt(&portOk) : 0;
        if (!portOk || port <= 0 || port > 65535) {
            qCritical("--server expects HOST:PORT");
            return 2;
        }
        plat::Settings::setOverride(QStringLiteral("host"), server.left(colon));
        plat::Settings::setOverride(QStringLiteral("port"), QString::number(port));
    }

    PageBase::installShellHooks();
    PlayUtil::installHooks();

    plat::Window root;
    root.setWindowTitle(QStringLiteral("ringclient"));
    root.makeKeyAndVisible();
    return app.exec();
}
