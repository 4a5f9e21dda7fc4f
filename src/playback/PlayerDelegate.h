#pragma once

#include "core/ReceiverGuard.h"
#include "core/TrackInfo.h"

// Observers of the player facade (the list pages). Every operation is optional.
class PlayerDelegate : public ReceiverGuard
{
public:
    virtual void OnPlay(const TrackInfoPtr& track) { Q_UNUSED(track) }
    virtual void OnEnd(const TrackInfoPtr& track) { Q_UNUSED(track) }
    virtual void OnPlayFinished(const TrackInfoPtr& track) { Q_UNUSED(track) }
    virtual void OnPlayFail(const TrackInfoPtr& track) { Q_UNUSED(track) }
    virtual void OnPlaying() {}
    // Observers read the state from PlayUtil::isPlaying.
    virtual void OnStateChange(bool flag) { Q_UNUSED(flag) }
    // Seconds.
    virtual void OnUpdateProgress_currentValue(double duration, double current)
    {
        Q_UNUSED(duration) Q_UNUSED(current)
    }
};
