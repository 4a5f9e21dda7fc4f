/*
 * Loads the tracks of one column page by page into a table. bindData derives the request type from
 * the current setup category, empties the list and asks for the first page; the reply arrives in
 * CMDCallback_data_cmd, which hands it to takeRingPage and then settles the refresh header, the
 * footer and the empty notice. Pulls and tab clicks cancel the request held in _cmdRing before
 * they send another. A sub-column opens a child controller of this same class, and the two point
 * at each other through guarded pointers.
 */
#include "catalogue/pages/RingListController.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "crbt/CRBTManager.h"
#include "platform/ui/Label.h"
#include "playback/DownList.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/TopBar.h"

using namespace plat;

RingListController::RingListController(RingListController* parentList)
    : PageBaseAlert(nullptr)
    , _parentListController(parentList)
{
    _cellBackground = QColor(241, 241, 242);
}

RingListController::~RingListController()
{
    // The request was given this object to call back, so it must not outlive it.
    cancelRequest();
}

void RingListController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    View* v = view();
    v->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    // The choice is made at the click: with a living parent list the page leaves through
    // buttonBackClick, which also clears the parent's pointer to it; otherwise popBack is used.
    TopBar::build(this, [this] { _parentListController ? buttonBackClick() : popBack(); });
    makeTable(v, QRectF(0, 50, 320, Global::maxContentScreenHeight() - 50));
    viewNoData = new View(baseTableView->contentView(), QRectF(0, 0, 320, 410));
    auto* label = new Label(viewNoData, QRectF(0, 150, 320, 20));
    label->setText(QStringLiteral("暂无铃声"));
    label->setTextColor(QColor(150, 150, 150));
    label->setAlignment(Qt::AlignCenter);
    viewNoData->setHidden(true);
    DownList::instance()->addDelegate_forMode(this, _delegateName);
    PlayUtil::addDelegate_forMode(this, _delegateName);
    if (!_tabViewInTable) {
        _tabViewInTable = new CrbtOrderTabView(v, QRectF(0, 50, 320, 40));
        _tabViewInTable->setDelegate(this);
        _tabViewInTable->setHidden(true);
    }
}

void RingListController::viewDidAppear(bool animated)
{
    PageBaseAlert::viewDidAppear(animated);
    reportRingtoneSetState();
}

void RingListController::viewDidDisappear(bool animated)
{
    // No reply will come after the cancel to end a pull in progress, so header and footer are
    // reset by hand.
    cancelRequest();
    reSetRefreshFoot();
    reSetRefreshHeader();
    // A hidden page neither hears nor keeps a ring-back tone setting going.
    zetNoWatchEventObj(CRBTManager::instance());
    CRBTManager::instance()->cancelWithName(CRBTManager::kOperSetting);
    PageBaseAlert::viewDidDisappear(animated);
}

void RingListController::cancelRequest()
{
    if (_cmdRing)
        _cmdRing->cancelConnect();
    _cmdRing.clear();
}

void RingListController::bindData(const TrackInfoPtr& column)
{
    if (!column)
        return;
    // Called for its side effect: the labels and the table used below must exist by then.
    view();
    _trk = column;
    _curSetupCategory = Global::getCurrentSetupCategory();
    lblTopDesc->setText(column->trkName);
    switch (_curSetupCategory) {
    case 1: lblTopTitle->setText(QStringLiteral("第一步：选取来电铃声")); objtype = QStringLiteral("1"); break;
    case 2: lblTopTitle->setText(QStringLiteral("第一步：选取短信铃声")); objtype = QStringLiteral("2"); break;
    case 3:
        lblTopTitle->setText(QStringLiteral("第一步：选取%1").arg(QStringLiteral("彩铃")));
        objtype = QStringLiteral("3");
        break;
    default: break;
    }
    cancelRequest();
    // Binding the same column again keeps its rows: column 7 with 20 rows loaded returns here,
    // while column 7 with an empty list is requested again.
    if (column->partid == _lastObjId && !_listData.isEmpty())
        return;
    _lastObjId = column->partid;
    _listData.clear();
    _lastRowIdx = 0;
    baseTableView->reloadData();
    _curPageIndex = 0;
    toptype = QStringLiteral("3");
    requestPage(0);
}

