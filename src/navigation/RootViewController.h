/*
 * Declares the object that the rest of the program calls to open, find and refresh pages, and that
 * owns the helpers working beside them. Calls come in through one of the base interfaces, on the
 * methods marked override, or from code that holds the concrete class, which alone sees the
 * others. Pages are named by class-name strings, and kept_ ties such a name to the page already
 * made for it. The helpers held by value live exactly as long as the hub, while the start-up chain
 * exists only once the view has loaded.
 */
#pragma once

#include "catalogue/MarketingInfo.h"
#include "core/RootViewHook.h"
#include "core/TrackInfo.h"
#include "core/UserManagerDelegate.h"
#include "crbt/pages/NotifyPageHub.h"
#include "crbt/UserCrbtSearchDelegate.h"
#include "navigation/CrbtStatePoll.h"
#include "navigation/PhoneNumberLookup.h"
#include "navigation/PictureHomeController.h"
#include "navigation/QzMenuController.h"
#include "navigation/StartupChain.h"
#include "navigation/UpdatePackageInstaller.h"
#include "navigation/WxMessenger.h"
#include "platform/ui/Action.h"
#include "platform/WXApiDelegate.h"
#include "shell/IRootPage.h"
#include "shell/PushBaseController.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <optional>

// Only pointers to these classes appear below, so declarations are enough here. Code that calls
// into such a page, or passes it on as a plat::ViewController, must include the page's own header,
// since the compiler can't see its bases from here.
class AccountHomeController;
class MainViewController;
class PageRingDIY;
class MessageBadge;

// The navigation hub: the page stack with the side-menu container at its
// bottom, the one keeper of the pages of every subsystem (each made on first
// use and kept), their openers, the stack queries and the fan-out of changes.
// Pages reach it only through IRootPage.
class RootViewController : public PushBaseController,
                           public IRootPage,
                           public NotifyPageHub,
                           public RootViewHook,
                           public UserCrbtSearchDelegate,
                           public UserManagerDelegate,
                           public plat::WXApiDelegate
{
    Q_OBJECT
public:
    explicit RootViewController(QObject* parent = nullptr);
    ~RootViewController() override;

    // The loaded hub, or null.
    static RootViewController* loaded();

    // The start-up chain is made here and its start() belongs at the end: the chain resizes the
    // hub's view and lays its screens over it, so the view and its contents have to be in place
    // first.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Openers.
    void gotoRecordView(const TrackInfoPtr& trk) override;
    // An empty optional means no advertisement. The start-up chain's openStudioForAd gives a
    // filled one, after the splash has closed.
    void gotoDIYController(const std::optional<MarketingInfo>& marketingInfo);
    void gotoDIYByCustomDiy();
    void gotoDIYByActivityWith(const QVariant& activity) override;
    void gotoDIYByTrack(const TrackInfoPtr& trk) override;
    void gotoContactView(const TrackInfoPtr& trk) override;
    void gotoContactView_action(QObject* target, std::function<void(int recordID)> action) override;
    void gotoContactViewOnAddFriend() override;
    void gotoLibHomeView() override;
    // The track may come from an advertisement link through StartupChain::trackOfLink. It is then
    // not null, but a link without a bar leaves its id and name at their defaults.
    bool gotoRingListController_trk(const TrackInfoPtr& trk) override;
    void gotoLocalHomeView() override;
    void gotoNewRingListController_trk(const TrackInfoPtr& column, plat::ViewController* parentPage) override;
    void gotoLocalHomeViewOnDown() override;
    void gotoColorRingMgrView() override;
    void gotoEditableColorRingRemoteMgrView() override;
    void gotoReplaceCRBTViewWithTrk_contacts_replaceType(const TrackInfoPtr& trk,
                                                          const QList<std::shared_ptr<ABContact>>& contacts,
                                                          int replaceType) override;
    void endPagesOfWork(const TrackInfoPtr& work) override;
    void gotoSettingCRBTAfterDeletedViewWithTrk_contacts_replaceType(const TrackInfoPtr& trk,
                                                                    const QList<std::shared_ptr<ABContact>>& contacts,
                                                                    int replaceType) override;
    void popToLibHome() override;
    void popToActivityDetail() override;
    void popToRingList() override;
    void gotoPictureHome_action(QObject* target, PictureHomeController::PictureAction action) override;
    void gotoSettingView();
    void gotoInstallDebHome() override;
    void gotoWeiboShared_action_supController_content(const plat::Action& action, const QString& content);
    // This takes a tid, while gotoFriendDetailWithRecID and popToFriendDetialWithRecID take a
    // record id. All are plain ints, so the compiler won't notice one passed for the other.
    void gotoFriendDetailWithTid(int tid) override;
    void gotoFriendDetailWithRecID(int recordId);
    void popToFriendDetialWithRecID(int recordId) override;
    void gotoSinaWeibo_action_supController(QObject* target, std::function<void(const QString&)> action) override;
    void gotoSinaWeibo();
    void gotoUserCenter_action(const plat::Action& action);
    void popToUserCenter();
    void gotoCheckTelWithActivity_action(const plat::Action& action) override;
    void gotoCheckTel_action(const plat::Action& action) override;
    void popToBindController_action(const plat::Action& action);
    void gotoBindController_action(const plat::Action& action) override;
    void gotoNotificationController_action_crbtInfo(const plat::Action& action, const QVariant& crbtInfo) override;
    void gotoZoZoraCenterController() override;
    void openInnerBrowser(const QString& address) override;
    // Reads null again once the page has been destroyed, because the field is a QPointer. Ask for
    // it each time instead of storing the result.
    plat::ViewController* innerViewController() const { return _innerViewController; }
    void popToDiy() override;
    void popToAccountHome() override;
    void gotoActivityExplain(const QVariant& activity) override;
    void gotoActivityDetail(const QVariant& activity) override;
    void gotoActivityCaseList();
    void popToPaymentHome_action_trk(const plat::Action& action, const TrackInfoPtr& trk) override;
    void popToPaymentHomeWithShowRules_action(const plat::Action& action);

    // Queries and getters.
    bool isLastController(const QString& className) const;
    // Class names are passed as strings here and in the queries around it, so a misspelt or
    // renamed class still compiles. Search for the quoted name when renaming a page.
    bool isControllerExist(const QString& className) override;
    int controllerPostion(const QString& className) const;
    bool popToControllerBefore(const QString& className) override;
    QzMenuController* getMenuController() override;
    QzMenuController* menuController() { return getMenuController(); }
    void setMenuEnable(bool enabled) override;
    void setHomeMenuButtonEnabled(bool enabled) override;
    MainViewController* getMainController() const { return _mainHome; }
    MainViewController* mainHome() const { return _mainHome; }
    // Not a plain getter: keptPage makes the page when there is none yet, so merely asking can
    // build it. The result can also be null.
    plat::ViewController* libHome() { return keptPage(QStringLiteral("LibHomeController")); }
    plat::ViewController* getRingDiyController();
    void clearRingDiyFileName() override;
    // The opening is handed over as a callback and may run after this call has returned. Capture
    // by value, not by reference to locals, and put whatever must follow the opening inside it.
    void leaveStudioThen(std::function<void()> open) override;
    plat::ViewController* getFriendDetail() override;
    void addLoadingView(QWidget* view);
    // The kept page of that class, made on first use; null when not wired in.
    plat::ViewController* keptPage(const QString& className);

    // Fan-out of changes.
    void userDidChange();
    void refreshWeiboState() override;
    void onUserLoaddingFinished();
    void addressChangeUpdate();
    void refreshTableView() override;
    void refreshUserCenterOrderInfo() override;
    void gotoUserCenterAfterLogined() override;
    void refreshDIYController() override;
    void myRingChange() {}
    void doShowHelpView() {}
    void onBgClick() {}
    void messageChange();

    // What the core services ask of the hub.
    void doSetMsgCount(int count) override;

    // The update package, the start-up chain, the ring-back tone state poll,
    // the phone-number lookup and the messaging app.
    void doExcuteUpdateVersion_updateAddress(int isupdate, const QString& address);
    void removeFeaturesView();
    void doStartTimerOnSearchCrbt() override;
    void doStopTimerOnSearchCrbt() override;
    void Callback_SearchCrbtStateFinished_isDiy(bool isCrbt, bool isDiy) override;
    void doBindPhoneWithImsi();
    void doSendWxText_text_wxScene(WxReplyReceiver* page, const QString& text, int scene);
    void doSendWxText_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene);
    void doSendWxMusic_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene) override;
    void doSendWxShare_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene) override;
    void onReq(const QVariantMap& request) override;
    // The messaging app's answer to a doSendWx call arrives here later. The send methods return
    // nothing, so their return says nothing about success.
    void onResp(const QVariantMap& response) override;
    // Null until the hub's view has loaded, unlike the two getters below, which return references
    // to members that are there from construction on.
    StartupChain* startupChain() { return m_startup.get(); }
    CrbtStatePoll& crbtPoll() { return m_crbtPoll; }
    UpdatePackageInstaller& updateInstaller() { return m_update; }

    // Whether the contact picker may open (address-book access).
    bool changeABAddressBookGetAuthorizationStatus();

