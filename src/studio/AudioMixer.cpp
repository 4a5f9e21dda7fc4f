/*
 * Collects tracks, skipping null ones, and builds a fresh item in which each track adds its entry
 * and then sets that entry's volume.
 */
#include "studio/AudioMixer.h"

void AudioMixer::addAudioMixTrack(const std::shared_ptr<AudioMixTrack>& track)
{
    if (track)
        m_tracks.append(track);
}

std::shared_ptr<const plat::MixItem> AudioMixer::avPlayerItem() const
{
    if (m_tracks.isEmpty())
        return nullptr;
    auto item = std::make_shared<plat::MixItem>();
    for (const auto& track : m_tracks)
        track->audioMixInputParametersWithTrack(&track->compositionTrackWithComposition(item.get()));
    return item;
}
