/*
 * Shows a copy of CRBTManager's tone list in a table and lets the user open, preview, set and
 * delete a tone. copyStampReload takes the list over after a fetch or when doLoadData finds a
 * newer stamp. A tap records selectedRow and _curSelTrk, on which the row actions work; a swipe
 * records _delTrk, which is deleted once the question is answered with yes. The manager reports
 * back through the handle methods, which lock the view at the start and unlock it at the end. Row
 * numbers hold just until the next reload, so finished deletions find their row by trkID.
 */
#include "crbt/pages/ColorRingRemoteMgrController.h"

#include "core/CMDs.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "crbt/CRBTDelColorRing.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTSetting.h"
#include "crbt/pages/UCColorRingRemoteCell.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"

using namespace plat;

namespace {

// Inserted into the texts through %1. QString::arg replaces each occurrence of that marker, so a
// text may carry it twice.
const QString kCl = QStringLiteral("彩铃");
const QString kTip = QStringLiteral("提示");

void toast(const QString& text)
{
    PageBase::showLoading_noticeDetail_autoHidde(false, text, true);
}

// The server's own text when it gave one.
void toastOr(const QString& serverText, const QString& ours)
{
    toast(serverText.isEmpty() ? ours : serverText);
}

// The tone without callers: its caller text, and the numbers the record
// keeps from it, read anew from an empty text; what that reading resets
// besides is put back.
void clearCallers(TrackInfo& track)
{
    // These are copies because initRingJson writes into this same record. A further field that the
    // reading resets would have to be saved and put back here too.
    const bool personal = track.isPersonalCRBT;
    const QString sourceid = track.sourceid;
    const qint32 sourcetype = track.sourcetype;
    const qint64 cid = track.cid;
    track.initRingJson({{QStringLiteral("caller"), QStringLiteral("")}}, TrackInfo::Source::Store);
    track.isPersonalCRBT = personal;
    track.sourceid = sourceid;
    track.sourcetype = sourcetype;
    track.cid = cid;
}

} // namespace

ColorRingRemoteMgrController::ColorRingRemoteMgrController(QObject* parent) : PageBaseAlert(parent)
{
    // The same grey as viewNoData, so the empty and the filled list share one background.
    _cellBackground = QColor(240, 241, 241);
}

ColorRingRemoteMgrController::~ColorRingRemoteMgrController()
{
    // testCell comes from cell() and is used for measuring, not handed to the table, so it is
    // freed here.
    delete testCell;
}

void ColorRingRemoteMgrController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    // The playback callbacks at the end of the file, OnPlay to OnPlayFinished, arrive through this
    // registration.
    PlayUtil::addDelegate_forMode(this, _delegateName);
    const QRectF frame = tableFrame();
    makeTable(tableHost(), frame);
    viewNoData = new View(tableHost(), frame);
    viewNoData->setBackgroundColor(QColor(240, 241, 241));
    auto* empty = new Label(viewNoData, QRectF(0, 120, frame.width(), 20));
    empty->setFont(Fonts::system(14));
    empty->setTextColor(QColor(130, 135, 140));
    empty->setAlignment(Qt::AlignCenter);
    empty->setText(QStringLiteral("暂无%1").arg(kCl));
    // The note lies over the table, so it lets touches through and an empty list can still be
    // pulled down.
    viewNoData->setUserInteractionEnabled(false);
    // Made through the virtual cell(), so a subclass measures its rows with its own kind of cell.
    testCell = cell();
    selectedRow = -1;
    showNoData();
}

// Ends an open pull-down and a swiped-open delete button, so neither is still there when the tab
// is shown again.
void ColorRingRemoteMgrController::viewDidDisappear(bool animated)
{
    PageBaseAlert::viewDidDisappear(animated);
    resetRefreshFootView(false);
    reSetRefreshHeader();
    if (baseTableView)
        baseTableView->hideDeleteButton();
}

View* ColorRingRemoteMgrController::tableHost()
{
    return view();
}

QRectF ColorRingRemoteMgrController::tableFrame() const
{
    return QRectF(0, 0, 320, 366 + Global::adaptiveScreenHeith());
}

