#pragma once

#include <functional>
#include <memory>

namespace plat {

// A body run on a thread borrowed from a shared pool, used like a
// std::thread: start, then join. Idle pool threads wait for the next body
// (and end after a while unused), so starting a stream wakes a thread
// instead of creating one; on a loaded machine a new thread waits far
// longer for its first time slice than a woken one.
class PooledThread
{
public:
    PooledThread() = default;
    // Joins.
    ~PooledThread();
    PooledThread(const PooledThread&) = delete;
    PooledThread& operator=(const PooledThread&) = delete;

    // Only when not joinable.
    void start(std::function<void()> body);
    // True from start() until join() has returned.
    bool joinable() const { return m_run != nullptr; }
    // Waits until the body has returned.
    void join();
    // True when called from inside the body.
    bool isCurrent() const;

private:
    struct Run;
    std::shared_ptr<Run> m_run;
};

} // namespace plat
