/*
 * Composes short tunes and renders them as 16-bit mono samples. melody() turns a tune number into
 * notes by a seeded random walk over a scale; render() turns a note list into sound with the
 * modulation and volume set beforehand. The two are independent, and render() keeps nothing
 * between calls.
 */
#include "platform/audio/ToneSynth.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace plat {

ToneSynth::ToneSynth(int sampleRate)
    : m_sampleRate(std::max(sampleRate, 8000))
{
}

void ToneSynth::setModulation(double ratio, double index)
{
    m_ratio = ratio;
    m_index = index;
}

void ToneSynth::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
}

PcmBuffer ToneSynth::render(const QList<Note>& notes) const
{
    PcmBuffer pcm;
    pcm.sampleRate = m_sampleRate;
    pcm.channels = 1;
    qint64 total = 0;
    // Truncates each note just as the loop below does, so the reserved size matches the samples
    // written.
    for (const Note& note : notes)
        total += qint64(std::max(note.seconds, 0.0) * m_sampleRate);
    pcm.samples.reserve(size_t(total));

    const double twoPi = 2.0 * std::numbers::pi;
    const double rate = m_sampleRate;
    for (const Note& note : notes) {
        const qint64 count = qint64(std::max(note.seconds, 0.0) * rate);
        // The caps keep attack and release from overlapping in short notes. At 22050 Hz a note of
        // 2205 samples has an attack of 441, but its release is cut from 1764 to 735.
        const double attack = std::min(0.02 * rate, count / 4.0);
        const double release = std::min(0.08 * rate, count / 3.0);
        for (qint64 i = 0; i < count; ++i) {
            double value = 0;
            if (note.frequency > 0) {
                const double t = i / rate;
                // Envelope: quick attack, gentle decay to a sustain level, short release.
                double env = 1.0;
                if (i < attack)
                    env = i / attack;
                else
                    env = 0.55 + 0.45 * std::exp(-(i - attack) / (0.15 * rate));
                if (i > count - release)
                    env *= std::max(0.0, (count - i) / release);
                // The modulation depth follows the envelope, so a note loses overtones as it
                // fades.
                const double mod = m_index * env * std::sin(twoPi * note.frequency * m_ratio * t);
                value = env * std::sin(twoPi * note.frequency * t + mod);
            }
            pcm.samples.push_back(int16_t(std::lround(std::clamp(value * m_volume, -1.0, 1.0) * 32767.0)));
        }
    }
    return pcm;
}

QList<ToneSynth::Note> ToneSynth::melody(quint32 tune, double totalSeconds)
{
    // Major pentatonic degrees in semitones over two octaves.
    static const int kScale[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
    static const double kLengths[] = {0.25, 0.25, 0.5, 0.5, 0.75, 1.0};
    // Each draw advances the same generator, so adding, removing or reordering draws changes the
    // melodies that tune numbers give.
    QRandomGenerator random(tune);
    // The upper bound is exclusive: the root lies 0 to 6 semitones above 220 Hz, at most about 311
    // Hz.
    const double root = 220.0 * std::pow(2.0, random.bounded(0, 7) / 12.0);
    QList<Note> notes;
    double elapsed = 0;
    int degree = random.bounded(0, 5);
    while (elapsed < totalSeconds) {
        // Moves at most two scale steps either way, and the clamp keeps the index within the
        // table.
        degree = std::clamp(degree + random.bounded(-2, 3), 0, int(std::size(kScale)) - 1);
        double length = kLengths[random.bounded(0, int(std::size(kLengths)))];
        // Trims the last note to the time left: with 0.3 s to go, a length of 0.5 becomes 0.3.
        length = std::min(length, totalSeconds - elapsed);
        if (length <= 0)
            break;
        const bool rest = random.bounded(0, 10) == 0;
        notes.append({rest ? 0.0 : root * std::pow(2.0, kScale[degree] / 12.0), length});
        elapsed += length;
    }
    return notes;
}

} // namespace plat
