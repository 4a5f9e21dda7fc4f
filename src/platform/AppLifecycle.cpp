/*
 * Turns Qt's application state changes into phone-style signals. watchApplication() feeds Qt's
 * signals into setState() and terminate(), and setState() compares the new state with the stored
 * one to choose what to emit and in which order.
 */
#include "platform/AppLifecycle.h"

#include <QGuiApplication>

namespace plat {

AppLifecycle* AppLifecycle::instance()
{
    static AppLifecycle* lifecycle = new AppLifecycle();
    return lifecycle;
}

void AppLifecycle::watchApplication()
{
    // Null before a QGuiApplication exists; m_watching then stays false, so a later call can still
    // connect.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (m_watching || !app)
        return;
    m_watching = true;
    connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::setState);
    connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::terminate);
}

void AppLifecycle::setState(Qt::ApplicationState state)
{
    // Suspended counts as hidden: both are the background here.
    if (state == Qt::ApplicationSuspended)
        state = Qt::ApplicationHidden;
    if (state == m_state)
        return;
    const Qt::ApplicationState from = m_state;
    // Stored before any signal goes out, so slots calling state() see the new value.
    m_state = state;
    if (from == Qt::ApplicationActive)
        emit willResignActive();
    if (state == Qt::ApplicationHidden) {
        emit didEnterBackground();
        return;
    }
    if (from == Qt::ApplicationHidden)
        emit willEnterForeground();
    if (state == Qt::ApplicationActive)
        emit didBecomeActive();
}

void AppLifecycle::terminate()
{
    emit willTerminate();
}

} // namespace plat
