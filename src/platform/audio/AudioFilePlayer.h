#pragma once

#include "platform/audio/PcmBuffer.h"

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

class AudioSink;

// Plays a whole audio file held in memory (MP3, AAC, A-law ...): decoded at
// once with FFmpeg, then played on the default sink from a thread of its own.
// The end callback runs on the owner's thread, never after the player is gone.
class AudioFilePlayer : public QObject
{
public:
    // Called with true when the sound played to its end.
    using Finished = std::function<void(bool successfully)>;
    using Interruption = std::function<void(bool began)>;

    explicit AudioFilePlayer(const QByteArray& bytes, QObject* parent = nullptr);
    ~AudioFilePlayer() override;

    // False when the bytes did not decode as audio.
    bool prepareToPlay() const { return m_valid; }
    void setVolume(float volume) { m_volume = volume; }
    void setNumberOfLoops(int loops) { m_loops = loops; }
    // False when there is nothing to play.
    bool play();
    void pause();
    void stop();
    bool isPlaying() const { return m_playing.load(); }
    double duration() const;
    double currentTime() const;

    void setFinished(Finished finished) { m_finished = std::move(finished); }
    // The audio session's interruptions.
    void setInterruption(Interruption interruption) { m_interruption = std::move(interruption); }

private:
    void run(qint64 fromFrame);
    void joinThread();

    PcmBuffer m_pcm;
    bool m_valid = false;
    float m_volume = 1.0f;
    int m_loops = 0;
    std::unique_ptr<AudioSink> m_sink;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    qint64 m_startFrame = 0;    // where the sink's count starts
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_stop{false};
    Finished m_finished;
    Interruption m_interruption;
    int m_listener = -1;
};

} // namespace plat
