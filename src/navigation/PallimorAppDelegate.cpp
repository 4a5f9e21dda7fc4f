/*
 * Drives the application from launch to exit: it wires platform signals to handlers, loads the
 * stored lists, builds the window and root controller, and starts the first login. Login can be
 * set off by the push token's arrival, a failed registration, a timer or a network change, and
 * these all meet in doLogin. Server replies come back through CMDCallback_data_cmd and the login
 * callbacks, which pass results on to the root controller. That controller is created late in the
 * launch, so handlers check it for null before using it. Leaving the foreground writes the stores
 * back to disk.
 */
#include "navigation/PallimorAppDelegate.h"

#include "account/MsgList.h"
#include "account/pages/AccountHomeController.h"
#include "account/pages/BindViewController.h"
#include "account/pages/CheckTelController.h"
#include "account/pages/UserCenterController.h"
#include "account/pages/WeiboLoginController.h"
#include "account/pages/WeiboShareController.h"
#include "account/pages/ZetWebViewController.h"
#include "account/pages/ZoZoraCenterController.h"
#include "catalogue/MarketingManager.h"
#include "catalogue/pages/ActivityCaseListController.h"
#include "catalogue/pages/ActivityDetailController.h"
#include "catalogue/pages/ActivityExplainController.h"
#include "catalogue/pages/ActivityHomeController.h"
#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/LocalLibHomeController.h"
#include "catalogue/pages/RingListController.h"
#include "contacts/ContactData.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Faultwatch.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/setUtil.h"
#include "core/StateSavers.h"
#include "core/TrackInfo.h"
#include "core/UserInfo.h"
#include "core/UserManager.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTServiceHooks.h"
#include "crbt/pages/ColorRingMainMgrController.h"
#include "crbt/pages/CRBTReplaceController.h"
#include "crbt/pages/CRBTSettingAfterDeletedController.h"
#include "crbt/pages/NotificationViewController.h"
#include "crbt/pages/PaymentController.h"
#include "crbt/pages/UploadAlertHook.h"
#include "crbt/UploadList.h"
#include "crbt/WithdrawalList.h"
#include "navigation/MainViewController.h"
#include "navigation/PageRegistry.h"
#include "navigation/PictureHomeController.h"
#include "navigation/RootViewController.h"
#include "platform/AddressBook.h"
#include "platform/Analytics.h"
#include "platform/AppLifecycle.h"
#include "platform/Bundle.h"
#include "platform/DemoDevice.h"
#include "platform/OpenUrlChannel.h"
#include "platform/Outside.h"
#include "platform/PushService.h"
#include "platform/Settings.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"
#include "platform/WeChat.h"
#include "playback/DownList.h"
#include "ringtones/pages/ContactHomeController.h"
#include "ringtones/pages/FriendDetailController.h"
#include "ringtones/pages/FriendManagerController.h"
#include "ringtones/pages/InstallDebController.h"
#include "shell/PageBase.h"
#include "shell/VJDialog.h"
#include "studio/pages/PageRingDIY.h"

#include <QDir>
#include <QUrl>

