/*
 * Holds the navigation of the app together: pages are made on demand through PageRegistry, kept by
 * class name, and moved on the page stack that comes with PushBaseController. An opener usually
 * fetches its page, asks whether the current step may move, sets the frame, pushes, presents or
 * pops, and then hands the page its data; a refused move gives a null page and no data is bound.
 * viewDidLoad builds the base of the stack, a side-menu container with the home page as its root
 * and the account page on the left, and makes this object reachable for the rest of the app.
 * Notices about users, contacts and messages are passed on to pages that already exist. Version
 * update, carrier state polling, phone lookup and WeChat sharing are handed to member objects.
 */
#include "navigation/RootViewController.h"

#include "account/pages/AccountHomeController.h"
#include "account/pages/BindViewController.h"
#include "account/pages/CheckTelController.h"
#include "account/pages/HelpSetRingController.h"
#include "account/pages/UserCenterController.h"
#include "account/pages/WeiboLoginController.h"
#include "account/pages/WeiboShareController.h"
#include "account/pages/ZetWebViewController.h"
#include "account/pages/ZoZoraCenterController.h"
#include "catalogue/pages/ActivityCaseListController.h"
#include "catalogue/pages/ActivityDetailController.h"
#include "catalogue/pages/ActivityExplainController.h"
#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/LocalLibHomeController.h"
#include "catalogue/pages/RingListController.h"
#include "contacts/ContactData.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/UserManager.h"
#include "crbt/pages/ColorRingMainMgrController.h"
#include "crbt/pages/CRBTReplaceController.h"
#include "crbt/pages/CRBTSettingAfterDeletedController.h"
#include "crbt/pages/NotificationViewController.h"
#include "crbt/pages/PaymentController.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "crbt/UserCrbtSearch.h"
#include "navigation/MainViewController.h"
#include "navigation/MessageBadge.h"
#include "navigation/PageRegistry.h"
#include "navigation/PictureHomeController.h"
#include "platform/AddressBook.h"
#include "platform/ui/ImageView.h"
#include "playback/PlayUtil.h"
#include "ringtones/pages/ContactHomeController.h"
#include "ringtones/pages/FriendDetailController.h"
#include "ringtones/pages/FriendManagerController.h"
#include "studio/pages/PageRingDIY.h"

using plat::ViewController;

namespace {

// Set when the hub's view loads, not when the hub is constructed, and reset by the destructor of
// the same hub.
RootViewController* loadedHub = nullptr;

} // namespace

// Gives the poll its three ways out: send a query, cancel it, and refresh the payment wizard. The
// answer to a query comes back through Callback_SearchCrbtStateFinished_isDiy, which hands it to
// the same poll.
RootViewController::RootViewController(QObject* parent) : PushBaseController(parent)
{
    m_crbtPoll.sendQuery = [this] {
        // The delegate is set before the query goes out, so an answer finds its receiver however
        // early it comes.
        UserCrbtSearch::instance()->setDelegate(this);
        UserCrbtSearch::instance()->doGetCrbtState();
    };
    m_crbtPoll.cancelQuery = [] {
        // The delegate goes first, so whatever the cancelling itself reports no longer reaches the
        // hub.
        UserCrbtSearch::instance()->setDelegate(nullptr);
        UserCrbtSearch::instance()->doCancelSearch();
    };
    m_crbtPoll.refreshWizard = [this] {
        // Looks the wizard up without making it: if the user has not opened it there is nothing to
        // refresh. The stored pointer also reads as null once the page is destroyed.
        if (auto* wizard = qobject_cast<PaymentController*>(kept_.value(QStringLiteral("PaymentController"))))
            wizard->refreshCrbtOpenState();
    };
}

RootViewController::~RootViewController()
{
    // The browser host is made without a parent, so no QObject parent deletes it. A host still on
    // the stack is left to the stack; one that is off it has no other owner and goes here.
    if (_innerViewController && !isExists(_innerViewController))
        delete _innerViewController.data();
    // A hub that did not load, or whose place another hub has taken, must leave the shared
    // pointers alone.
    if (loadedHub == this) {
        loadedHub = nullptr;
        IRootPage::set_root(nullptr);
        NotifyPageHub::setInstance(nullptr);
        RootViewHook::setInstance(nullptr);
    }
}

// Null until the hub's view has loaded, and again after that hub is destroyed; callers have to
// check.
RootViewController* RootViewController::loaded()
{
    return loadedHub;
}

