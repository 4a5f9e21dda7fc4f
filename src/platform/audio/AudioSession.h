#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace plat {

// The app's audio session as bookkeeping: the category and activation the
// program asked for, and listeners for interruptions and route changes. There
// is no system that interrupts us here, so tests (and the shell) fire them.
class AudioSession
{
public:
    using InterruptionListener = std::function<void(bool began)>;
    // The new route and the one before it.
    using RouteListener = std::function<void(const QString& route, const QString& previous)>;

    static AudioSession* instance();

    void setCategory(const QString& category);
    QString category() const;
    void setActive(bool active);
    bool isActive() const;
    // How often setActive(true) was called (tests read it).
    int activationCount() const;

    // The current output route ("Speaker", "Headphones" ...); the default comes
    // from the device profile.
    QString route() const;
    // Whether a route plays into a headset ("Headphone", "HeadsetInOut" ...).
    static bool isHeadphoneRoute(const QString& route);

    // Listeners are called on the firing thread; the id removes them again.
    int addInterruptionListener(InterruptionListener listener);
    int addRouteListener(RouteListener listener);
    void removeListener(int id);

    void fireInterruption(bool began);
    void fireRouteChange(const QString& route);

    AudioSession();
    ~AudioSession();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
