#pragma once

#include <QObject>

namespace plat {

// The application's life cycle as the phone reports it, made from Qt's
// application state: losing focus is resign-active, being hidden or minimised
// adds enter-background; coming back gives enter-foreground (from the
// background) and become-active; quitting is terminate. Main thread only.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    static AppLifecycle* instance();

    // Connects to the running application's state and quit signals (once).
    void watchApplication();
    // Moves to a state as Qt would report it (tests call it directly).
    void setState(Qt::ApplicationState state);
    Qt::ApplicationState state() const { return m_state; }
    void terminate();

signals:
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void didBecomeActive();
    void willTerminate();

private:
    AppLifecycle() = default;
    Qt::ApplicationState m_state = Qt::ApplicationActive;
    bool m_watching = false;
};

} // namespace plat
