#include "AppScenario.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// Runs ringclient with no display of any kind.
QString runWithoutDisplay(const QStringList& arguments, int* exitCode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(test::AppScenario::programPath(), arguments);
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
    }
    *exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return QString::fromLocal8Bit(program.readAllStandardOutput());
}

} // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    int code = -1;
    const QString help = runWithoutDisplay({QStringLiteral("--help")}, &code);
    EXPECT_EQ(code, 0);
    for (const char* option : {"--home", "--server", "--profile", "--open-url", "--source-app", "--version"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;

    const QString version = runWithoutDisplay({QStringLiteral("--version")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(version.startsWith(QStringLiteral("ringclient "))) << version.toStdString();

    runWithoutDisplay({QStringLiteral("--server"), QStringLiteral("nohost")}, &code);
    EXPECT_EQ(code, 2);
}
