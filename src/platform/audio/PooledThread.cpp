#include "platform/audio/PooledThread.h"

#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plat {

namespace {

QThreadPool* pool()
{
    // Never destroyed: a body may still be ending while the process exits.
    static QThreadPool* threads = [] {
        auto* p = new QThreadPool;
        // Bodies block for as long as their stream lives and wait on one
        // another (a streamer on its parser); none may ever wait for a free thread.
        p->setMaxThreadCount(1024);
        p->setExpiryTimeout(60000);
        return p;
    }();
    return threads;
}

} // namespace

struct PooledThread::Run
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::atomic<std::thread::id> id{};
};

PooledThread::~PooledThread()
{
    join();
}

void PooledThread::start(std::function<void()> body)
{
    if (m_run)
        return;
    auto run = std::make_shared<Run>();
    m_run = run;
    pool()->start([run, body = std::move(body)] {
        run->id = std::this_thread::get_id();
        body();
        std::lock_guard lock(run->mutex);
        run->id = std::thread::id();
        run->done = true;
        run->ended.notify_all();
    });
}

void PooledThread::join()
{
    if (!m_run)
        return;
    {
        std::unique_lock lock(m_run->mutex);
        m_run->ended.wait(lock, [this] { return m_run->done; });
    }
    m_run.reset();
}

bool PooledThread::isCurrent() const
{
    return m_run && m_run->id.load() == std::this_thread::get_id();
}

} // namespace plat
