#pragma once

#include "platform/audio/AudioSink.h"

#include <QElapsedTimer>
#include <condition_variable>
#include <mutex>

namespace plat {

// A sound card that is not there: it consumes samples on a clock. Speed 1 is
// real time, a larger value plays faster, 0 consumes everything at once (as
// fast as possible). The speed of new sinks comes from RC_AUDIO_NULL_SPEED
// unless setDefaultSpeed() was called.
class NullAudioSink : public AudioSink
{
public:
    NullAudioSink(int sampleRate, int channels, double speed);

    static double defaultSpeed();
    static void setDefaultSpeed(double speed);

    bool write(const char* data, qint64 bytes) override;
    void pause() override;
    void resume() override;
    void reset() override;
    void abort() override;
    qint64 playedFrames() const override;

private:
    qint64 playedLocked() const;

    const int m_sampleRate;
    const int m_frameBytes;
    const double m_speed;
    const qint64 m_lead; // frames the device buffers ahead of the clock
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    qint64 m_written = 0;
    qint64 m_clockBase = 0; // frames played when the clock last (re)started
    QElapsedTimer m_clock;  // invalid while paused
    bool m_paused = false;
    bool m_aborted = false;
};

} // namespace plat
