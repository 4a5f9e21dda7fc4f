/*
 * Runs a ringserver as a child process and talks to it over loopback. A start goes through stop
 * first, lends the stored files, launches the program and waits for the port it prints; the URLs
 * and requests are built from that port. A stop ends the process, gathers its last output and
 * keeps the files it made. The data folder and the settings file lie in one temporary folder that
 * lives as long as the object, which is why a restart finds its data again.
 */
#include "tests/support/RingServerProcess.h"

#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "tests/support/EndsWithTestProgram.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <QVariantMap>

namespace test {

RingServerProcess::RingServerProcess(const QString& program)
    : m_program(program.isEmpty() ? QStringLiteral(RINGSERVER_PATH) : program)
{
    // Written once, before the first start: each later start passes the same file to the server.
    plat::PropertyList::writeFile(settingsFile(), QVariantMap{{QStringLiteral("appid"), appId()},
                                                              {QStringLiteral("signkey"), signKey()}});
}

RingServerProcess::~RingServerProcess()
{
    // Has to happen while the members still exist: the temporary folder is removed with them, and
    // stop may still copy files out of it.
    stop();
}

QString RingServerProcess::dataDir() const
{
    return m_dir.filePath(QStringLiteral("server"));
}

QString RingServerProcess::settingsFile() const
{
    return m_dir.filePath(QStringLiteral("settings.plist"));
}

QString RingServerProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString RingServerProcess::commandUrl() const
{
    return baseUrl() + QStringLiteral("/chimlorclientv2/phone.htm");
}

bool RingServerProcess::start(const QStringList& extraArgs)
{
    stop();
    // Cleared only after stop, which appends the old server's last output.
    m_stderr.clear();
    if (m_generated)
        m_generated->lend(dataDir());
    m_process = std::make_unique<QProcess>();
    endsWithTestProgram(*m_process);
    // Filled through a reference by the connection below, which therefore must not outlive this
    // function.
    QByteArray out;
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(),
                     [this, &out] { out += m_process->readAllStandardOutput(); });
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError, m_process.get(),
                     [this] { m_stderr += QString::fromUtf8(m_process->readAllStandardError()); });
    // Port 0 lets the system choose a free port, so servers of several test programs do not
    // collide.
    m_process->start(m_program,
                     QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataDir(),
                                 QStringLiteral("--settings"), settingsFile(),
                                 // The carrier settles at once unless a test asks for a delay.
                                 QStringLiteral("--carrier-delay"), QStringLiteral("0")}
                         + extraArgs);
    static const QRegularExpression kListening(QStringLiteral("listening on (\\d+)"));
    QRegularExpressionMatch match;
    const bool ready = waitUntil(
        [&] {
            match = kListening.match(QString::fromUtf8(out));
            // A server that ended before printing its port ends the wait at once instead of using
            // up the whole minute.
            return match.hasMatch() || m_process->state() == QProcess::NotRunning;
        },
        60000);
    // Output after the port line is not needed; stop collecting into the local buffer.
    QObject::disconnect(m_process.get(), &QProcess::readyReadStandardOutput, nullptr, nullptr);
    if (!ready || !match.hasMatch()) {
        // Also collects the error output and, when the server ended by itself, its exit code, so
        // both can be read after a failed start.
        stop();
        return false;
    }
    m_port = match.captured(1).toInt();
    return true;
}

bool RingServerProcess::restart(const QStringList& extraArgs)
{
    return start(extraArgs);
}

void RingServerProcess::stop()
{
    if (!m_process)
        return;
    // Taken before the process is told to end: a server that exited by itself with 3 gives 3, one
    // still running here gives -1.
    m_exitCode = m_process->state() == QProcess::NotRunning && m_process->exitStatus() == QProcess::NormalExit
        ? m_process->exitCode()
        : -1;
    if (m_process->state() != QProcess::NotRunning) {
        // The server gets ten seconds to end in order and is killed only after that.
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Output that no signal has delivered yet would be lost with the process object.
    m_stderr += QString::fromUtf8(m_process->readAllStandardError());
    m_process.reset();
    m_port = -1;
    // Comes after the end of the process, when the request log and the files no longer change.
    if (m_generated)
        m_generated->keep(dataDir());
}

qint64 RingServerProcess::processId() const
{
    return m_process ? m_process->processId() : 0;
}

int RingServerProcess::waitForExit(int timeoutMs)
{
    if (!m_process)
        return -1;
    const bool ended = waitUntil([&] { return m_process->state() == QProcess::NotRunning; }, timeoutMs);
    // Read before stop, which discards the process. A server still running after the timeout is
    // ended by that stop, and the answer is -1.
    const int code = ended && m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    stop();
    return code;
}

QStringList RingServerProcess::requestLog() const
{
    QFile file(dataDir() + QStringLiteral("/requests.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void RingServerProcess::pointClientHere() const
{
    // Needs a started server, as the port is -1 otherwise. After a restart it has to be called
    // again, since the port may be another.
    plat::Settings::setOverride(QStringLiteral("host"), host());
    plat::Settings::setOverride(QStringLiteral("port"), QString::number(m_port));
    plat::Settings::setOverride(QStringLiteral("appid"), appId());
    plat::Settings::setOverride(QStringLiteral("signkey"), signKey());
}

bool RingServerProcess::hold(const QString& what) const
{
    // The name is encoded to survive as one query value: "/audio" is sent as "%2Faudio". A failed
    // request gives a null body, which is not "ok", so the answer is false.
    return get(QStringLiteral("/_test/options?hold=") + QString::fromLatin1(QUrl::toPercentEncoding(what))) == "ok";
}

bool RingServerProcess::release(const QString& what) const
{
    return get(QStringLiteral("/_test/options?release=") + QString::fromLatin1(QUrl::toPercentEncoding(what))) == "ok";
}

int RingServerProcess::held(const QString& what) const
{
    const QByteArray body = get(QStringLiteral("/_test/held?name=") + QString::fromLatin1(QUrl::toPercentEncoding(what)));
    bool ok = false;
    const int count = body.toInt(&ok);
    // A failed request has an empty body, which is no number, and so gives -1 rather than 0.
    return ok ? count : -1;
}

QByteArray RingServerProcess::get(const QString& pathAndQuery) const
{
    QTcpSocket socket;
    socket.connectToHost(host(), quint16(m_port));
    if (!socket.waitForConnected(10000))
        return QByteArray();
    socket.write("GET " + pathAndQuery.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // The request asks the server to close the connection after its reply, and that close ends the
    // loop; a silence of 30 seconds ends it too.
    while (socket.waitForReadyRead(30000))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype body = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.1 200") || body < 0)
        return QByteArray();
    // The body begins after the blank line, whose separator is four bytes long.
    return answer.mid(body + 4);
}

} // namespace test