void RootViewController::viewDidLoad()
{
    PushBaseController::viewDidLoad();
    // The hub is registered before the pages below are made, so that code they run while being
    // built can already find it.
    loadedHub = this;
    IRootPage::set_root(this);
    NotifyPageHub::setInstance(this);
    RootViewHook::setInstance(this);

    const qreal h = Global::maxContentScreenHeight();
    // The view itself starts 20 points down, while the background inside it starts at 0, because
    // its frame is in the view's own coordinates. Both have the same height.
    view()->setFrame(QRectF(0, 20, 320, h));
    auto* bg = new plat::ImageView(view(), QRectF(0, 0, 320, h));
    bg->setImageNamed(Global::isIPhone5() ? QStringLiteral("bg-568h@2x.png") : QStringLiteral("bg.png"));
    bg->lower();

    Global::setSetupCategory(3);
    Global::setEditRingtoneState(false);

    _mainHome = new MainViewController(this);
    // Taken from the kept pages rather than made separately, so the menu's page and the one
    // reached by class name in gotoSettingView or popToAccountHome are the same instance.
    _accountHome = qobject_cast<AccountHomeController*>(keptPage(QStringLiteral("AccountHomeController")));
    _menuController = new QzMenuController(this);
    // The home page becomes the container's root before the left page is attached, and the
    // container is complete before it is pushed.
    _menuController->initWithRootViewController(_mainHome);
    _menuController->setLeftViewController(_accountHome);
    // Every login that ends well may bring a new user record (a number just
    // bound, verified): the side menu shows it at once.
    connect(UserManager::instance(), &UserManager::loginEnded, this, [this](bool success) {
        if (success)
            userDidChange();
    });
    // First page on the stack, so the container takes index 0. popToKept and endPagesOfWork count
    // on it staying there.
    doPushViewController_animated(_menuController, false);
    // On the home page's bar beside its settings button: pages pushed over
    // the home cover it, and it comes back with the home.
    viewMsgCount = new MessageBadge(_mainHome->viewTop, {292, 3, 24, MessageBadge::kHeight});
    viewMsgCount->doSetMsgCount(Global::getMessageUnreadCount());
    m_startup = std::make_unique<StartupChain>(view(), this);
    // Both callbacks are set before start(), which may need them from its first step on.
    m_startup->openRingList = [this](const TrackInfoPtr& trk) { gotoRingListController_trk(trk); };
    m_startup->openStudioForAd = [this](const MarketingInfo& ad) { gotoDIYController(ad); };
    m_startup->start();
}

void RootViewController::viewDidAppear(bool animated)
{
    PushBaseController::viewDidAppear(animated);
    Global::trackPageview(QStringLiteral("设置"));
}

// ---------------------------------------------------------------- pages

ViewController* RootViewController::keptPage(const QString& className)
{
    // The reference lets a new page be stored straight in its place. A slot is empty on first use
    // and again after its page was destroyed, and in both cases a page is made with the hub as
    // parent. If the registry gives none, the slot stays empty, null is returned and the next call
    // tries again.
    QPointer<ViewController>& slot = kept_[className];
    if (!slot)
        slot = PageRegistry::make(className, this);
    return slot;
}

void RootViewController::layOut(ViewController* page, bool fullScreen)
{
    // Pages are 320 points wide and get the content height; the full-screen form, used for the
    // picture picker, gets the whole screen height instead.
    const qreal h = fullScreen ? Global::maxScreenHeight() : Global::maxContentScreenHeight();
    page->view()->setFrame(QRectF(0, 0, 320, h));
}

// Pushes the one kept page of a class and returns it, so that the caller can bind data to it. Null
// means that nothing was pushed; callers cast the result with qobject_cast, which passes null
// through, and then bind nothing. It does not look whether the page is already stacked;
// pushOrPopToKept does.
ViewController* RootViewController::pushKept(const QString& className, bool layout)
{
    ViewController* page = keptPage(className);
    // A page under another page opens nothing over it: nothing to fill either.
    if (!page || !stepMayMove())
        return nullptr;
    if (layout)
        layOut(page);
    doPushViewController_animated(page, true);
    return page;
}

bool RootViewController::mayReach(ViewController* page) const
{
    // A page already on the stack may be returned to even where stepMayMove refuses, since going
    // back opens nothing new. For a page that is not stacked stepMayMove decides. A null page, or
    // one that overStep reports, is refused in both cases.
    return page && !overStep(page) && (stepMayMove() || isExists(page));
}

