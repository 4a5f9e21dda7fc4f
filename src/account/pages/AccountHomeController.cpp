/*
 * Drives the settings home: an account header over a grouped table whose rows are told apart by
 * their title texts. A tap leaves the studio first and then reaches openRow, which opens a page
 * directly or hands the step to doAfterLogin. That runs the step at once or keeps it in
 * _afterLogin until a login callback runs or drops it. Recommending by SMS is a path of its own,
 * from doRecommend through the composer to CMDCallback_data_cmd. The table methods read _maSetting
 * by index, so a change to it must be followed by reloadData.
 */
#include "account/pages/AccountHomeController.h"

#include "account/pages/AboutController.h"
#include "account/pages/FeedController.h"
#include "account/pages/HelpController.h"
#include "account/pages/HelpSetRingController.h"
#include "account/pages/MessageController.h"
#include "account/pages/UCSettingCell.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "core/UserInfo.h"
#include "core/UserManager.h"
#include "platform/Settings.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageComposer.h"

using namespace plat;

AccountHomeController::AccountHomeController(QObject* parent) : PageBase(parent) {}

AccountHomeController::~AccountHomeController() = default;

QList<QStringList> AccountHomeController::settingSections(int edition)
{
    // In editions 3 and 5 the check-in row comes first and moves the others down by one, so a row
    // number does not identify a row across editions; the title does.
    QStringList others;
    if (edition == 3 || edition == 5)
        others << UCSettingCell::kCheckIn;
    others << UCSettingCell::kRecommend << UCSettingCell::kHelp << UCSettingCell::kFeedback << UCSettingCell::kAbout;
    return {
        {UCSettingCell::kMessages, UCSettingCell::kLocalLibrary, UCSettingCell::kCrbtLibrary},
        {UCSettingCell::kCache, UCSettingCell::kOnlyWifi, UCSettingCell::kAutoCache},
        others,
    };
}

void AccountHomeController::initSettingData()
{
    _maSetting = settingSections(Global::currentTarget());
}

void AccountHomeController::viewDidLoad()
{
    PageBase::viewDidLoad();
    const qreal h = Global::maxContentScreenHeight();
    auto* bg = new ImageView(view(), QRectF(0, 0, 320, h));
    bg->setImageNamed(QStringLiteral("setting_bg.png"));
    TopBar::build(this, [this] { popBackPage(); });
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    lblTopTitle->setText(QStringLiteral("系统管理"));
    tableViewSetting = new TableView(view(), QRectF(0, 50, 320, h - 50), TableView::Style::Grouped);
    tableViewSetting->setBackgroundColor(Qt::transparent);
    tableViewSetting->setDataSource(this);
    tableViewSetting->setDelegate(this);
    // Made without a parent, because setTableHeaderView below hands it to the table.
    viewAccount = new View(nullptr, QRectF(0, 0, 320, 70));
    imgAccountIcon = new ImageView(viewAccount, QRectF(15, 10, 50, 50));
    imgAccountIcon->setCornerRadius(6);
    lblAccountName = new Label(viewAccount, QRectF(77, 13, 140, 22));
    lblAccountName->setFont(Fonts::bold(17));
    lblAccountName->setTextColor(QColor(0xc9, 0xc9, 0xca));
    lblAccountPhone = new Label(viewAccount, QRectF(77, 38, 140, 20));
    lblAccountPhone->setFont(Fonts::system(14));
    lblAccountPhone->setTextColor(QColor(0x9a, 0x9a, 0x9b));
    // In the side menu the home covers the page's last 60 points.
    auto* arrow = new ImageView(viewAccount, QRectF(233, 29, 12, 12));
    arrow->setImageNamed(QStringLiteral("list_arrow_right.png"));
    // Covers the header's full 320 by 70 points, so a tap on the picture or the texts counts as
    // well.
    btnAccount = new Button(viewAccount, QRectF(0, 0, 320, 70));
    btnAccount->addTarget(Action::of(this, &AccountHomeController::onAccountClick));
    tableViewSetting->setTableHeaderView(viewAccount);
    loadAccountHeader();
    // The table got its data source while _maSetting was still empty, so the rows are filled in
    // first and reloaded after that.
    initSettingData();
    tableViewSetting->reloadData();
}