ZetEventTable ColorRingRemoteMgrController::zetGetEventCallbacks()
{
    using C = ColorRingRemoteMgrController;
    // The table is built once and shared by all instances. Pointers to virtual methods still reach
    // a subclass's override.
    static const ZetEventTable table = {
        {CRBTManager::kOperGetColorRingList, ZetEcbParam::initWithSEL_Range(&C::handleGetColorRingList, 0)},
        {CRBTManager::kOperDelColorRing, ZetEcbParam::initWithSEL_Range(&C::handleDelColorRing, 0)},
        {CRBTManager::kOperSetting, ZetEcbParam::initWithSEL_Range(&C::handleSetCRBT, 0)},
    };
    return table;
}

// ---- Rows ----

QString ColorRingRemoteMgrController::cellID() const
{
    return UCColorRingRemoteCell::kReuseIdentifier;
}

UCColorRingRemoteCell* ColorRingRemoteMgrController::cell() const
{
    return new UCColorRingRemoteCell;
}

bool ColorRingRemoteMgrController::shouldExpand(const TrackInfoPtr& track) const
{
    return SPProc::SP()->isCRBTCellExpand(track);
}

// Height and content of a row must both use this answer, or the cell would not fit its row. A
// selected row stays closed when shouldExpand refuses.
bool ColorRingRemoteMgrController::shouldExpand_row(const TrackInfoPtr& track, int row) const
{
    return row == selectedRow && shouldExpand(track);
}

// Three cases: a dirty list is fetched and the rows wait for the answer; an unchanged stamp keeps
// the rows and the opened one as they are; a newer stamp copies the manager's list without a
// fetch.
void ColorRingRemoteMgrController::doLoadData()
{
    CRBTManager* manager = CRBTManager::instance();
    if (manager->isColorRingListDirty()) {
        // Under the spinner the tab shows neither the old rows nor "暂无彩铃": the fresh list comes.
        unSelectCell();
        // The opened row was folded first, while its track was still in _listData, because folding
        // makes the table ask for that row again.
        _listData.clear();
        listLoading = true;
        reloadTable();
        manager->doGetColorRingList(1);
        return;
    }
    // listLoading counts too: a started fetch has emptied the rows, so an equal stamp alone does
    // not mean that they are shown.
    if (lastUpdate == manager->colorRingListLastUpdate() && !listLoading)
        return;
    unSelectCell();
    copyStampReload();
}

// Copies the pointers, so the rows and the manager share the same tone records. _curSelTrk is left
// alone, and the tone last tapped stays known to the setting result after a reload.
void ColorRingRemoteMgrController::copyStampReload()
{
    _listData.clear();
    for (const TrackInfoPtr& track : CRBTManager::instance()->colorRingList())
        _listData.append(QVariant::fromValue(track));
    lastUpdate = CRBTManager::instance()->colorRingListLastUpdate();
    listLoading = false;
    selectedRow = -1;
    reloadTable();
}

void ColorRingRemoteMgrController::reloadTable()
{
    if (baseTableView)
        baseTableView->reloadData();
    showNoData();
}

void ColorRingRemoteMgrController::showNoData()
{
    if (viewNoData)
        viewNoData->setHidden(!_listData.isEmpty() || listLoading);
}

// selectedRow is cleared before the row is reloaded, since height and content are worked out from
// it. A row number beyond the table's rows is just forgotten. With no table or an empty one the
// method returns early and leaves selectedRow as it was. _curSelTrk is not touched.
void ColorRingRemoteMgrController::unSelectCell()
{
    if (selectedRow < 0 || !baseTableView || baseTableView->numberOfSections() < 1
        || baseTableView->numberOfRowsInSection(0) < 1) {
        return;
    }
    const int row = selectedRow;
    selectedRow = -1;
    if (row < baseTableView->numberOfRowsInSection(0))
        baseTableView->reloadRowsAtIndexPaths({{0, row}});
}

int ColorRingRemoteMgrController::tableView_numberOfRowsInSection(TableView*, int)
{
    return int(_listData.size());
}

TableViewCell* ColorRingRemoteMgrController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    // A reused cell may still show another tone, so everything that depends on the row is set
    // again below.
    auto* c = dynamic_cast<UCColorRingRemoteCell*>(table->dequeueReusableCell(cellID()));
    if (!c)
        c = cell();
    c->setBackgroundColor(_cellBackground);
    c->useType = 0;
    c->bindData_idx_expand(track, path.row, shouldExpand_row(track, path.row));
    c->setDelegate(this);
    c->setEnable(true);
    // Rows drawn during a pull-down refresh must not switch touches back on, so the flag decides
    // here as well.
    table->setUserInteractionEnabled(!_reloading_h);
    return c;
}

