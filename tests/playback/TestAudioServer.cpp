/*
 * Plays a scripted HTTP server for streaming tests. The worker lives on the server thread, where
 * it collects a request header, copies the matching route and sends the answer in timed steps.
 * Meanwhile the test thread sets routes and reads back what was asked for and sent. The two
 * threads share the owner's routes, request log, byte counts and release flag, guarded by one
 * mutex. An answer works from its own copy, so a route changed later affects the next request, not
 * the one being answered.
 */
#include "tests/playback/TestAudioServer.h"

#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// Lives on the server thread.
class TestAudioServerWorker : public QObject
{
public:
    explicit TestAudioServerWorker(TestAudioServer* owner) : m_owner(owner)
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
        });
    }

    quint16 port() const { return m_server->serverPort(); }

private:
    void onRead(QTcpSocket* socket)
    {
        QByteArray& pending = m_pending[socket];
        pending.append(socket->readAll());
        // A header can arrive in pieces, so the bytes wait in m_pending until the blank line that
        // ends it is there.
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = pending.left(end).split('\n');
        pending.clear();
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        TestAudioServer::Request request;
        request.path = QString::fromLatin1(requestLine.value(1));
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "range")
                request.range = value;
            else if (name == "accept-encoding")
                request.acceptEncoding = value;
        }
        TestAudioServer::Route route;
        bool known = false;
        bool drop = false;
        {
            // Logging, copying the route and counting down dropTimes happen under one lock. With
            // dropTimes 1, the first request gets drop = true and leaves 0 behind, so the second
            // is answered in full.
            QMutexLocker lock(&m_owner->m_mutex);
            m_owner->m_requests.append(request);
            known = m_owner->m_routes.contains(request.path);
            if (known) {
                TestAudioServer::Route& stored = m_owner->m_routes[request.path];
                route = stored;
                drop = stored.dropTimes > 0 && stored.dropAfter >= 0;
                if (drop)
                    --stored.dropTimes;
                // Holding applies to the first answer only.
                stored.holdAfter = -1;
            }
        }
        // An unknown path gets a 404 with neither Last-Modified nor Accept-Ranges.
        respond(socket, request, known ? route : TestAudioServer::Route{{}, 404, "text/html", {}, false}, drop);
    }

    void respond(QTcpSocket* socket, const TestAudioServer::Request& request, const TestAudioServer::Route& route,
                 bool drop)
    {
        QByteArray head;
        QByteArray body = route.body;
        int status = route.status;
        qint64 first = 0;
        if (status == 200 && !request.range.isEmpty() && !route.ignoreRange && request.range.startsWith("bytes=")) {
            const QList<QByteArray> parts = request.range.mid(6).split('-');
            first = parts.value(0).toLongLong();
            // Both ends of a range are inclusive and an open end means the last byte. For a body
            // of 24000 bytes, "bytes=5000-5999" gives first 5000 and last 5999, hence 1000 bytes,
            // and "bytes=5000-" runs to 23999.
            const qint64 last = parts.value(1).isEmpty() ? body.size() - 1 : std::min<qint64>(parts.value(1).toLongLong(), body.size() - 1);
            body = route.body.mid(first, last - first + 1);
            status = 206;
            head += "Content-Range: bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) + "/"
                    + QByteArray::number(route.body.size()) + "\r\n";
        }
        if (status == 404)
            body = "<html><body>not here</body></html>";
        const QByteArray reason = status == 200 ? "OK" : status == 206 ? "Partial Content" : "Not Found";
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
        response += "Content-Type: " + route.contentType + "\r\n";
        response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (!route.lastModified.isEmpty())
            response += "Last-Modified: " + route.lastModified + "\r\n";
        if (route.acceptRanges)
            response += "Accept-Ranges: bytes\r\n";
        if (route.chunkedUntil >= 0) {
            // A well-formed chunked body that Qt ends without an error, while
            // the Content-Length above announces more.
            const QByteArray part = body.left(route.chunkedUntil);
            response += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            // The chunk size is written in hex, so 1000 bytes become "3e8". An empty part is left
            // out because a chunk of size zero already ends the body.
            if (!part.isEmpty())
                response += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
            socket->write(response + "0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        response += head + "Connection: close\r\n\r\n";
        socket->write(response);
        // The limits count from the start of this answer's body, after any range has been cut out
        // of it. A dropAfter of -1 means no drop, and a chunk as large as the body means no
        // throttling.
        auto* state = new Sending{socket, request.path, body, 0, drop ? route.dropAfter : -1, route.holdAfter,
                                  route.chunk > 0 ? route.chunk : int(body.size())};
        sendMore(state);
    }

    // State of one answer between timer ticks. sendMore() owns it: each path either deletes it or
    // hands it to the next timer.
    struct Sending
    {
        QPointer<QTcpSocket> socket;
        QString path;
        QByteArray body;
        qint64 sent;
        qint64 dropAfter;
        qint64 holdAfter;
        int chunk;
    };

    void sendMore(Sending* s)
    {
        if (!s->socket || s->socket->state() != QAbstractSocket::ConnectedState) {
            delete s;
            return;
        }
        bool held = false;
        {
            QMutexLocker lock(&m_owner->m_mutex);
            held = s->holdAfter >= 0 && s->sent >= s->holdAfter && !m_owner->m_released;
        }
        // Held first: a drop at the same point waits for the release.
        if (held) {
            QTimer::singleShot(5, this, [this, s] { sendMore(s); });
            return;
        }
        if (s->dropAfter >= 0 && s->sent >= s->dropAfter) {
            // abort() throws away what is still buffered, so flush() first passes on the bytes
            // already written.
            s->socket->flush();
            s->socket->abort();
            delete s;
            return;
        }
        qint64 n = std::min<qint64>(s->chunk, s->body.size() - s->sent);
        // Cutting n here and below makes sent land exactly on the limits. With holdAfter 4000 and
        // dropAfter 5000, an unthrottled body goes out as 4000 bytes, waits for the release, then
        // sends 1000 and is dropped.
        if (s->dropAfter >= 0)
            n = std::min(n, s->dropAfter - s->sent);
        if (s->holdAfter >= 0 && s->sent < s->holdAfter)
            n = std::min(n, s->holdAfter - s->sent);
        if (n > 0) {
            s->socket->write(s->body.mid(s->sent, n));
            s->sent += n;
            QMutexLocker lock(&m_owner->m_mutex);
            m_owner->m_sent[s->path] += n;
        }
        // While a drop is due the normal close is skipped, so a drop placed right at the body's
        // end still aborts on the next tick.
        if (s->sent >= s->body.size() && s->dropAfter < 0) {
            s->socket->disconnectFromHost();
            delete s;
            return;
        }
        // A throttled body sends one chunk about every 10 ms, so a chunk of 100 gives roughly 10
        // kB per second.
        QTimer::singleShot(s->chunk < s->body.size() ? 10 : 0, this, [this, s] { sendMore(s); });
    }

    TestAudioServer* m_owner;
    QTcpServer* m_server;
    // Used on the server thread alone, so it needs no lock.
    QMap<QTcpSocket*, QByteArray> m_pending;
};

TestAudioServer::TestAudioServer()
{
    // The worker listens while still on this thread, so the port is known before the constructor
    // returns. Its QTcpServer is a child and moves to the new thread with it.
    auto* worker = new TestAudioServerWorker(this);
    m_port = worker->port();
    worker->moveToThread(&m_thread);
    m_worker = worker;
    m_thread.start();
}

TestAudioServer::~TestAudioServer()
{
    QMetaObject::invokeMethod(m_worker, &QObject::deleteLater, Qt::QueuedConnection);
    m_thread.quit();
    // The worker uses the owner's mutex and maps, so its thread has to end before those members
    // are destroyed.
    m_thread.wait();
}

QUrl TestAudioServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void TestAudioServer::setRoute(const QString& path, const Route& route)
{
    QMutexLocker lock(&m_mutex);
    // Replaces the whole entry, so a dropTimes or holdAfter that was used up starts afresh.
    m_routes[path] = route;
}

void TestAudioServer::setLastModified(const QString& path, const QByteArray& value)
{
    QMutexLocker lock(&m_mutex);
    m_routes[path].lastModified = value;
}

QList<TestAudioServer::Request> TestAudioServer::requests(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    QList<Request> out;
    for (const Request& r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

qint64 TestAudioServer::bytesSent(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    return m_sent.value(path);
}

void TestAudioServer::release()
{
    QMutexLocker lock(&m_mutex);
    // Nothing sets this back, so a holdAfter set after the release no longer holds.
    m_released = true;
}
