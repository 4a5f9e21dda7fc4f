#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// Answers every request on a loopback port with one fixed, raw HTTP response
// and closes the connection: for replies ringserver never gives (no length,
// a server error).
class RawHttpServer : public QObject
{
public:
    explicit RawHttpServer(QByteArray response) : m_response(std::move(response))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_seen += socket->readAll();
                    if (!m_seen.contains("\r\n\r\n"))
                        return;
                    ++m_requests;
                    m_seen.clear();
                    socket->write(m_response);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int requests() const { return m_requests; }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_seen;
    int m_requests = 0;
};