// Lays the tone out in testCell with the same expand rule as the shown cell and takes its height.
// Without a test cell or a track the row gets 55.
qreal ColorRingRemoteMgrController::tableView_heightForRowAtIndexPath(TableView*, const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    if (!testCell || !track)
        return 55;
    testCell->useType = 0;
    testCell->calcCell_expand(track, shouldExpand_row(track, path.row));
    return testCell->frame().height();
}

// A second tap on the open row closes it. With row 1 open, a tap on row 3 sets selectedRow to 3
// and reloads row 3, and row 1 if it expands. Another tap on row 3 sets -1, reloads it if it
// expands and leaves _curSelTrk null, so nothing plays.
void ColorRingRemoteMgrController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    table->deselectRowAtIndexPath(path, false);
    const int row = path.row;
    const int previous = selectedRow;
    selectedRow = row == previous ? -1 : row;
    QList<IndexPath> reload;
    if (selectedRow == row)
        reload << path;
    if (previous >= 0 && previous != selectedRow && shouldExpand(trackAt(previous))
        && previous < table->numberOfRowsInSection(0))
        reload << IndexPath{0, previous};
    if (!reload.isEmpty())
        table->reloadRowsAtIndexPaths(reload);
    _curSelTrk = selectedRow >= 0 ? trackAt(selectedRow) : TrackInfoPtr();
    PlayUtil::stop();
    if (const TrackInfoPtr track = _curSelTrk) {
        if (track->canCRBTListen() || !track->trkRecordID.isEmpty()) {
            QPointer<ColorRingRemoteMgrController> self(this);
            // onPlayRing_target_action_context returns true when the tone may play at once.
            // Otherwise this action is what can start it later, and it does so just while the same
            // tone is still selected.
            const Action again(this, [self, track] {
                if (self && self->_curSelTrk == track)
                    self->playTrk(track);
            });
            if (SPProc::SP()->onPlayRing_target_action_context(track, again, {}))
                playTrk(track);
        } else {
            toast(QStringLiteral("该%1不支持在线播放").arg(kCl));
        }
    }
    // An expanded row holds its action strip.
    scrollRowsIntoView(row, row, true);
}

// Both the direct and the delayed start of a preview come through here, so overriding this changes
// the source for both.
void ColorRingRemoteMgrController::playTrk(const TrackInfoPtr& track)
{
    PlayUtil::play_url_data(track);
}

// ---- Actions ----

void ColorRingRemoteMgrController::Callback_onColorRingCellItemClick_actionID(UCColorRingCell*, int actionID)
{
    // The cell passed in is not used: the actions work on _curSelTrk, the tone of the row last
    // opened.
    switch (actionID) {
    case 2:
    case 4:
        onSelDefault();
        break;
    case 3:
        onSelContact();
        break;
    case 5:
        if (_curSelTrk)
            CRBTManager::instance()->doDelColorRingContacts(_curSelTrk);
        break;
    default:
        break;
    }
}

// An expanded row cannot be swiped, but a selected row that does not expand can. The three
// diystate values and the ringtone editing state lock a row whether it is open or not.
bool ColorRingRemoteMgrController::tableView_canEditRowAtIndexPath(TableView*, const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    if (!track || Global::isEditRingtoneState())
        return false;
    if (track->diystate == 1 || track->diystate == 3 || track->diystate == 31)
        return false;
    return !(path.row == selectedRow && shouldExpand(track));
}

// Deletes nothing yet: it notes the tone and asks. The answer arrives in
// normAlertView_clickedButtonWithTitle_tag, or in normAlertViewEnded when the alert is closed from
// outside.
void ColorRingRemoteMgrController::tableView_commitEditingStyle_forRowAtIndexPath(TableView*, EditingStyle style,
                                                                                  const IndexPath& path)
{
    if (style != EditingStyle::Delete)
        return;
    delPath = path;
    // The tone asked about is the one deleted, whatever the list does meanwhile.
    _delTrk = trackAt(path.row);
    auto* alert = new NormAlertView(kTip, QStringLiteral("是否确定删除？"), kTagDelete, this, QStringLiteral("否"),
                                    QStringLiteral("是"));
    alert->show();
}

