#pragma once

#include "platform/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <functional>

// May the network be used now? Remembers the connection kind the reachability
// monitor last reported, applies the user's only-on-Wi-Fi setting to it, and
// tells the user when the network cannot be used. The class operations may be
// called from any thread; the instance lives on the main thread.
class setUtil : public QObject
{
    Q_OBJECT
public:
    static inline const QString kOnlyUserOnWifiKey = QStringLiteral("_onlyUserOnWifi");
    static inline const QString kAutoCacheSongKey = QStringLiteral("_autoCacheSong");

    explicit setUtil(QObject* parent = nullptr);
    ~setUtil() override;

    static bool canConnectNet();
    static bool isOnly3G();
    static bool haveNetWork();
    static bool onLine_3gState();
    static bool online_wifiState();

    static void setOnlyUserOnWifi(bool on);
    static bool getOnlyUserOnWifi();
    static void setAutoCacheSong(bool on);
    static bool getAutoCacheSong();

    static void open_3G(bool on);
    static bool local_3gState();
    static void open_WIFI(bool on);
    static bool local_wifiState();
    static bool isOffline();
    static void setError_counts(bool on);
    static bool isFirst_netError();

    // Back to "not yet reported" with every flag off (a fresh process, for tests).
    static void resetForTesting();

    // Observes the reachability notification (anew) and starts the monitor.
    void checkNetWork();
    // From now on a change calls action instead of showing notices, while
    // target lives.
    void setTarget_onActon(QObject* target, std::function<void()> action);
    void normAlertView_clickedButtonWithTitle_tag(const QString& title, int tag);
    void reachabilityChanged(const plat::Notification& note);

private:
    QPointer<QObject> _target;
    std::function<void()> _action;
    bool _isShow = false;
};
