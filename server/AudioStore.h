#pragma once

#include <QString>

class GenerationQueue;

// The demo tones' audio, made once per tune on first request by our
// synthesiser on the generation threads and encoded to MP3 (preview) and AAC
// ".m4a" (download), cached in the data folder. Tones of one tune share it.
class AudioStore
{
public:
    static constexpr int kSampleRate = 22050;

    AudioStore(const QString& folder, GenerationQueue& generation);

    // Path of the tune's file with extension "mp3" or "m4a", generating it
    // when missing; empty with *error on failure.
    QString file(qint64 tune, int seconds, const QString& extension, QString* error);

    static bool isAudioExtension(const QString& extension);

private:
    QString m_folder;
    GenerationQueue& m_generation;
};
