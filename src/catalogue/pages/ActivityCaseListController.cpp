/*
 * Fills one table from two sources and refreshes it after uploads and deletions. doLoadData either
 * reuses the rows it holds or asks the server through sendWorksList, and the reply in
 * CMDCallback_data_cmd rebuilds _listData. A finished upload or a server deletion sets
 * worksChanged and leads back to that same fetch, at once or when the page shows again. The view
 * is locked while a request runs and unlocked by its reply. Playback callbacks are passed on to
 * the visible cell of the work.
 */
#include "catalogue/pages/ActivityCaseListController.h"

#include "catalogue/pages/UCTrackCell.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/UserInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTUpload.h"
#include "platform/MainThread.h"
#include "platform/ui/Label.h"
#include "playback/PlayUtil.h"
#include "shell/TopBar.h"

using namespace plat;

namespace {
// Within this page only a successful list reply clears it, so after a failed fetch the next
// doLoadData asks the server again.
bool worksChanged = false;
} // namespace

ActivityCaseListController::ActivityCaseListController(QObject* parent) : PageBaseAlert(parent) {}

ActivityCaseListController::~ActivityCaseListController()
{
    for (QPointer<CMDHelper>* cmd : {&_cmdGetWorksList, &_cmdActDelwork})
        if (*cmd)
            (*cmd)->cancelConnect();
}

bool ActivityCaseListController::reloadFlag()
{
    return worksChanged;
}

void ActivityCaseListController::setReloadFlag(bool on)
{
    worksChanged = on;
}

void ActivityCaseListController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    View* v = view();
    const qreal h = Global::maxContentScreenHeight();
    v->setFrame(QRectF(0, 0, 320, h));
    TopBar::build(this, [this] { popBack(); });
    lblTopTitle->setFrame(QRectF(60, 14, 200, 22));
    lblTopTitle->setText(QStringLiteral("我的作品"));
    makeTable(v, QRectF(0, 50, 320, h - 50));
    baseTableView->setBackgroundColor(_cellBackground);
    viewNoData = new View(baseTableView, QRectF(0, 0, 320, 410 + Global::adaptiveScreenHeith()));
    auto* label = new Label(viewNoData, QRectF(0, 150, 320, 20));
    label->setText(QStringLiteral("暂无作品"));
    label->setTextColor(QColor(150, 150, 150));
    label->setAlignment(Qt::AlignCenter);
    viewNoData->setUserInteractionEnabled(false);
    viewNoData->setHidden(true);
    zetWatchEvent();
    // Also while away: an upload of a work ends wherever the person is.
    zetWatchEventObj(CRBTManager::instance());
    PlayUtil::addDelegate_forMode(this, _delegateName);
}

void ActivityCaseListController::viewDidAppear(bool animated)
{
    PageBaseAlert::viewDidAppear(animated);
    _shown = true;
    Global::trackPageview(QStringLiteral("活动专区/我的作品页"));
    // Shown again by the page over it leaving, nothing loads it: what changed
    // meanwhile is loaded now. The hub's own load follows its push at once.
    if (_changedWhileAway)
        MainThread::post(this, [this] {
            // Both are checked again when the posted call runs: a doLoadData in between has
            // cleared _changedWhileAway, and leaving the page has cleared _shown, so nothing is
            // fetched twice or for a hidden page.
            if (_changedWhileAway && _shown)
                doLoadData();
        });
}

void ActivityCaseListController::viewDidDisappear(bool animated)
{
    PageBaseAlert::viewDidDisappear(animated);
    // Cleared before the upload is cancelled, so that an event raised by the cancel finds the page
    // away and handleUpload touches nothing on screen.
    _shown = false;
    // Leaving the page stops an upload in progress.
    CRBTManager::instance()->cancelWithName(CRBTManager::kOperUpload);
}

void ActivityCaseListController::popBack()
{
    if (_cmdGetWorksList)
        _cmdGetWorksList->cancelConnect();
    _cmdGetWorksList.clear();
    PageBaseAlert::popBack();
}

QStringList ActivityCaseListController::zetGetEvents()
{
    return {};
}

ZetEventTable ActivityCaseListController::zetGetEventCallbacks()
{
    static const ZetEventTable table = {
        {CRBTManager::kOperUpload, ZetEcbParam::initWithSEL_Range(&ActivityCaseListController::handleUpload, 0)},
    };
    return table;
}

