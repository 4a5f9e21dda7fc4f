#include "platform/OpenUrlChannel.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int kTimeoutMs = 3000;
constexpr int kRetryMs = 50;
constexpr qint64 kMaxMessage = 64 * 1024;

// The name lives in the abstract namespace: no file to make, to protect or
// to leave behind when the program crashes. Anyone on the machine may
// connect to it, so each end talks only to a peer of its own user.
bool peerIsSameUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t length = sizeof(peer);
    return getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
           && peer.uid == geteuid();
}

} // namespace

OpenUrlChannel* OpenUrlChannel::instance()
{
    static OpenUrlChannel* channel = new OpenUrlChannel();
    return channel;
}

QString OpenUrlChannel::serverName()
{
    const QByteArray hash = QCryptographicHash::hash(Paths::home().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("ringclient-") + QString::fromLatin1(hash.left(16));
}

bool OpenUrlChannel::listen()
{
    if (m_server)
        return true;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!m_server->listen(serverName())) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            if (!peerIsSameUser(*socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > kMaxMessage) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine())
                    return;
                const QJsonObject message = QJsonDocument::fromJson(socket->readLine()).object();
                const QString url = message.value(QStringLiteral("url")).toString();
                socket->write(url.isEmpty() ? "no\n" : "ok\n");
                socket->flush();
                socket->disconnectFromServer();
                if (!url.isEmpty())
                    emit urlOpened(url, message.value(QStringLiteral("sourceApp")).toString());
            });
        }
    });
    return true;
}

void OpenUrlChannel::close()
{
    delete m_server;
    m_server = nullptr;
}

OpenUrlChannel::HandOver OpenUrlChannel::sendToRunning(const QString& url, const QString& sourceApp, int waitMs)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    const QDeadlineTimer starting(waitMs);
    for (;;) {
        socket.connectToServer(serverName());
        if (socket.waitForConnected(kTimeoutMs))
            break;
        const QLocalSocket::LocalSocketError error = socket.error();
        const bool notYet = error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
        if (!notYet || starting.hasExpired())
            return HandOver::NoListener;
        socket.abort();
        QThread::msleep(kRetryMs);
    }
    if (!peerIsSameUser(socket))
        return HandOver::NoListener;
    const QJsonObject message{{QStringLiteral("url"), url}, {QStringLiteral("sourceApp"), sourceApp}};
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    // A listener that refuses a message may close before it was all sent:
    // its answer (or the lack of one) says so.
    socket.waitForBytesWritten(kTimeoutMs);
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(kTimeoutMs))
            return HandOver::Refused;
    return socket.readLine().trimmed() == "ok" ? HandOver::Taken : HandOver::Refused;
}

} // namespace plat
