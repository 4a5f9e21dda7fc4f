#pragma once

#include "core/ReceiverGuard.h"
#include "core/TrackInfo.h"

#include <QList>

// Observers of the download list (the pages that wait for a download).
class DownListDelegate : public ReceiverGuard
{
public:
    // After every change of the current track's status or progress, and when
    // an entry is removed; current may be empty.
    virtual void downList_stateChange(const QList<TrackInfoPtr>& list, const TrackInfoPtr& current)
    {
        Q_UNUSED(list) Q_UNUSED(current)
    }
    virtual void downList_addDownTrack(const QList<TrackInfoPtr>& list, const TrackInfoPtr& track)
    {
        Q_UNUSED(list) Q_UNUSED(track)
    }
};
