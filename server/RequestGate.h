#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>

// Holds requests before their reply while a test names them, so a test
// reaches "the request is out and not answered" by what it holds rather
// than by the machine's speed. A hold names a command ("upload_userring")
// or a path prefix ("/uploads/").
class RequestGate
{
public:
    void hold(const QString& what);
    // Lets the requests waiting under this hold go, and later ones pass.
    void release(const QString& what);
    // Every hold lifted for good (the server stops).
    void openAll();
    // How many requests wait under this hold now.
    int waiting(const QString& what) const;
    // Returns once no hold names this request.
    void pass(const QString& command, const QString& path);
    // Told as a request starts waiting under a hold (true) and as it goes
    // on (false), on its own thread.
    void setWaitHook(std::function<void(bool waiting)> hook);

private:
    QString holdFor(const QString& command, const QString& path) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_holds;
    QHash<QString, int> m_waiting;
    bool m_open = false;
    std::function<void(bool)> m_waitHook;
};