ViewController* RootViewController::popToKept(const QString& className)
{
    // A page not stacked goes in just below the top page, which leaves: the
    // pages below stay. Over the side menu alone it is pushed, as the menu
    // never leaves the bottom.
    ViewController* page = keptPage(className);
    // stepMayMove is not asked here, unlike in the pushing openers: the top page is meant to
    // leave, not to be covered.
    if (!page || overStep(page))
        return nullptr;
    // A stacked page keeps the frame it has; one that comes in new needs its frame before it is
    // shown.
    if (!isExists(page))
        layOut(page);
    // With the container alone the size is 1, so the page is pushed and the container stays below
    // it. With container, A and B stacked and the page absent, the other branch puts the page in
    // under B and B leaves: container, A, page.
    if (!isExists(page) && allControllers().size() < 2)
        doPushViewController_animated(page, true);
    else
        doPopToViewController_animated(page, true);
    return page;
}

ViewController* RootViewController::pushOrPopToKept(const QString& className)
{
    // Unlike popToKept, the page that is not stacked goes on top: the page
    // that opened it stays below to come back to.
    ViewController* page = keptPage(className);
    if (!mayReach(page))
        return nullptr;
    // With container, page and B stacked, this goes back to the page and B leaves. With container
    // and B alone, the code below gives container, B, page.
    if (isExists(page)) {
        doPopToViewController_animated(page, true);
        return page;
    }
    layOut(page);
    doPushViewController_animated(page, true);
    return page;
}

// Like pushKept, but the page is shown modally over the current one. Null again means that nothing
// was shown.
ViewController* RootViewController::presentKept(const QString& className)
{
    ViewController* page = keptPage(className);
    if (!page || !stepMayMove())
        return nullptr;
    layOut(page);
    doPresentModalViewController_animated(page, true);
    return page;
}

// ---------------------------------------------------------------- openers

void RootViewController::pushStudioThen(std::function<void(PageRingDIY*)> bind)
{
    auto* studio = qobject_cast<PageRingDIY*>(keptPage(QStringLiteral("PageRingDIY")));
    // A page under another page neither ends nor binds the studio.
    if (!studio || !stepMayMove())
        return;
    // The work the one studio holds (on the DIY tab, or pushed) is settled
    // first, saved or let go, as for a link; the new binding follows the answer.
    studio->doSaveRecordFileThenBind([this, studio = QPointer<PageRingDIY>(studio), bind = std::move(bind)] {
        // The studio may have been destroyed while the answer was awaited.
        if (!studio)
            return;
        // The one studio leaves the DIY tab while it is pushed (the tab takes it back).
        studio->setIsFromBottom(false);
        // The stack is looked at now and not before the question, as it may have changed in the
        // meantime.
        if (isExists(studio)) {
            doPopToViewController_animated(studio, true);
        } else {
            // The studio's view may still sit inside the DIY tab; it is taken out of there before
            // it gets a new frame and goes on the stack.
            studio->view()->setParent(nullptr);
            layOut(studio);
            doPushViewController_animated(studio, true);
        }
        // Binding comes last, when the old work is settled and the studio is in its place.
        bind(studio);
    });
}

void RootViewController::gotoRecordView(const TrackInfoPtr& trk)
{
    // The track is captured by value: the binding can run after this method has returned, when the
    // reference would be gone. The other studio openers capture their data by value for the same
    // reason.
    pushStudioThen([trk](PageRingDIY* studio) { studio->bindData(trk); });
}

void RootViewController::gotoDIYController(const std::optional<MarketingInfo>& marketingInfo)
{
    pushStudioThen([marketingInfo](PageRingDIY* studio) { studio->bindDataByMarketing(marketingInfo); });
}

void RootViewController::gotoDIYByCustomDiy()
{
    pushStudioThen([](PageRingDIY* studio) { studio->bindDataByCustomDiy(); });
}

void RootViewController::gotoDIYByActivityWith(const QVariant& activity)
{
    // The variant is unpacked while capturing, so the callback holds the activity itself. A
    // variant that cannot be turned into an ActivityInfoPtr gives a default-constructed one.
    pushStudioThen([activity = activity.value<ActivityInfoPtr>()](PageRingDIY* studio) {
        studio->bindDataByActivity(activity);
    });
}

void RootViewController::gotoDIYByTrack(const TrackInfoPtr& trk)
{
    pushStudioThen([trk](PageRingDIY* studio) { studio->bindDataByShare(trk); });
}

// Tells whether the contacts may be opened, and shows the user where to allow it if not. iOS asks
// for address book permission from version 6 on, so older systems pass at once. Any status other
// than Authorized, a question not yet answered included, leads to the alert and false.
bool RootViewController::changeABAddressBookGetAuthorizationStatus()
{
    if (Global::getSystemVersionFirstNumber() < 6
        || plat::AddressBook::instance()->authorizationStatus() == plat::AddressBook::Authorization::Authorized)
        return true;
    PageBase::showNormAlert_message_btnTitle(
        QStringLiteral("提示"),
        QStringLiteral("您已限制应用访问你的联系人，请到\"设置->隐私->通讯录\"开启授权。"), QString());
    return false;
}