namespace {

// Becomes true when a login has finished, and nothing here sets it back. Until then a network
// change may start another login.
bool firstLoginBack = false;
// This and newVersion are filled from a successful check_in reply and handed to the root
// controller in the same step.
int updateForced = 0;
QString newVersion;

// Anything that is not a map, an invalid value included, becomes an empty map, so nested lookups
// in replies and notifications fall through to defaults instead of failing.
QVariantMap mapOf(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

} // namespace

PallimorAppDelegate::PallimorAppDelegate(QObject* parent) : QObject(parent) {}

// UserManager is a singleton and outlives this object, so a hold taken at launch is released here
// in case doLogin never ran. The controller is deleted in the body, while the window_ member still
// exists, since members are destroyed only afterwards.
PallimorAppDelegate::~PallimorAppDelegate()
{
    UserManager::instance()->holdBackgroundLogins(false);
    if (_cmdGetPartlist)
        _cmdGetPartlist->cancelConnect();
    delete viewController_.data();
}

bool PallimorAppDelegate::loginBack()
{
    return firstLoginBack;
}

// The push answers reach doLogin through these connections. Without them the first login would
// wait for the timer or a network change.
void PallimorAppDelegate::connectPlatform()
{
    auto* life = plat::AppLifecycle::instance();
    life->watchApplication();
    connect(life, &plat::AppLifecycle::willResignActive, this, &PallimorAppDelegate::applicationWillResignActive);
    connect(life, &plat::AppLifecycle::didEnterBackground, this, &PallimorAppDelegate::applicationDidEnterBackground);
    connect(life, &plat::AppLifecycle::willEnterForeground, this,
            &PallimorAppDelegate::applicationWillEnterForeground);
    connect(life, &plat::AppLifecycle::didBecomeActive, this, &PallimorAppDelegate::applicationDidBecomeActive);
    connect(life, &plat::AppLifecycle::willTerminate, this, &PallimorAppDelegate::applicationWillTerminate);

    auto* push = plat::PushService::instance();
    connect(push, &plat::PushService::didRegisterWithDeviceToken, this,
            &PallimorAppDelegate::application_didRegisterForRemoteNotificationsWithDeviceToken);
    connect(push, &plat::PushService::didFailToRegister, this,
            &PallimorAppDelegate::application_didFailToRegisterForRemoteNotificationsWithError);
    connect(push, &plat::PushService::didReceiveRemoteNotification, this,
            &PallimorAppDelegate::application_didReceiveRemoteNotification);

    connect(plat::OpenUrlChannel::instance(), &plat::OpenUrlChannel::urlOpened, this,
            &PallimorAppDelegate::application_openURL_sourceApplication_annotation);
}

// The names are the keys that callers pass to PageRegistry::make, so a name changed here must
// change there too; otherwise make logs a warning and returns null. LocalLibHomeController is
// added separately, just before the root controller is built.
void PallimorAppDelegate::registerPages()
{
    // The home page's library has no back button; the one the hub pushes has.
    PageRegistry::add(QStringLiteral("LibHomeController"), [](QObject* parent) {
        auto* page = new LibHomeController(!qobject_cast<MainViewController*>(parent));
        // The constructor was given no parent, so it is set here: the registry promises callers a
        // page owned by the parent they pass.
        page->setParent(parent);
        return page;
    });
    PageRegistry::add(QStringLiteral("RingListController"), [](QObject* parent) {
        auto* page = new RingListController;
        page->setParent(parent);
        return page;
    });
    PageRegistry::add(QStringLiteral("PictureHomeController"),
                      [](QObject* parent) { return new PictureHomeController(parent); });
    PageRegistry::add(QStringLiteral("ContactHomeController"),
                      [](QObject* parent) { return new ContactHomeController(parent); });
    PageRegistry::add(QStringLiteral("FriendManagerController"),
                      [](QObject* parent) { return new FriendManagerController(parent); });
    PageRegistry::add(QStringLiteral("FriendDetailController"),
                      [](QObject* parent) { return new FriendDetailController(parent); });
    PageRegistry::add(QStringLiteral("InstallDebController"),
                      [](QObject* parent) { return new InstallDebController(parent); });
    PageRegistry::add(QStringLiteral("ActivityHomeController"),
                      [](QObject* parent) { return new ActivityHomeController(parent); });
    PageRegistry::add(QStringLiteral("ActivityDetailController"),
                      [](QObject* parent) { return new ActivityDetailController(parent); });
    PageRegistry::add(QStringLiteral("ActivityExplainController"),
                      [](QObject* parent) { return new ActivityExplainController(parent); });
    PageRegistry::add(QStringLiteral("ActivityCaseListController"),
                      [](QObject* parent) { return new ActivityCaseListController(parent); });
    PageRegistry::add(QStringLiteral("PageRingDIY"), [](QObject* parent) { return new PageRingDIY(parent); });
    PageRegistry::add(QStringLiteral("AccountHomeController"),
                      [](QObject* parent) { return new AccountHomeController(parent); });
    PageRegistry::add(QStringLiteral("CheckTelController"), [](QObject* parent) { return new CheckTelController(parent); });
    PageRegistry::add(QStringLiteral("BindViewController"), [](QObject* parent) { return new BindViewController(parent); });
    PageRegistry::add(QStringLiteral("UserCenterController"),
                      [](QObject* parent) { return new UserCenterController(parent); });
    PageRegistry::add(QStringLiteral("CRBTSettingAfterDeletedController"),
                      [](QObject* parent) { return new CRBTSettingAfterDeletedController(parent); });
    PageRegistry::add(QStringLiteral("PaymentController"), [](QObject* parent) { return new PaymentController(parent); });
    PageRegistry::add(QStringLiteral("ColorRingMainMgrController"),
                      [](QObject* parent) { return new ColorRingMainMgrController(parent); });
    PageRegistry::add(QStringLiteral("CRBTReplaceController"),
                      [](QObject* parent) { return new CRBTReplaceController(parent); });
    PageRegistry::add(QStringLiteral("NotificationViewController"),
                      [](QObject* parent) { return new NotificationViewController(parent); });
    PageRegistry::add(QStringLiteral("ZetWebViewController"),
                      [](QObject* parent) { return new ZetWebViewController(parent); });
    PageRegistry::add(QStringLiteral("ZoZoraCenterController"),
                      [](QObject* parent) { return new ZoZoraCenterController(parent); });
    PageRegistry::add(QStringLiteral("WeiboLoginController"),
                      [](QObject* parent) { return new WeiboLoginController(parent); });
    PageRegistry::add(QStringLiteral("WeiboShareController"),
                      [](QObject* parent) { return new WeiboShareController(parent); });
}

// The steps depend on their order: hooks go in before user data is set, stored lists are loaded
// before requests whose replies consult them, and pages are registered before the root controller
// exists. Move a step only after checking what the later ones read.
bool PallimorAppDelegate::application_didFinishLaunchingWithOptions(const QVariantMap& launchOptions)
{
    // The server's first answers come after the first frame, not before it.
    plat::MainThread::holdUntilFirstFrame();
    registerPages();
    // 1, 2: the status bar is the window's; analytics, crash handlers later.
    analytics();
    plat::MainThread::callLater(this, kFaultwatchDelayMs, [this] { installFaultwatch(); });

    // The phone's own files (address book, call history) before anything
    // reads them; its built-in tones when a page first needs one.
    plat::DemoDevice::prepare({});
    // Before the user record is first set.
    CRBTServiceHooks::install();
    UploadAlertHook::install();
    ContactData::installHook();

    // 3
    plat::AddressBook::instance()->setChangeCallback(this, [this] { addressBookChanged(); });

    // 4
    if (Global::hasChangePath())
        QDir().mkpath(Global::getPathWithLibrary(QStringLiteral("VornKepSetup_Caches")));

    // 5
    LocalRecordManager::doLoadAll();
    // Loaded before step 15 asks for the track list, because the reply handler checks DownList.
    // With the list still empty, tracks fetched in an earlier run could be queued again.
    MsgList::instance()->loadByDisk();
    DownList::instance()->loadByDisk();
    Global::loadByDisk();
    UploadList::instance()->loadTrackByDisk();
    WithdrawalList::instance()->loadByDisk();

    // 6
    plat::MainThread::callLater(this, kNetworkTargetDelayMs, [this] { delaySetActionOnNetworkChanged(); });

    // 7, 8
    plat::PushService::instance()->registerForRemoteNotificationTypes(7);
    // Step 12 sets the number to 0, so this 1, or a badge taken from a launch notification in step
    // 9, lasts only for part of the launch.
    plat::Outside::setApplicationIconBadgeNumber(1);

    // 9
    if (launchOptions.contains(kLaunchRemoteNotificationKey))
        application_didReceiveRemoteNotification(mapOf(launchOptions.value(kLaunchRemoteNotificationKey)));
    else if (launchOptions.contains(kLaunchLocalNotificationKey))
        application_didReceiveLocalNotification(mapOf(launchOptions.value(kLaunchLocalNotificationKey)));

    // 10: the first server traffic waits for the push token, at most 40 s;
    // the requests of the launch start no login of their own meanwhile.
    UserManager::instance()->holdBackgroundLogins(true);
    // The handle is kept so that doLogin can cancel the timer when a push answer or a network
    // change gets there first.
    loginCall_ = plat::MainThread::callLater(this, kFirstLoginDelayMs, [this] { doLogin(); });

    // 11: the advertisement lists of the last launch, and a fresh fetch.
    const QSize screen = Global::currentDeviceScreen();
    MarketingManager::instance()->doGetAdList_width_height_isCache(nullptr, screen.width(), screen.height(), true);

    // 12
    plat::Outside::setApplicationIconBadgeNumber(0);

    // 13
    window_ = std::make_unique<plat::Window>();
    window_->setWindowTitle(Global::displayName());
    PageRegistry::add(QStringLiteral("LocalLibHomeController"), [](QObject* p) { return new LocalLibHomeController(p); });
    // Created without a parent, so this object owns it and deletes it in the destructor.
    viewController_ = new RootViewController();
    window_->addView(viewController_->view(), plat::Window::Level::Page);
    window_->makeKeyAndVisibleNow();

    // 14
    plat::WeChat::registerApp(plat::Settings::value(QStringLiteral("wxappid")));

    // 15
    if (setUtil::getAutoCacheSong()) {
        // The member holds one request at a time, so an earlier one is cancelled before its
        // pointer is overwritten. The new request names this object as its target, and the
        // get_partlist branch of CMDCallback_data_cmd handles the reply.
        if (_cmdGetPartlist)
            _cmdGetPartlist->cancelConnect();
        _cmdGetPartlist =
            CMDs::CMD_get_partlist_superiorid_level_type_childobjtype_sptype_purview_start_records_isCache_hasCache(
                this, QStringLiteral("-1"), -1, 4, 4, -1, -1, 0, -1, true, true);
    }
    // Called directly so that _setUtil exists when the launch ends; the delayed call of step 6
    // needs it.
    applicationDidBecomeActive();
    return true;
}

void PallimorAppDelegate::analytics()
{
    auto* tracker = plat::Analytics::instance();
    tracker->startTrackerWithAccountID_dispatchPeriod(plat::Settings::value(QStringLiteral("gaaccount")), 10);
    // Encoding keeps a carrier name from breaking the key=value text: "A&B" becomes "A%26B". The
    // result is plain ASCII, so fromLatin1 loses nothing. The three values must go through one arg
    // call, which substitutes in a single pass; with chained calls the "%26" inside the name could
    // be taken for a place marker.
    const QString carrier = QString::fromLatin1(QUrl::toPercentEncoding(Global::curCarrierName()));
    tracker->setReferrer(QStringLiteral("utm_campaign=%1&utm_source=%2&utm_medium=%3")
                             .arg(carrier, Global::getAppId(),
                                  plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString()));
}

void PallimorAppDelegate::installFaultwatch()
{
    InstallFaultwatch();
}

// Runs after a delay, by which time the launch has created _setUtil. If it is gone, nothing is
// connected.
void PallimorAppDelegate::delaySetActionOnNetworkChanged()
{
    if (_setUtil)
        _setUtil->setTarget_onActon(this, [this] { onNetworkChanged(); });
}

// Retries the login for as long as none has finished and the network can be reached. Separately, a
// logged-in user whose istruemobile is not 1, or who has no user record, is sent to phone binding.
void PallimorAppDelegate::onNetworkChanged()
{
    if (!firstLoginBack && setUtil::canConnectNet())
        doLogin();
    const auto user = Global::getUserInfo();
    if (Global::isLogined() && (!user || user->istruemobile() != 1) && viewController_)
        viewController_->doBindPhoneWithImsi();
}

// Can run more than once, for example from the push answer and later from a network change. A user
// already logged in only has the messages fetched; otherwise UserManager logs in and reports to
// this object as its target.
void PallimorAppDelegate::doLogin()
{
    // Whichever trigger comes first stops the launch timer, so the timer does not start the same
    // work again.
    loginCall_.cancel();
    // The token is empty when no registration has ever stored one, and check_in is sent all the
    // same.
    const QString token = plat::UserDefaults::stringValue(Global::kPushTokenKey);
    CMDs::CMD_record_point_upload_point(nullptr, QStringLiteral("1"));
    CMDs::CMD_check_in_token(this, token);
    if (Global::isLogined())
        MsgList::instance()->getMsgListCallBack_action(plat::Action::of(this, &PallimorAppDelegate::onCallBackGetMsgList));
    else
        UserManager::instance()->doLogin(this);
    // Only now: the statistics point above would start a login of its own.
    UserManager::instance()->holdBackgroundLogins(false);
}

// Marks the first login as done, which ends the retries in onNetworkChanged, and then refreshes
// the root controller. The user record may be null even here: the ring list then is not fetched,
// while phone binding is still offered.
void PallimorAppDelegate::CallbackAfterLoginFinished()
{
    MsgList::instance()->updateMessage_action(plat::Action::of(this, &PallimorAppDelegate::onCallBackGetMsgList));
    firstLoginBack = true;
    if (viewController_)
        viewController_->onUserLoaddingFinished();
    const auto user = Global::getUserInfo();
    if (user && user->iscrbt())
        CRBTManager::instance()->doGetColorRingList(2);
    if ((!user || user->istruemobile() != 1) && viewController_)
        viewController_->doBindPhoneWithImsi();
}

// The icon arrives separately from the login, so the same refresh runs once more to show it.
void PallimorAppDelegate::CallbackAfterUserIconLoadFinished()
{
    if (viewController_)
        viewController_->onUserLoaddingFinished();
}

// Both message paths end here: the fetch for a user already logged in and the update after a fresh
// login.
void PallimorAppDelegate::onCallBackGetMsgList()
{
    Global::setMessageUnreadCount(Global::getMessageUnreadCount());
    if (viewController_)
        viewController_->messageChange();
}

// All replies addressed to this object arrive here and are told apart by cmd. A missing code reads
// as 0, so check_in and get_information act only on an explicit 1. The get_partlist branch does
// not look at the code and relies on the list itself.
void PallimorAppDelegate::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    const QVariantMap reply = mapOf(data);
    const int code = reply.value(QStringLiteral("code")).toInt();
    const QVariantMap body = mapOf(reply.value(QStringLiteral("data")));
    if (cmd == QStringLiteral("check_in")) {
        if (code == 1) {
            Global::saveCheckinSuccessed();
            newVersion = body.value(QStringLiteral("updateaddress")).toString();
            updateForced = body.value(QStringLiteral("isupdate")).toInt();
            if (viewController_)
                viewController_->doExcuteUpdateVersion_updateAddress(updateForced, newVersion);
        }
    } else if (cmd == QStringLiteral("get_information")) {
        if (code == 1) {
            QVariantMap texts;
            for (const QVariant& entry : body.value(QStringLiteral("list")).toList()) {
                const QVariantMap item = mapOf(entry);
                // Entries without a code are skipped, and of two entries with the same code the
                // later one wins.
                if (item.contains(QStringLiteral("code")))
                    texts.insert(item.value(QStringLiteral("code")).toString(), item.value(QStringLiteral("content")));
            }
            // An empty result leaves the user's present descriptions in place.
            if (const auto user = Global::getUserInfo(); user && !texts.isEmpty())
                user->setDicAllDescription(texts);
        }
    } else if (cmd == QStringLiteral("get_partlist")) {
        // The first three tracks not yet downloaded, in list order.
        QList<TrackInfoPtr> queue;
        for (const TrackInfoPtr& track : TrackInfo::getListRingJson(body.value(QStringLiteral("list")))) {
            // Counts queued tracks, not visited ones. If the first two of six are already
            // downloaded, tracks three to five are queued.
            if (queue.size() == 3)
                break;
            if (!DownList::instance()->isDownload(track))
                queue.append(track);
        }
        if (!queue.isEmpty())
            DownList::instance()->doDownItems(queue);
    }
    // Freed for every cmd, unknown ones included. Deletion is put off to the event loop because
    // the request may still be on the call stack.
    if (request)
        request->deleteLater();
}

