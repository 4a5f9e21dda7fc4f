/*
 * Shows the signed-in user's drafts, plays and deletes them, and uploads one where needed before
 * it is set as a tone. A picked setting runs as a chain of stored steps: actionAfterSucc waits for
 * an upload, _actionColorListCallback for the library list, and settingPicked keeps the choice to
 * be repeated if the carrier does not know the draft. The answer of DraftRegistration::ask decides
 * whether a draft leaves the list, is used as it is or is uploaded again. The rows in _listData
 * are rebuilt from LocalRecordManager, so a removal has to reach both.
 */
#include "crbt/pages/ColorRingLocalMgrController.h"

#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTSetting.h"
#include "crbt/CRBTUpload.h"
#include "crbt/DraftRegistration.h"
#include "crbt/UploadWithdrawal.h"
#include "crbt/pages/UCColorRingLocalCell.h"
#include "catalogue/pages/SetAsActions.h"
#include "playback/PlayUtil.h"

using namespace plat;

namespace {

// A draft the carrier gave an identifier to: what it holds of it is asked before it is used.
bool carriesRegistration(const TrackInfoPtr& draft)
{
    // Both tests are needed: when the carrier has lost a registration, uploadAgainThen clears
    // isPersonalCRBT but leaves the identifier, and such a draft must be uploaded rather than
    // asked about.
    return draft && !draft->trkRecordID.isEmpty() && draft->isPersonalCRBT;
}

// The drafts of the signed-in user's: one that carries another user's
// registration is left to that user, intact.
QList<TrackInfoPtr> ownDrafts()
{
    QList<TrackInfoPtr> drafts = LocalRecordManager::getDIYListWithType(3);
    // Filters this function's own list; the records of LocalRecordManager are not touched.
    drafts.removeIf(&DraftRegistration::ofAnotherUser);
    return drafts;
}

void tellUnanswered()
{
    PageBase::showNormAlert_message_btnTitle(QStringLiteral("提示"), DraftRegistration::kUnansweredMessage,
                                             QStringLiteral("知道了"));
}

} // namespace

ColorRingLocalMgrController::ColorRingLocalMgrController(QObject* parent) : ColorRingRemoteMgrController(parent) {}

void ColorRingLocalMgrController::viewDidLoad()
{
    ColorRingRemoteMgrController::viewDidLoad();
    // No pull-down fetch on the drafts.
    if (TugRefreshTableHeaderView* header = refreshHeader()) {
        // Detached and hidden at once, because deleteLater leaves the header alive until the event
        // loop runs.
        header->setDelegate<ColorRingLocalMgrController>(nullptr);
        header->deleteLater();
        header->setHidden(true);
    }
    _refTableH.clear();
}

ZetEventTable ColorRingLocalMgrController::zetGetEventCallbacks()
{
    using C = ColorRingLocalMgrController;
    // The chain in uploadAgainThen needs all three: the upload's end starts a list fetch, the
    // list's arrival starts the setting, and the setting's reply ends the chain.
    static const ZetEventTable table = {
        {CRBTManager::kOperGetColorRingList, ZetEcbParam::initWithSEL_Range(&C::handleGetColorRingList, 0)},
        {CRBTManager::kOperSetting, ZetEcbParam::initWithSEL_Range(&C::handleSetCRBT, 0)},
        {CRBTManager::kOperUpload, ZetEcbParam::initWithSEL_Range(&C::handleUpload, 0)},
    };
    return table;
}

QString ColorRingLocalMgrController::cellID() const
{
    // Must name the kind of cell that cell() makes, since a miss in the reuse queue is filled from
    // there.
    return UCColorRingLocalCell::kReuseIdentifier;
}

UCColorRingRemoteCell* ColorRingLocalMgrController::cell() const
{
    return new UCColorRingLocalCell;
}

void ColorRingLocalMgrController::fillDrafts()
{
    // Whenever 草稿箱 shows, a draft the library holds is listed in 彩铃管理 only.
    leaveDraftsInLibrary();
    // The drafts found in the library have left the records by now, so ownDrafts no longer returns
    // them.
    _listData.clear();
    for (const TrackInfoPtr& draft : ownDrafts())
        _listData.append(QVariant::fromValue(draft));
}