private:
    void layOut(plat::ViewController* page, bool fullScreen = false);
    // Gets its page by name as keptPage does, so callers must be ready for null when the class is
    // not wired in.
    plat::ViewController* pushKept(const QString& className, bool layout = true);
    // The one studio pushed (or popped to) and bound once the work it holds is settled.
    void pushStudioThen(std::function<void(PageRingDIY*)> bind);
    // A page under another page opens nothing over it and changes nothing
    // there: it only goes back to pages under it.
    bool mayReach(plat::ViewController* page) const;
    plat::ViewController* popToKept(const QString& className);
    plat::ViewController* pushOrPopToKept(const QString& className);
    plat::ViewController* presentKept(const QString& className);

    // A plain pointer, like the menu controller below: it does not turn null when its object is
    // destroyed, so the object must outlive its use here or the field must be reset by hand.
    MainViewController* _mainHome = nullptr;
    QzMenuController* _menuController = nullptr;
    QPointer<AccountHomeController> _accountHome;
    QPointer<plat::ViewController> _innerViewController;
    // A page destroyed elsewhere leaves its key behind with a null pointer. Test the value, not
    // whether the key is present, before treating a page as made.
    QHash<QString, QPointer<plat::ViewController>> kept_;
    // Its destructor cancels a running unpack and waits for the worker thread, so destroying the
    // hub can block until the current package entry is done.
    UpdatePackageInstaller m_update;
    // Must go before the hub's view does: the chain deletes its overlays through plain pointers,
    // and a view destroyed first would already have taken them along as its children.
    std::unique_ptr<StartupChain> m_startup; // on the hub's view, made when it loads
    CrbtStatePoll m_crbtPoll;
    // Gets the hub's address before the hub's constructor body has run. The base classes are built
    // by then, but members declared below this one are not.
    PhoneNumberLookup m_phoneLookup{this};
    WxMessenger m_wx;
    MessageBadge* viewMsgCount = nullptr;
};