void PallimorAppDelegate::closeHomeEdits()
{
    if (viewController_ && viewController_->mainHome())
        viewController_->mainHome()->didEditItems();
}

// Home edits are closed before anything is written, so that changes they make to the stores are
// part of this save.
void PallimorAppDelegate::applicationWillResignActive()
{
    closeHomeEdits();
    Global::saveToDisk();
    DownList::instance()->saveToDisk();
    StateSavers::save(StateSavers::Store::MsgList);
    Global::saveCheckDate(QString());
    LocalRecordManager::doSaveAll();
    StateSavers::save(StateSavers::Store::UploadList);
    plat::Outside::setApplicationIconBadgeNumber(0);
}

// Writes the same stores as applicationWillResignActive, in another order. A store added to one of
// the two belongs in the other as well; applicationWillTerminate runs only the resign pass.
void PallimorAppDelegate::applicationDidEnterBackground()
{
    closeHomeEdits();
    LocalRecordManager::doSaveAll();
    Global::saveToDisk();
    DownList::instance()->saveToDisk();
    StateSavers::save(StateSavers::Store::MsgList);
    Global::saveCheckDate(QString());
    StateSavers::save(StateSavers::Store::UploadList);
    plat::Outside::setApplicationIconBadgeNumber(0);
}

// Repeats the network check at once; the platform's own didBecomeActive signal may run it again.
void PallimorAppDelegate::applicationWillEnterForeground()
{
    plat::Outside::setApplicationIconBadgeNumber(0);
    applicationDidBecomeActive();
}