void ColorRingLocalMgrController::doLoadData()
{
    const qsizetype before = _listData.size();
    // A fresh load drops the step that waits for an upload, so a setting picked earlier does not
    // run after it.
    actionAfterSucc = nullptr;
    fillDrafts();
    if (_listData.size() != before)
        selectedRow = -1;
    reloadTable();
}

void ColorRingLocalMgrController::reloadAfterFetch()
{
    // The carrier's list says nothing of the drafts: one the user opened
    // while it came stays open, strip and all, unless it has gone.
    const TrackInfoPtr open = trackAt(selectedRow);
    fillDrafts();
    // The open draft is found again by its pointer, since its index may have changed: open at row
    // 3, it is at row 2 once a draft above it has left. If it has gone itself, indexOf gives -1,
    // which means no open row.
    selectedRow = open ? int(_listData.indexOf(QVariant::fromValue(open))) : -1;
    reloadTable();
}

void ColorRingLocalMgrController::playTrk(const TrackInfoPtr& track)
{
    PlayUtil::playOnFile(track);
}

void ColorRingLocalMgrController::Callback_onColorRingCellItemClick_actionID(UCColorRingCell*, int actionID)
{
    QPointer<ColorRingLocalMgrController> self(this);
    // The choice is kept in two forms. picked is the page's own step, run now or after an upload;
    // settingPicked is the inner step of SetAsActions, which handleSetCRBT uses when the draft had
    // to be uploaded again.
    std::function<void()> picked;
    if (actionID == 3) {
        picked = [self] {
            if (self)
                self->onSelContact();
        };
        settingPicked = [self] {
            if (self)
                SetAsActions::instance()->onSelContactInner(self);
        };
    } else if (actionID == 2 || actionID == 4) {
        // Actions 2 and 4 both choose the default setting, 3 the setting for contacts; any other
        // action ends here.
        picked = [self] {
            if (self)
                self->onSelDefault();
        };
        settingPicked = [self] {
            if (self)
                SetAsActions::instance()->onSelDefaultInner(self);
        };
    } else {
        return;
    }
    // An identifier without a registration means the upload has to come first, and the choice
    // waits in actionAfterSucc. A draft with no identifier, or with both, goes straight on.
    if (_curSelTrk && !_curSelTrk->trkRecordID.isEmpty() && !_curSelTrk->isPersonalCRBT) {
        actionAfterSucc = std::move(picked);
        doUploadCrbt();
        return;
    }
    picked();
}

void ColorRingLocalMgrController::handleGetColorRingList(const Notification& note)
{
    if (!onMainThread(note, &ColorRingLocalMgrController::handleGetColorRingList))
        return;
    // The setting of a draft at the carrier waits for what the carrier holds of it.
    if (_actionColorListCallback && stateOf(note) != CRBTOperation::StateStarting && carriesRegistration(_curSelTrk))
        _actionColorListCallback = afterCarrierAnswered(_curSelTrk, std::move(_actionColorListCallback));
    // Called after the wrapping above, so that the base handler finds the step that asks the
    // carrier in place of the bare one.
    ColorRingRemoteMgrController::handleGetColorRingList(note);
}

std::function<void()> ColorRingLocalMgrController::afterCarrierAnswered(const TrackInfoPtr& draft,
                                                                        std::function<void()> step)
{
    QPointer<ColorRingLocalMgrController> self(this);
    return [self, draft, step = std::move(step)] {
        if (!self)
            return;
        // The fresh list named it a library tone: it left the drafts and is set by its identifier.
        if (!LocalRecordManager::getDIYTrkWithId(draft->trkRecordID)) {
            step();
            return;
        }
        // Still among the drafts after the fresh list, so only the carrier can tell where its
        // registration is.
        self->askCarrierThen(draft, step);
    };
}

// The view stays locked from the question to the answer, so that no other draft is picked in
// between. A draft in the library or waiting aside goes on to the step, one that is gone only
// after a new upload; without an answer the step is dropped and the user is told.
void ColorRingLocalMgrController::askCarrierThen(const TrackInfoPtr& draft, const std::function<void()>& step)
{
    lockWholeView();
    QPointer<ColorRingLocalMgrController> self(this);
    DraftRegistration::ask(draft, this, [self, draft, step](DraftRegistration::Place place) {
        self->unlockView();
        switch (place) {
        case DraftRegistration::InLibrary:
            self->leaveDraft(draft);
            step();
            break;
        case DraftRegistration::Aside:
            step();
            break;
        case DraftRegistration::Gone:
            self->uploadAgainThen(draft, step);
            break;
        default:
            tellUnanswered();
            break;
        }
    });
}

