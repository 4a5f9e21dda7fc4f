/*
 * Gets work onto the right thread at the right time: queued to the main thread, run there while
 * the caller waits, delayed on the receiver's thread, or held back until the first frame. Queued
 * and held calls watch their receiver through a QPointer and are dropped when it is gone. Timed
 * calls are child objects of their receiver, which is how cancelAll finds them.
 */
#include "platform/MainThread.h"

#include "platform/Delivery.h"
#include "platform/TimedCall.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace plat {

DelayedCall::DelayedCall(TimedCall* call)
    : m_call(call)
{
}

void DelayedCall::cancel()
{
    if (m_call) {
        m_call->stop();
        // Deleted later, so that a call may cancel itself from inside its own function.
        m_call->deleteLater();
        m_call.clear();
    }
}

bool DelayedCall::isPending() const
{
    return m_call && m_call->isActive();
}

bool MainThread::isMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void MainThread::post(QObject* receiver, std::function<void()> fn)
{
    QObject* context = receiver ? receiver : QCoreApplication::instance();
    if (!receiver) {
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
        return;
    }
    // The receiver's thread may not be the main one: hop through the
    // application object and check the receiver there.
    QPointer<QObject> guard(receiver);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, fn = std::move(fn)] {
            if (guard)
                Delivery::deliver(guard, fn);
        },
        Qt::QueuedConnection);
}

void MainThread::runAndWait(const std::function<void()>& fn)
{
    // A blocking queued call from the main thread to itself would wait forever.
    if (isMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

DelayedCall MainThread::callLater(QObject* receiver, int ms, std::function<void()> fn)
{
    // Without a receiver nothing is scheduled, and the returned handle is simply never pending.
    if (!receiver)
        return {};
    auto* call = new TimedCall(receiver, ms, false, std::move(fn));
    call->start();
    return DelayedCall(call);
}

DelayedCall MainThread::callEvery(QObject* receiver, int ms, std::function<void()> fn)
{
    if (!receiver)
        return {};
    auto* call = new TimedCall(receiver, ms, true, std::move(fn));
    call->start();
    return DelayedCall(call);
}

void MainThread::cancelAll(QObject* receiver)
{
    if (!receiver)
        return;
    // Direct children only: calls that belong to the receiver's own child objects keep running.
    for (TimedCall* call : receiver->findChildren<TimedCall*>(Qt::FindDirectChildrenOnly)) {
        call->stop();
        call->deleteLater();
    }
}

namespace {

constexpr int kFirstFrameHoldMs = 1000;
bool holding = false;
// Once set it stays set, so a later holdUntilFirstFrame does nothing.
bool frameShown = false;
QList<std::pair<QPointer<QObject>, std::function<void()>>> heldCalls;

void releaseHeldCalls()
{
    // Cleared before the calls run, so that an afterFirstFrame made by one of them runs at once.
    // The list is emptied first too, so it cannot change while it is being walked.
    holding = false;
    const auto calls = std::exchange(heldCalls, {});
    for (const auto& [receiver, fn] : calls)
        if (receiver)
            fn();
}

} // namespace

void MainThread::holdUntilFirstFrame()
{
    if (frameShown || holding)
        return;
    holding = true;
    // The hold may already have ended by the time this fires; then there is nothing to release.
    QTimer::singleShot(kFirstFrameHoldMs, qApp, [] {
        if (holding)
            releaseHeldCalls();
    });
}

void MainThread::afterFirstFrame(QObject* receiver, std::function<void()> fn)
{
    // Other threads are not held back: their calls run at once on the thread that made them.
    if (!holding || !isMainThread())
        return fn();
    heldCalls.append({QPointer<QObject>(receiver), std::move(fn)});
}

void MainThread::firstFrameShown()
{
    frameShown = true;
    releaseHeldCalls();
}

} // namespace plat
