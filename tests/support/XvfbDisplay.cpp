/*
 * Runs a private X server and describes it to child programs. start() stores the display name only
 * once the server has reported a number; environment() and platformName() choose between X and
 * offscreen by that name, so call them after start().
 */
#include "tests/support/XvfbDisplay.h"

#include "tests/support/EndsWithTestProgram.h"

#include <QStandardPaths>

namespace test {

XvfbDisplay::~XvfbDisplay()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
}

bool XvfbDisplay::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return false;
    endsWithTestProgram(m_process);
    // The server picks a free display and writes its number once it accepts clients.
    m_process.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
    QByteArray number;
    // Each wait lasts up to ten seconds, and a failed launch or an early exit ends the loop at
    // once.
    while (!number.endsWith('\n') && m_process.waitForReadyRead(10000))
        number += m_process.readAllStandardOutput();
    bool ok = false;
    number.trimmed().toInt(&ok);
    // Output "99\n" gives the display ":99"; empty output fails toInt, so m_display stays unset
    // and running() false.
    if (ok)
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return ok;
}

QProcessEnvironment XvfbDisplay::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (running()) {
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    return env;
}

QString XvfbDisplay::platformName() const
{
    return running() ? QStringLiteral("X (Xvfb)") : QStringLiteral("offscreen");
}

} // namespace test