void ColorRingRemoteMgrController::normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title,
                                                                            int tag)
{
    if (tag != kTagDelete) {
        PageBaseAlert::normAlertView_clickedButtonWithTitle_tag(alert, title, tag);
        return;
    }
    // The answer is recognised by its button text, which must stay the same as in the alert built
    // above; any other text counts as no.
    if (title == QStringLiteral("是"))
        removeRemoteColorRing();
    else
        _delTrk.reset();
}

void ColorRingRemoteMgrController::normAlertViewEnded(NormAlertView*, int tag)
{
    // Ended from outside: nothing is deleted, and the tone asked about is let go as on 否.
    if (tag == kTagDelete)
        _delTrk.reset();
}

// Starts the deletion and shows the spinner. The row stays until handleDelColorRing hears of a
// success.
void ColorRingRemoteMgrController::removeRemoteColorRing()
{
    if (!_delTrk)
        return;
    CRBTManager::instance()->doDelColorRing(_delTrk);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), true);
    unSelectCell();
    PlayUtil::stop();
    reloadTable();
}

// Takes the tone out of the manager's list; the row is removed separately by
// removeColorRingFromList. The playing tone is compared by trkID because it may be another record
// of the same tone. When the list holds no such ID, the record passed in is used.
void ColorRingRemoteMgrController::removeLocalColorRing(const TrackInfoPtr& track)
{
    const TrackInfoPtr playing = PlayUtil::getTrack();
    if (playing && playing->isPersonalCRBT && playing->trkID == track->trkID)
        PlayUtil::stop();
    // The list may have been fetched anew since the question: its own record goes.
    CRBTManager* manager = CRBTManager::instance();
    TrackInfoPtr held = track;
    for (const TrackInfoPtr& t : manager->colorRingList())
        if (t->trkID == track->trkID)
            held = t;
    manager->removeColorRing(held);
    // Sent after the removal, because the main page counts the manager's list on this signal.
    emit colorRingListShrank();
}

void ColorRingRemoteMgrController::removeColorRingFromList(const TrackInfoPtr& track)
{
    removeRowOf(track);
    delPath = IndexPath{-1, -1};
    _delTrk.reset();
}

void ColorRingRemoteMgrController::removeRowOf(const TrackInfoPtr& track)
{
    // The row showing that tone now: the list may have been reloaded since.
    for (int row = 0; row < _listData.size(); ++row) {
        const TrackInfoPtr t = trackAt(row);
        if (t && (t == track || t->trkID == track->trkID)) {
            // The data goes first: the table asks tableView_numberOfRowsInSection, which counts
            // _listData, and the two must agree when the row is deleted.
            _listData.removeAt(row);
            selectedRow = -1;
            if (baseTableView)
                baseTableView->deleteRowsAtIndexPaths({{0, row}}, true);
            break;
        }
    }
    showNoData();
}

// ---- Events ----

CRBTOperationPtr ColorRingRemoteMgrController::operationOf(const Notification& note)
{
    // A note without user info, or without the operation key, gives a null pointer, which callers
    // must check.
    return note.userInfo.value_or(QVariantMap()).value(CRBTManager::kCRBTKeyOperation).value<CRBTOperationPtr>();
}

// The state sent with the note wins over the operation's own, which is read at the time of
// handling and may have moved on since. With neither, StateNew is returned.
int ColorRingRemoteMgrController::stateOf(const Notification& note)
{
    const QVariant state = note.userInfo.value_or(QVariantMap()).value(CRBTManager::kCRBTKeyState);
    if (state.isValid())
        return state.toInt();
    const CRBTOperationPtr op = operationOf(note);
    return op ? op->state() : CRBTOperation::StateNew;
}

