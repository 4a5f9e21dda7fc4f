#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace plat {

// Opened URLs from outside the running program: a second
// `ringclient --open-url URL [--source-app ID]` hands its URL over a local
// socket (one per data root) to the instance already running there, as the
// system hands a URL to a running application.
class OpenUrlChannel : public QObject
{
    Q_OBJECT
public:
    static OpenUrlChannel* instance();

    // Starts taking URLs for this data root; false when another instance
    // already does.
    bool listen();
    void close();
    // Hands the URL to the instance running on this data root; false when
    // none took it.
    static bool sendToRunning(const QString& url, const QString& sourceApp);
    // The socket name for this data root.
    static QString serverName();

signals:
    void urlOpened(const QString& url, const QString& sourceApp);

private:
    OpenUrlChannel() = default;
    QLocalServer* m_server = nullptr;
};

} // namespace plat