void ColorRingLocalMgrController::uploadAgainThen(const TrackInfoPtr& draft, const std::function<void()>& step)
{
    // With the flag cleared and saved, a later pick uploads the draft again even if the upload
    // started here fails or the program ends first.
    draft->isPersonalCRBT = false;
    LocalRecordManager::saveDIYToDisk();
    _curSelTrk = draft;
    // Where the new registration went (a free place, or aside) is known
    // from the list read after it; the step runs without a second question.
    QPointer<ColorRingLocalMgrController> self(this);
    actionAfterSucc = [self, draft, step] {
        if (!self)
            return;
        // The user may have chosen another row while the upload ran; what follows must work on
        // this draft.
        self->_curSelTrk = draft;
        self->_actionColorListCallback = step;
        CRBTManager::instance()->doGetColorRingList(1);
    };
    // Heard under another page too.
    zetWatchEventObj(CRBTManager::instance());
    // Comes last: the waiting step and the watch must be in place before the upload can answer.
    doUploadCrbt();
}

void ColorRingLocalMgrController::leaveDraftsInLibrary()
{
    const QList<TrackInfoPtr> library = CRBTManager::instance()->colorRingList();
    // The loop runs over a list of its own, so removing records inside it does not disturb it.
    for (const TrackInfoPtr& draft : ownDrafts()) {
        // A draft under deletion is left to the answer deleteDraft waits for, which ends it and
        // its row together.
        if (!carriesRegistration(draft) || deleting.contains(draft))
            continue;
        // The library is searched by trkID, while the record is removed by trkRecordID.
        if (std::any_of(library.cbegin(), library.cend(), [&draft](const TrackInfoPtr& t) { return t->trkID == draft->trkID; }))
            removeLocalColorRing(draft);
    }
}

void ColorRingLocalMgrController::leaveDraft(const TrackInfoPtr& draft)
{
    // The record goes as well as the row; with the record left, the next fillDrafts would list the
    // draft again.
    removeLocalColorRing(draft);
    removeColorRingFromList(draft);
}

void ColorRingLocalMgrController::handleUpload(const Notification& note)
{
    if (!onMainThread(note, &ColorRingLocalMgrController::handleUpload))
        return;
    const CRBTOperationPtr op = operationOf(note);
    if (!op)
        return;
    if (op->state() == CRBTOperation::StateSucceeded) {
        // Taken out before it runs, because the step may store a new one: clearing the member
        // afterwards would lose it. A moved-from std::function has no defined content, hence the
        // explicit nullptr.
        const auto step = std::move(actionAfterSucc);
        actionAfterSucc = nullptr;
        // 取消 on the upload's dialog ended the setting picked.
        const auto upload = std::dynamic_pointer_cast<CRBTUpload>(op);
        if (step && !(upload && upload->settingEnded()))
            step();
    } else if (op->state() == CRBTOperation::StateFailed) {
        const QString msg = op->resultMsg();
        showNormAlert_message_btnTitle(QStringLiteral("提示"),
                                       msg.isEmpty() ? QStringLiteral("上传失败，请稍后再试") : msg,
                                       QStringLiteral("知道了"));
    }
    stopHearingWhenCovered();
}

