#pragma once

#include <QObject>
#include <QString>

namespace plat {

// Which network the phone has. When the device profile names a kind ("wifi",
// "cellular", "none") that is the answer; otherwise QNetworkInformation where
// the machine has a backend (Ethernet counts as Wi-Fi), else Wi-Fi. Every
// change is posted on the notification centre as kReachabilityChanged with
// the monitor as sender, on the main thread.
class Reachability : public QObject
{
    Q_OBJECT
public:
    enum class Status { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

    static inline const QString kReachabilityChanged = QStringLiteral("kNetworkReachabilityChangedNotification");

    static Reachability* instance();

    Status currentReachabilityStatus() const;
    // Starts reporting; the first report follows soon after, from the event loop.
    void startNotifier();
    // Tests and the profile: report this status now (posted synchronously).
    void setStatusForTesting(Status status);

signals:
    void statusChanged(plat::Reachability::Status status);

private:
    Reachability();
    Status readStatus() const;
    void report(Status status);

    Status m_status = Status::ReachableViaWiFi;
    bool m_started = false;
    bool m_testing = false;
};

} // namespace plat
