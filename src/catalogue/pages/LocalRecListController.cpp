/*
 * Keeps the rows of recordings in step with the player, matching them by trkRecordID instead of
 * track id. A player callback first lets LocalListController handle the event, then finds the
 * visible cell through getCellByPlayerRecordID and calls an update on it. Listing and deleting go
 * to LocalRecordManager, whose filing notification refills the rows.
 */
#include "catalogue/pages/LocalRecListController.h"

#include "catalogue/pages/UCTrackCell.h"
#include "core/LocalRecordManager.h"
#include "platform/NotificationCenter.h"
#include "playback/PlayUtil.h"

LocalRecListController::LocalRecListController(QObject* parent) : LocalListController(parent)
{
    _delegateName = QStringLiteral("LocalRecListController");
    // Makes the shared PageBaseAlert code compare record ids and start previews through
    // playOnFile.
    _isRecord = true;
    // A work a studio files while this list is covered is listed when it is uncovered.
    plat::NotificationCenter::defaultCenter()->addObserver(this, LocalRecordManager::kDiyFiledNotification, nullptr,
                                                           [this](const plat::Notification&) { refillRows(); });
}

QList<TrackInfoPtr> LocalRecListController::records(int ringType) const
{
    return LocalRecordManager::getDIYListWithType(ringType);
}

bool LocalRecListController::isPlayerTrack(const TrackInfoPtr& track) const
{
    // An empty id is refused first, otherwise a track without a record id would match a player
    // that has none either. The track must not be null.
    return !track->trkRecordID.isEmpty() && PlayUtil::getTrackRecordID() == track->trkRecordID;
}

void LocalRecListController::removeRecord(const TrackInfoPtr& track)
{
    LocalRecordManager::doRmTrkDIY(track->trkRecordID);
}

void LocalRecListController::removeRecords(const QList<TrackInfoPtr>& tracks)
{
    LocalRecordManager::doRmTrksDIY(tracks);
}

UCTrackCell* LocalRecListController::getCellByPlayerRecordID() const
{
    const QString recordId = PlayUtil::getTrackRecordID();
    // With no recording playing, an empty id could equal that of a row without one, so the search
    // is not started.
    if (recordId.isEmpty() || !baseTableView)
        return nullptr;
    for (plat::TableViewCell* c : baseTableView->visibleCells()) {
        auto* cell = dynamic_cast<UCTrackCell*>(c);
        if (!cell)
            continue;
        const TrackInfoPtr t = trackAt(baseTableView->indexPathForCell(cell).row);
        if (t && !t->isMenu && t->trkRecordID == recordId)
            return cell;
    }
    return nullptr;
}

void LocalRecListController::OnPlay(const TrackInfoPtr& track)
{
    if (PlayUtil::getTrackRecordID().isEmpty())
        return;
    LocalListController::OnPlay(track);
    if (UCTrackCell* cell = getCellByPlayerRecordID())
        cell->onPlay2();
}

void LocalRecListController::OnStateChange(bool flag)
{
    if (PlayUtil::getTrackRecordID().isEmpty())
        return;
    LocalListController::OnStateChange(flag);
    if (UCTrackCell* cell = getCellByPlayerRecordID())
        cell->OnStateChange2();
}

void LocalRecListController::OnUpdateProgress_currentValue(double duration, double current)
{
    if (PlayUtil::getTrackRecordID().isEmpty())
        return;
    LocalListController::OnUpdateProgress_currentValue(duration, current);
    // Keeps the division below away from a zero duration; 30 of 120 gives 0.25.
    if (duration < 0.0001)
        return;
    if (UCTrackCell* cell = getCellByPlayerRecordID())
        cell->updatePlayProgress2(current / duration);
}

void LocalRecListController::OnEnd(const TrackInfoPtr& track)
{
    if (PlayUtil::getTrackRecordID().isEmpty())
        return;
    LocalListController::OnEnd(track);
    if (UCTrackCell* cell = getCellByPlayerRecordID())
        cell->onEnd();
}

void LocalRecListController::OnPlayFinished(const TrackInfoPtr& track)
{
    // The base handler runs here even without a record id; the lookup then returns null and no
    // cell is touched.
    LocalListController::OnPlayFinished(track);
    if (UCTrackCell* cell = getCellByPlayerRecordID()) {
        cell->OnStateChange2();
        cell->onPlayFinished();
    }
}
