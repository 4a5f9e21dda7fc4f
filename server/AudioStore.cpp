#include "AudioStore.h"

#include "audio/AacEncoder.h"
#include "audio/Mp3Encoder.h"
#include "audio/ToneSynth.h"

#include <QDir>
#include <QFile>

AudioStore::AudioStore(const QString& folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
}

bool AudioStore::isAudioExtension(const QString& extension)
{
    return extension == QLatin1String("mp3") || extension == QLatin1String("m4a");
}

QString AudioStore::file(qint64 id, int seconds, const QString& extension, QString* error)
{
    if (!isAudioExtension(extension)) {
        *error = QStringLiteral("unknown audio kind");
        return {};
    }
    const QString path = QStringLiteral("%1/%2.%3").arg(m_folder).arg(id).arg(extension);
    std::shared_ptr<std::mutex> fileLock;
    {
        std::lock_guard lock(m_mutex);
        auto& slot = m_fileLocks[path];
        if (!slot)
            slot = std::make_shared<std::mutex>();
        fileLock = slot;
    }
    // One generation per file; other requests for it wait for the result.
    std::lock_guard lock(*fileLock);
    if (QFile::exists(path))
        return path;

    plat::ToneSynth synth(kSampleRate);
    // Each tone gets its own timbre as well as its own melody.
    synth.setModulation(1.0 + double(id % 4), 0.5 + double(id % 3) * 0.6);
    const plat::PcmBuffer pcm = synth.render(plat::ToneSynth::melody(quint32(id), seconds));
    const bool ok = extension == QLatin1String("mp3")
        ? plat::Mp3Encoder::encode(pcm, path, 64, error)
        : plat::AacEncoder::encode(pcm, path, plat::AacEncoder::Container::M4a, 64000, error);
    return ok ? path : QString();
}
