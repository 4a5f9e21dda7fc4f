/*
 * Runs queued jobs in arrival order on threads that all loop in serve(). One mutex guards the
 * queue, the counts and the thread lists, and is released while a job runs. standIn() moves the
 * wanted count, and threads start or leave to match it.
 */
#include "server/RequestPool.h"

#include <algorithm>

RequestPool::RequestPool(int threads)
    : m_wanted(threads)
{
    const std::lock_guard lock(m_mutex);
    while (m_running < m_wanted) {
        ++m_running;
        m_threads.emplace_back([this] { serve(); });
    }
}

RequestPool::~RequestPool()
{
    shutdown();
}

void RequestPool::enqueue(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_one();
}

void RequestPool::shutdown()
{
    std::list<std::thread> threads;
    {
        const std::lock_guard lock(m_mutex);
        m_shutdown = true;
        // No thread starts from here on.
        threads.swap(m_threads);
    }
    m_changed.notify_all();
    // Joined without the lock, which the threads need to drain the queue and leave.
    for (std::thread& thread : threads)
        thread.join();
}

void RequestPool::standIn(bool waiting)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!waiting) {
            --m_wanted;
        } else if (!m_shutdown) {
            ++m_wanted;
            // Threads that left earlier are joined before another starts.
            m_threads.remove_if([this](std::thread& thread) {
                if (std::find(m_ended.begin(), m_ended.end(), thread.get_id()) == m_ended.end())
                    return false;
                // Cannot deadlock under the lock: a thread lists its id while holding the mutex,
                // and then only returns.
                thread.join();
                return true;
            });
            m_ended.clear();
            // With 4 threads and one waiting, wanted becomes 5 and a fifth starts, unless a
            // surplus thread has yet to leave.
            if (m_running < m_wanted) {
                ++m_running;
                m_threads.emplace_back([this] { serve(); });
            }
        }
    }
    // One thread too many, once idle, leaves.
    if (!waiting)
        m_changed.notify_all();
}

void RequestPool::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_shutdown || m_running > m_wanted; });
        // Queued jobs come first, even during shutdown.
        if (m_jobs.empty()) {
            --m_running;
            m_ended.push_back(std::this_thread::get_id());
            return;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}
