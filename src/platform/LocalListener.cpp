#include "platform/LocalListener.h"

#include "platform/MainThread.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

// Between tries at a connection that could not be accepted for want of
// descriptors or memory: the listener stays readable meanwhile.
constexpr int kAcceptRetryMs = 200;

bool makeAddress(const QByteArray& path, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Whether a listener still takes connections at the address, rather than a
// name left behind by one that ended without removing it.
bool isLive(const sockaddr_un& address)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return true;
    const bool refused = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
                         && errno == ECONNREFUSED;
    ::close(probe);
    return !refused;
}

} // namespace

LocalListener::LocalListener(QObject* parent) : QObject(parent) {}

LocalListener::~LocalListener()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    ::unlink(m_path.constData());
}

bool LocalListener::fail(const QString& what, int error)
{
    m_error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return false;
}

bool LocalListener::listen(const QString& path)
{
    if (m_fd >= 0)
        return true;
    m_path = QFile::encodeName(path);
    sockaddr_un address;
    if (!makeAddress(m_path, &address)) {
        m_error = QStringLiteral("the socket path %1 is too long").arg(path);
        return false;
    }
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return fail(QStringLiteral("cannot make a socket"), errno);
    const QString cannot = QStringLiteral("cannot listen at %1").arg(path);
    auto bind = [&] { return ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0; };
    if (!bind()) {
        const int error = errno;
        if (error != EADDRINUSE || isLive(address))
            return fail(cannot, error);
        ::unlink(m_path.constData());
        if (!bind())
            return fail(cannot, errno);
    }
    if (::listen(m_fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::unlink(m_path.constData());
        return fail(cannot, error);
    }
    // Turned on as the retries turn it on: the sanitizers' build checks a
    // call on an object of a type first met by making a pipe, which fails
    // once the descriptors have run out.
    m_notifier = new QSocketNotifier(QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalListener::acceptPending);
    m_notifier->setSocket(qintptr(m_fd));
    m_notifier->setEnabled(true);
    return true;
}

void LocalListener::acceptPending()
{
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            m_accepting = true;
            auto* socket = new QLocalSocket(this);
            socket->setSocketDescriptor(fd);
            emit newConnection(socket);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Out of descriptors (or memory): the connection waits in the queue
        // until some are given back.
        if (m_accepting)
            qWarning("could not accept a connection at %s (%s); trying again", m_path.constData(), std::strerror(errno));
        m_accepting = false;
        m_notifier->setEnabled(false);
        MainThread::callLater(this, kAcceptRetryMs, [this] { m_notifier->setEnabled(true); });
        return;
    }
}

} // namespace plat
