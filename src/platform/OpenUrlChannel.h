#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace plat {

// Opened URLs from outside the running program: a second
// `ringclient --open-url URL [--source-app ID]` hands its URL over a local
// socket (one per data root) to the instance already running there, as the
// system hands a URL to a running application. The listener answers "ok"
// when it takes the URL and "no" (or closes) when it refuses it; it opens the
// URL once the sender, having read "ok", says "opened", so that a sender that
// gave up waiting has opened nothing.
class OpenUrlChannel : public QObject
{
    Q_OBJECT
public:
    static OpenUrlChannel* instance();

    // Starts taking URLs for this data root; false when another instance
    // already does.
    bool listen();
    void close();
    enum class HandOver
    {
        Taken,
        // Said no, or closed.
        Refused,
        // Gave no answer within 10 s.
        NoAnswer,
        // Nothing of this user listens here.
        NoListener,
    };
    // Hands the URL to the instance running on this data root, waiting up to
    // `waitMs` for one that has started but does not listen yet.
    static HandOver sendToRunning(const QString& url, const QString& sourceApp, int waitMs = 0);
    // The socket name for this data root.
    static QString serverName();

signals:
    void urlOpened(const QString& url, const QString& sourceApp);

private:
    OpenUrlChannel() = default;
    QLocalServer* m_server = nullptr;
};

} // namespace plat