void AccountHomeController::loadAccountHeader()
{
    // Lets userDidChange come before viewDidLoad has built the header, when the labels are still
    // null.
    if (!viewAccount)
        return;
    const auto user = Global::getUserInfo();
    const QImage picture = user ? user->IMG() : QImage();
    // Covers both a missing user and a user without a picture.
    if (picture.isNull())
        imgAccountIcon->setImageNamed(QStringLiteral("icon_0.png"));
    else
        imgAccountIcon->setImage(QPixmap::fromImage(picture));
    lblAccountName->setText(QStringLiteral("我"));
    // Only the value 1 shows the number; with no user or another value the text says that it is
    // not verified.
    lblAccountPhone->setText(user && user->istruemobile() == 1 ? user->mobile() : QStringLiteral("未验证"));
}

void AccountHomeController::onAccountClick()
{
    // The step may run after this page is gone, so it holds a QPointer and then does nothing. The
    // inner step does not use the page at all.
    IRootPage::_root()->leaveStudioThen([page = QPointer<AccountHomeController>(this)] {
        if (page)
            page->doAfterLogin([] { IRootPage::_root()->gotoUserCenterAfterLogined(); });
    });
}

void AccountHomeController::viewWillAppear(bool animated)
{
    PageBase::viewWillAppear(animated);
    // In the side menu the page has no way back; pushed, it has.
    btnBack->setVisible(IRootPage::_root()->isControllerExist(QStringLiteral("AccountHomeController")));
    Global::trackPageview(QStringLiteral("系统设置"));
    // The user may have changed while another page was in front, so header and rows are read again
    // at each appearance.
    loadAccountHeader();
    tableViewSetting->reloadData();
    // Tested first because playOrPause works both ways: showing the page may pause a sound but
    // must not start one.
    if (PlayUtil::isPlaying())
        PlayUtil::playOrPause();
}

void AccountHomeController::userDidChange()
{
    loadAccountHeader();
    initSettingData();
    // Only the table needs a test here: loadAccountHeader checks for itself, and initSettingData
    // touches no view.
    if (tableViewSetting)
        tableViewSetting->reloadData();
}

void AccountHomeController::updateMessage()
{
    // The cell is looked up inside the posted step, not before it, because the visible rows can
    // change until the step runs.
    MainThread::post(this, [this] {
        if (UCSettingCell* cell = cellNamed(UCSettingCell::kMessages))
            cell->updateMessageUnreadCount();
    });
}

void AccountHomeController::doLoadData()
{
    // Only a row on screen needs this; one that scrolls in later is bound by
    // tableView_cellForRowAtIndexPath.
    if (UCSettingCell* cell = cellNamed(UCSettingCell::kCache))
        cell->bindData(UCSettingCell::kCache);
}

HelpSetRingController* AccountHomeController::helpSetRing() const
{
    // Null until pushKept has made the page.
    return _helpSetRing;
}

MessageController* AccountHomeController::messageController() const
{
    return _message;
}

UCSettingCell* AccountHomeController::cellNamed(const QString& title) const
{
    if (!tableViewSetting)
        return nullptr;
    // Cells are reused for other rows, so a cell is found by the title it shows now, and a row
    // scrolled out of sight gives null.
    for (TableViewCell* visible : tableViewSetting->visibleCells())
        if (auto* cell = qobject_cast<UCSettingCell*>(visible); cell && cell->getName() == title)
            return cell;
    return nullptr;
}

void AccountHomeController::forgetLoginAction()
{
    _afterLogin = nullptr;
}

void AccountHomeController::popBackPage()
{
    tableViewSetting->setContentOffset(QPointF(0, 0));
    // Dropped before the login is cancelled, so a login callback that still arrives finds nothing
    // to open after the user has left.
    forgetLoginAction();
    UserManager::instance()->doCancelLogin();
    forceHiddeLoad();
    popBack();
}

// ---------------------------------------------------------------- table

int AccountHomeController::numberOfSectionsInTableView(TableView*)
{
    return int(_maSetting.size());
}

int AccountHomeController::tableView_numberOfRowsInSection(TableView*, int section)
{
    // A section out of range yields an empty list and so 0 rows.
    return int(_maSetting.value(section).size());
}

TableViewCell* AccountHomeController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    // The unchecked cast relies on this table using the identifier for UCSettingCell alone; a
    // second kind of cell would need its own.
    auto* cell = static_cast<UCSettingCell*>(table->dequeueReusableCell(UCSettingCell::kReuseIdentifier));
    if (!cell)
        cell = new UCSettingCell;
    // Bound each time, since a reused cell still shows the row it served before.
    cell->bindData(_maSetting.value(path.section).value(path.row));
    return cell;
}

