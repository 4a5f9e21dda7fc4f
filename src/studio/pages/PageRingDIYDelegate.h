#pragma once

#include "core/TrackInfo.h"
#include "platform/audio/MediaTime.h"

// How the music pickers hand their choice to the studio.
class PageRingDIYDelegate
{
public:
    virtual ~PageRingDIYDelegate() = default;
    virtual void Callback_doLoadTrack(const TrackInfoPtr& trk) = 0;
    virtual void Callback_doLoadTrack_startTime_endTime(const TrackInfoPtr& trk, const plat::MediaTime& start,
                                                        const plat::MediaTime& end) = 0;
};
