#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QUrl>
#include <functional>

class QTcpServer;

// A small HTTP server on its own thread for streaming tests: serves bodies
// with byte ranges, and misbehaves on request (throttles, drops the
// connection, holds the body, answers HTML or 404, changes Last-Modified,
// ignores ranges, ends a body early).
class TestAudioServer
{
public:
    struct Route
    {
        QByteArray body;
        int status = 200;
        QByteArray contentType = "audio/mpeg";
        QByteArray lastModified = "Wed, 21 Oct 2015 07:28:00 GMT";
        bool acceptRanges = true;
        bool ignoreRange = false;   // answer a range request with 200 and the whole body
        qint64 dropAfter = -1;      // close after this many body bytes ...
        int dropTimes = 0;          // ... for this many requests
        qint64 holdAfter = -1;      // stop sending after this many body bytes until release(), drop or not
        int chunk = 0;              // throttle: bytes per tick (0: all at once)
        qint64 chunkedUntil = -1;   // send the body chunked, ending it here, under the whole body's Content-Length
    };
    struct Request
    {
        QString path;
        QByteArray range;
        QByteArray acceptEncoding;
    };

    TestAudioServer();
    ~TestAudioServer();

    QUrl url(const QString& path) const;
    void setRoute(const QString& path, const Route& route);
    void setLastModified(const QString& path, const QByteArray& value);
    QList<Request> requests(const QString& path) const;
    // Body bytes sent on path so far, over all requests.
    qint64 bytesSent(const QString& path) const;
    // Lets held bodies go on.
    void release();

private:
    friend class TestAudioServerWorker;
    mutable QMutex m_mutex;
    QMap<QString, Route> m_routes;
    QList<Request> m_requests;
    QMap<QString, qint64> m_sent;
    bool m_released = false;
    QThread m_thread;
    QObject* m_worker = nullptr;
    quint16 m_port = 0;
};
