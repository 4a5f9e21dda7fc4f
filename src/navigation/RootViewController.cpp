#include "RootViewController.h"

#include "CMDs.h"
#include "Global.h"
#include "LocalLibHomeController.h"
#include "LocalRecordManager.h"
#include "MainViewController.h"
#include "PageRegistry.h"
#include "PlaceholderController.h"
#include "PlayUtil.h"
#include "ui/ImageView.h"

using plat::ViewController;

namespace {

RootViewController* loadedHub = nullptr;

} // namespace

RootViewController::RootViewController(QObject* parent) : PushBaseController(parent) {}

RootViewController::~RootViewController()
{
    if (_innerViewController && !isExists(_innerViewController))
        delete _innerViewController.data();
    if (loadedHub == this) {
        loadedHub = nullptr;
        IRootPage::set_root(nullptr);
        RootViewHook::setInstance(nullptr);
    }
}

RootViewController* RootViewController::loaded()
{
    return loadedHub;
}

void RootViewController::viewDidLoad()
{
    PushBaseController::viewDidLoad();
    loadedHub = this;
    IRootPage::set_root(this);
    RootViewHook::setInstance(this);

    const qreal h = Global::maxContentScreenHeight();
    view()->setFrame(QRectF(0, 20, 320, h));
    auto* bg = new plat::ImageView(view(), QRectF(0, 0, 320, h));
    bg->setImageNamed(Global::isIPhone5() ? QStringLiteral("bg-568h@2x.png") : QStringLiteral("bg.png"));
    bg->lower();

    Global::setSetupCategory(3);
    Global::setEditRingtoneState(false);

    _mainHome = new MainViewController(this);
    _accountHome = keptPage(QStringLiteral("AccountHomeController"));
    _menuController = new QzMenuController(this);
    _menuController->initWithRootViewController(_mainHome);
    // The menu needs a left page to slide to; until the account home is wired
    // in, a placeholder of it stands there.
    _menuController->setLeftViewController(_accountHome ? _accountHome.data()
                                                        : new PlaceholderController(QStringLiteral("我的"), QzMenuController::openX, this));
    doPushViewController_animated(_menuController, false);
    if (Global::getSystemVersionFirstNumber() < 5)
        _mainHome->viewDidAppear(false);
    // The library home's data and the start-up chain come with their pages.
    if (libHome())
        bindLater(QStringLiteral("LibHomeController::doLoadData"));
    PageRegistry::notAvailable(QStringLiteral("start-up chain"));
}

void RootViewController::viewDidAppear(bool animated)
{
    PushBaseController::viewDidAppear(animated);
    Global::trackPageview(QStringLiteral("设置"));
}

// ---------------------------------------------------------------- pages

ViewController* RootViewController::keptPage(const QString& className)
{
    QPointer<ViewController>& slot = kept_[className];
    if (!slot)
        slot = PageRegistry::make(className, this);
    return slot;
}

void RootViewController::bindLater(const QString& call)
{
    PageRegistry::notAvailable(call);
}

void RootViewController::layOut(ViewController* page, bool fullScreen)
{
    const qreal h = fullScreen ? Global::maxScreenHeight() : Global::maxContentScreenHeight();
    page->view()->setFrame(QRectF(0, 0, 320, h));
}

ViewController* RootViewController::pushKept(const QString& className, bool layout)
{
    ViewController* page = keptPage(className);
    if (!page)
        return nullptr;
    if (layout)
        layOut(page);
    doPushViewController_animated(page, true);
    return page;
}

ViewController* RootViewController::popToKept(const QString& className)
{
    // A page never made, or not stacked, is made and pushed: going back to
    // it must not drop the pages below.
    ViewController* page = keptPage(className);
    if (!page)
        return nullptr;
    if (isExists(page)) {
        doPopToViewController_animated(page, true);
    } else {
        layOut(page);
        doPushViewController_animated(page, true);
    }
    return page;
}

ViewController* RootViewController::pushOrPopToKept(const QString& className)
{
    ViewController* page = keptPage(className);
    if (!page)
        return nullptr;
    if (isExists(page)) {
        doPopToViewController_animated(page, true);
        return nullptr;
    }
    layOut(page);
    doPushViewController_animated(page, true);
    return page;
}

ViewController* RootViewController::presentKept(const QString& className)
{
    ViewController* page = keptPage(className);
    if (!page)
        return nullptr;
    layOut(page);
    doPresentModalViewController_animated(page, true);
    return page;
}

// ---------------------------------------------------------------- openers

void RootViewController::gotoRecordView(const TrackInfoPtr&)
{
    if (pushKept(QStringLiteral("PageRingDIY")))
        bindLater(QStringLiteral("PageRingDIY::bindData"));
}