void ColorRingRemoteMgrController::handleGetColorRingList(const Notification& note)
{
    if (!onMainThread(note, &ColorRingRemoteMgrController::handleGetColorRingList))
        return;
    const CRBTOperationPtr op = operationOf(note);
    if (!op)
        return;
    if (stateOf(note) == CRBTOperation::StateStarting) {
        // An ordinary fetch leaves the view usable; it is locked just when a further step waits
        // for the list.
        if (_actionColorListCallback)
            lockWholeView();
        return;
    }
    if (_actionColorListCallback)
        unlockView();
    // A fetch that failed after doLoadData had emptied the table brings back the list the manager
    // holds, and ends the loading state.
    if (stateOf(note) == CRBTOperation::StateSucceeded)
        reloadAfterFetch();
    else if (listLoading)
        copyStampReload();
    // The step is taken out before it runs, so it may set a new one for another fetch without that
    // being wiped afterwards. It runs after a failed fetch too, with the rows already reloaded.
    const auto step = std::move(_actionColorListCallback);
    _actionColorListCallback = nullptr;
    if (step)
        step();
    reSetRefreshHeader();
    stopHearingWhenCovered();
}

// The main page leaves a tab watching when it is covered while awaiting an answer; this drops that
// watch once the answer is in. It must follow the step above, which may begin a new wait.
void ColorRingRemoteMgrController::stopHearingWhenCovered()
{
    if (!IPush::mayMove(this) && !awaitsOwnAnswer())
        zetNoWatchEventObj(CRBTManager::instance());
}

// Also called by the main page for the tab it shows while another page is on top.
void ColorRingRemoteMgrController::reloadAfterFetch()
{
    unSelectCell();
    copyStampReload();
}

// Handles both the deletion of a tone and the clearing of its contacts, told apart by
// isClearContacts(). Success needs the succeeded state and a res() of 1; anything else shows a
// failure text and leaves the list as it is.
void ColorRingRemoteMgrController::handleDelColorRing(const Notification& note)
{
    if (!onMainThread(note, &ColorRingRemoteMgrController::handleDelColorRing))
        return;
    const auto op = std::dynamic_pointer_cast<CRBTDelColorRing>(operationOf(note));
    if (!op || !op->trk())
        return;
    if (stateOf(note) == CRBTOperation::StateStarting) {
        lockWholeView();
        return;
    }
    unlockView();
    const TrackInfoPtr track = op->trk();
    const QString msg = op->resMsg();
    if (stateOf(note) != CRBTOperation::StateSucceeded || op->res() != 1) {
        toastOr(msg, QStringLiteral("%1 %2").arg(track->trkName, QStringLiteral("删除失败")));
        return;
    }
    // A success with the server's own text still does what succeeded.
    if (op->isClearContacts()) {
        toastOr(msg, QStringLiteral("%1 %2").arg(track->trkName, QStringLiteral("联系人清除成功")));
        PlayUtil::stop();
        // The list may have been fetched anew since the operation began, so the record it holds
        // and the operation's own can differ; both are cleared.
        for (const TrackInfoPtr& t : CRBTManager::instance()->colorRingList())
            if (t->trkID == track->trkID)
                clearCallers(*t);
        clearCallers(*track);
        unSelectCell();
        copyStampReload();
        return;
    }
    if (SPProc::SP()->diymax() == 1) {
        // A one-place carrier may have kept the tone: the list read again tells.
        QPointer<ColorRingRemoteMgrController> self(this);
        // Set before the fetch is asked for, since handleGetColorRingList looks for it at the
        // start to lock the view and at the end to run it.
        _actionColorListCallback = [self, track, msg] {
            if (self)
                self->endDeletionAsListed(track, msg);
        };
        CRBTManager::instance()->doGetColorRingList(1);
        return;
    }
    endDeletion(track, msg);
}

// Judges the deletion by the list just read: a tone whose trkID is still there counts as not
// deleted and keeps its row, even though the server reported success.
void ColorRingRemoteMgrController::endDeletionAsListed(const TrackInfoPtr& track, const QString& msg)
{
    const QList<TrackInfoPtr> listed = CRBTManager::instance()->colorRingList();
    if (std::any_of(listed.cbegin(), listed.cend(), [&](const TrackInfoPtr& t) { return t->trkID == track->trkID; })) {
        toast(QStringLiteral("DIY%1删除失败。由于运营商限制，只能替换DIY%1。").arg(kCl));
        delPath = IndexPath{-1, -1};
        _delTrk.reset();
        return;
    }
    endDeletion(track, msg);
}

// The manager's list is shortened before the row goes, so a reload in between could not bring the
// tone back.
void ColorRingRemoteMgrController::endDeletion(const TrackInfoPtr& track, const QString& msg)
{
    toastOr(msg, QStringLiteral("%1 %2").arg(track->trkName, QStringLiteral("删除成功")));
    removeLocalColorRing(track);
    removeColorRingFromList(track);
}