// Each activation replaces the checker, so repeated calls never leave two alive. On the first call
// the pointer is null, and deleting null does nothing.
void PallimorAppDelegate::applicationDidBecomeActive()
{
    delete _setUtil.data();
    _setUtil = new setUtil(this);
    _setUtil->checkNetWork();
}

void PallimorAppDelegate::applicationWillTerminate()
{
    // On the phone the end comes from the background, just after a save of
    // everything; here a closed window or a signal ends the program from
    // anywhere, so the same pass runs (it stamps the end time too).
    applicationWillResignActive();
}

// The token is stored before doLogin, which reads it back from the user defaults to send it with
// check_in.
void PallimorAppDelegate::application_didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token)
{
    QString text = plat::PushService::description(token);
    // Drops the first and last character, the brackets around the description: "<ab12>" becomes
    // "ab12".
    text = text.mid(1, text.size() - 2);
    plat::UserDefaults::setValue(Global::kPushTokenKey, text);
    plat::UserDefaults::synchronize();
    doLogin();
}

// Without a new token the login goes ahead at once instead of waiting for the timer, using
// whatever token was stored earlier.
void PallimorAppDelegate::application_didFailToRegisterForRemoteNotificationsWithError(const QString&)
{
    doLogin();
}

// Also called during launch, before the root controller exists, so it touches no page. A
// notification without "aps" or "badge" reads as 0 and clears the icon's number.
void PallimorAppDelegate::application_didReceiveRemoteNotification(const QVariantMap& notification)
{
    const int badge = mapOf(notification.value(QStringLiteral("aps"))).value(QStringLiteral("badge")).toInt();
    Global::setMsgCount(badge);
    plat::Outside::setApplicationIconBadgeNumber(badge);
}

