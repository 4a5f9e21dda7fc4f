#pragma once

#include <QObject>
#include <QString>

namespace plat {

class LocalListener;

// Opened URLs from outside the running program: a second
// `ringclient --open-url URL [--source-app ID]` hands its URL over a local
// socket (one per data root) to the instance already running there, as the
// system hands a URL to a running application. The listener answers "ok"
// when it takes the URL and "no" (or closes) when it refuses it; it opens the
// URL once the sender, having read "ok", says "opened", so that a sender that
// gave up waiting has opened nothing. The socket lies in a folder that only
// the user may enter, so no one else can take its name; a connection that
// has not finished its exchange within 20 s is closed.
class OpenUrlChannel : public QObject
{
    Q_OBJECT
public:
    static OpenUrlChannel* instance();

    // Starts taking URLs for this data root; false, with errorString()
    // saying why, when another instance already does or the socket's folder
    // is not the user's own.
    bool listen();
    QString errorString() const { return m_error; }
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
    // The socket for this data root, in socketFolder().
    static QString serverName();
    // The folder, made on the first listen: "ringclient-UID" in
    // $XDG_RUNTIME_DIR, else in the temporary folder. It must belong to the
    // user and be open to them alone (mode 0700). The last listener in it
    // removes it as it closes.
    static QString socketFolder();

signals:
    void urlOpened(const QString& url, const QString& sourceApp);

private:
    OpenUrlChannel() = default;
    LocalListener* m_listener = nullptr;
    QString m_folder; // the socket's, while listening
    QString m_error;
};

} // namespace plat
