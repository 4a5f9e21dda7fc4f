/*
 * Works out a status in readStatus, from the profile first and QNetworkInformation second, and
 * spreads it through report. The current status is whatever was reported last, Wi-Fi before the
 * first report; asking for it queries nothing.
 */
#include "platform/Reachability.h"

#include "platform/DeviceProfile.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace plat {

Reachability* Reachability::instance()
{
    static Reachability* monitor = new Reachability();
    return monitor;
}

Reachability::Reachability()
{
    // The first instance call may come from another thread, so the object moves to the
    // application's; the application object must exist by then.
    moveToThread(QCoreApplication::instance()->thread());
}

Reachability::Status Reachability::readStatus() const
{
    const QString kind = DeviceProfile::networkKind().toLower();
    if (kind == QStringLiteral("wifi"))
        return Status::ReachableViaWiFi;
    if (kind == QStringLiteral("cellular"))
        return Status::ReachableViaWWAN;
    if (kind == QStringLiteral("none"))
        return Status::NotReachable;
    // Null while no backend is loaded, which startNotifier takes care of.
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return Status::ReachableViaWiFi;
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return Status::NotReachable;
    if (info->transportMedium() == QNetworkInformation::TransportMedium::Cellular)
        return Status::ReachableViaWWAN;
    return Status::ReachableViaWiFi;
}

Reachability::Status Reachability::currentReachabilityStatus() const
{
    return m_status;
}

void Reachability::startNotifier()
{
    if (!m_started) {
        m_started = true;
        const QString kind = DeviceProfile::networkKind().toLower();
        // A kind named by the profile decides readStatus alone, so there is no backend to load or
        // watch.
        if (kind != QStringLiteral("wifi") && kind != QStringLiteral("cellular") && kind != QStringLiteral("none")
            && QNetworkInformation::loadDefaultBackend()) {
            auto update = [this] {
                if (!m_testing)
                    report(readStatus());
            };
            connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this, update);
            connect(QNetworkInformation::instance(), &QNetworkInformation::transportMediumChanged, this, update);
        }
    }
    // Runs on each call, so a repeated start reports again without connecting twice. The flag is
    // checked when the call runs, since a test status may be set in between.
    MainThread::callLater(this, 0, [this] {
        if (!m_testing)
            report(readStatus());
    });
}

void Reachability::setStatusForTesting(Status status)
{
    m_testing = true;
    report(status);
}

void Reachability::report(Status status)
{
    // Stored before the signals, so a listener that asks for the current status gets the new one.
    m_status = status;
    emit statusChanged(status);
    NotificationCenter::defaultCenter()->postNotification(kReachabilityChanged, this);
}

} // namespace plat