void ColorRingRemoteMgrController::handleSetCRBT(const Notification& note)
{
    if (!onMainThread(note, &ColorRingRemoteMgrController::handleSetCRBT))
        return;
    const CRBTOperationPtr op = operationOf(note);
    // Operations of another type are dropped here, which showSettingResult relies on.
    if (!std::dynamic_pointer_cast<CRBTSetting>(op))
        return;
    if (stateOf(note) == CRBTOperation::StateStarting) {
        lockWholeView();
        return;
    }
    unlockView();
    forceHiddeLoad();
    showSettingResult(op, true);
}

// The operation must be a CRBTSetting, as the cast is not checked. Result codes 1 and 1006 count
// as success. A failure shows the server's text, or a general one when it is empty, and leaves the
// rows alone.
void ColorRingRemoteMgrController::showSettingResult(const CRBTOperationPtr& op, bool stopPlayback)
{
    const auto setting = std::dynamic_pointer_cast<CRBTSetting>(op);
    const int code = op->resultCode();
    const bool success = code == 1 || code == 1006;
    const QString msg = op->resultMsg();
    const SetCrbtInfoPtr info = setting->crbtInfo();
    if (!success) {
        reportSetFailure(*setting, QStringLiteral("本地"));
        showNormAlert_message_btnTitle(kTip, msg.isEmpty() ? QStringLiteral("%1设置失败，请稍后再试").arg(kCl) : msg,
                                       QStringLiteral("知道了"));
        return;
    }
    if (stopPlayback)
        PlayUtil::stop();
    // With a notification to do, the success alert is skipped and the closing step is handed over
    // as the action. Clearing a setting takes the ordinary way.
    if (Global::hasToDoNotification() && !setting->isClearSetting()) {
        IRootPage::_root()->gotoNotificationController_action_crbtInfo(
            Action::of(this, &ColorRingRemoteMgrController::delayCallbackOnNotification), QVariant::fromValue(info));
        return;
    }
    showSetSuccess(msg, _curSelTrk, code);
    delayCallbackOnNotification();
}

void ColorRingRemoteMgrController::reportSetFailure(const CRBTSetting& setting, const QString& where)
{
    // A carrier's refusal (1005) is no failure of ours; only the setting phase counts.
    if (setting.resultCode() == 1005 || setting.cmdPhase() != 1)
        return;
    const SetCrbtInfoPtr info = setting.crbtInfo();
    CMDs::CMD_record_point_upload_point(nullptr, Global::getCurrentSetupCategoryValOnFail(true));
    // The three-value form of arg() fills all markers in one pass, so a percent sign in the
    // category name is not taken for a marker. Without setting info the label reads 为TA人.
    Global::trackEvent_action_label(
        QStringLiteral("铃声设置_%1_%2_%3")
            .arg(Global::getCurrentSetupCategoryName(),
                 info && info->isDefault ? QStringLiteral("为我") : QStringLiteral("为TA人"), where),
        QStringLiteral("失败"), _curSelTrk ? _curSelTrk->trkName : QString());
}

// The server's text comes first. Without one, a tone with diystate 2 and code 1 is reported as
// set, while the same tone with 1006, a tone in another state or no tone at all gets the text that
// the setting takes a while to work.
void ColorRingRemoteMgrController::showSetSuccess(const QString& msg, const TrackInfoPtr& track, int code)
{
    if (!msg.isEmpty()) {
        showNormAlert_message_btnTitle(kTip, msg, QStringLiteral("知道了"));
    } else if (!track || track->diystate != 2 || code == 1006) {
        auto* alert = new NormAlertView(QStringLiteral("设置成功"),
                                        QStringLiteral("您的%1设置已提交成功，设置生效需等待一段时间。").arg(kCl), -7,
                                        this, QString(), QStringLiteral("确定"));
        alert->show();
    } else {
        showNormAlert_message_btnTitle(kTip, QStringLiteral("%1设置成功").arg(kCl), QStringLiteral("知道了"));
    }
}