void RootViewController::gotoDIYController(const QVariant&)
{
    if (pushKept(QStringLiteral("PageRingDIY")))
        bindLater(QStringLiteral("PageRingDIY::bindDataByMarketing"));
}

void RootViewController::gotoDIYByCustomDiy()
{
    if (pushKept(QStringLiteral("PageRingDIY")))
        bindLater(QStringLiteral("PageRingDIY::bindDataByCustomDiy"));
}

void RootViewController::gotoDIYByActivityWith(const QVariant&)
{
    if (pushKept(QStringLiteral("PageRingDIY")))
        bindLater(QStringLiteral("PageRingDIY::bindDataByActivity"));
}

void RootViewController::gotoDIYByTrack(const TrackInfoPtr&)
{
    if (pushKept(QStringLiteral("PageRingDIY")))
        bindLater(QStringLiteral("PageRingDIY::bindDataByShare"));
}

bool RootViewController::changeABAddressBookGetAuthorizationStatus()
{
    // The address book's authorisation comes with the contacts service.
    bindLater(QStringLiteral("address-book authorisation"));
    return true;
}

void RootViewController::gotoContactView(const TrackInfoPtr&)
{
    if (changeABAddressBookGetAuthorizationStatus() && pushKept(QStringLiteral("ContactHomeController")))
        bindLater(QStringLiteral("ContactHomeController::bindData"));
}

void RootViewController::gotoContactView_action(const plat::Action&)
{
    if (changeABAddressBookGetAuthorizationStatus() && pushKept(QStringLiteral("ContactHomeController")))
        bindLater(QStringLiteral("ContactHomeController::bindData_action"));
}

void RootViewController::gotoContactViewOnAddFriend()
{
    if (changeABAddressBookGetAuthorizationStatus() && pushKept(QStringLiteral("ContactHomeController")))
        bindLater(QStringLiteral("ContactHomeController::bindData"));
}

void RootViewController::gotoLibHomeView()
{
    if (pushKept(QStringLiteral("LibHomeController")))
        bindLater(QStringLiteral("LibHomeController::doLoadData"));
}

void RootViewController::gotoRingListController_trk(const TrackInfoPtr&)
{
    if (pushKept(QStringLiteral("RingListController")))
        bindLater(QStringLiteral("RingListController::bindData"));
}

void RootViewController::gotoLocalHomeView()
{
    if (auto* page = qobject_cast<LocalLibHomeController*>(pushKept(QStringLiteral("LocalLibHomeController"))))
        page->doLoadData();
}

void RootViewController::gotoLocalHomeViewOnDown()
{
    if (auto* page = qobject_cast<LocalLibHomeController*>(kept_.value(QStringLiteral("LocalLibHomeController"))))
        page->setFlagTag(0);
    gotoLocalHomeView();
}

void RootViewController::gotoColorRingMgrView()
{
    // Made before the carrier gate, which comes with the ring-back tone service.
    if (!keptPage(QStringLiteral("ColorRingMainMgrController")))
        return;
    bindLater(QStringLiteral("SPProc::onGotoColorRingMgrViewWithTarget_action_context"));
    if (pushOrPopToKept(QStringLiteral("ColorRingMainMgrController")))
        bindLater(QStringLiteral("ColorRingMainMgrController::doLoadData"));
}

void RootViewController::gotoEditableColorRingRemoteMgrView()
{
    gotoColorRingMgrView();
    if (kept_.value(QStringLiteral("ColorRingMainMgrController")))
        bindLater(QStringLiteral("ColorRingMainMgrController::btnNavClick"));
}

void RootViewController::gotoReplaceCRBTViewWithTrk_contacts_replaceType(const TrackInfoPtr&, const QVariantList&, int)
{
    const QString page = QStringLiteral("CRBTReplaceController");
    if (!keptPage(page))
        return;
    popToKept(page);
    bindLater(page + QStringLiteral("::doLoadDataWithReplaceTrk_contacts_replaceType"));
}

void RootViewController::gotoSettingCRBTAfterDeletedViewWithTrk_contacts_replaceType(const TrackInfoPtr&,
                                                                                     const QVariantList&, int)
{
    const QString page = QStringLiteral("CRBTSettingAfterDeletedController");
    if (!keptPage(page))
        return;
    popToKept(page);
    bindLater(page + QStringLiteral("::doLoadDataWithReplaceTrk_contacts_replaceType"));
}

void RootViewController::popToLibHome()
{
    popToKept(QStringLiteral("LibHomeController"));
}

void RootViewController::popToActivityDetail()
{
    // Only to a page that exists.
    if (kept_.value(QStringLiteral("ActivityDetailController")))
        popToKept(QStringLiteral("ActivityDetailController"));
}

void RootViewController::popToRingList()
{
    popToKept(QStringLiteral("RingListController"));
}

