/*
 * Simulates playback by counting frames against an elapsed-time clock; the samples themselves are
 * ignored. write() raises the count and, unless the speed is 0, blocks until the clock is within a
 * tenth of a second of it. pause(), resume() and reset() adjust the clock under the same mutex,
 * and abort() makes writes fail until reset().
 */
#include "platform/audio/NullAudioSink.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <chrono>

namespace plat {

namespace {

// A negative value means no override, so defaultSpeed() goes on to the environment.
std::atomic<double> g_speed{-1.0};

} // namespace

NullAudioSink::NullAudioSink(int sampleRate, int channels, double speed)
    : m_sampleRate(std::max(1, sampleRate))
    , m_frameBytes(2 * std::max(1, channels))
    , m_speed(std::max(0.0, speed))
    , m_lead(std::max(1, sampleRate) / 10)
{
    m_clock.start();
}

double NullAudioSink::defaultSpeed()
{
    const double set = g_speed.load();
    if (set >= 0)
        return set;
    bool ok = false;
    const double fromEnv = qEnvironmentVariable("RC_AUDIO_NULL_SPEED").toDouble(&ok);
    return ok && fromEnv >= 0 ? fromEnv : 1.0;
}

void NullAudioSink::setDefaultSpeed(double speed)
{
    g_speed.store(speed);
}

// The caller must hold m_mutex. At 44100 Hz and speed 2, half a second after a base of 0 gives
// 44100 frames, or fewer if fewer were written.
qint64 NullAudioSink::playedLocked() const
{
    if (m_speed == 0)
        return m_written;
    if (!m_clock.isValid())
        return std::min(m_written, m_clockBase);
    const auto elapsed = double(m_clock.nsecsElapsed()) / 1e9;
    return std::min(m_written, m_clockBase + qint64(elapsed * m_sampleRate * m_speed));
}

qint64 NullAudioSink::playedFrames() const
{
    std::lock_guard lock(m_mutex);
    return playedLocked();
}

bool NullAudioSink::write(const char*, qint64 bytes)
{
    const qint64 frames = bytes / m_frameBytes;
    std::unique_lock lock(m_mutex);
    if (m_aborted)
        return false;
    if (m_clock.isValid() && playedLocked() >= m_written) {
        // The device ran dry: the clock restarts with the new samples instead
        // of catching up at once.
        m_clockBase = m_written;
        m_clock.restart();
    }
    m_written += frames;
    while (!m_aborted && m_speed > 0 && m_written - playedLocked() > m_lead) {
        const qint64 ahead = m_written - playedLocked() - m_lead;
        // Sleeps about as long as the excess takes to play: 441 frames at 44100 Hz and speed 1 are
        // 10,000 µs. The wait stays between 1 and 20 ms, and the loop then checks the clock again.
        const auto wait = std::chrono::microseconds(
            m_paused ? 20000 : std::max<qint64>(1000, qint64(double(ahead) * 1e6 / (m_sampleRate * m_speed))));
        m_wake.wait_for(lock, std::min(wait, std::chrono::microseconds(20000)));
    }
    return !m_aborted;
}

void NullAudioSink::pause()
{
    std::lock_guard lock(m_mutex);
    if (m_paused)
        return;
    // The position must be saved before the clock is invalidated, because playedLocked() has only
    // the base to go by afterwards.
    m_clockBase = playedLocked();
    m_clock.invalidate();
    m_paused = true;
}

void NullAudioSink::resume()
{
    std::lock_guard lock(m_mutex);
    if (!m_paused)
        return;
    m_paused = false;
    m_clock.start();
    m_wake.notify_all();
}

void NullAudioSink::reset()
{
    std::lock_guard lock(m_mutex);
    m_written = 0;
    m_clockBase = 0;
    m_aborted = false;
    // A paused sink keeps its clock invalid; resume() starts it from the zeroed base.
    if (!m_paused)
        m_clock.restart();
    m_wake.notify_all();
}

void NullAudioSink::abort()
{
    std::lock_guard lock(m_mutex);
    m_aborted = true;
    m_wake.notify_all();
}

} // namespace plat
