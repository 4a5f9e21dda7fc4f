#pragma once

#include "studio/AudioMixTrack.h"

#include "platform/audio/MixItem.h"

#include <QList>
#include <memory>

// A DIY ringtone as audio files on one time line; each request for a
// playable item builds a new one from the current tracks.
class AudioMixer
{
public:
    void addAudioMixTrack(const std::shared_ptr<AudioMixTrack>& track);
    QList<std::shared_ptr<AudioMixTrack>> tracks() const { return m_tracks; }
    // A new item of the tracks in order; none without a track.
    std::shared_ptr<const plat::MixItem> avPlayerItem() const;

private:
    QList<std::shared_ptr<AudioMixTrack>> m_tracks;
};
