#pragma once

#include "IRootPage.h"
#include "PushBaseController.h"
#include "QzMenuController.h"
#include "RootViewHook.h"
#include "TrackInfo.h"
#include "ui/Action.h"

#include <QHash>
#include <QPointer>
#include <QVariant>

class MainViewController;

// The navigation hub: the page stack with the side-menu container at its
// bottom, the one keeper of the pages of every subsystem (each made on first
// use and kept), their openers, the stack queries and the fan-out of changes.
// Pages reach it only through IRootPage. A page that is not wired in yet
// (PageRegistry) is reported as not available and nothing opens.
class RootViewController : public PushBaseController, public IRootPage, public RootViewHook
{
    Q_OBJECT
public:
    explicit RootViewController(QObject* parent = nullptr);
    ~RootViewController() override;

    // The loaded hub, or null.
    static RootViewController* loaded();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Openers.
    void gotoRecordView(const TrackInfoPtr& trk) override;
    void gotoDIYController(const QVariant& marketingInfo);
    void gotoDIYByCustomDiy();
    void gotoDIYByActivityWith(const QVariant& activity);
    void gotoDIYByTrack(const TrackInfoPtr& trk);
    void gotoContactView(const TrackInfoPtr& trk) override;
    void gotoContactView_action(const plat::Action& action);
    void gotoContactViewOnAddFriend();
    void gotoLibHomeView();
    void gotoRingListController_trk(const TrackInfoPtr& trk);
    void gotoLocalHomeView();
    void gotoLocalHomeViewOnDown();
    void gotoColorRingMgrView() override;
    void gotoEditableColorRingRemoteMgrView();
    void gotoReplaceCRBTViewWithTrk_contacts_replaceType(const TrackInfoPtr& trk, const QVariantList& contacts,
                                                          int replaceType);
    void gotoSettingCRBTAfterDeletedViewWithTrk_contacts_replaceType(const TrackInfoPtr& trk,
                                                                    const QVariantList& contacts, int replaceType);
    void popToLibHome() override;
    void popToActivityDetail() override;
    void popToRingList() override;
    void gotoPictureHome_action(plat::ViewController* caller, const plat::Action& action);
    void gotoSettingView();
    void gotoInstallDebHome() override;
    void gotoWeiboShared_action_supController_content(const plat::Action& action, const QString& content);
    void gotoFriendDetailWithTid(int tid);
    void gotoFriendDetailWithRecID(int recordId);
    void popToFriendDetialWithRecID(int recordId);
    void gotoSinaWeibo_action_supController(const plat::Action& action);
    void gotoSinaWeibo();
    void gotoUserCenter_action(const plat::Action& action);
    void popToUserCenter();
    void gotoCheckTelWithActivity_action(const plat::Action& action);
    void gotoCheckTel_action(const plat::Action& action);
    void popToBindController_action(const plat::Action& action);
    void gotoBindController_action(const plat::Action& action);
    void gotoNotificationController_action_crbtInfo(const plat::Action& action, const QVariant& crbtInfo) override;
    void gotoZoZoraCenterController();
    void openInnerBrowser(const QString& address) override;
    plat::ViewController* innerViewController() const { return _innerViewController; }
    void popToDiy();
    void popToAccountHome();
    void gotoActivityExplain(const QVariant& activity);
    void gotoActivityDetail(const QVariant& activity);
    void gotoActivityCaseList();
    void popToPaymentHome_action_trk(const plat::Action& action, const TrackInfoPtr& trk);
    void popToPaymentHomeWithShowRules_action(const plat::Action& action);

    // Queries and getters.
    bool isLastController(const QString& className) const;
    bool isControllerExist(const QString& className) override;
    int controllerPostion(const QString& className) const;
    bool popToControllerBefore(const QString& className) override;
    QzMenuController* getMenuController() override;
    QzMenuController* menuController() { return getMenuController(); }
    MainViewController* getMainController() const { return _mainHome; }
    MainViewController* mainHome() const { return _mainHome; }
    plat::ViewController* libHome() { return keptPage(QStringLiteral("LibHomeController")); }
    plat::ViewController* getRingDiyController();
    plat::ViewController* getFriendDetail() override;
    void addLoadingView(QWidget* view);
    // The kept page of that class, made on first use; null when not wired in.
    plat::ViewController* keptPage(const QString& className);

    // Fan-out of changes.
    void userDidChange();
    void refreshWeiboState();
    void onUserLoaddingFinished();
    void addressChangeUpdate();
    void refreshTableView();
    void refreshUserCenterOrderInfo();
    void refreshDIYController() override;
    void myRingChange() {}
    void doShowHelpView() {}
    void onBgClick() {}
    void messageChange();

    // What the core services ask of the hub.
    void doSetMsgCount(int count) override;

    // Whether the contact picker may open (address-book access).
    bool changeABAddressBookGetAuthorizationStatus();

private:
    void layOut(plat::ViewController* page, bool fullScreen = false);
    plat::ViewController* pushKept(const QString& className, bool layout = true);
    plat::ViewController* popToKept(const QString& className);
    plat::ViewController* pushOrPopToKept(const QString& className);
    plat::ViewController* presentKept(const QString& className);
    // Binding a page to the caller's data waits for that page's class.
    void bindLater(const QString& call);

    MainViewController* _mainHome = nullptr;
    QzMenuController* _menuController = nullptr;
    QPointer<plat::ViewController> _accountHome;
    QPointer<plat::ViewController> _innerViewController;
    QHash<QString, QPointer<plat::ViewController>> kept_;
};
