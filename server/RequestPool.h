#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// The threads that answer requests: a fixed number serve, and while one
// waits under a test's hold another serves in its place, so that held
// requests never take the threads every other request, the hold's own
// release among them, is answered on.
class RequestPool : public httplib::TaskQueue
{
public:
    explicit RequestPool(int threads);
    ~RequestPool() override;
    RequestPool(const RequestPool&) = delete;
    RequestPool& operator=(const RequestPool&) = delete;

    void enqueue(std::function<void()> job) override;
    // Returns once every job queued is done and every thread has ended.
    void shutdown() override;
    // The calling thread stops serving for a while (true), or serves again (false).
    void standIn(bool waiting);

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    std::list<std::thread> m_threads;
    std::vector<std::thread::id> m_ended; // left, not yet joined
    int m_wanted;      // the pool's size and one for each thread waiting
    int m_running = 0; // started and not left
    bool m_shutdown = false;
};
