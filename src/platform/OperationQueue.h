#pragma once

#include <QThreadPool>
#include <atomic>
#include <functional>

namespace plat {

// A queue of operations run on worker threads, at most `width` at once. An
// operation may run its own event loop. Cancelling drops the operations that
// have not started; running ones check isCancelled() themselves.
class OperationQueue
{
public:
    explicit OperationQueue(int width = 1);
    ~OperationQueue();

    void setMaxConcurrentOperationCount(int width);
    int maxConcurrentOperationCount() const;
    void addOperation(std::function<void()> operation);
    void cancelAllOperations();
    bool isCancelled() const;
    void waitUntilAllOperationsAreFinished();

private:
    QThreadPool m_pool;
    std::atomic<bool> m_cancelled{false};
};

} // namespace plat
