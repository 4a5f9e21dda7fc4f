#pragma once

#include "core/TrackInfo.h"

#include <QString>

// Downloaded files belong to the download service (DownUtil, DownList), above
// the core services. It registers the real hook at start; until then nothing
// is deleted and no file is known.
class DownUtilHook
{
public:
    virtual ~DownUtilHook() = default;

    // DownUtil::deleteDownTrack: deletes the track's downloaded file and
    // cancels its transfer when it is downloading.
    virtual void deleteDownTrack(const TrackInfoPtr& track);
    // DownList::getTrackPath: the downloaded file of the track; empty when unknown.
    virtual QString getTrackPath(const TrackInfoPtr& track);
    // DownUtil::doCancelDownload: stops the running download (the cell menu's cancel).
    virtual void doCancelDownload();

    // Never null.
    static DownUtilHook* instance();
    // Not owned; nullptr restores the silent default.
    static void setInstance(DownUtilHook* hook);
};
