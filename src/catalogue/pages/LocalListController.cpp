/*
 * Runs a list of local tracks from loading to deletion, leaving the record store calls to virtual
 * methods. doLoadData fixes the kinds to show, and refillRows turns their records into rows. The
 * edit-ringtone state is asked for anew at each step and changes what is listed, what a tap does
 * and whether rows can be deleted. A swipe notes its row in delPath; removal then follows at once,
 * or after an alert is answered.
 */
#include "catalogue/pages/LocalListController.h"

#include "catalogue/pages/UCTrackCell.h"
#include "core/Global.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "playback/PlayUtil.h"
#include "ringtones/RingtonesManager.h"
#include "shell/NormAlertView.h"

#include <QFile>

using namespace plat;

LocalListController::LocalListController(QObject* parent) : PageBaseAlert(parent)
{
    _cellBackground = QColor(241, 241, 242);
}

void LocalListController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    const qreal h = 366 + Global::adaptiveScreenHeith();
    view()->setFrame(QRectF(0, 0, 320, h));
    // The table stops 44 points above the foot, which leaves room for the 36 point clear button
    // with 4 points above and below it.
    makeTable(view(), QRectF(0, 0, 320, h - 44), 0, false);
    baseTableView->setBackgroundColor(_cellBackground);
    viewNoData = new View(view(), QRectF(0, 0, 320, h - 44));
    viewNoData->setBackgroundColor(_cellBackground);
    auto* none = new Label(viewNoData, QRectF(20, 120, 280, 24));
    none->setText(QStringLiteral("暂无铃声"));
    none->setFont(Fonts::system(15));
    none->setTextColor(QColor(140, 140, 140));
    none->setAlignment(Qt::AlignCenter);
    btnClearAll = new Button(view(), QRectF(10, h - 40, 300, 36));
    btnClearAll->setBackgroundImage(QStringLiteral("btn_bg_1.png"));
    btnClearAll->setTitle(QStringLiteral("清空列表"));
    btnClearAll->setTitleColor(QColor(200, 60, 50));
    btnClearAll->addTarget(Action::of(this, &LocalListController::onClearAllClick));
}

void LocalListController::doLoadData()
{
    view();
    _curSetupCategory = Global::getCurrentSetupCategory();
    const bool edit = Global::isEditRingtoneState();
    if (edit) {
        PlayUtil::stop();
        doRemoveCellMenu();
    }
    // The downloads tab in the manager reports 系统设置/本地铃声库/本地下载.
    Global::trackPageview((edit ? QStringLiteral("好友管理/本地铃声库/") : QStringLiteral("系统设置/本地铃声库/"))
                          + pageName());
    PlayUtil::addDelegate_forMode(this, _delegateName);
    // The chooser lists one kind: categories 1 and 2 stand for themselves and any other, such as
    // 3, becomes 0. The manager lists the subclass's kinds, in their order.
    _shownTypes = edit ? QList<int>{_curSetupCategory == 1 || _curSetupCategory == 2 ? _curSetupCategory : 0}
                       : managerTypes();
    refillRows();
}

void LocalListController::refillRows()
{
    if (_shownTypes.isEmpty())
        return;
    // An open row menu goes with the rows it was under.
    if (_lastRowIdx > 0)
        doRemoveCellMenu();
    _listData.clear();
    for (int type : std::as_const(_shownTypes))
        for (const TrackInfoPtr& track : records(type))
            _listData << QVariant::fromValue(track);
    baseTableView->reloadData();
    showNoData();
}

void LocalListController::showNoData()
{
    // The notice and the clear button depend on the row count, so this runs after every change to
    // _listData made here.
    viewNoData->setHidden(!_listData.isEmpty());
    btnClearAll->setHidden(_listData.isEmpty() || Global::isEditRingtoneState());
}

void LocalListController::bindTrackCell(TableViewCell* cell, const TrackInfoPtr& track, int row)
{
    // The property marks a cell that already has its selected background, so binding the same cell
    // again does not create another view.
    if (!cell->property("localSelected").toBool()) {
        auto* selected = new View(cell, cell->bounds());
        selected->setBackgroundColor(QColor(230, 230, 230));
        cell->setSelectedBackgroundView(selected);
        cell->setProperty("localSelected", true);
    }
    if (auto* c = dynamic_cast<UCTrackCell*>(cell))
        c->bindData2_idx(track, row);
}

TableViewCell* LocalListController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    TableViewCell* cell = PageBaseAlert::tableView_cellForRowAtIndexPath(table, path);
    const TrackInfoPtr track = trackAt(path.row);
    // A row whose track has isMenu set stands for the open menu, not for a record, and gets the
    // local version of the menu.
    if (track && track->isMenu && cellMenu())
        initMenuViewWithLocal(cellMenu());
    return cell;
}

