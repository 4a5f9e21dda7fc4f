/*
 * Plays a decoded file as if it were being recorded, with silence once it runs out. The clock
 * alone sets the pace: start() notes the time, framesDue() turns elapsed time into a total of
 * frames, and read() hands out that total less what it has already given.
 */
#include "platform/audio/FedAudioInput.h"

#include "platform/audio/AudioFileDecoder.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>

namespace plat {

FedAudioInput::FedAudioInput(const QString& path) : m_path(path)
{
    m_feed.sampleRate = kSampleRate;
    m_feed.channels = kChannels;
}

bool FedAudioInput::start(QString* error)
{
    // Decoded once and kept; a later start() replays the same samples from the first frame.
    if (!m_path.isEmpty() && m_feed.samples.empty()) {
        AudioFileDecoder decoder;
        if (!decoder.open(m_path)) {
            if (error)
                *error = QStringLiteral("录音输入文件无法读取");
            return false;
        }
        std::vector<int16_t> block(8192 * kChannels);
        qint64 n = 0;
        while ((n = decoder.read(block.data(), 8192)) > 0)
            m_feed.samples.insert(m_feed.samples.end(), block.begin(), block.begin() + n * kChannels);
    }
    m_startMs = Clock::nowMs();
    m_stopMs = -1;
    m_given = 0;
    m_running = true;
    return true;
}

void FedAudioInput::stop()
{
    if (m_running)
        m_stopMs = Clock::nowMs();
    m_running = false;
}

qint64 FedAudioInput::framesDue() const
{
    // After stop() the end is frozen, so frames due up to that moment can still be read.
    const qint64 end = m_stopMs >= 0 ? m_stopMs : (m_running ? Clock::nowMs() : m_startMs);
    // Counting from the start instead of the last read avoids drift: 15 ms gives 661 frames, 30 ms
    // gives 1323.
    return std::max<qint64>(0, (end - m_startMs) * kSampleRate / 1000);
}

qint64 FedAudioInput::read(int16_t* out, qint64 maxFrames)
{
    const qint64 n = std::min(maxFrames, framesDue() - m_given);
    if (n <= 0)
        return 0;
    // Past the feed's end the difference is negative and clamps to 0, leaving the whole block to
    // the memset.
    const qint64 fromFeed = std::clamp<qint64>(m_feed.frames() - m_given, 0, n);
    if (fromFeed > 0)
        std::memcpy(out, m_feed.samples.data() + m_given * kChannels, size_t(fromFeed * kChannels) * sizeof(int16_t));
    std::memset(out + fromFeed * kChannels, 0, size_t((n - fromFeed) * kChannels) * sizeof(int16_t));
    m_given += n;
    return n;
}

} // namespace plat