void PallimorAppDelegate::application_didReceiveLocalNotification(const QVariantMap& notification)
{
    if (!notification.isEmpty())
        plat::Outside::setApplicationIconBadgeNumber(0);
}

// The root controller is passed along to receive what WeChat reports; it may still be null this
// early.
bool PallimorAppDelegate::application_handleOpenURL(const QString& url)
{
    return plat::WeChat::handleOpenURL(url, viewController_);
}

// Returns whether the URL was taken. Links outside the gtdiy scheme go to WeChat, whose answer is
// returned. A gtdiy link is refused while a forced prompt is up, and then nothing is stored.
bool PallimorAppDelegate::application_openURL_sourceApplication_annotation(const QString& url,
                                                                          const QString& sourceApp)
{
    if (!url.startsWith(kGtdiyScheme))
        return application_handleOpenURL(url);
    // A forced update's prompt stays over everything, and nothing under it changes.
    if (VJDialog::anyOutlastsInterruptions())
        return false;
    // Stored first, because openSchemaURL takes no argument and reads the URL from the user
    // defaults. If the home page does not exist yet, the stored value stays there and true is
    // still returned.
    plat::UserDefaults::setValue(Global::kUrlKey, url);
    plat::UserDefaults::setValue(Global::kSourceAppIdKey, sourceApp);
    plat::UserDefaults::synchronize();
    // The features view is taken away before the link is acted on, so it does not cover what the
    // link opens.
    if (Global::hasShowNewFeatures() && viewController_)
        viewController_->removeFeaturesView();
    if (viewController_ && viewController_->getMainController())
        viewController_->getMainController()->openSchemaURL();
    return true;
}

void PallimorAppDelegate::addressBookChanged()
{
    if (viewController_)
        viewController_->addressChangeUpdate();
}

void PallimorAppDelegate::showAlert_error(int code, const QString& text)
{
    // Code 404 with text "x" reads "404ERROR:x". The number is substituted first and cannot bring
    // in a place marker of its own, so the text lands at %2.
    PageBase::showNormAlert_message_btnTitle(QStringLiteral("标题"), QStringLiteral("%1ERROR:%2").arg(code).arg(text),
                                             QStringLiteral("OK"));
}
