/*
 * Binds the shared local list to the download records: reading and deleting go to
 * LocalRecordManager, and the player check compares track IDs. The base class decides when each of
 * these runs.
 */
#include "catalogue/pages/LocalDownListController.h"

#include "core/LocalRecordManager.h"
#include "playback/PlayUtil.h"

LocalDownListController::LocalDownListController(QObject* parent) : LocalListController(parent)
{
    _delegateName = QStringLiteral("LocalDownListController");
}

QList<TrackInfoPtr> LocalDownListController::records(int ringType) const
{
    return LocalRecordManager::getDownListWithType(ringType);
}

bool LocalDownListController::isPlayerTrack(const TrackInfoPtr& track) const
{
    // The track's ID is narrowed to 32 bits before it is compared with the player's.
    return PlayUtil::getTrackID() == qint32(track->trkID);
}

void LocalDownListController::removeRecord(const TrackInfoPtr& track)
{
    LocalRecordManager::doRmTrkDown(track->trkID);
}

void LocalDownListController::removeRecords(const QList<TrackInfoPtr>& tracks)
{
    LocalRecordManager::doRmTrksDown(tracks);
}
