/*
 * Keeps the process-wide network state and answers from it whether the network may be used. An
 * instance that has called checkNetWork receives reachability changes, stores the new kind and
 * then either runs the registered action or shows a notice. The static queries read the atomics,
 * so they need no instance. The Wi-Fi-only choice lives both in the user defaults and in a cached
 * flag, while the open3G and openWifi flags are set by callers, independently of reachability.
 */
#include "core/setUtil.h"

#include "core/ShellHooks.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"

#include <atomic>

namespace {

// NotReported lasts until the first change arrives and is treated as connected, so nothing is
// blocked at launch.
enum class Kind { NotReported, WiFi, Cellular, None };

std::atomic<Kind> kind{Kind::NotReported};
std::atomic<bool> onlyOnWifi{false};
std::atomic<bool> open3G{false};
std::atomic<bool> openWifi{false};
std::atomic<bool> firstError{false};

} // namespace

setUtil::setUtil(QObject* parent) : QObject(parent) {}

setUtil::~setUtil()
{
    // The registered handler captures this object, so it must not outlive it.
    plat::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this));
}

bool setUtil::canConnectNet()
{
    switch (kind.load()) {
    case Kind::NotReported:
    case Kind::WiFi:
        return true;
    case Kind::Cellular:
        // Cellular counts as unusable when the user chose Wi-Fi only.
        return !onlyOnWifi;
    case Kind::None:
        return false;
    }
    return false;
}

bool setUtil::isOnly3G()
{
    return kind == Kind::Cellular;
}

bool setUtil::haveNetWork()
{
    return kind != Kind::None;
}

bool setUtil::onLine_3gState()
{
    // Before the first report this and online_wifiState both return true, while isOnly3G returns
    // false.
    return kind == Kind::NotReported || kind == Kind::Cellular;
}

bool setUtil::online_wifiState()
{
    return kind == Kind::NotReported || kind == Kind::WiFi;
}

void setUtil::setOnlyUserOnWifi(bool on)
{
    plat::UserDefaults::setValue(kOnlyUserOnWifiKey, on);
    plat::UserDefaults::synchronize();
    onlyOnWifi = on;
}

// Also refreshes the cached flag that canConnectNet reads. Until this or the setter runs, that
// flag is false whatever is saved.
bool setUtil::getOnlyUserOnWifi()
{
    const bool on = plat::UserDefaults::boolValue(kOnlyUserOnWifiKey, false);
    onlyOnWifi = on;
    return on;
}

void setUtil::setAutoCacheSong(bool on)
{
    plat::UserDefaults::setValue(kAutoCacheSongKey, on);
    plat::UserDefaults::synchronize();
}

bool setUtil::getAutoCacheSong()
{
    // On until the user has chosen otherwise.
    return plat::UserDefaults::boolValue(kAutoCacheSongKey, true);
}

void setUtil::open_3G(bool on) { open3G = on; }
bool setUtil::local_3gState() { return open3G; }
void setUtil::open_WIFI(bool on) { openWifi = on; }
bool setUtil::local_wifiState() { return openWifi; }
// Looks only at the two flags set by callers, so it is true until one is opened, whatever
// reachability reports.
bool setUtil::isOffline() { return !open3G && !openWifi; }
void setUtil::setError_counts(bool on) { firstError = on; }
bool setUtil::isFirst_netError() { return firstError; }

void setUtil::resetForTesting()
{
    kind = Kind::NotReported;
    onlyOnWifi = false;
    open3G = false;
    openWifi = false;
    firstError = false;
}

void setUtil::checkNetWork()
{
    auto* center = plat::NotificationCenter::defaultCenter();
    // Removed first, so that calling this again leaves one subscription.
    center->removeObserver(static_cast<const void*>(this), plat::Reachability::kReachabilityChanged, nullptr);
    center->addObserver(static_cast<const void*>(this), plat::Reachability::kReachabilityChanged, nullptr,
                        [this](const plat::Notification& note) { reachabilityChanged(note); });
    plat::Reachability::instance()->startNotifier();
}

void setUtil::setTarget_onActon(QObject* target, std::function<void()> action)
{
    _target = target;
    _action = std::move(action);
}

void setUtil::normAlertView_clickedButtonWithTitle_tag(const QString&, int)
{
    // Whichever button was pressed, the next loss of network may show the alert again.
    _isShow = false;
}

void setUtil::reachabilityChanged(const plat::Notification& note)
{
    const auto* monitor = static_cast<const plat::Reachability*>(note.sender);
    if (!monitor)
        return;
    // The kind is stored before anything else runs, so the action and canConnectNet see the new
    // state.
    switch (monitor->currentReachabilityStatus()) {
    case plat::Reachability::Status::ReachableViaWiFi:
        kind = Kind::WiFi;
        break;
    case plat::Reachability::Status::ReachableViaWWAN:
        kind = Kind::Cellular;
        break;
    case plat::Reachability::Status::NotReachable:
        kind = Kind::None;
        break;
    }
    // A registered action replaces all the handling below, including the notices and the unlocking
    // of the view.
    if (_target && _action) {
        _action();
        return;
    }
    if (canConnectNet())
        return;
    ShellHooks* shell = ShellHooks::instance();
    // The network is unusable here, so cellular means the Wi-Fi-only choice blocks it; otherwise
    // there is no connection.
    if (isOnly3G()) {
        shell->showLoading_noticeDetail_autoHidde(false, QStringLiteral("当前网络处于2G/3G状态,只在WiFi下使用"), true);
    } else if (!_isShow) {
        // Repeated changes while the alert is open don't stack up more alerts.
        _isShow = true;
        // The alert can outlive this object, so its callbacks check a guarded pointer.
        QPointer<setUtil> self(this);
        // Answered or ended from outside, it may show again.
        shell->showNormAlert(
            QStringLiteral("提示"), QStringLiteral("无法连接到网络，请检查您的网络设置"), {QStringLiteral("知道了")}, 0,
            [self](const QString& title, int tag) {
                if (self)
                    self->normAlertView_clickedButtonWithTitle_tag(title, tag);
            },
            [self](int) {
                if (self)
                    self->_isShow = false;
            });
    }
    // Reached only when the network is unusable: a loading display or locked view would otherwise
    // wait for an answer that can't come.
    shell->hiddeLoad_anyway();
    shell->unlockView();
}