void RootViewController::gotoContactView(const TrackInfoPtr& trk)
{
    // pushKept runs only when access is granted. Refused access and a refused push both end in a
    // null page, so one test covers them and no track is bound.
    if (auto* page = qobject_cast<ContactHomeController*>(changeABAddressBookGetAuthorizationStatus() ? pushKept(QStringLiteral("ContactHomeController")) : nullptr))
        page->bindData(trk);
}

void RootViewController::gotoContactView_action(QObject* target, std::function<void(int)> action)
{
    if (auto* page = qobject_cast<ContactHomeController*>(changeABAddressBookGetAuthorizationStatus() ? pushKept(QStringLiteral("ContactHomeController")) : nullptr))
        page->bindData_action(target, std::move(action));
}

void RootViewController::gotoContactViewOnAddFriend()
{
    if (auto* page = qobject_cast<ContactHomeController*>(changeABAddressBookGetAuthorizationStatus() ? pushKept(QStringLiteral("ContactHomeController")) : nullptr))
        page->bindData();
}

void RootViewController::gotoLibHomeView()
{
    if (auto* library = qobject_cast<LibHomeController*>(pushKept(QStringLiteral("LibHomeController"))))
        library->doLoadData();
}

// Shows the track's list in the one kept list page, going back to it if it is stacked and pushing
// it otherwise. False means that the page could not be reached. trk must not be null, as its name
// becomes the title.
bool RootViewController::gotoRingListController_trk(const TrackInfoPtr& trk)
{
    ViewController* page = keptPage(QStringLiteral("RingListController"));
    if (!mayReach(page))
        return false;
    if (isExists(page)) {
        doPopToViewController_animated(page, true);
    } else {
        layOut(page);
        doPushViewController_animated(page, true);
    }
    if (auto* list = qobject_cast<RingListController*>(page)) {
        // Set again at each opening, since the kept list may have been opened before from another
        // place.
        if (_mainHome)
            list->parentController = _mainHome->libraryHome();
        list->setNavTitle(trk->trkName);
        list->bindData(trk);
    }
    return true;
}

// Opens a column in a list page of its own, so the list it was chosen from stays below with its
// contents. This page is not entered among the kept ones, so gotoRingListController_trk and
// popToRingList do not lead to it.
void RootViewController::gotoNewRingListController_trk(const TrackInfoPtr& column, ViewController* parentPage)
{
    // Checked before the page is made: a page without a parent that is not pushed afterwards would
    // have no owner.
    if (!column || !stepMayMove())
        return;
    auto* list = qobject_cast<RingListController*>(PageRegistry::make(QStringLiteral("RingListController"), nullptr));
    if (!list)
        return;
    // Without a parent the stack owns it and releases it once it leaves.
    list->parentController = parentPage;
    layOut(list);
    doPushViewController_animated(list, true);
    list->setNavTitle(column->trkName);
    list->bindData(column);
}

void RootViewController::gotoLocalHomeView()
{
    if (auto* page = qobject_cast<LocalLibHomeController*>(pushKept(QStringLiteral("LocalLibHomeController"))))
        page->doLoadData();
}

void RootViewController::gotoLocalHomeViewOnDown()
{
    // The flag is reset before gotoLocalHomeView loads the data. It concerns a page left from an
    // earlier opening; one not made yet starts with its own initial value.
    if (auto* page = qobject_cast<LocalLibHomeController*>(kept_.value(QStringLiteral("LocalLibHomeController"))))
        page->setFlagTag(0);
    gotoLocalHomeView();
}

// Can run twice for one request: if the carrier processor returns false, this call ends, and the
// action handed to it starts the method again later.
void RootViewController::gotoColorRingMgrView()
{
    if (!keptPage(QStringLiteral("ColorRingMainMgrController")))
        return;
    // The carrier processor may first lead the user elsewhere; it comes back here.
    if (!SPProc::SP()->onGotoColorRingMgrViewWithTarget_action_context(
            plat::Action::of(this, &RootViewController::gotoColorRingMgrView), QVariant()))
        return;
    // Read before the move, because afterwards the page is on the stack in either case. The data
    // is loaded for a fresh opening; going back to a stacked manager leaves it as it was.
    const bool stacked = isExists(keptPage(QStringLiteral("ColorRingMainMgrController")));
    auto* page = qobject_cast<ColorRingMainMgrController*>(pushOrPopToKept(QStringLiteral("ColorRingMainMgrController")));
    if (page && !stacked)
        page->doLoadData();
}

