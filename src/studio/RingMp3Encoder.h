#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

// Encodes the studio's raw WAVE take (16-bit PCM) to MP3 with LAME's default
// variable bit rate, in blocks of 8192 frames, into a file that appears only
// when the encoding succeeds.
class RingMp3Encoder
{
public:
    static constexpr int kFramesPerBlock = 8192;

    using Progress = std::function<void(double fraction)>;
    using Done = std::function<void()>;

    // The cancel request, one per process; read once per block.
    static std::atomic<bool> stop_tomp3;

    // On a worker thread. progress (the part of the raw file read, ending at
    // 1.0), success and fail run on the main thread, and never once the
    // receiver is gone. fail also follows a cancel.
    static void toMp3_mp3FilePath_progress_success_fail(QObject* receiver, const QString& rawPath,
                                                        const QString& mp3Path, Progress progress, Done success,
                                                        Done fail);
    // The encoding itself, on the calling thread, progress once per block.
    // False when a file cannot be read or written, LAME fails, or stop_tomp3 is set.
    static bool encode(const QString& rawPath, const QString& mp3Path, const Progress& progress,
                       QString* error = nullptr);
};