void ColorRingLocalMgrController::handleSetCRBT(const Notification& note)
{
    // The handler is virtual, so the pointer named through the base class still leads to this
    // override.
    if (!onMainThread(note, &ColorRingRemoteMgrController::handleSetCRBT))
        return;
    const CRBTOperationPtr op = operationOf(note);
    if (!std::dynamic_pointer_cast<CRBTSetting>(op))
        return;
    if (op->state() == CRBTOperation::StateStarting) {
        lockWholeView();
        return;
    }
    unlockView();
    forceHiddeLoad();
    // The carrier no longer knows the draft's registration: it is uploaded
    // again, then the setting the user chose runs.
    const SetCrbtInfoPtr info = std::static_pointer_cast<CRBTSetting>(op)->crbtInfo();
    // The draft is looked up from what the setting carried, not from _curSelTrk, which may have
    // changed since. A tone that is not a draft gives null, and its result is simply shown.
    const TrackInfoPtr draft = info ? LocalRecordManager::getDIYTrkWithId(info->trkRecordID) : nullptr;
    // Succeeded here means that the request was answered; the result code then says that the tone
    // is unknown. Without settingPicked there is no choice to repeat, and the result is shown like
    // any other.
    if (op->state() == CRBTOperation::StateSucceeded && op->resultCode() == UploadWithdrawal::kResUnknownTone && draft
        && draft->isPersonalCRBT && settingPicked) {
        uploadAgainThen(draft, settingPicked);
        return;
    }
    showSettingResult(op, false);
}

void ColorRingLocalMgrController::delayCallbackOnNotification()
{
    if (Global::isEditRingtoneState()) {
        ColorRingRemoteMgrController::delayCallbackOnNotification();
        return;
    }
    unSelectCell();
    reloadAfterFetch();
}

// ---- Deleting ----

bool ColorRingLocalMgrController::tableView_canEditRowAtIndexPath(TableView*, const IndexPath& path)
{
    // An open row, a row being edited and one already waiting for the carrier cannot be deleted;
    // the last would otherwise be asked about and withdrawn twice.
    return trackAt(path.row) && path.row != selectedRow && !Global::isEditRingtoneState()
        && !deleting.contains(trackAt(path.row));
}

void ColorRingLocalMgrController::tableView_commitEditingStyle_forRowAtIndexPath(TableView*, EditingStyle style,
                                                                                 const IndexPath& path)
{
    if (style != EditingStyle::Delete)
        return;
    delPath = path;
    // The draft itself is kept, not just its path: the list can be rebuilt while the alert is
    // open, and the path would then name another draft.
    _delTrk = trackAt(path.row);
    auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("是否确定删除？"), kTagDelete, this,
                                    QStringLiteral("否"), QStringLiteral("是"));
    alert->show();
}

void ColorRingLocalMgrController::normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title,
                                                                           int tag)
{
    if (tag != kTagDelete) {
        ColorRingRemoteMgrController::normAlertView_clickedButtonWithTitle_tag(alert, title, tag);
        return;
    }
    // Taken out whatever the answer is, so that “否” forgets the draft too.
    const TrackInfoPtr draft = std::move(_delTrk);
    _delTrk.reset();
    if (title != QStringLiteral("是") || !draft)
        return;
    deleteDraft(draft);
}

void ColorRingLocalMgrController::deleteDraft(const TrackInfoPtr& draft)
{
    // Only the draft's row waits for the carrier; the rest of the window stays usable.
    deleting << draft;
    reloadTable();
    // The requests belong to the deletion, not to this page: it ends for the
    // draft even when the page has gone meanwhile.
    QObject* owner = CRBTManager::instance();
    QPointer<ColorRingLocalMgrController> self(this);
    DraftRegistration::ask(draft, owner, [self, draft, owner](DraftRegistration::Place place) {
        switch (place) {
        case DraftRegistration::Aside:
            // Only a registration waiting aside goes with its draft.
            UploadWithdrawal::withdraw(draft, owner, [self, draft](UploadWithdrawal::Answer answer, const QString& msg) {
                // Any answer but Withdrawn keeps the draft and its record, so the user can try the
                // deletion again; msg goes to the alert.
                const bool withdrawn = answer == UploadWithdrawal::Withdrawn;
                if (withdrawn)
                    LocalRecordManager::doRmTrkDIY(draft->trkRecordID);
                if (self)
                    self->endDeletion(draft, withdrawn, msg);
            });
            return;
        case DraftRegistration::InLibrary:
            // A tone of the library: the draft leaves as a set work does, the tone stays.
        case DraftRegistration::Gone:
            // The record is removed here rather than left to endDeletion, which runs only while
            // the page exists.
            LocalRecordManager::doRmTrkDIY(draft->trkRecordID);
            if (self)
                self->endDeletion(draft, true, QString());
            return;
        // Without an answer nothing is removed. The empty message makes endDeletion show its own
        // failure text.
        default:
            if (self)
                self->endDeletion(draft, false, QString());
            return;
        }
    });
}

