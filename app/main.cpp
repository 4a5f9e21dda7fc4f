#include <QApplication>
#include <QCommandLineParser>
#include <QWidget>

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

    QWidget root;
    root.setWindowTitle(QStringLiteral("ringclient"));
    root.setFixedSize(320, 480);
    root.show();
    return app.exec();
}
