#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

// The demo tones' audio, made on first request by our synthesiser and
// encoded to MP3 (preview) and AAC ".m4a" (download), cached in the data folder.
class AudioStore
{
public:
    static constexpr int kSampleRate = 22050;

    explicit AudioStore(const QString& folder);

    // Path of tone id's file with extension "mp3" or "m4a", generating it when
    // missing; empty with *error on failure.
    QString file(qint64 id, int seconds, const QString& extension, QString* error);

    static bool isAudioExtension(const QString& extension);

private:
    QString m_folder;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<std::mutex>> m_fileLocks;
};
