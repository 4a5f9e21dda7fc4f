#pragma once

#include "platform/audio/PcmBuffer.h"

#include <QList>
#include <QtGlobal>

namespace plat {

// Renders short melodies as mono PCM: each note a sine carrier with a light
// frequency modulation and an attack/decay/release envelope.
class ToneSynth
{
public:
    struct Note
    {
        double frequency = 0; // Hz; 0 is a rest
        double seconds = 0;
    };

    explicit ToneSynth(int sampleRate = 22050);

    // Modulator frequency as a ratio of the carrier, and its depth.
    void setModulation(double ratio, double index);
    void setVolume(double volume); // 0..1

    PcmBuffer render(const QList<Note>& notes) const;

    // A pentatonic melody of about totalSeconds, the same for the same tune number.
    static QList<Note> melody(quint32 tune, double totalSeconds);

private:
    int m_sampleRate;
    double m_ratio = 2.0;
    double m_index = 1.2;
    double m_volume = 0.6;
};

} // namespace plat
