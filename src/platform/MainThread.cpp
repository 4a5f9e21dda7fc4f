#include "MainThread.h"

#include "TimedCall.h"

#include <QCoreApplication>
#include <QThread>

namespace plat {

DelayedCall::DelayedCall(TimedCall* call)
    : m_call(call)
{
}

void DelayedCall::cancel()
{
    if (m_call) {
        m_call->stop();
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
                fn();
        },
        Qt::QueuedConnection);
}

void MainThread::runAndWait(const std::function<void()>& fn)
{
    if (isMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

DelayedCall MainThread::callLater(QObject* receiver, int ms, std::function<void()> fn)
{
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
    for (TimedCall* call : receiver->findChildren<TimedCall*>(Qt::FindDirectChildrenOnly)) {
        call->stop();
        call->deleteLater();
    }
}

} // namespace plat