qreal AccountHomeController::tableView_heightForHeaderInSection(TableView*, int section)
{
    // Must agree with tableView_viewForHeaderInSection: no header for section 0, which follows the
    // account header, and a view 31 high for the others.
    return section == 0 ? 0 : 31;
}

View* AccountHomeController::tableView_viewForHeaderInSection(TableView*, int section)
{
    if (section == 0)
        return nullptr;
    auto* header = new View(nullptr, QRectF(0, 0, 320, 31));
    auto* bg = new ImageView(header, QRectF(0, 0, 320, 31));
    bg->setImageNamed(QStringLiteral("setting_h2_bg.png"));
    auto* label = new Label(header, QRectF(5, 5, 100, 21));
    label->setFont(Fonts::system(12));
    label->setTextColor(QColor(0x3d, 0x3a, 0x39));
    label->setShadow(QColor(0x65, 0x64, 0x64), QPointF(0, 1));
    label->setText(section == 1 ? QStringLiteral("设置") : QStringLiteral("其它"));
    return header;
}

void AccountHomeController::tableView_willDisplayCell_forRowAtIndexPath(TableView*, TableViewCell* cell,
                                                                        const IndexPath& path)
{
    // The second value is the index of the last row, not the number of rows: a section of three
    // passes 2.
    if (auto* row = qobject_cast<UCSettingCell*>(cell))
        row->configureForData_count(path, int(_maSetting.value(path.section).size()) - 1);
}

void AccountHomeController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    table->deselectRowAtIndexPath(path, true);
    // A tap replaces whatever an earlier tap was still waiting to open after a login.
    forgetLoginAction();
    hiddeLoad_anyway();
    const QString title = _maSetting.value(path.section).value(path.row);
    if (title == UCSettingCell::kRecommend) {
        doRecommend();
        return;
    }
    // Every other row opens a page over the home page: the studio there is left first.
    IRootPage::_root()->leaveStudioThen([page = QPointer<AccountHomeController>(this), title] {
        if (page)
            page->openRow(title);
    });
}

void AccountHomeController::openRow(const QString& title)
{
    // The rows are compared by title, and a title that matches no branch does nothing here.
    if (title == UCSettingCell::kMessages) {
        doAfterLogin([this] { gotoMessageController(); });
    } else if (title == UCSettingCell::kCrbtLibrary) {
        doAfterLogin([this] { gotoCRBTMgrAfterLogined(); });
    } else if (title == UCSettingCell::kLocalLibrary) {
        IRootPage::_root()->gotoLocalHomeView();
    } else if (title == UCSettingCell::kCheckIn) {
        // Without a user or with istruemobile 0, the number check comes first and gets
        // gotoZoZoraCenter as its action. Other values go straight on, while
        // gotoCRBTMgrAfterLogined looks for exactly 1.
        const auto user = Global::getUserInfo();
        if (!user || user->istruemobile() == 0)
            IRootPage::_root()->gotoCheckTel_action(Action::of(this, &AccountHomeController::gotoZoZoraCenter));
        else
            gotoZoZoraCenter();
    } else if (title == UCSettingCell::kHelp) {
        pushKept(_help);
    } else if (title == UCSettingCell::kFeedback) {
        pushKept(_feed);
    } else if (title == UCSettingCell::kAbout) {
        pushKept(_about);
    } else if (title == kSettingsRow) {
        pushKept(_helpSetRing);
    }
}

template <typename Page>
void AccountHomeController::pushKept(QPointer<Page>& page)
{
    // The page is made at the first tap, owned by this controller and pushed again at later taps
    // with the state it had. If it was deleted meanwhile, the QPointer is null and a new one is
    // made.
    if (!page)
        page = new Page(this);
    page->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    // Without a push stack the page is made but not shown.
    if (IPush* stack = IPush::_push())
        stack->doPushViewController_animated(page, true);
}

// ---------------------------------------------------------------- rows that need a login

void AccountHomeController::doAfterLogin(std::function<void()> action)
{
    // There are three outcomes: a logged-in user's action runs before this returns, with a usable
    // network it is kept and a login starts, and otherwise a notice appears and the action is
    // dropped.
    if (Global::isLogined()) {
        action();
        return;
    }
    if (setUtil::canConnectNet()) {
        // Kept before doLogin starts, because CallbackAfterLoginFinished runs only what it finds
        // here.
        _afterLogin = std::move(action);
        UserManager::instance()->doCancelLogin();
        UserManager::instance()->doLogin(this);
        showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在登录中"), false);
        return;
    }
    showLoading_noticeDetail_autoHidde(
        false, setUtil::isOnly3G() ? QStringLiteral("当前网络处于2G/3G状态,只在WiFi下使用") : QStringLiteral("当前处于离线状态"),
        true);
}

