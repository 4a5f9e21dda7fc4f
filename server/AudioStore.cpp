/*
 * Turns a tune number into an encoded audio file. A request is checked for its extension, mapped
 * to a path in the data folder and handed to the generation queue with a job that synthesises and
 * encodes the sound. The constructor creates the folder first, as the files are written there.
 */
#include "server/AudioStore.h"

#include "server/GenerationQueue.h"

#include "platform/audio/AacEncoder.h"
#include "platform/audio/Mp3Encoder.h"
#include "platform/audio/ToneSynth.h"

#include <QDir>
#include <QFile>

AudioStore::AudioStore(const QString& folder, GenerationQueue& generation)
    : m_folder(folder)
    , m_generation(generation)
{
    QDir().mkpath(folder);
}

bool AudioStore::isAudioExtension(const QString& extension)
{
    return extension == QLatin1String("mp3") || extension == QLatin1String("m4a");
}

QString AudioStore::file(qint64 tune, int seconds, const QString& extension, QString* error)
{
    if (!isAudioExtension(extension)) {
        *error = QStringLiteral("unknown audio kind");
        return {};
    }
    const QString path = QStringLiteral("%1/tune-%2.%3").arg(m_folder).arg(tune).arg(extension);
    // The job captures its values by copy, so it does not lean on this call's arguments.
    return m_generation.obtain(path, [tune, seconds, extension](const QString& target, QString* why) {
        // Tune 7 gets modulation 1.0 + 3 = 4.0 and 0.5 + 1 * 0.6 = 1.1; the pair repeats every 12
        // tunes.
        plat::ToneSynth synth(kSampleRate);
        // Each tune gets its own timbre as well as its own melody.
        synth.setModulation(1.0 + double(tune % 4), 0.5 + double(tune % 3) * 0.6);
        const plat::PcmBuffer pcm = synth.render(plat::ToneSynth::melody(quint32(tune), seconds));
        return extension == QLatin1String("mp3")
            ? plat::Mp3Encoder::encode(pcm, target, 64, why)
            : plat::AacEncoder::encode(pcm, target, plat::AacEncoder::Container::M4a, 64000, why);
    }, error);
}
