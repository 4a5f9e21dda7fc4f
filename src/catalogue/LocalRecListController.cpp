/*
 * Adapts the general local list to the user's own recordings by taking, matching and deleting them
 * through the record manager.
 */
#include "LocalRecListController.h"

#include "LocalRecordManager.h"
#include "PlayUtil.h"

LocalRecListController::LocalRecListController(QObject* parent) : LocalListController(parent)
{
    _delegateName = QStringLiteral("LocalRecListController");
    _isRecord = true;
}

QList<TrackInfoPtr> LocalRecListController::records(int ringType) const
{
    return LocalRecordManager::getDIYListWithType(ringType);
}

bool LocalRecListController::isPlayerTrack(const TrackInfoPtr& track) const
{
    // Without the test for an empty identifier, a track that has none would match whenever the
    // player's is empty too.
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