// start is a row offset, not a page number. Without a bound column the id sent is 0.
void RingListController::requestPage(int start)
{
    _cmdRing = CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        this, toptype, objtype, QString::number(_trk ? _trk->partid : 0), start, kPageSize, false);
}

void RingListController::setNavTitle(const QString& title)
{
    view();
    lblTopDesc->setText(title);
}

void RingListController::childDestroy()
{
    // Drops the pointer and deletes nothing; the child calls this itself on its way back.
    _childListController.clear();
}

void RingListController::buttonBackClick()
{
    if (IPush* stack = IPush::_push())
        stack->doPopViewControllerAnimated(true);
    cancelRequest();
    if (_parentListController)
        _parentListController->childDestroy();
}

void RingListController::popBack()
{
    cancelRequest();
    PageBaseAlert::popBack();
}

void RingListController::popHome()
{
    cancelRequest();
    PageBase::popHome();
    doRemoveCellMenu();
}

void RingListController::doSetDisableCell(bool disable)
{
    // The tabs start out hidden, and while they are hidden the lock is left to the base class.
    if (_tabViewInTable && !_tabViewInTable->isHidden()) {
        if (disable)
            PageBase::lockView(_tabViewInTable);
        else
            PageBase::unlockView();
    }
    PageBaseAlert::doSetDisableCell(disable);
}

void RingListController::showNoData()
{
    viewNoData->setHidden(!_listData.isEmpty());
    viewNoData->raise();
}

void RingListController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Released on the way out: cmd and data belong to it.
    const std::unique_ptr<CMDHelper> done(request);
    // _cmdRing needs no clearing here: as a guarded pointer it turns null when the request is
    // deleted on return.
    if (cmd != QLatin1String("get_toplist"))
        return;
    // Read before takeRingPage, so that the branch below judges the page that was asked for even
    // if that call moves the index.
    const bool firstPage = _curPageIndex == 0;
    if (takeRingPage(data)) {
        baseTableView->reloadData();
        if (firstPage) {
            reSetRefreshHeader();
            PlayUtil::stop();
            _hasHiddenMenumImage = true;
            baseTableView->setContentOffset(QPointF(0, 0), true);
        } else {
            reSetRefreshFoot();
        }
        resetRefreshFootView(_haveMoreData);
    }
    if (_curPageIndex != 0)
        reSetRefreshFoot();
    else
        reSetRefreshHeader();
    // Reached after good and failed replies alike; the notice depends on whether the list holds
    // rows, so a failed later page leaves the rows in view.
    showNoData();
}

// column must not be null. The child's view is loaded and the page pushed before bindData sends
// the first request.
void RingListController::openColumn(const TrackInfoPtr& column)
{
    auto* child = new RingListController(this);
    _childListController = child;
    child->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    child->setHasRelease(true);
    child->parentController = parentController;
    if (IPush* stack = IPush::_push())
        stack->doPushViewController_animated(child, true);
    child->setNavTitle(column->trkName);
    child->bindData(column);
}

void RingListController::tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*)
{
    if (refusedOffline(Pull::Header))
        return;
    _reloading_h = true;
    cancelRequest();
    // Marks the coming reply as a first page. The rows are not cleared here, so they stay visible
    // while the request runs.
    _curPageIndex = 0;
    requestPage(0);
}

void RingListController::tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView*)
{
    _reloading_f = true;
    cancelRequest();
    // The index is left alone until the reply: at index 2 with 20 a page, the request starts at
    // row 40, and after a failure the same pull can be repeated.
    requestPage(_curPageIndex * kPageSize);
}

void RingListController::Callback_onCrbtOrderTabViewItemClick_tabName(int tag, const QString&)
{
    cancelRequest();
    reSetRefreshHeader();
    reSetRefreshFoot();
    _curPageIndex = 0;
    // Tags and request values differ in order: 0 sends "2", 1 sends "1" and 2 sends "3". Another
    // tag keeps the current value but still reloads.
    if (tag == 0)
        toptype = QStringLiteral("2");
    else if (tag == 2)
        toptype = QStringLiteral("3");
    else if (tag == 1)
        toptype = QStringLiteral("1");
    requestPage(0);
}
