/*
 * Declares a player whose work is split between the callers' threads and a thread it owns, with
 * everything both sides need held in one object. State, error code, bit rate and the dispose flag
 * are atomics, so their inline getters read them without a lock; the other playing state is plain
 * fields, with a recursive mutex beside them. Two condition variables, each with its own mutex,
 * let a thread sleep until it is signalled.
 */
#pragma once

#include "platform/audio/AudioStreamDescription.h"
#include "platform/audio/PooledThread.h"

#include <QString>
#include <QUrl>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {
class AudioOutputQueue;
class AudioStreamParser;
}
class WavetrainCacheFile;

// Plays one audio file while it arrives: reads chunks from its cache file on
// a thread of its own, parses them into packets, fills 16 queue buffers and
// plays them. Every state change is posted on the main thread as
// "WTStatusChangedNotification" with the streamer as sender.
class Wavetrain
{
public:
    enum State {
        StateIdle = 0,
        StateStarting = 1,
        StateWaitingForData = 2,
        StateFlushingEOF = 3,
        StateWaitingForQueueToStart = 4,
        StatePlaying = 5,
        StateBuffering = 6,
        StateStopping = 7,
        StateStopped = 8,
        StatePaused = 9,
    };
    enum StopReason { StopNone = 0, StopEOF = 1, StopUser = 2, StopError = 3, StopTemporarily = 4 };

    static constexpr int kNumAQBufs = 16;
    static constexpr int kAQMaxPacketDescs = 512;
    static constexpr int kBuffersToStart = 15;
    // At this size the 16 buffers hold 65,536 bytes together, and the 15 of kBuffersToStart hold
    // 61,440.
    static constexpr qint64 kAQDefaultBufSize = 4096;

    static const QString WTStatusChangedNotification;

    // initWithURL: makes the cache file for the address.
    explicit Wavetrain(const QUrl& url);
    // Must be defined where AudioStreamParser and AudioOutputQueue are complete types, because
    // unique_ptr cannot delete a type that is only forward declared.
    ~Wavetrain();
    Wavetrain(const Wavetrain&) = delete;
    Wavetrain& operator=(const Wavetrain&) = delete;

    void start();
    // Returns once the streamer's thread has ended.
    void stop();
    void pause();
    void seekToTime(double seconds);

    bool isPlaying() const;
    bool isPaused() const;
    bool isIdle() const;
    bool isStoping() const;
    bool isStoped() const;
    bool isFinishing() const;
    bool isWaiting() const;

    int state() const { return m_state.load(); }
    int stopReason() const;
    int errorCode() const { return m_errorCode.load(); }
    // Stores the code and nothing else: state and stop reason stay as they were, and no
    // notification is posted.
    void setErrorCode(int code) { m_errorCode.store(code); }
    quint32 bitRate() const { return m_bitRate.load(); }
    void setBitRate(quint32 rate) { m_bitRate.store(rate); }
    QUrl url() const { return m_url; }
    bool bShouldDispose() const { return m_shouldDispose.load(); }
    std::shared_ptr<WavetrainCacheFile> cacheFile() const;

    double progress();
    double calculatedBitRate() const;
    double duration() const;

    static quint32 hintForFileExtension(const QString& extension);
    static QString stringForErrorCode(int code);

    // The audio session's interruptions, passed to every living streamer.
    static void handleInterruption(bool began);

private:
    void threadBody();
    void setState(int state);
    bool shouldExit() const;
    bool isFinishingLocked() const;
    void failWithErrorCode(int code);
    void openCacheAtPosition(qint64 position);
    bool feedStep();
    // Takes the caller's lock by reference, so it is able to release and retake it midway; do not
    // rely on fields read before the call still holding afterwards.
    bool deliverParsedPackets(std::unique_lock<std::recursive_mutex>& lock);
    void countIdleWork();
    void handleSeek();
    void checkBuffering();
    void teardown();
    void waitForWake(int milliseconds);
    void wake();

    void onProperty(int property);
    void onPackets(const QByteArray& bytes, const std::vector<plat::AudioPacketDescription>& packets);
    bool createQueue();
    void enqueueBuffer();
    void onBufferDone(int index);
    void onRunningChanged(bool running);

    const QUrl m_url;
    mutable std::recursive_mutex m_lock;
    std::shared_ptr<WavetrainCacheFile> m_cacheFile;
    std::atomic<int> m_state{StateIdle};
    // A plain int, unlike m_state, so use from two threads needs a lock around it.
    int m_stopReason = StopNone;
    std::atomic<int> m_errorCode{0};
    std::atomic<quint32> m_bitRate{0};
    std::atomic<bool> m_shouldDispose{false};

    std::unique_ptr<plat::AudioStreamParser> m_parser;
    std::unique_ptr<plat::AudioOutputQueue> m_queue;
    plat::AudioStreamDescription m_asbd;
    // m_buffers and m_inuse run in parallel: one index from 0 to 15 stands for the same buffer in
    // both. They start zeroed, so no buffer is in use at first.
    std::array<int, kNumAQBufs> m_buffers{};
    std::array<bool, kNumAQBufs> m_inuse{};
    int m_buffersUsed = 0;
    int m_fillBufferIndex = 0;
    qint64 m_bytesFilled = 0;
    int m_packetsFilled = 0;
    std::vector<plat::AudioPacketDescription> m_packetDescs;
    qint64 m_packetBufferSize = 0;
    qint64 m_defaultBufSize = kAQDefaultBufSize;
    qint64 m_fileLength = 0;
    qint64 m_dataOffset = 0;
    qint64 m_audioDataByteCount = 0;
    qint64 m_cachePosition = 0;
    qint64 m_seekByteOffset = 0;
    double m_seekTime = 0;
    bool m_seekWasRequested = false;
    double m_requestedSeekTime = 0;
    double m_sampleRate = 0;
    double m_packetDuration = 0;
    quint64 m_processedPacketsCount = 0;
    quint64 m_processedPacketsSizeTotal = 0;
    double m_lastProgress = 0;
    bool m_discontinuous = false;
    bool m_pausedByInterruption = false;
    int m_waitCount = 0;
    bool m_feedActive = false;
    bool m_parserAtEnd = false;

    std::mutex m_queueBuffersMutex;
    std::condition_variable m_queueBuffersCondition;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    // A condition variable does not remember a notify, so this flag can carry a wake that comes
    // before the wait begins.
    bool m_wakeRequested = false;
    // Members are destroyed in reverse order: m_alive goes first, then m_thread, and only then the
    // conditions, mutexes, queue and parser declared above. Keep new fields that the thread uses
    // above this line.
    plat::PooledThread m_thread;
    std::shared_ptr<int> m_alive; // guards queued notifications
};
