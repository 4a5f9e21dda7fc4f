/*
 * Runs operations on worker threads in the order they were added, up to a limit at a time.
 * addOperation() queues, scheduleLocked() moves operations from m_waiting to m_running, and
 * operationFinished() removes them and fills the free slots; m_mutex guards both lists.
 * cancelAll() closes the pool to new operations until reset() opens it again.
 */
#include "playback/ZetURLConnPool.h"

#include "playback/ZetOperation.h"
#include "playback/ZetURLConn.h"

#include <QThread>
#include <algorithm>

namespace {

constexpr int kSharedPoolSize = 5;

} // namespace

std::shared_ptr<ZetURLConnPool> ZetURLConnPool::sharedPool()
{
    // Lives for the process; never destroyed, so workers may outlive main().
    static auto* pool = new std::shared_ptr<ZetURLConnPool>(new ZetURLConnPool(kSharedPoolSize));
    return *pool;
}

std::shared_ptr<ZetURLConnPool> ZetURLConnPool::init()
{
    return std::shared_ptr<ZetURLConnPool>(new ZetURLConnPool(std::max(1, QThread::idealThreadCount())));
}

// With a single slot, operations run strictly one after another.
std::shared_ptr<ZetURLConnPool> ZetURLConnPool::initForQueue()
{
    return std::shared_ptr<ZetURLConnPool>(new ZetURLConnPool(1));
}

std::shared_ptr<ZetURLConnPool> ZetURLConnPool::initForPool()
{
    return std::shared_ptr<ZetURLConnPool>(new ZetURLConnPool(kSharedPoolSize));
}

std::shared_ptr<ZetURLConnPool> ZetURLConnPool::initForPoolWithMaxRunningCount(int count)
{
    return std::shared_ptr<ZetURLConnPool>(new ZetURLConnPool(std::max(1, count)));
}

ZetURLConnPool::ZetURLConnPool(int maxRunning) : m_maxRunning(maxRunning)
{
    // One spare: a finishing worker starts the next task before it returns.
    m_threads.setMaxThreadCount(maxRunning + 1);
}

ZetURLConnPool::~ZetURLConnPool()
{
    m_threads.waitForDone();
}

void ZetURLConnPool::addOperation(const std::shared_ptr<ZetOperation>& operation)
{
    if (!operation)
        return;
    std::lock_guard lock(m_mutex);
    // Operations added between cancelAll() and reset() are dropped without being run.
    if (m_cancelled)
        return;
    m_waiting.push_back(operation);
    scheduleLocked();
}

// The caller must hold m_mutex. With a limit of 5, 3 running and 4 waiting, it starts 2 and leaves
// 2.
void ZetURLConnPool::scheduleLocked()
{
    while (int(m_running.size()) < m_maxRunning && !m_waiting.empty()) {
        auto operation = m_waiting.front();
        m_waiting.pop_front();
        // Entered before the task starts, so that the limit counts it at once and
        // operationFinished() finds it.
        m_running.push_back(operation);
        // The task holds the pool until its operation has finished.
        m_threads.start([self = shared_from_this(), operation] {
            operation->runOperation();
            self->operationFinished(operation);
        });
    }
}

void ZetURLConnPool::operationFinished(const std::shared_ptr<ZetOperation>& operation)
{
    bool terminate = false;
    {
        std::lock_guard lock(m_mutex);
        m_running.erase(std::remove(m_running.begin(), m_running.end(), operation), m_running.end());
        if (auto* conn = dynamic_cast<ZetURLConn*>(operation.get()))
            terminate = conn->isError() && conn->isTerminateConnPoolWhenError();
        scheduleLocked();
        m_idle.notify_all();
    }
    // Outside the lock, which cancelAll() takes itself. The operation has already left m_running,
    // so cancelAll() does not wait for its own caller.
    if (terminate)
        cancelAll();
}

int ZetURLConnPool::maxRunningCount() const
{
    std::lock_guard lock(m_mutex);
    return m_maxRunning;
}

int ZetURLConnPool::runningCount() const
{
    std::lock_guard lock(m_mutex);
    // Waiting operations count too: 5 running and 3 waiting give 8.
    return int(m_running.size() + m_waiting.size());
}

void ZetURLConnPool::setMaxRunningCount_InImmediate_CancelledOperations(int count, bool immediate,
                                                                        QList<std::shared_ptr<ZetOperation>>* cancelled)
{
    QList<std::shared_ptr<ZetOperation>> victims;
    {
        std::lock_guard lock(m_mutex);
        m_maxRunning = std::max(1, count);
        m_threads.setMaxThreadCount(m_maxRunning + 1);
        if (immediate) {
            // Running operations come first, so the waiting ones are the first to go. With 3
            // running, 4 waiting and a count of 2, one running and all four waiting are cancelled.
            // A count of 0 cancels everything, though the limit stays at 1.
            QList<std::shared_ptr<ZetOperation>> all(m_running.begin(), m_running.end());
            all.append(QList<std::shared_ptr<ZetOperation>>(m_waiting.begin(), m_waiting.end()));
            victims = all.mid(std::max(0, count));
        }
        scheduleLocked();
    }
    // Cancelling a connection runs its failure hook on this thread, so m_mutex must be free by
    // now. Cancelled waiting operations stay queued and pass through a worker without doing their
    // work.
    for (const auto& operation : victims)
        operation->cancel();
    if (cancelled)
        *cancelled = victims;
}

void ZetURLConnPool::cancelAll()
{
    std::vector<std::shared_ptr<ZetOperation>> running;
    std::vector<std::shared_ptr<ZetOperation>> waiting;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_cancelled = true;
        running.assign(m_running.begin(), m_running.end());
        waiting.assign(m_waiting.begin(), m_waiting.end());
        m_waiting.clear();
    }
    for (const auto& operation : running)
        operation->cancel();
    // Waiting ones finish here at once (cancelled, they do no work), so no
    // worker slot is needed for them.
    for (const auto& operation : waiting) {
        operation->cancel();
        // Marks the operation finished on this thread, which releases anyone in
        // waitUntilFinished().
        operation->runOperation();
    }
    // Not under the lock: each finishing operation takes it.
    std::unique_lock lock(m_mutex);
    // Each finishing operation signals m_idle after leaving m_running. An operation must not call
    // this from its own run, as it would wait for itself.
    m_idle.wait(lock, [this] { return m_running.empty() && m_waiting.empty(); });
}

void ZetURLConnPool::reset()
{
    // Returns at once if the pool was cancelled before; otherwise it waits for the running
    // operations, and only then are new ones accepted.
    cancelAll();
    std::lock_guard lock(m_mutex);
    m_cancelled = false;
}

bool ZetURLConnPool::isCancel() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}
