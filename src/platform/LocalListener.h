#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalSocket;
class QSocketNotifier;

namespace plat {

// A listening local socket at a path in the file system. Unlike QLocalServer,
// which closes for good when an accept fails, it keeps its name when the
// process runs out of descriptors and accepts again once some are free.
class LocalListener : public QObject
{
    Q_OBJECT
public:
    explicit LocalListener(QObject* parent = nullptr);
    // Stops listening and removes the socket's name.
    ~LocalListener() override;

    // Listens at the path; a name left there by a listener that has ended is
    // taken over. False, with errorString() saying why, when the path is held
    // by a live listener or the socket cannot be made.
    bool listen(const QString& path);
    QString errorString() const { return m_error; }

signals:
    // A connection accepted, a child of the listener.
    void newConnection(QLocalSocket* socket);

private:
    void acceptPending();
    bool fail(const QString& what, int error);

    int m_fd = -1;
    QByteArray m_path;
    QSocketNotifier* m_notifier = nullptr;
    QString m_error;
    bool m_accepting = true;
};

} // namespace plat