// In the ringtone editing state the result is noted as state 5 and the stack returns to the
// friend's detail page if there is one; the list is not reloaded. Otherwise the opened row is
// folded and the rows are copied anew from the manager.
void ColorRingRemoteMgrController::delayCallbackOnNotification()
{
    if (Global::isEditRingtoneState()) {
        Global::setRingtoneSetState(5);
        if (IPush* stack = IPush::_push())
            if (ViewController* detail = IRootPage::_root()->getFriendDetail())
                stack->doPopToViewController_animated(detail, true);
        PlayUtil::stop();
        return;
    }
    unSelectCell();
    copyStampReload();
}

// ---- Pull-down ----

void ColorRingRemoteMgrController::tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*)
{
    // With a connection the header stays open and the table blocked until handleGetColorRingList
    // ends in reSetRefreshHeader. Without one no answer will come, so a timer closes the header.
    if (setUtil::canConnectNet()) {
        _reloading_h = true;
        unSelectCell();
        PlayUtil::stop();
        if (baseTableView)
            baseTableView->setUserInteractionEnabled(false);
        CRBTManager::instance()->doGetColorRingList(2);
        return;
    }
    endPullLater();
    toast(setUtil::isOnly3G() ? QStringLiteral("当前网络处于2G/3G状态,只在WiFi下使用")
                              : QStringLiteral("当前处于离线状态"));
}

void ColorRingRemoteMgrController::endPullLater()
{
    QPointer<ColorRingRemoteMgrController> self(this);
    MainThread::callLater(this, kOfflinePullEndMs, [self] {
        if (self)
            self->reSetRefreshHeader();
    });
}

// The flag and the table's touches are reset together, because each drawn cell sets the touches
// from the flag.
void ColorRingRemoteMgrController::reSetRefreshHeader()
{
    _reloading_h = false;
    if (baseTableView)
        baseTableView->setUserInteractionEnabled(true);
    PageBaseAlert::reSetRefreshHeader();
}

// ---- Preview ----

UCColorRingRemoteCell* ColorRingRemoteMgrController::visibleCellWhere(
    const std::function<bool(const TrackInfo&)>& match) const
{
    if (!baseTableView)
        return nullptr;
    // The cells are searched at each call, since the table reuses them for other tones while
    // scrolling. A tone scrolled out of sight gives null, and the callbacks below then do nothing.
    for (TableViewCell* c : baseTableView->visibleCells()) {
        auto* cell = dynamic_cast<UCColorRingRemoteCell*>(c);
        if (cell && cell->trk() && match(*cell->trk()))
            return cell;
    }
    return nullptr;
}

UCColorRingRemoteCell* ColorRingRemoteMgrController::getColorRingCellByTrackID(qint64 trackID) const
{
    return visibleCellWhere([trackID](const TrackInfo& t) { return t.trkID == trackID; });
}

void ColorRingRemoteMgrController::OnPlay(const TrackInfoPtr&)
{
    // The row is found by the ID PlayUtil holds at this moment, not by the track passed in. A tone
    // that has no visible row here changes nothing.
    if (UCColorRingRemoteCell* c = getColorRingCellByTrackID(PlayUtil::getTrackID()))
        c->onPlay();
}

void ColorRingRemoteMgrController::OnStateChange(bool)
{
    if (UCColorRingRemoteCell* c = getColorRingCellByTrackID(PlayUtil::getTrackID()))
        c->OnStateChange();
}

void ColorRingRemoteMgrController::OnUpdateProgress_currentValue(double duration, double current)
{
    // An unknown or zero length is passed over, which also avoids a division by zero.
    if (duration < 0.0001)
        return;
    if (UCColorRingRemoteCell* c = getColorRingCellByTrackID(PlayUtil::getTrackID()))
        c->updatePlayProgress(std::min(current / duration, 0.97));
}

void ColorRingRemoteMgrController::OnEnd(const TrackInfoPtr&)
{
    if (UCColorRingRemoteCell* c = getColorRingCellByTrackID(PlayUtil::getTrackID()))
        c->onEnd();
}

void ColorRingRemoteMgrController::OnPlayFinished(const TrackInfoPtr&)
{
    // PlayUtil must still name the finished tone at this point, or its row is not found and keeps
    // its playing look.
    if (UCColorRingRemoteCell* c = getColorRingCellByTrackID(PlayUtil::getTrackID())) {
        c->OnStateChange();
        c->onPlayFinished();
    }
}