void LocalListController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    table->deselectRowAtIndexPath(path, true);
    const TrackInfoPtr track = trackAt(path.row);
    if (!track)
        return;
    _curSelTrk = track;
    if (track->isMenu)
        return;
    // A false result ends the tap here, before a menu opens or anything plays.
    if (!SPProc::SP()->onPlayRing_target_action_context(track, Action(), QVariant()))
        return;
    if (Global::isEditRingtoneState()) {
        doSwitchCellMenu_idx_isRecord(table, path.row, isRecordList());
        return;
    }
    // Recordings, and downloads with a system file path, play straight from file. Other downloads
    // play through their cell, so nothing happens if the table has no such cell for the row.
    if (isRecordList() || !track->trkSysFilePath.isEmpty()) {
        PlayUtil::playOnFile(track);
        return;
    }
    if (auto* cell = dynamic_cast<UCTrackCell*>(table->cellForRowAtIndexPath(path)))
        cell->onClick();
}

// Menu rows can't be swiped away, and in the edit-ringtone state no row can.
bool LocalListController::tableView_canEditRowAtIndexPath(TableView*, const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    return track && !track->isMenu && !Global::isEditRingtoneState();
}

QString LocalListController::recordIdOf(const TrackInfoPtr& track) const
{
    return isRecordList() ? track->trkRecordID : QString();
}

void LocalListController::tableView_commitEditingStyle_forRowAtIndexPath(TableView*, TableViewDataSource::EditingStyle,
                                                                        const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    if (!track)
        return;
    // Noted for removeTrkFile, which may run only after the alert is answered.
    delPath = path.row;
    const QString name = RingtonesManager::newRingFileName_recordID(qint32(track->trkID), recordIdOf(track));
    // The name comes from the track ID and, for recordings, the record ID. If no ringtone is
    // installed under it there is nothing to ask, so the record goes at once.
    if (!RingtonesManager::isRingtone(name)) {
        removeTrkFile(false);
        return;
    }
    auto* alert = new NormAlertView(QStringLiteral("提示"),
                                    QStringLiteral("当前铃音已在系统铃音库，是否同时删除系统铃声库文件？"), deleteTag(),
                                    this, QStringLiteral("否"), QStringLiteral("是"));
    alert->show();
}

// Removes the record in either case; withSystem only adds the installed copy. The row is looked up
// again through delPath because time may have passed since the swipe, and a missing or menu row
// ends the call.
void LocalListController::removeTrkFile(bool withSystem)
{
    const TrackInfoPtr track = trackAt(delPath);
    if (!track || track->isMenu)
        return;
    // Playback of this track is stopped before its file and record are removed.
    if (isPlayerTrack(track))
        PlayUtil::stop();
    // The installed copy is touched only when the user asked for it, and
    // only inside the ringtone folder.
    if (withSystem && !track->trkSysFilePath.isEmpty()
        && Paths::isInside(track->trkSysFilePath, Paths::ringtoneFolder()) && QFile::exists(track->trkSysFilePath))
        QFile::remove(track->trkSysFilePath);
    removeRecord(track);
    // The entry leaves _listData before the table drops its row, so that data and table agree on
    // the count. delPath is cleared only after both have used it.
    _listData.removeAt(delPath);
    baseTableView->deleteRowsAtIndexPaths({{0, delPath}}, true);
    delPath = -1;
    showNoData();
    if (!withSystem)
        return;
    // Types 1 and 2 are kept and any other becomes 0, so a track of type 3 is removed as type 0.
    const int type = track->ringType == 1 || track->ringType == 2 ? track->ringType : 0;
    RingtonesManager::removeRingtoneOnTrkID_recordID_sc(qint32(track->trkID), recordIdOf(track), type);
    auto* done = new NormAlertView(QStringLiteral("提示"), QStringLiteral("铃声删除成功，下次桌面刷新生效"), kTagDeleted,
                                   this, QString(), QStringLiteral("知道了"));
    done->show();
}

void LocalListController::onClearAllClick()
{
    auto* alert = new NormAlertView(QStringLiteral("提示"), clearMessage(), clearTag(), this, QStringLiteral("否"),
                                    QStringLiteral("是"));
    alert->show();
}

// Hands over the tracks now listed, without menu rows, in a single call. They are collected before
// _listData is emptied, since the list is their only source here.
void LocalListController::clearAll()
{
    PlayUtil::stop();
    doRemoveCellMenu();
    QList<TrackInfoPtr> tracks;
    for (const QVariant& item : std::as_const(_listData))
        if (const TrackInfoPtr t = trackOf(item); t && !t->isMenu)
            tracks << t;
    removeRecords(tracks);
    _listData.clear();
    baseTableView->reloadData();
    showNoData();
}

void LocalListController::normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag)
{
    PageBaseAlert::normAlertView_clickedButtonWithTitle_tag(alert, title, tag);
    // The answer is recognised by its button text, so this must stay equal to the title given to
    // both alerts.
    const bool yes = title == QStringLiteral("是");
    if (tag == deleteTag()) {
        // Either answer deletes the record: 否 keeps the installed copy and 是 removes it too. For
        // clear-all, 否 does nothing.
        MainThread::callLater(this, kAlertDelayMs, [this, yes] { removeTrkFile(yes); });
    } else if (tag == clearTag() && yes) {
        MainThread::callLater(this, kAlertDelayMs, [this] { clearAll(); });
    }
}
