#pragma once

#include "core/CMDDelegate.h"
#include "core/UserManagerDelegate.h"
#include "navigation/RootViewController.h"
#include "platform/MainThread.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <memory>

class CMDHelper;

class setUtil;
namespace plat {
class Window;
}

// The application delegate: the launch sequence (analytics, stores, push
// registration, the first login, the advertisement request, the window and
// hub, the automatic caching of new tones), the saves whenever the program
// leaves the foreground, and what the system hands over: the push token,
// notifications, opened URLs.
class PallimorAppDelegate : public QObject, public CMDDelegate, public UserManagerDelegate
{
    Q_OBJECT
public:
    static inline const QString kLaunchRemoteNotificationKey =
        QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey");
    static inline const QString kLaunchLocalNotificationKey =
        QStringLiteral("UIApplicationLaunchOptionsLocalNotificationKey");
    static inline const QString kGtdiyScheme = QStringLiteral("gtdiy://");
    static constexpr int kFirstLoginDelayMs = 40000;
    static constexpr int kNetworkTargetDelayMs = 40000;
    static constexpr int kFaultwatchDelayMs = 2000;

    explicit PallimorAppDelegate(QObject* parent = nullptr);
    ~PallimorAppDelegate() override;

    // Connects the platform's life cycle, push service and opened URLs to the
    // entries below.
    void connectPlatform();

    bool application_didFinishLaunchingWithOptions(const QVariantMap& launchOptions);
    void doLogin();
    void analytics();
    void installFaultwatch();
    void delaySetActionOnNetworkChanged();
    void onNetworkChanged();

    void CallbackAfterLoginFinished() override;
    void CallbackAfterUserIconLoadFinished() override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void onCallBackGetMsgList();

    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    void applicationDidReceiveMemoryWarning() {}

    void application_didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token);
    void application_didFailToRegisterForRemoteNotificationsWithError(const QString& error);
    void application_didReceiveRemoteNotification(const QVariantMap& notification);
    void application_didReceiveLocalNotification(const QVariantMap& notification);

    bool application_handleOpenURL(const QString& url);
    bool application_openURL_sourceApplication_annotation(const QString& url, const QString& sourceApp);

    // The address book changed outside the program.
    void addressBookChanged();
    void showAlert_error(int code, const QString& text);

    plat::Window* window() const { return window_.get(); }
    RootViewController* viewController() const { return viewController_; }
    // Whether the first login has come back.
    static bool loginBack();
    // Tells the hub and the home page how to make the pages of the subsystems.
    static void registerPages();
    bool isFirstLoginPending() const { return loginCall_.isPending(); }

private:
    void closeHomeEdits();

    std::unique_ptr<plat::Window> window_;
    QPointer<RootViewController> viewController_;
    QPointer<setUtil> _setUtil;
    QPointer<CMDHelper> _cmdGetPartlist;
    plat::DelayedCall loginCall_;
};