bool ActivityCaseListController::isVerified()
{
    const auto user = Global::getUserInfo();
    return user && user->istruemobile() == 1;
}

// ---- Loading ----

void ActivityCaseListController::doClearLocalData()
{
    // Runs from the end because removeAt shifts later rows down: with local works at 1 and 2, a
    // forward pass would remove 1, move the other from 2 to 1 and step past it.
    for (qsizetype i = _listData.size() - 1; i >= 0; --i)
        if (isLocal(trackOf(_listData.at(i))))
            _listData.removeAt(i);
}

void ActivityCaseListController::doFillLocalData()
{
    // Old local rows go first, so repeated calls give no duplicates. The state is written on each
    // work because isLocal recognises a local work by nothing else.
    doClearLocalData();
    for (const TrackInfoPtr& work : LocalRecordManager::getDIYActivityList()) {
        work->state = kLocalState;
        _listData.append(QVariant::fromValue(work));
    }
}

void ActivityCaseListController::doLoadData()
{
    view();
    _changedWhileAway = false;
    // The strip acts for the selection: both go together.
    _curSelTrk.reset();
    // The strip is a row of its own below the selected one, so its index is at least 1 when it is
    // shown.
    if (_lastRowIdx > 0)
        doRemoveCellMenu();
    if (!isVerified()) {
        emptyList();
        showNoData();
        return;
    }
    doFillLocalData();
    const int local = int(LocalRecordManager::getDIYActivityList().size());
    // Rows beyond the local ones are server works from an earlier fetch. With 2 local works, 5
    // rows mean 3 fetched ones, and no request is sent unless a change flag is set; exactly 2 rows
    // mean none is held, so the server is asked.
    if (!worksChanged && !Global::flagWithUploadChanged() && _listData.size() > local) {
        baseTableView->reloadData();
        showNoData();
        return;
    }
    emptyList();
    PageBase::lockWholeView();
    sendWorksList();
}

void ActivityCaseListController::sendWorksList()
{
    // Cancelling the older request keeps a late reply from overwriting the newer list.
    if (_cmdGetWorksList)
        _cmdGetWorksList->cancelConnect();
    const auto user = Global::getUserInfo();
    _cmdGetWorksList = CMDs::CMD_act_getworkslist_order_search_relation_search_phone_search_name_search_actid_search_actname_search_status_start_records_isCache_hasCache(
        this, -1, QStringLiteral("1"), user ? user->mobile() : QString(), QString(), QString(), QString(),
        QStringLiteral("1"), 0, -1, false, true);
}

void ActivityCaseListController::tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*)
{
    if (refusedOffline(Pull::Header))
        return;
    if (!isVerified()) {
        emptyList();
        showNoData();
        MainThread::callLater(this, 500, [this] { reSetRefreshHeader(); });
        return;
    }
    _reloading_h = true;
    reSetRefreshHeader();
    PageBase::lockWholeView();
    // A pull fetches regardless of the change flags and, unlike doLoadData, leaves the present
    // rows in place until the reply.
    sendWorksList();
}

// Derived from _listData alone, so it has to be called after each change of the list.
void ActivityCaseListController::showNoData()
{
    viewNoData->setHidden(!_listData.isEmpty());
    viewNoData->raise();
}

void ActivityCaseListController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // The callback owns the helper and deletes it on return, by whichever path, so the pointer can
    // still be compared below.
    const std::unique_ptr<CMDHelper> done(request);
    // Unlocking comes first because a successful deletion calls doLoadData, which may lock the
    // view again for its own request.
    PageBase::unlockView();
    PageBase::hiddeLoad_anyway();
    if (cmd == QLatin1String("act_getworkslist")) {
        // Cleared only for the request being answered, so a newer one can still be cancelled.
        if (_cmdGetWorksList == request)
            _cmdGetWorksList.clear();
        // Three outcomes: a good reply replaces the list, a reply reporting failure leaves the
        // rows as they are, and no valid data at all leaves just the local works.
        if (replyIsOk(data)) {
            doRemoveCellMenu();
            _listData.clear();
            for (const TrackInfoPtr& w : TrackInfo::getListWorkJson(replyData(data).value(QStringLiteral("list"))))
                _listData.append(QVariant::fromValue(w));
            worksChanged = false;
            Global::setFlagWithUploadChanged(false);
            doFillLocalData();
            PlayUtil::stop();
        } else if (data.isValid()) {
            showLoading_noticeDetail_autoHidde(false, QStringLiteral("数据加载失败"), true);
        } else {
            doRemoveCellMenu();
            _listData.clear();
            doFillLocalData();
            showLoading_noticeDetail_autoHidde(false, QStringLiteral("数据加载失败"), true);
        }
        baseTableView->reloadData();
        reSetRefreshHeader();
        showNoData();
    } else if (cmd == QLatin1String("act_delwork")) {
        if (_cmdActDelwork == request)
            _cmdActDelwork.clear();
        if (replyIsOk(data)) {
            Global::setFlagWithCRBTSetChanged(true);
            // Without this flag doLoadData could reuse the server rows it still holds and show the
            // deleted work again.
            worksChanged = true;
            doLoadData();
        } else {
            showLoading_noticeDetail_autoHidde(false, QStringLiteral("操作失败，请稍后再试"), true);
        }
    }
}