void RootViewController::gotoEditableColorRingRemoteMgrView()
{
    gotoColorRingMgrView();
    auto* page = qobject_cast<ColorRingMainMgrController*>(kept_.value(QStringLiteral("ColorRingMainMgrController")));
    // The call above may have ended without showing the manager, for a carrier step or a refused
    // move. Its buttons are used only if it is really on top and its view is loaded.
    if (page && currentController() == page && page->isViewLoaded()) {
        page->btnNavClick(page->btnRemoteMgr);
        page->showEditableColorRingRemote(true);
    }
}

void RootViewController::gotoReplaceCRBTViewWithTrk_contacts_replaceType(const TrackInfoPtr& trk,
                                                                        const QList<std::shared_ptr<ABContact>>& contacts,
                                                                        int replaceType)
{
    const QString name = QStringLiteral("CRBTReplaceController");
    if (!keptPage(name))
        return;
    // Loads on a return to a stacked page too, unlike the ring manager, since each call brings its
    // own track, contacts and replace type.
    if (auto* page = qobject_cast<CRBTReplaceController*>(pushOrPopToKept(name)))
        page->doLoadDataWithReplaceTrk_contacts_replaceType(trk, contacts, replaceType);
}

void RootViewController::gotoSettingCRBTAfterDeletedViewWithTrk_contacts_replaceType(
    const TrackInfoPtr& trk, const QList<std::shared_ptr<ABContact>>& contacts, int replaceType)
{
    if (auto* page = qobject_cast<CRBTSettingAfterDeletedController*>(
            pushOrPopToKept(QStringLiteral("CRBTSettingAfterDeletedController"))))
        page->doLoadDataWithReplaceTrk_contacts_replaceType(trk, contacts, replaceType);
}

