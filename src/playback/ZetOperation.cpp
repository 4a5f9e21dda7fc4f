/*
 * Runs one piece of work on a pool worker and reports its end on a target object's thread.
 * startRun() queues the operation; the pool then calls runOperation(), which runs main() and wakes
 * waitUntilFinished(). Cancelling here only sets a flag, which main() reads before it calls back.
 */
#include "playback/ZetOperation.h"

#include "playback/ZetURLConnPool.h"

#include <QThread>

ZetOperation::~ZetOperation() = default;

void ZetOperation::main()
{
    if (!isCancelled())
        HandleCallback();
    unsetCallbackSelector();
}

void ZetOperation::HandleCallback()
{
    Callback callback;
    QPointer<QObject> target;
    {
        std::lock_guard lock(m_callbackMutex);
        if (!m_callback || !m_hasTarget)
            return;
        // Copied so that the callback runs without m_callbackMutex and may itself set or clear the
        // callback.
        callback = m_callback;
        target = m_callbackTarget;
    }
    if (!target)
        return;
    // A blocking queued call to the current thread would deadlock, hence the direct call.
    if (target->thread() == QThread::currentThread()) {
        callback(this);
        return;
    }
    QMetaObject::invokeMethod(
        target.data(), [callback, this] { callback(this); }, Qt::BlockingQueuedConnection);
}

void ZetOperation::setCallbackSelector_Target(Callback callback, QObject* target)
{
    std::lock_guard lock(m_callbackMutex);
    m_callback = std::move(callback);
    m_callbackTarget = target;
    m_hasTarget = target != nullptr;
}

void ZetOperation::unsetCallbackSelector()
{
    std::lock_guard lock(m_callbackMutex);
    m_callback = nullptr;
    m_callbackTarget = nullptr;
    m_hasTarget = false;
}

void ZetOperation::startRun()
{
    ZetURLConnPool::sharedPool()->addOperation(shared_from_this());
}

bool ZetOperation::markCancelled()
{
    std::lock_guard lock(m_operationLock);
    if (m_cancelled.load() || m_finished.load())
        return false;
    m_cancelled.store(true);
    return true;
}

void ZetOperation::cancel()
{
    markCancelled();
}

void ZetOperation::operationCancel()
{
    markCancelled();
}

QVariantMap& ZetOperation::getUserData()
{
    return m_userData;
}

void ZetOperation::waitUntilFinished()
{
    std::unique_lock lock(m_finishMutex);
    m_finishedCondition.wait(lock, [this] { return m_finished.load(); });
}

void ZetOperation::runOperation()
{
    m_executing.store(true);
    main();
    {
        std::lock_guard lock(m_operationLock);
        m_executing.store(false);
        m_finished.store(true);
    }
    // A waiter between its test of m_finished and its sleep still holds m_finishMutex, so locking
    // it here keeps the notify from being missed.
    std::lock_guard lock(m_finishMutex);
    m_finishedCondition.notify_all();
}
