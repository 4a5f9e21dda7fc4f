#pragma once

#include "platform/audio/AudioProbe.h"
#include "platform/audio/MediaTime.h"
#include "platform/audio/MixItem.h"

#include <QString>
#include <QUrl>
#include <memory>

// One audio file on the mix's time line: the used part of the file, where it
// starts on the time line and its volume.
class AudioMixTrack
{
public:
    // Source start 0, source and target duration the file's length, target start unset.
    static std::shared_ptr<AudioMixTrack> trackWithURL_Name(const QUrl& url, const QString& name);

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QUrl url() const { return m_url; }
    const plat::AudioProbe::Info& asset() const { return m_asset; }
    plat::MediaTime sourceStart() const { return m_sourceStart; }
    plat::MediaTime sourceDuration() const { return m_sourceDuration; }
    plat::MediaTime targetStart() const { return m_targetStart; }
    plat::MediaTime targetDuration() const { return m_targetDuration; }
    float baseVolume() const { return m_baseVolume; }

    void setSourceStart_End(const plat::MediaTime& start, const plat::MediaTime& end);
    void setTargetPosition(const plat::MediaTime& time);
    void setVolume(float volume) { m_baseVolume = volume; }

    // Adds this track to the composition: silence over [0, target start),
    // then, when the file has audio, the used part at the target start.
    plat::MixItem::Track& compositionTrackWithComposition(plat::MixItem* composition) const;
    // One constant linear gain, values above 1.0 included.
    void audioMixInputParametersWithTrack(plat::MixItem::Track* track) const;

private:
    QString m_name;
    QUrl m_url;
    plat::AudioProbe::Info m_asset;
    plat::MediaTime m_sourceStart;
    plat::MediaTime m_sourceDuration;
    plat::MediaTime m_targetStart;
    plat::MediaTime m_targetDuration;
    float m_baseVolume = 1.0f;
};
