#include "platform/audio/PooledThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace plat;

namespace {

// A gate the test opens once; bodies wait on it.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int arrived = 0;

    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

} // namespace

TEST(PooledThread, JoinReturnsOnlyOnceTheBodyHasReturned)
{
    Gate gate;
    std::atomic<bool> finished{false};
    std::atomic<bool> currentInside{false};
    PooledThread thread;
    EXPECT_FALSE(thread.joinable());
    thread.start([&] {
        currentInside = thread.isCurrent();
        gate.wait();
        finished = true;
    });
    EXPECT_TRUE(thread.joinable());
    EXPECT_FALSE(thread.isCurrent());
    std::thread opener([&] { gate.release(); });
    thread.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(currentInside);
    EXPECT_FALSE(thread.joinable());
    opener.join();

    // The same object runs a second body after the join.
    std::atomic<int> runs{0};
    thread.start([&] { ++runs; });
    thread.join();
    EXPECT_EQ(runs, 1);
}

TEST(PooledThread, BodiesThatWaitForOneAnotherAllRunAtOnce)
{
    // Far more bodies than the machine has cores, each waiting until all
    // have arrived: a pool that queued bodies for a free thread would hang.
    constexpr int kBodies = 48;
    Gate gate;
    std::vector<std::unique_ptr<PooledThread>> threads;
    std::atomic<int> timedOut{0};
    for (int i = 0; i < kBodies; ++i) {
        threads.push_back(std::make_unique<PooledThread>());
        threads.back()->start([&] {
            std::unique_lock lock(gate.mutex);
            if (++gate.arrived == kBodies)
                gate.changed.notify_all();
            if (!gate.changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate.arrived == kBodies; }))
                ++timedOut;
        });
    }
    threads.clear(); // each joins
    EXPECT_EQ(gate.arrived, kBodies);
    EXPECT_EQ(timedOut, 0);
}