// Takes the pages that deal with one work off the stack. The search runs from the bottom, so the
// lowest match decides, and everything above it leaves as well. With container, list, picker and
// number check stacked and the picker matching at index 2, the stack goes back to the list at
// index 1.
void RootViewController::endPagesOfWork(const TrackInfoPtr& work)
{
    // Without this a null work would equal the empty track of a page that has none, and that page
    // would be closed.
    if (!work)
        return;
    // Works are compared as pointers: another object with the same contents does not match.
    const auto forWork = [&work](ViewController* page) {
        if (auto* picker = qobject_cast<ContactHomeController*>(page))
            return picker->isSetContactCRBT() && picker->_curSelTrk == work;
        if (auto* replace = qobject_cast<CRBTReplaceController*>(page))
            return replace->replaceTrk() == work;
        // The number check the work's setting asked for, to go on with it.
        if (auto* check = qobject_cast<CheckTelController*>(page)) {
            // The check page does not hold the work itself; it is found through the target of the
            // action that will follow the check. A target that is no studio, or is gone, counts as
            // no match.
            const auto* studio = qobject_cast<PageRingDIY*>(check->_target.target());
            return studio && studio->_curSelTrk == work;
        }
        return false;
    };
    const QList<ViewController*> pages = allControllers();
    // Starts at 1: the page at index 0 has nothing below it to go back to, and the container there
    // has to stay.
    for (qsizetype i = 1; i < pages.size(); ++i) {
        if (!forWork(pages.at(i)))
            continue;
        // Their lock and notice go with them; a reply still on its way finds
        // them off the stack and shows nothing.
        PageBase::unlockView();
        PageBase::forceHiddeLoad();
        doPopToViewController_animated(pages.at(i - 1), false);
        return;
    }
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

void RootViewController::gotoPictureHome_action(QObject* target, PictureHomeController::PictureAction action)
{
    if (!stepMayMove())
        return;
    if (auto* picker = qobject_cast<PictureHomeController*>(keptPage(QStringLiteral("PictureHomeController")))) {
        layOut(picker, true);
        // The picker gets its target and action before it is presented, so it comes up with its
        // data already asked for.
        picker->loadData_action(target, std::move(action));
        doPresentModalViewController_animated(picker, true);
    }
}

void RootViewController::gotoSettingView()
{
    pushKept(QStringLiteral("AccountHomeController"));
}

void RootViewController::gotoInstallDebHome()
{
    // On a device that is not jailbroken the call does nothing.
    if (Global::isJailBroken())
        pushKept(QStringLiteral("InstallDebController"));
}

void RootViewController::gotoWeiboShared_action_supController_content(const plat::Action& action, const QString& content)
{
    if (auto* page = qobject_cast<WeiboShareController*>(pushKept(QStringLiteral("WeiboShareController"))))
        page->bindData_action_content(action, content);
}

void RootViewController::gotoFriendDetailWithTid(int tid)
{
    // The page takes either a contact record or a template. This opener gives the template and
    // leaves the contact null; gotoFriendDetailWithRecID does the reverse.
    if (auto* page = qobject_cast<FriendDetailController*>(pushKept(QStringLiteral("FriendDetailController"))))
        page->bindData_templateInfo(nullptr, LocalRecordManager::getTemplateWithID(tid));
}

void RootViewController::gotoFriendDetailWithRecID(int recordId)
{
    if (auto* page = qobject_cast<FriendDetailController*>(pushKept(QStringLiteral("FriendDetailController"))))
        page->bindData_templateInfo(LocalRecordManager::getContactWithRecID(recordId), nullptr);
}

void RootViewController::popToFriendDetialWithRecID(int recordId)
{
    if (auto* page = qobject_cast<FriendDetailController*>(popToKept(QStringLiteral("FriendDetailController"))))
        page->bindDataAndCreateTemplate(LocalRecordManager::getContactWithRecID(recordId));
}

void RootViewController::gotoSinaWeibo_action_supController(QObject* target, std::function<void(const QString&)> action)
{
    if (auto* page = qobject_cast<WeiboLoginController*>(pushKept(QStringLiteral("WeiboLoginController"))))
        page->bindData_action(target, std::move(action));
}

void RootViewController::gotoSinaWeibo()
{
    pushKept(QStringLiteral("WeiboLoginController"));
}

void RootViewController::gotoUserCenter_action(const plat::Action& action)
{
    // Recorded before the push is tried, so a request that opens no page is counted too.
    CMDs::CMD_record_point_upload_point(nullptr, QStringLiteral("30"));
    if (auto* page = qobject_cast<UserCenterController*>(pushKept(QStringLiteral("UserCenterController"))))
        page->bindData_action(action);
}

void RootViewController::popToUserCenter()
{
    // Returning to the user centre asks for no follow-up, so an empty action is handed over.
    if (auto* page = qobject_cast<UserCenterController*>(popToKept(QStringLiteral("UserCenterController"))))
        page->bindData_action(plat::Action());
}

void RootViewController::gotoCheckTelWithActivity_action(const plat::Action& action)
{
    // Playback stops before the page is asked for, so it pauses even when the push is then
    // refused.
    PlayUtil::pause();
    if (auto* page = qobject_cast<CheckTelController*>(pushKept(QStringLiteral("CheckTelController"))))
        page->bindDataWithActivity_action(action);
}

void RootViewController::gotoCheckTel_action(const plat::Action& action)
{
    PlayUtil::pause();
    if (auto* page = qobject_cast<CheckTelController*>(pushKept(QStringLiteral("CheckTelController"))))
        page->bindData_action(action);
}

// Shows the bind page modally and without a way back, whereas gotoBindController_action pushes the
// same kept page and gives it one.
void RootViewController::popToBindController_action(const plat::Action& action)
{
    if (!stepMayMove())
        return;
    if (ViewController* page = keptPage(QStringLiteral("BindViewController"))) {
        layOut(page);
        doPresentModalViewController_animated(page, true);
        if (auto* bind = qobject_cast<BindViewController*>(page))
            bind->bindData_action_hasBack(action, false);
    }
}

void RootViewController::gotoBindController_action(const plat::Action& action)
{
    ViewController* page = keptPage(QStringLiteral("BindViewController"));
    if (!page || !stepMayMove())
        return;
    // If the bind page is already on top it is not pushed a second time; it just gets the new
    // action below.
    if (currentController() != page) {
        layOut(page);
        doPushViewController_animated(page, true);
    }
    if (auto* bind = qobject_cast<BindViewController*>(page))
        bind->bindData_action_hasBack(action, true);
}

void RootViewController::gotoNotificationController_action_crbtInfo(const plat::Action& action, const QVariant& crbtInfo)
{
    if (auto* page = qobject_cast<NotificationViewController*>(pushKept(QStringLiteral("NotificationViewController"))))
        page->doBindData_action_crbtInfo(action, crbtInfo);
}

void RootViewController::gotoZoZoraCenterController()
{
    // The portal page is fetched for its address alone and is not shown itself; the address opens
    // in the inner browser.
    if (auto* portal = qobject_cast<ZoZoraCenterController*>(keptPage(QStringLiteral("ZoZoraCenterController"))))
        openInnerBrowser(portal->getOpenUrl());
}

void RootViewController::openInnerBrowser(const QString& address)
{
    // A fresh host for every address. The stack owns a host without a parent
    // and deletes it once it leaves; one that is not stacked goes now.
    if (!stepMayMove())
        return;
    // Done after the stepMayMove check, so a refused call leaves the present host untouched. A
    // stacked host is just let go of here, and the stack still deletes it later.
    if (_innerViewController && !isExists(_innerViewController))
        delete _innerViewController.data();
    _innerViewController = PageRegistry::make(QStringLiteral("ZetWebViewController"), nullptr);
    if (!_innerViewController)
        return;
    // The host knows its address before it is laid out and pushed.
    if (auto* host = qobject_cast<ZetWebViewController*>(_innerViewController.data()))
        host->initWithURL(address);
    layOut(_innerViewController);
    doPushViewController_animated(_innerViewController, true);
}

void RootViewController::popToDiy()
{
    popToKept(QStringLiteral("PageRingDIY"));
}

void RootViewController::popToAccountHome()
{
    popToKept(QStringLiteral("AccountHomeController"));
}

void RootViewController::gotoActivityExplain(const QVariant& activity)
{
    PlayUtil::pause();
    if (auto* page = qobject_cast<ActivityExplainController*>(pushKept(QStringLiteral("ActivityExplainController"))))
        page->bindData(activity.value<ActivityInfoPtr>());
}

void RootViewController::gotoActivityDetail(const QVariant& activity)
{
    Global::setSetupCategory(3);
    PlayUtil::pause();
    if (auto* page = qobject_cast<ActivityDetailController*>(pushKept(QStringLiteral("ActivityDetailController"))))
        page->bindData(activity.value<ActivityInfoPtr>());
}

void RootViewController::gotoActivityCaseList()
{
    Global::setSetupCategory(3);
    PlayUtil::pause();
    if (auto* page = qobject_cast<ActivityCaseListController*>(pushKept(QStringLiteral("ActivityCaseListController"))))
        page->doLoadData();
}

// Presents the payment wizard modally over the current page and then binds it. The track may be
// null, as when the rules are asked for.
void RootViewController::popToPaymentHome_action_trk(const plat::Action& action, const TrackInfoPtr& trk)
{
    if (auto* wizard = qobject_cast<PaymentController*>(presentKept(QStringLiteral("PaymentController"))))
        wizard->bindData_action_trk(action, trk);
}

void RootViewController::popToPaymentHomeWithShowRules_action(const plat::Action& action)
{
    // The wizard has one opening; the rules are its steps' texts.
    popToPaymentHome_action_trk(action, nullptr);
}

// ---------------------------------------------------------------- queries

bool RootViewController::isLastController(const QString& className) const
{
    const ViewController* top = lastController();
    // The exact class name of the top page counts; a page of a derived class does not match its
    // base's name. With an empty stack the answer is false.
    return top && QLatin1String(top->metaObject()->className()) == className;
}

bool RootViewController::isControllerExist(const QString& className)
{
    // findController gives the position on the stack, and a negative number when no page of that
    // class is there.
    return findController(className) >= 0;
}

int RootViewController::controllerPostion(const QString& className) const
{
    return findController(className);
}

bool RootViewController::popToControllerBefore(const QString& className)
{
    const int index = findController(className);
    // Covers two cases: a negative index for a class not stacked, and 0 for the bottom page, which
    // has nothing before it. A page at index 2 leads back to index 1 and true.
    if (index <= 0)
        return false;
    doPopToViewController_animated(allControllers().at(index - 1), true);
    return true;
}

QzMenuController* RootViewController::getMenuController()
{
    return _menuController;
}

void RootViewController::setMenuEnable(bool enabled)
{
    // Before viewDidLoad there is no container, and the wish is not remembered for later.
    if (_menuController)
        _menuController->setMenuEnable(enabled);
}

void RootViewController::setHomeMenuButtonEnabled(bool enabled)
{
    if (_mainHome && _mainHome->btnMenu())
        _mainHome->btnMenu()->setEnabled(enabled);
}

void RootViewController::clearRingDiyFileName()
{
    // A studio that was not made yet has no file name to clear, so it is looked up and not
    // created.
    if (auto* studio = qobject_cast<PageRingDIY*>(kept_.value(QStringLiteral("PageRingDIY"))); studio && !overStep(studio))
        studio->clearFileName();
}

void RootViewController::leaveStudioThen(std::function<void()> open)
{
    // The home page holds the studio's tab and decides when to go on, so open may run later or not
    // at all. Without a home page nothing has to be left, and open runs at once; it must hold a
    // callable.
    if (_mainHome)
        _mainHome->leaveStudioThen(std::move(open));
    else
        open();
}

ViewController* RootViewController::getRingDiyController()
{
    // Pages ask for it to talk to it; opening it is the openers' business.
    if (!PageRegistry::has(QStringLiteral("PageRingDIY")))
        return nullptr;
    // Makes the studio if needed but does not put it on the stack.
    return keptPage(QStringLiteral("PageRingDIY"));
}

ViewController* RootViewController::getFriendDetail()
{
    // May be null, as the page is not created here. Callers in this class pass the result through
    // qobject_cast, which accepts null.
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
        _accountHome->userDidChange();
}

void RootViewController::refreshWeiboState()
{
    if (HelpSetRingController* page = _accountHome ? _accountHome->helpSetRing() : nullptr; page && page->tableViewSetting)
        page->tableViewSetting->reloadData();
}

void RootViewController::onUserLoaddingFinished()
{
    if (auto* friendPage = qobject_cast<FriendDetailController*>(getFriendDetail()))
        friendPage->reloadDataAfterUserChanged();
    refreshTableView();
    refreshUserCenterOrderInfo();
}

void RootViewController::addressChangeUpdate()
{
    // The contacts and the local records are brought up to date first and the pages are told last,
    // so they redraw from the new data. Pages that were not made yet are skipped.
    ContactData::contactsArray(true);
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
    // The side menu's account header shows the user's picture too.
    if (_accountHome)
        _accountHome->loadAccountHeader();
    if (auto* page = qobject_cast<FriendManagerController*>(_mainHome ? _mainHome->friendManager() : nullptr))
        page->doLoadData();
}

void RootViewController::refreshUserCenterOrderInfo()
{
    // The user centre is refreshed only if it was opened before; it is not created for this.
    if (auto* page = qobject_cast<UserCenterController*>(kept_.value(QStringLiteral("UserCenterController"))))
        page->loadData();
}

void RootViewController::gotoUserCenterAfterLogined()
{
    if (_mainHome)
        _mainHome->gotoUserCenterAfterLogined();
}

void RootViewController::refreshDIYController()
{
    if (auto* studio = qobject_cast<PageRingDIY*>(kept_.value(QStringLiteral("PageRingDIY"))); studio && !overStep(studio))
        studio->refreshDIYController();
}

void RootViewController::messageChange()
{
    // A home page whose view is not loaded has no counter on screen to refresh, so it is left
    // alone.
    if (_mainHome && _mainHome->isViewLoaded())
        _mainHome->refreshMessageCount();
    if (_accountHome)
        _accountHome->updateMessage();
}

void RootViewController::doSetMsgCount(int count)
{
    // Before viewDidLoad there is no badge yet; it takes its first number from Global when it is
    // made. The other places that show messages are told either way.
    if (viewMsgCount)
        viewMsgCount->doSetMsgCount(count);
    messageChange();
}

// ---------------------------------------------------------------- services

void RootViewController::doExcuteUpdateVersion_updateAddress(int isupdate, const QString& address)
{
    m_update.doExcuteUpdateVersion_updateAddress(isupdate, address);
}

void RootViewController::removeFeaturesView()
{
    // The startup chain is made in viewDidLoad, so an earlier call finds none.
    if (m_startup)
        m_startup->removeFeaturesView();
}

void RootViewController::doStartTimerOnSearchCrbt()
{
    m_crbtPoll.doStartTimerOnSearchCrbt();
}

void RootViewController::doStopTimerOnSearchCrbt()
{
    m_crbtPoll.doStopTimerOnSearchCrbt();
}

// Called for the query that sendQuery started with the hub as delegate; the result goes back to
// the poll that asked for it.
void RootViewController::Callback_SearchCrbtStateFinished_isDiy(bool isCrbt, bool isDiy)
{
    m_crbtPoll.Callback_SearchCrbtStateFinished_isDiy(isCrbt, isDiy);
}

void RootViewController::doBindPhoneWithImsi()
{
    m_phoneLookup.doBindPhoneWithImsi();
}

// The page is passed along as the receiver of the reply. Sending and the incoming onReq and onResp
// go through the same m_wx object, so a reply reaches the one that knows who sent.
void RootViewController::doSendWxText_text_wxScene(WxReplyReceiver* page, const QString& text, int scene)
{
    m_wx.doSendWxText_text_wxScene(page, text, scene);
}

void RootViewController::doSendWxText_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene)
{
    m_wx.doSendWxText_wxMediaMessage_wxScene(page, message, scene);
}

void RootViewController::doSendWxMusic_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene)
{
    m_wx.doSendWxMusic_wxMediaMessage_wxScene(page, message, scene);
}

void RootViewController::doSendWxShare_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene)
{
    m_wx.doSendWxShare_wxMediaMessage_wxScene(page, message, scene);
}

void RootViewController::onReq(const QVariantMap& request)
{
    m_wx.onReq(request);
}

void RootViewController::onResp(const QVariantMap& response)
{
    m_wx.onResp(response);
}
