/*
 * Loads one page of a top list into a fixed-height table and reports back through an action. A
 * load locks the table, drops the earlier request and restarts at page 0. The reply unlocks the
 * table, takes its rows through takeRingPage and finally runs the action, whether or not the reply
 * was a success.
 */
#include "catalogue/pages/NewHotRingListController.h"

#include "core/CMDs.h"
#include "core/Global.h"
#include "playback/PlayUtil.h"

using namespace plat;

NewHotRingListController::NewHotRingListController() : PageBaseAlert(nullptr)
{
    _cellBackground = QColor(241, 241, 242);
}

NewHotRingListController::~NewHotRingListController()
{
    if (_cmdHotList)
        _cmdHotList->cancelConnect();
}

void NewHotRingListController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    makeTable(view(), QRectF(0, 0, 320, kRowHeight * kPageSize), 0, false);
    baseTableView->setScrollEnabled(false);
    PlayUtil::addDelegate_forMode(this, _delegateName);
}

void NewHotRingListController::doLoadDataWith_objType_target_action(const QString& topType, const QString& objType,
                                                                    const Action& action)
{
    // baseTableView is made in viewDidLoad and used below without a null check, so the view has to
    // be there first.
    view();
    _curTopType = topType;
    _objType = objType;
    _target = action;
    baseTableView->setUserInteractionEnabled(false);
    // CMDCallback_data_cmd tells replies apart by command name only, so the earlier request is
    // cancelled before a new one starts.
    if (_cmdHotList)
        _cmdHotList->cancelConnect();
    _curPageIndex = 0;
    _cmdHotList = CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        this, topType, objType, QStringLiteral("-1"), 0, kPageSize, false);
}

void NewHotRingListController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Released on the way out: cmd and data belong to it.
    const std::unique_ptr<CMDHelper> done(request);
    if (cmd != QLatin1String("get_toplist"))
        return;
    baseTableView->setUserInteractionEnabled(true);
    // Read before takeRingPage, which raises _curPageIndex on success.
    const bool firstPage = _curPageIndex == 0;
    if (takeRingPage(data)) {
        baseTableView->reloadData();
        if (firstPage) {
            PlayUtil::stop();
            _hasHiddenMenumImage = true;
            baseTableView->setContentOffset(QPointF(0, 0), true);
        }
        // The footer has no delegate here: no further page is requested.
        resetRefreshFootView(_haveMoreData);
        if (TugRefreshTableFootView* f = refreshFoot())
            f->setDelegate<PageBaseAlert>(nullptr);
    }
    _cmdHotList.clear();
    if (_target.isValid())
        _target();
}