// ---- Upload and delete ----

void ActivityCaseListController::onSelUploadWork()
{
    // Only a work waiting on the device has the strip.
    if (isLocal(_curSelTrk))
        doUploadCrbt();
}

void ActivityCaseListController::handleUpload(const plat::Notification& note)
{
    // Events without userInfo, with another kind of operation or with a track that is not an
    // activity work are ignored.
    const auto upload = std::dynamic_pointer_cast<CRBTUpload>(
        note.userInfo.value_or(QVariantMap()).value(CRBTManager::kCRBTKeyOperation).value<CRBTOperationPtr>());
    const TrackInfoPtr work = upload ? upload->trk() : nullptr;
    if (!work || !work->isActivity)
        return;
    if (upload->state() == 3) {
        // The work that was uploaded goes, whatever row is selected now,
        // and the server's works are fetched again: now, or when the page
        // shows again, so that nothing else on screen is touched meanwhile.
        if (!work->trkRecordID.isEmpty())
            LocalRecordManager::doRmTrkDIY(work->trkRecordID);
        worksChanged = true;
        if (!_shown) {
            _changedWhileAway = true;
            return;
        }
        reSetRefreshHeader();
        PageBase::lockWholeView();
        // The old rows stay until the reply; the local record is already gone, so doFillLocalData
        // does not bring it back then.
        sendWorksList();
    } else if (upload->state() == 5 && _shown) {
        const QString msg = upload->resultMsg();
        showNormAlert_message_btnTitle(QStringLiteral("提示"), msg.isEmpty() ? QStringLiteral("上传失败，请稍后再试") : msg,
                                       QStringLiteral("知道了"));
    }
}

bool ActivityCaseListController::tableView_canEditRowAtIndexPath(TableView*, const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    return track && !track->isMenu;
}

void ActivityCaseListController::tableView_commitEditingStyle_forRowAtIndexPath(TableView* table, EditingStyle style,
                                                                                 const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    if (style != EditingStyle::Delete || !track || track->isMenu)
        return;
    if (isLocal(track)) {
        int row = path.row;
        // A strip directly below belongs to this work: for row 1 that is _lastRowIdx 2. It goes
        // first, so it is not left acting for a deleted work, and the row is then looked up again.
        if (_lastRowIdx > 0 && _lastRowIdx == row + 1)
            doRemoveCellMenu();
        row = int(_listData.indexOf(QVariant::fromValue(track)));
        LocalRecordManager::doRmTrkDIY(track->trkRecordID);
        if (row < 0)
            return;
        // The list shrinks before the table is told, because the table's row count must already
        // match when it deletes the row.
        _listData.removeAt(row);
        table->deleteRowsAtIndexPaths({{0, row}}, true);
        showNoData();
        return;
    }
    if (_cmdActDelwork)
        _cmdActDelwork->cancelConnect();
    // A server work keeps its row until the reply; success then reloads the list, and failure
    // leaves it untouched.
    _cmdActDelwork = CMDs::CMD_act_delwork_workid(this, QString::number(track->cid));
    PageBase::lockWholeView();
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), false);
}

// ---- Rows ----

TableViewCell* ActivityCaseListController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    TableViewCell* cell = PageBaseAlert::tableView_cellForRowAtIndexPath(table, path);
    const TrackInfoPtr track = trackAt(path.row);
    // The works row (upload) in place of the catalogue's row.
    if (ZETCellMenu* menu = cellMenu(); track && track->isMenu && menu) {
        if (View* shown = menu->pickedRow())
            shown->hide();
        menu->initWorkView();
        menu->showMenuAnimated(false);
    }
    return cell;
}