void RootViewController::gotoPictureHome_action(ViewController*, const plat::Action&)
{
    if (ViewController* page = keptPage(QStringLiteral("PictureHomeController"))) {
        layOut(page, true);
        bindLater(QStringLiteral("PictureHomeController::loadData_action"));
    }
}

void RootViewController::gotoSettingView()
{
    if (_accountHome)
        doPushViewController_animated(_accountHome, true);
    else
        PageRegistry::notAvailable(QStringLiteral("AccountHomeController"));
}

void RootViewController::gotoInstallDebHome()
{
    if (Global::isJailBroken())
        pushKept(QStringLiteral("InstallDebController"));
}

void RootViewController::gotoWeiboShared_action_supController_content(const plat::Action&, const QString&)
{
    if (pushKept(QStringLiteral("WeiboShareController")))
        bindLater(QStringLiteral("WeiboShareController::bindData_action_content"));
}

void RootViewController::gotoFriendDetailWithTid(int)
{
    if (pushKept(QStringLiteral("FriendDetailController")))
        bindLater(QStringLiteral("FriendDetailController::bindData_templateInfo"));
}

void RootViewController::gotoFriendDetailWithRecID(int)
{
    if (pushKept(QStringLiteral("FriendDetailController")))
        bindLater(QStringLiteral("FriendDetailController::bindData_templateInfo"));
}

void RootViewController::popToFriendDetialWithRecID(int)
{
    if (popToKept(QStringLiteral("FriendDetailController")))
        bindLater(QStringLiteral("FriendDetailController::bindDataAndCreateTemplate"));
}

void RootViewController::gotoSinaWeibo_action_supController(const plat::Action&)
{
    if (pushKept(QStringLiteral("WeiboLoginController"), false))
        bindLater(QStringLiteral("WeiboLoginController::bindData_action"));
}

void RootViewController::gotoSinaWeibo()
{
    pushKept(QStringLiteral("WeiboLoginController"), false);
}

void RootViewController::gotoUserCenter_action(const plat::Action&)
{
    CMDs::CMD_record_point_upload_point(nullptr, QStringLiteral("30"));
    if (pushKept(QStringLiteral("UserCenterController")))
        bindLater(QStringLiteral("UserCenterController::bindData_action"));
}

void RootViewController::popToUserCenter()
{
    if (popToKept(QStringLiteral("UserCenterController")))
        bindLater(QStringLiteral("UserCenterController::bindData_action"));
}

void RootViewController::gotoCheckTelWithActivity_action(const plat::Action&)
{
    PlayUtil::pause();
    if (pushKept(QStringLiteral("CheckTelController")))
        bindLater(QStringLiteral("CheckTelController::bindDataWithActivity_action"));
}

void RootViewController::gotoCheckTel_action(const plat::Action&)
{
    PlayUtil::pause();
    if (pushKept(QStringLiteral("CheckTelController")))
        bindLater(QStringLiteral("CheckTelController::bindData_action"));
}

void RootViewController::popToBindController_action(const plat::Action&)
{
    if (ViewController* page = keptPage(QStringLiteral("BindViewController"))) {
        if (currentController() != page)
            bindLater(QStringLiteral("BindViewController::bindData_action_hasBack"));
        layOut(page);
        doPresentModalViewController_animated(page, true);
    }
}

void RootViewController::gotoBindController_action(const plat::Action&)
{
    ViewController* page = keptPage(QStringLiteral("BindViewController"));
    if (!page)
        return;
    if (currentController() != page) {
        layOut(page);
        doPushViewController_animated(page, true);
    }
    bindLater(QStringLiteral("BindViewController::bindData_action_hasBack"));
}

void RootViewController::gotoNotificationController_action_crbtInfo(const plat::Action&, const QVariant&)
{
    if (pushKept(QStringLiteral("NotificationViewController"), false))
        bindLater(QStringLiteral("NotificationViewController::doBindData_action_crbtInfo"));
}

void RootViewController::gotoZoZoraCenterController()
{
    if (keptPage(QStringLiteral("ZoZoraCenterController")))
        bindLater(QStringLiteral("ZoZoraCenterController::getOpenUrl"));
}

void RootViewController::openInnerBrowser(const QString&)
{
    // A fresh host for every address. The stack owns a host without a parent
    // and deletes it once it leaves; one that is not stacked goes now.
    if (_innerViewController && !isExists(_innerViewController))
        delete _innerViewController.data();
    _innerViewController = PageRegistry::make(QStringLiteral("ZetWebViewController"), nullptr);
    if (!_innerViewController)
        return;
    layOut(_innerViewController);
    doPushViewController_animated(_innerViewController, true);
    bindLater(QStringLiteral("ZetWebViewController::initWithURL"));
}

