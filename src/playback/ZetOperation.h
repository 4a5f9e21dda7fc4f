#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// An operation that a pool runs on a worker thread, with an optional
// completion callback performed on the receiver's (main) thread.
class ZetOperation : public std::enable_shared_from_this<ZetOperation>
{
public:
    using Callback = std::function<void(ZetOperation* operation)>;

    ZetOperation() = default;
    virtual ~ZetOperation();
    ZetOperation(const ZetOperation&) = delete;
    ZetOperation& operator=(const ZetOperation&) = delete;

    // The work; the base performs the callback unless cancelled.
    virtual void main();
    // Calls the callback on the target's thread and waits for it to run.
    void HandleCallback();
    // A different target replaces the held one; a destroyed target is never called.
    void setCallbackSelector_Target(Callback callback, QObject* target);
    void unsetCallbackSelector();
    // Adds the operation to the shared pool.
    void startRun();
    virtual void cancel();
    void operationCancel();
    QVariantMap& getUserData();

    bool isCancelled() const { return m_cancelled.load(); }
    bool isExecuting() const { return m_executing.load(); }
    bool isFinished() const { return m_finished.load(); }
    // Waits until the operation has finished (it must have been queued).
    void waitUntilFinished();

    // Run by the pool on its worker thread.
    void runOperation();

protected:
    // Marks the operation cancelled; false when it was cancelled or finished already.
    bool markCancelled();
    mutable std::recursive_mutex m_operationLock;

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_executing{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_finishMutex;
    std::condition_variable m_finishedCondition;
    std::mutex m_callbackMutex;
    Callback m_callback;
    QPointer<QObject> m_callbackTarget;
    bool m_hasTarget = false;
    QVariantMap m_userData;
};
