#pragma once

#include "platform/audio/MediaTime.h"

#include <QString>
#include <vector>

namespace plat {

// A playable mix: audio files laid on one time line, each silent before its
// target start, then the used part of its file at a constant linear gain
// (values above 1.0 amplify). Immutable once made; MixReader renders it.
struct MixItem
{
    struct Track
    {
        QString path;
        bool hasAudio = false;    // a file without audio contributes silence only
        MediaTime sourceStart;    // where the used part begins in the file
        MediaTime sourceDuration;
        MediaTime targetStart;    // where it begins on the mix's time line
        MediaTime targetDuration;
        float volume = 1.0f;
    };

    std::vector<Track> tracks;

    // The end of the last track: its target start plus, with audio, its target duration.
    MediaTime duration() const
    {
        MediaTime end = MediaTime::zero();
        for (const Track& t : tracks) {
            const MediaTime start = t.targetStart.isNumeric() ? t.targetStart : MediaTime::zero();
            const MediaTime trackEnd = t.hasAudio && t.targetDuration.isNumeric() ? start + t.targetDuration : start;
            if (end < trackEnd)
                end = trackEnd;
        }
        return end;
    }
};

} // namespace plat