void AccountHomeController::CallbackAfterLoginFinished()
{
    // Taken out and cleared before it runs: the action may come back to doAfterLogin, and what
    // that stores must not be wiped. The explicit null is needed because a moved-from
    // std::function has no defined content.
    const std::function<void()> action = std::move(_afterLogin);
    _afterLogin = nullptr;
    if (action)
        action();
    hiddeLoad_anyway();
}

void AccountHomeController::CallbackOnLoginUnsuccessful()
{
    // Otherwise a later login could open a row the user tapped long before.
    forgetLoginAction();
    hiddeLoad_anyway();
}

void AccountHomeController::gotoMessageController()
{
    if (!_message)
        _message = new MessageController(this);
    _message->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    // Kept like the pages of pushKept, but it also gets its parent before the push and is
    // refreshed after it, so a reopened page does not stay at its last visit.
    _message->parentController = this;
    if (IPush* stack = IPush::_push())
        stack->doPushViewController_animated(_message, true);
    _message->setAccountObject(this);
    _message->refreshMessage();
}

void AccountHomeController::gotoCRBTMgrAfterLogined()
{
    const auto user = Global::getUserInfo();
    const auto sp = user ? user->spinfo() : nullptr;
    // The check is asked for when the number is not verified and spinfo() is missing or has
    // checkphonemode 1. So istruemobile 0 with checkphonemode 0 goes straight on, and without a
    // user the check always comes. Its action is this same method, which tests everything again
    // afterwards.
    if ((!user || user->istruemobile() != 1) && (!sp || sp->checkphonemode() == 1)) {
        IRootPage::_root()->gotoCheckTel_action(Action::of(this, &AccountHomeController::gotoCRBTMgrAfterLogined));
        return;
    }
    Global::trackPageview(QStringLiteral("系统设置/个人炫铃库"));
    IRootPage::_root()->gotoColorRingMgrView();
}

void AccountHomeController::gotoZoZoraCenter()
{
    IRootPage::_root()->gotoZoZoraCenterController();
}

// ---------------------------------------------------------------- recommending by SMS

void AccountHomeController::doRecommend()
{
    Global::trackPageview(QStringLiteral("系统设置/推荐好友"));
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("加载中..."), true);
    // Blocks further taps during the delay and while the composer is open; each way out has to
    // switch this on again.
    view()->setUserInteractionEnabled(false);
    // At most one delayed call is pending, so the composer is not opened twice.
    _smsCall.cancel();
    _smsCall = MainThread::callLater(this, kRecommendDelayMs, [this] {
        // Both values are filled in by one arg call, so a "%2" inside the display name is not
        // taken for the second place.
        const QString body = kRecommendBody.arg(Global::displayName(), Settings::address(QStringLiteral("siteurl")));
        // Where no SMS can be sent, no composer result will come to unblock the view, so it is
        // done here.
        if (!MessageComposer::canSendText())
            view()->setUserInteractionEnabled(true);
        showSMSPicker_body({}, body);
    });
}

void AccountHomeController::messageComposeViewController_didFinishWithResult(int result)
{
    // Comes before the result is tested, so a cancelled or failed message unblocks the page too.
    view()->setUserInteractionEnabled(true);
    hiddeLoad_anyway();
    if (result != MessageComposer::Sent)
        return;
    const auto user = Global::getUserInfo();
    // Reported only for a sent message, with an empty number when there is no user; the answer
    // arrives in CMDCallback_data_cmd.
    CMDs::CMD_set_user_spread_phone(this, user ? user->mobile() : QString());
}

void AccountHomeController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Released before the command is tested, so requests with other commands or unusable replies
    // are freed as well.
    if (request)
        request->deleteLater();
    if (cmd != QLatin1String("set_user_spread") || data.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap reply = data.toMap();
    // Only code 1 stays silent. A reply without "code" reads as 0 and shows the alert too, with
    // whatever "msg" holds.
    if (reply.value(QStringLiteral("code")).toInt() != 1)
        showNormAlert_message_btnTitle(QStringLiteral("提示"), reply.value(QStringLiteral("msg")).toString(),
                                       QStringLiteral("知道了"));
}
