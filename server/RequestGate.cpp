/*
 * Blocks request threads in pass while a hold matches them, with one mutex and one condition
 * variable for all holds. release and openAll change the list and wake every waiter, which then
 * checks again for itself.
 */
#include "server/RequestGate.h"

void RequestGate::hold(const QString& what)
{
    std::lock_guard lock(m_mutex);
    // An empty hold is ignored because holdFor returns an empty string for "no match".
    if (!what.isEmpty() && !m_holds.contains(what))
        m_holds << what;
}

void RequestGate::release(const QString& what)
{
    {
        std::lock_guard lock(m_mutex);
        m_holds.removeAll(what);
    }
    m_changed.notify_all();
}

void RequestGate::openAll()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_holds.clear();
    }
    m_changed.notify_all();
}

int RequestGate::waiting(const QString& what) const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.value(what);
}

void RequestGate::pass(const QString& command, const QString& path)
{
    std::unique_lock lock(m_mutex);
    QString hold = holdFor(command, path);
    if (m_open || hold.isEmpty())
        return;
    // The hook runs with m_mutex locked, so it must not call back into the gate.
    if (m_waitHook)
        m_waitHook(true);
    // A request freed from one hold may match another and then waits, and is counted, under that
    // one.
    for (; !m_open && !hold.isEmpty(); hold = holdFor(command, path)) {
        ++m_waiting[hold];
        m_changed.wait(lock);
        --m_waiting[hold];
    }
    if (m_waitHook)
        m_waitHook(false);
}

void RequestGate::setWaitHook(std::function<void(bool waiting)> hook)
{
    std::lock_guard lock(m_mutex);
    m_waitHook = std::move(hook);
}

// The caller must hold m_mutex.
QString RequestGate::holdFor(const QString& command, const QString& path) const
{
    for (const QString& hold : m_holds) {
        if (hold.startsWith(QLatin1Char('/')) ? path.startsWith(hold) : hold == command)
            return hold;
    }
    return QString();
}
