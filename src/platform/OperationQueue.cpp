/*
 * Runs queued callables on a private thread pool. A shared atomic flag tells running operations
 * that a cancel was requested, and the next addOperation() lowers it again.
 */
#include "platform/OperationQueue.h"

namespace plat {

OperationQueue::OperationQueue(int width)
{
    m_pool.setMaxThreadCount(qMax(1, width));
}

OperationQueue::~OperationQueue()
{
    // Pending operations are dropped first, so the wait covers only those already running.
    cancelAllOperations();
    m_pool.waitForDone();
}

void OperationQueue::setMaxConcurrentOperationCount(int width)
{
    m_pool.setMaxThreadCount(qMax(1, width));
}

int OperationQueue::maxConcurrentOperationCount() const
{
    return m_pool.maxThreadCount();
}

void OperationQueue::addOperation(std::function<void()> operation)
{
    m_cancelled = false;
    m_pool.start(std::move(operation));
}

void OperationQueue::cancelAllOperations()
{
    m_cancelled = true;
    m_pool.clear();
}

bool OperationQueue::isCancelled() const
{
    return m_cancelled;
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    m_pool.waitForDone();
}

} // namespace plat