void ColorRingLocalMgrController::endDeletion(const TrackInfoPtr& draft, bool deleted, const QString& msg)
{
    // Comes before any reload, since the cells are drawn enabled or disabled by this list: after a
    // failure the row must become usable again.
    deleting.removeAll(draft);
    if (!deleted) {
        reloadTable();
        showNormAlert_message_btnTitle(QStringLiteral("提示"), msg.isEmpty() ? QStringLiteral("删除失败，请稍后再试") : msg,
                                       QStringLiteral("知道了"));
        return;
    }
    removeLocalColorRing(draft);
    removeColorRingFromList(draft);
}

TableViewCell* ColorRingLocalMgrController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    TableViewCell* c = ColorRingRemoteMgrController::tableView_cellForRowAtIndexPath(table, path);
    // Applied on top of the base page's cell, so that a row waiting for the carrier is disabled
    // again on every reload.
    if (auto* row = dynamic_cast<UCColorRingRemoteCell*>(c); row && deleting.contains(trackAt(path.row)))
        row->setEnable(false);
    return c;
}

void ColorRingLocalMgrController::removeLocalColorRing(const TrackInfoPtr& draft)
{
    // A draft being played is stopped before its record goes, so that the player does not run on
    // with a draft that no longer exists.
    if (PlayUtil::getTrackRecordID() == draft->trkRecordID)
        PlayUtil::stop();
    LocalRecordManager::doRmTrkDIY(draft->trkRecordID);
}

void ColorRingLocalMgrController::removeColorRingFromList(const TrackInfoPtr& draft)
{
    for (int row = 0; row < _listData.size(); ++row) {
        if (trackAt(row) == draft) {
            // The data loses the row before the table does, so that their counts agree when the
            // table takes it out. Only one row is removed, and the loop ends there because the
            // later indexes have shifted.
            _listData.removeAt(row);
            if (baseTableView)
                baseTableView->deleteRowsAtIndexPaths({{0, row}}, true);
            break;
        }
    }
    // Positions kept from before the removal may name other drafts now, so both are reset, even
    // when the draft had no row.
    delPath = IndexPath{-1, -1};
    selectedRow = -1;
    reloadTable();
}

// ---- Preview ----

UCColorRingRemoteCell* ColorRingLocalMgrController::getCellByTrackRecordID(const QString& recordID) const
{
    // Looks among the visible cells only: a draft scrolled out of sight gives null, and the
    // player's callbacks below then change nothing.
    return visibleCellWhere([&recordID](const TrackInfo& t) { return t.trkRecordID == recordID; });
}

UCColorRingRemoteCell* ColorRingLocalMgrController::playerCell() const
{
    const QString recordID = PlayUtil::getTrackRecordID();
    // An empty identifier must not be searched for, as it would match a draft that has none yet.
    return recordID.isEmpty() ? nullptr : getCellByTrackRecordID(recordID);
}

void ColorRingLocalMgrController::OnPlay(const TrackInfoPtr&)
{
    if (UCColorRingRemoteCell* c = playerCell())
        c->onPlay2();
}

void ColorRingLocalMgrController::OnStateChange(bool)
{
    if (UCColorRingRemoteCell* c = playerCell())
        c->OnStateChange2();
}

void ColorRingLocalMgrController::OnUpdateProgress_currentValue(double duration, double current)
{
    // A duration of zero, or close to it, would make the division below meaningless, so the
    // progress stays as it is.
    if (duration < 0.0001)
        return;
    // Capped at 0.97, so progress alone never fills the strip: 15 of 30 seconds gives 0.5, while
    // 29.7 of 30 would be 0.99 and is shown as 0.97.
    if (UCColorRingRemoteCell* c = playerCell())
        c->updatePlayProgress2(std::min(current / duration, 0.97));
}

void ColorRingLocalMgrController::OnEnd(const TrackInfoPtr&)
{
    if (UCColorRingRemoteCell* c = playerCell())
        c->onEnd();
}

void ColorRingLocalMgrController::OnPlayFinished(const TrackInfoPtr&)
{
    if (UCColorRingRemoteCell* c = playerCell()) {
        c->OnStateChange2();
        c->onPlayFinished();
    }
}
