#pragma once

#include <QList>
#include <QThreadPool>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class ZetOperation;

// Runs operations on worker threads, at most maxRunningCount() at once; the
// others wait in order.
class ZetURLConnPool : public std::enable_shared_from_this<ZetURLConnPool>
{
public:
    // The process's pool of 5.
    static std::shared_ptr<ZetURLConnPool> sharedPool();
    static std::shared_ptr<ZetURLConnPool> init();
    static std::shared_ptr<ZetURLConnPool> initForQueue();
    static std::shared_ptr<ZetURLConnPool> initForPool();
    static std::shared_ptr<ZetURLConnPool> initForPoolWithMaxRunningCount(int count);

    ~ZetURLConnPool();

    // Ignored once the pool is cancelled.
    void addOperation(const std::shared_ptr<ZetOperation>& operation);
    int maxRunningCount() const;
    // Operations running or waiting.
    int runningCount() const;
    // With immediate, every operation from position count on is cancelled and
    // listed in *cancelled (when given).
    void setMaxRunningCount_InImmediate_CancelledOperations(int count, bool immediate,
                                                            QList<std::shared_ptr<ZetOperation>>* cancelled);
    // Cancels everything and waits until all have finished.
    void cancelAll();
    void reset();
    bool isCancel() const;

private:
    explicit ZetURLConnPool(int maxRunning);
    void scheduleLocked();
    void operationFinished(const std::shared_ptr<ZetOperation>& operation);

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_maxRunning;
    bool m_cancelled = false;
    std::deque<std::shared_ptr<ZetOperation>> m_waiting;
    std::vector<std::shared_ptr<ZetOperation>> m_running;
    QThreadPool m_threads;
};
