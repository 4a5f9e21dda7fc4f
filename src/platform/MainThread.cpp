#include "MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace plat {

namespace {
constexpr const char* kDelayedCallTag = "plat_delayed_call";
} // namespace

void DelayedCall::cancel()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer.clear();
    }
}

bool DelayedCall::isPending() const
{
    return m_timer && m_timer->isActive();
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
    auto* timer = new QTimer(receiver);
    timer->setSingleShot(true);
    timer->setProperty(kDelayedCallTag, true);
    QObject::connect(timer, &QTimer::timeout, receiver, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start(qMax(0, ms));
    return DelayedCall(timer);
}

void MainThread::cancelAll(QObject* receiver)
{
    if (!receiver)
        return;
    for (QTimer* timer : receiver->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (timer->property(kDelayedCallTag).toBool()) {
            timer->stop();
            timer->deleteLater();
        }
}

} // namespace plat
