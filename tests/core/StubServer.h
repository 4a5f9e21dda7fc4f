#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <utility>

// A small HTTP/1.1 server on a free loopback port for the command tests:
// records every request and answers it with what the handler says.
class StubServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        // The query of a GET, or the form body of a POST, decoded.
        QMap<QString, QString> params() const
        {
            const int mark = target.indexOf('?');
            const QByteArray query = method == "POST" ? body : (mark < 0 ? QByteArray() : target.mid(mark + 1));
            QMap<QString, QString> out;
            for (const QByteArray& pair : query.split('&')) {
                const int eq = pair.indexOf('=');
                if (eq < 0)
                    continue;
                out.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq))),
                           QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
            }
            return out;
        }
        QString service() const { return params().value(QStringLiteral("service")); }
    };

    struct Response
    {
        int status = 200;
        QByteArray body;
        bool hang = false; // never answer
        bool headersOnly = false; // send the head, then nothing
    };

    using Handler = std::function<Response(const Request&)>;

    StubServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    // Answers every request held so far (those the handler said to hang).
    void answerHeld(const Response& response)
    {
        const auto held = std::exchange(m_held, {});
        for (const QPointer<QTcpSocket>& socket : held)
            if (socket)
                respond(socket, response);
        m_answered += held;
    }
    int heldCount() const { return m_held.size(); }
    // Whether the client closed every connection whose request was held.
    bool heldClosed() const
    {
        for (const QList<QPointer<QTcpSocket>>* list : {&m_held, &m_answered})
            for (const QPointer<QTcpSocket>& socket : *list)
                if (socket && socket->state() == QAbstractSocket::ConnectedState)
                    return false;
        return true;
    }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<Request>& requests() const { return m_requests; }
    QStringList services() const
    {
        QStringList out;
        for (const Request& r : m_requests)
            out << r.service();
        return out;
    }

private:
    void accept(QTcpSocket* socket)
    {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            for (;;) {
                const int headEnd = buffer->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                Request request;
                const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (int i = 1; i < lines.size(); ++i) {
                    const int colon = lines[i].indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                }
                const int length = request.headers.value("content-length", "0").toInt();
                if (buffer->size() < headEnd + 4 + length)
                    return;
                request.body = buffer->mid(headEnd + 4, length);
                buffer->remove(0, headEnd + 4 + length);
                m_requests << request;
                const Response response = m_handler ? m_handler(request) : Response{200, "{\"code\":1}"};
                if (response.hang)
                    m_held << socket;
                else
                    respond(socket, response);
            }
        });
    }

    static void respond(QTcpSocket* socket, const Response& response)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
        head += "Content-Type: application/json\r\n";
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        socket->write(head);
        if (!response.headersOnly)
            socket->write(response.body);
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
    QList<QPointer<QTcpSocket>> m_held;
    QList<QPointer<QTcpSocket>> m_answered;
};
