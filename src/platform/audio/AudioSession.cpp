/*
 * Keeps an audio session's category, active flag and route behind one mutex, and passes
 * interruptions and route changes on to registered listeners. Setters only record what was asked.
 * The fire functions update the state and copy the listeners under the lock, then call the copies
 * after releasing it. Until a route change has been fired, the route comes from the device
 * profile.
 */
#include "platform/audio/AudioSession.h"

#include "platform/DeviceProfile.h"

#include <QStringList>
#include <map>
#include <mutex>
#include <vector>

namespace plat {

struct AudioSession::Private
{
    mutable std::mutex mutex;
    QString category;
    bool active = false;
    int activations = 0;
    QString route;
    bool routeKnown = false;
    // One counter serves both listener maps, so an id never names two listeners and
    // removeListener() can erase from both.
    int nextId = 1;
    std::map<int, InterruptionListener> interruptionListeners;
    std::map<int, RouteListener> routeListeners;
};

AudioSession* AudioSession::instance()
{
    // Never destroyed: players held by other statics leave the session
    // while the program exits, in whatever order those are destroyed.
    static AudioSession* const session = new AudioSession;
    return session;
}

AudioSession::AudioSession() : d(std::make_unique<Private>()) {}
AudioSession::~AudioSession() = default;

void AudioSession::setCategory(const QString& category)
{
    std::lock_guard lock(d->mutex);
    d->category = category;
}

QString AudioSession::category() const
{
    std::lock_guard lock(d->mutex);
    return d->category;
}

void AudioSession::setActive(bool active)
{
    std::lock_guard lock(d->mutex);
    d->active = active;
    // Counts requests, not transitions: two setActive(true) calls in a row add 2.
    if (active)
        ++d->activations;
}

bool AudioSession::isActive() const
{
    std::lock_guard lock(d->mutex);
    return d->active;
}

int AudioSession::activationCount() const
{
    std::lock_guard lock(d->mutex);
    return d->activations;
}

QString AudioSession::route() const
{
    {
        std::lock_guard lock(d->mutex);
        if (d->routeKnown)
            return d->route;
    }
    return DeviceProfile::audioRoute();
}

bool AudioSession::isHeadphoneRoute(const QString& route)
{
    static const QStringList headphones{QStringLiteral("Headphone"), QStringLiteral("HeadsetInOut"),
                                        QStringLiteral("HeadphonesAndMicrophone")};
    return headphones.contains(route);
}

int AudioSession::addInterruptionListener(InterruptionListener listener)
{
    std::lock_guard lock(d->mutex);
    const int id = d->nextId++;
    d->interruptionListeners.emplace(id, std::move(listener));
    return id;
}

int AudioSession::addRouteListener(RouteListener listener)
{
    std::lock_guard lock(d->mutex);
    const int id = d->nextId++;
    d->routeListeners.emplace(id, std::move(listener));
    return id;
}

// An unknown id erases nothing. A fire already under way works on its copies and may still call
// the listener after this returns.
void AudioSession::removeListener(int id)
{
    std::lock_guard lock(d->mutex);
    d->interruptionListeners.erase(id);
    d->routeListeners.erase(id);
}

void AudioSession::fireInterruption(bool began)
{
    std::vector<InterruptionListener> listeners;
    {
        std::lock_guard lock(d->mutex);
        // Only the beginning deactivates; the end of an interruption leaves the session inactive
        // until setActive(true) is called.
        if (began)
            d->active = false;
        for (const auto& [id, listener] : d->interruptionListeners)
            listeners.push_back(listener);
    }
    // Called without the lock so a listener may reactivate the session.
    for (const auto& listener : listeners)
        listener(began);
}

void AudioSession::fireRouteChange(const QString& route)
{
    std::vector<RouteListener> listeners;
    // Read before the lock, since route() takes the same non-recursive mutex, and before the new
    // route is stored, or previous would equal it.
    const QString previous = this->route();
    {
        std::lock_guard lock(d->mutex);
        d->route = route;
        d->routeKnown = true;
        for (const auto& [id, listener] : d->routeListeners)
            listeners.push_back(listener);
    }
    for (const auto& listener : listeners)
        listener(route, previous);
}

} // namespace plat
