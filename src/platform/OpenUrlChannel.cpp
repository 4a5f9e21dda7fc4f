#include "platform/OpenUrlChannel.h"

#include "platform/LocalListener.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr int kTimeoutMs = 3000;
constexpr int kAnswerMs = 10000;
constexpr int kRetryMs = 50;
constexpr qint64 kMaxMessage = 64 * 1024;
// Well past what a sender takes to finish its exchange, which it starts as
// soon as it is connected; an idle connection holds a descriptor for nothing.
constexpr int kIdleMs = 20000;
// The sender's last word: it took the answer "ok" and said so.
constexpr char kOpened[] = "opened\n";

// Why the folder may not hold the socket: empty when it is a folder (not a
// link) of this user's that no one else may enter or write to.
QString unsafeFolder(const QString& folder)
{
    struct stat info{};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(folder);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (info.st_uid != geteuid())
        return QStringLiteral("the folder %1 belongs to another user (%2)").arg(folder).arg(info.st_uid);
    if ((info.st_mode & 07777) != 0700)
        return QStringLiteral("the folder %1 has mode %2, not 0700")
            .arg(folder)
            .arg(info.st_mode & 07777, 4, 8, QChar(u'0'));
    return {};
}

// Root may connect whatever the folder's mode, and a sender finds another
// user's listener in a folder that user made: each end talks only to a peer
// of its own user.
bool peerIsSameUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t length = sizeof(peer);
    return getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
           && peer.uid == geteuid();
}

// A sender that gave up waiting has closed its end: the answer then fails,
// and must not end this program with SIGPIPE.
bool answer(QLocalSocket& socket, const char* text)
{
    const auto length = ssize_t(std::strlen(text));
    if (::send(int(socket.socketDescriptor()), text, size_t(length), MSG_NOSIGNAL) == length)
        return true;
    qWarning("the program that handed over a URL did not wait for the answer (%s); the URL is not opened",
             std::strerror(errno));
    return false;
}

} // namespace

OpenUrlChannel* OpenUrlChannel::instance()
{
    static OpenUrlChannel* channel = new OpenUrlChannel();
    return channel;
}

QString OpenUrlChannel::socketFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(base))
        base = QDir::tempPath();
    return base + QStringLiteral("/ringclient-") + QString::number(geteuid());
}

QString OpenUrlChannel::serverName()
{
    const QByteArray hash = QCryptographicHash::hash(Paths::home().toUtf8(), QCryptographicHash::Sha256).toHex();
    return socketFolder() + u'/' + QString::fromLatin1(hash.left(16));
}

bool OpenUrlChannel::listen()
{
    if (m_listener)
        return true;
    const QString folder = socketFolder();
    for (int attempt = 1;; ++attempt) {
        // Made open to the user alone; one made by anyone else is refused below.
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        m_error = unsafeFolder(folder);
        if (m_error.isEmpty()) {
            m_listener = new LocalListener(this);
            if (m_listener->listen(serverName()))
                break;
            m_error = m_listener->errorString();
            delete m_listener;
            m_listener = nullptr;
        }
        // The last program listening there removed the folder meanwhile.
        if (attempt == 3 || QFileInfo::exists(folder))
            return false;
    }
    m_folder = folder;
    connect(m_listener, &LocalListener::newConnection, this, [this](QLocalSocket* socket) {
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        MainThread::callLater(socket, kIdleMs, [socket] { socket->abort(); });
        // The message taken and answered "ok"; opened once its sender says
        // it reported so.
        auto taken = std::make_shared<QJsonObject>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, taken] {
            if (socket->bytesAvailable() > kMaxMessage) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            if (taken->isEmpty()) {
                const QJsonObject message = QJsonDocument::fromJson(line).object();
                const bool ok = !message.value(QStringLiteral("url")).toString().isEmpty();
                if (answer(*socket, ok ? "ok\n" : "no\n") && ok)
                    *taken = message;
                else
                    socket->disconnectFromServer();
                return;
            }
            if (line == kOpened)
                emit urlOpened(taken->value(QStringLiteral("url")).toString(),
                               taken->value(QStringLiteral("sourceApp")).toString());
            socket->disconnectFromServer();
        });
    });
    return true;
}

void OpenUrlChannel::close()
{
    if (!m_listener)
        return;
    delete m_listener;
    m_listener = nullptr;
    // The folder goes too, unless another program's socket is still in it.
    ::rmdir(QFile::encodeName(m_folder).constData());
    m_folder.clear();
}

OpenUrlChannel::HandOver OpenUrlChannel::sendToRunning(const QString& url, const QString& sourceApp, int waitMs)
{
    QLocalSocket socket;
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
    const QDeadlineTimer answering(kAnswerMs);
    socket.waitForBytesWritten(int(answering.remainingTime()));
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(int(answering.remainingTime())))
            return socket.state() == QLocalSocket::ConnectedState ? HandOver::NoAnswer : HandOver::Refused;
    }
    if (socket.readLine().trimmed() != "ok")
        return HandOver::Refused;
    // Only what the sender reports taken is opened: an answer that came too
    // late opens nothing. The listener closes once it has opened it.
    socket.write(kOpened);
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return HandOver::NoAnswer;
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kAnswerMs);
    return HandOver::Taken;
}

} // namespace plat
