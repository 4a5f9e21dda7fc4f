/*
 * Holds one audio file's used range, its place on the time line and its gain, and writes them into
 * a mix as one entry. The factory probes the file and starts with its whole length; the setters
 * narrow or move it later. An entry is added first and gets its volume afterwards.
 */
#include "studio/AudioMixTrack.h"

namespace {

// Sample-exact times for 44.1 kHz material.
constexpr qint32 kTimescale = 44100;

} // namespace

std::shared_ptr<AudioMixTrack> AudioMixTrack::trackWithURL_Name(const QUrl& url, const QString& name)
{
    auto track = std::make_shared<AudioMixTrack>();
    track->m_url = url;
    track->m_name = name;
    track->m_asset = plat::AudioProbe::probe(url.toLocalFile());
    track->m_sourceStart = plat::MediaTime::make(0, kTimescale);
    track->m_sourceDuration = plat::MediaTime::makeWithSeconds(track->m_asset.seconds, kTimescale);
    track->m_targetDuration = track->m_sourceDuration;
    return track;
}

void AudioMixTrack::setSourceStart_End(const plat::MediaTime& start, const plat::MediaTime& end)
{
    m_sourceStart = start;
    m_sourceDuration = end - start;
    // Source and target durations stay equal, so nothing is stretched: 10 s to 50 s gives 40 s in
    // both.
    m_targetDuration = m_sourceDuration;
}

void AudioMixTrack::setTargetPosition(const plat::MediaTime& time)
{
    m_targetStart = time;
}

plat::MixItem::Track& AudioMixTrack::compositionTrackWithComposition(plat::MixItem* composition) const
{
    plat::MixItem::Track track;
    track.path = m_url.toLocalFile();
    track.targetStart = m_targetStart;
    track.hasAudio = m_asset.ok;
    if (track.hasAudio) {
        track.sourceStart = m_sourceStart;
        track.sourceDuration = m_sourceDuration;
        track.targetDuration = m_targetDuration;
    }
    composition->tracks.push_back(track);
    // This refers to the entry inside the composition, so use it before another track is added.
    return composition->tracks.back();
}

void AudioMixTrack::audioMixInputParametersWithTrack(plat::MixItem::Track* track) const
{
    track->volume = m_baseVolume;
}