void ActivityCaseListController::bindTrackCell(TableViewCell* cell, const TrackInfoPtr& track, int row)
{
    if (auto* c = dynamic_cast<UCTrackCell*>(cell))
        c->bindDataByWork_idx(track, row);
}

void ActivityCaseListController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    const TrackInfoPtr track = selectTrackAt(table, path, false);
    if (!track)
        return;
    // The strip stays only for the row that moves it; under another row it
    // would act for a work it does not belong to.
    const bool movesStrip = isLocal(track) && track->activityState == 1;
    if (_lastRowIdx > 0 && !movesStrip)
        doRemoveCellMenu();
    // Looked up again because removing a strip above shifts the row: with the strip at 2, a work
    // tapped at row 4 is now at 3.
    const int row = int(_listData.indexOf(QVariant::fromValue(track)));
    auto* cell = qobject_cast<UCTrackCell*>(table->cellForRowAtIndexPath({0, row}));
    // In state 1 a local work switches the strip, in state 2 it plays from its file. A server work
    // hands the tap to its cell in both; other states do nothing.
    if (track->activityState == 1) {
        if (movesStrip)
            doSwitchCellMenu_idx_isRecord(table, row, true);
        else if (cell)
            cell->onClick();
    } else if (track->activityState == 2) {
        if (isLocal(track))
            PlayUtil::playOnFile(track);
        else if (cell)
            cell->onClick();
    } else {
        return;
    }
    // Each visible row is refreshed through both callbacks, since the row that was playing before
    // may be a local or a server work.
    for (TableViewCell* c : table->visibleCells()) {
        if (auto* t = qobject_cast<UCTrackCell*>(c)) {
            t->OnStateChange();
            t->OnStateChange2();
        }
    }
}

UCTrackCell* ActivityCaseListController::getCellByTrackRecordID(const QString& recordID) const
{
    if (!baseTableView || recordID.isEmpty())
        return nullptr;
    // Searches visible cells only, so a work scrolled out of view gives null and the playback
    // callbacks then update nothing.
    for (TableViewCell* c : baseTableView->visibleCells())
        if (auto* t = qobject_cast<UCTrackCell*>(c); t && t->trk() && t->trk()->trkRecordID == recordID)
            return t;
    return nullptr;
}

UCTrackCell* ActivityCaseListController::playingCell() const
{
    if (isLocal(_curSelTrk))
        return getCellByTrackRecordID(PlayUtil::getTrackRecordID());
    return getCellByTrackID(PlayUtil::getTrackID());
}

// Local works are followed by their record identifier, server works by
// their track identifier.
void ActivityCaseListController::OnPlay(const TrackInfoPtr& track)
{
    PageBaseAlert::OnPlay(track);
    if (isLocal(track)) {
        if (UCTrackCell* c = getCellByTrackRecordID(PlayUtil::getTrackRecordID()))
            c->onPlay2();
    } else if (UCTrackCell* c = getCellByTrackID(PlayUtil::getTrackID())) {
        c->onPlay();
    }
}

void ActivityCaseListController::OnStateChange(bool flag)
{
    PageBaseAlert::OnStateChange(flag);
    if (UCTrackCell* c = playingCell())
        isLocal(_curSelTrk) ? c->OnStateChange2() : c->OnStateChange();
}

void ActivityCaseListController::OnUpdateProgress_currentValue(double duration, double current)
{
    PageBaseAlert::OnUpdateProgress_currentValue(duration, current);
    // Guards the division below while no usable duration is known. A duration of 30 with a current
    // value of 7.5 gives a progress of 0.25.
    if (duration < 0.0001)
        return;
    if (UCTrackCell* c = playingCell())
        isLocal(_curSelTrk) ? c->updatePlayProgress2(current / duration) : c->updatePlayProgress(current / duration);
}

void ActivityCaseListController::OnEnd(const TrackInfoPtr& track)
{
    PageBaseAlert::OnEnd(track);
    if (UCTrackCell* c = playingCell())
        c->onEnd();
}

void ActivityCaseListController::OnPlayFinished(const TrackInfoPtr& track)
{
    PageBaseAlert::OnPlayFinished(track);
    if (UCTrackCell* c = playingCell()) {
        // The play state is refreshed before onPlayFinished, through the variant that fits a local
        // or a server work.
        isLocal(_curSelTrk) ? c->OnStateChange2() : c->OnStateChange();
        c->onPlayFinished();
    }
}