void RootViewController::popToDiy()
{
    popToKept(QStringLiteral("PageRingDIY"));
}

void RootViewController::popToAccountHome()
{
    if (_accountHome)
        popToKept(QStringLiteral("AccountHomeController"));
    else
        PageRegistry::notAvailable(QStringLiteral("AccountHomeController"));
}

void RootViewController::gotoActivityExplain(const QVariant&)
{
    PlayUtil::pause();
    if (pushKept(QStringLiteral("ActivityExplainController")))
        bindLater(QStringLiteral("ActivityExplainController::bindData"));
}

void RootViewController::gotoActivityDetail(const QVariant&)
{
    Global::setSetupCategory(3);
    PlayUtil::pause();
    if (pushKept(QStringLiteral("ActivityDetailController")))
        bindLater(QStringLiteral("ActivityDetailController::bindData"));
}

void RootViewController::gotoActivityCaseList()
{
    Global::setSetupCategory(3);
    PlayUtil::pause();
    if (pushKept(QStringLiteral("ActivityCaseListController")))
        bindLater(QStringLiteral("ActivityCaseListController::doLoadData"));
}

void RootViewController::popToPaymentHome_action_trk(const plat::Action&, const TrackInfoPtr&)
{
    if (presentKept(QStringLiteral("PaymentController")))
        bindLater(QStringLiteral("PaymentController::bindData_action_trk"));
}

void RootViewController::popToPaymentHomeWithShowRules_action(const plat::Action&)
{
    if (presentKept(QStringLiteral("PaymentController")))
        bindLater(QStringLiteral("PaymentController::bindDataWithShowRules_action"));
}

// ---------------------------------------------------------------- queries

bool RootViewController::isLastController(const QString& className) const
{
    const ViewController* top = lastController();
    return top && QLatin1String(top->metaObject()->className()) == className;
}

bool RootViewController::isControllerExist(const QString& className)
{
    return findController(className) >= 0;
}

int RootViewController::controllerPostion(const QString& className) const
{
    return findController(className);
}

bool RootViewController::popToControllerBefore(const QString& className)
{
    const int index = findController(className);
    if (index <= 0)
        return false;
    doPopToViewController_animated(allControllers().at(index - 1), true);
    return true;
}

QzMenuController* RootViewController::getMenuController()
{
    return _menuController;
}

ViewController* RootViewController::getRingDiyController()
{
    return keptPage(QStringLiteral("PageRingDIY"));
}

ViewController* RootViewController::getFriendDetail()
{
    return kept_.value(QStringLiteral("FriendDetailController"));
}

void RootViewController::addLoadingView(QWidget* v)
{
    view()->addSubview(v);
}

// ---------------------------------------------------------------- fan-out

void RootViewController::userDidChange()
{
    if (_accountHome)
        bindLater(QStringLiteral("AccountHomeController::userDidChange"));
}

void RootViewController::refreshWeiboState()
{
    if (_accountHome)
        bindLater(QStringLiteral("AccountHomeController::helpSetRing"));
}

void RootViewController::onUserLoaddingFinished()
{
    if (getFriendDetail())
        bindLater(QStringLiteral("FriendDetailController::reloadDataAfterUserChanged"));
    refreshTableView();
    refreshUserCenterOrderInfo();
}

void RootViewController::addressChangeUpdate()
{
    bindLater(QStringLiteral("ContactData::contactsArray"));
    LocalRecordManager::loadContactByDisk();
    LocalRecordManager::doClearTemplateRecordIDOnContactChanged();
    if (ViewController* picker = kept_.value(QStringLiteral("ContactHomeController")))
        if (auto* page = qobject_cast<PageBase*>(picker))
            page->addressUpdate();
    if (auto* page = qobject_cast<PageBase*>(getFriendDetail()))
        page->addressUpdate();
    if (_mainHome)
        _mainHome->addressUpdate();
}

void RootViewController::refreshTableView()
{
    if (_mainHome && _mainHome->friendManager())
        bindLater(QStringLiteral("FriendManagerController::doLoadData"));
}

void RootViewController::refreshUserCenterOrderInfo()
{
    if (kept_.value(QStringLiteral("UserCenterController")))
        bindLater(QStringLiteral("UserCenterController::loadData"));
}

void RootViewController::refreshDIYController()
{
    if (kept_.value(QStringLiteral("PageRingDIY")))
        bindLater(QStringLiteral("PageRingDIY::refreshDIYController"));
}

void RootViewController::messageChange()
{
    if (_mainHome && _mainHome->isViewLoaded())
        _mainHome->refreshMessageCount();
    if (_accountHome)
        bindLater(QStringLiteral("AccountHomeController::updateMessage"));
}

void RootViewController::doSetMsgCount(int)
{
    messageChange();
}
