/*
 * Mixes several decoded files into one stream by walking a shared time line. start() opens a
 * decoder for each track with audio and skips it to where the line begins; read() then adds each
 * track's overlap with the block into a float buffer and converts the sum. Decoders are only read
 * forward, in step with m_position, so a jump needs another start().
 */
#include "platform/audio/MixReader.h"

#include "platform/audio/AudioFileDecoder.h"

#include <algorithm>
#include <cmath>

namespace plat {

MixReader::MixReader(std::shared_ptr<const MixItem> item) : m_item(std::move(item))
{
    // Without an item the total stays 0 and read() reports the end at once.
    if (m_item)
        m_total = std::max<qint64>(0, m_item->duration().frames(kSampleRate));
}

MixReader::~MixReader() = default;

bool MixReader::start(qint64 fromFrame, QString* error)
{
    m_sources.clear();
    m_position = std::clamp<qint64>(fromFrame, 0, m_total);
    if (!m_item)
        return true;
    for (const MixItem::Track& track : m_item->tracks) {
        if (!track.hasAudio)
            continue;
        Source source;
        source.begin = track.targetStart.isNumeric() ? std::max<qint64>(0, track.targetStart.frames(kSampleRate)) : 0;
        source.end = source.begin + std::max<qint64>(0, track.targetDuration.frames(kSampleRate));
        source.volume = track.volume;
        source.decoder = std::make_unique<AudioFileDecoder>();
        // Starting at frame 66150, a track that begins at 44100 skips 22050 frames beyond its
        // source start. One that begins later waits at its source start.
        const qint64 sourceStart = track.sourceStart.isNumeric() ? track.sourceStart.frames(kSampleRate) : 0;
        if (!source.decoder->open(track.path)
            || !source.decoder->skipToFrame(sourceStart + std::max<qint64>(0, m_position - source.begin))) {
            if (error)
                *error = QStringLiteral("cannot decode %1").arg(track.path);
            // A failed start keeps no partial set of tracks.
            m_sources.clear();
            return false;
        }
        m_sources.push_back(std::move(source));
    }
    return true;
}

qint64 MixReader::read(int16_t* out, qint64 frames)
{
    const qint64 n = std::min(frames, m_total - m_position);
    if (n <= 0)
        return 0;
    const qint64 blockStart = m_position;
    const qint64 blockEnd = blockStart + n;
    // Zeroed first, so stretches that no track covers come out silent.
    m_sum.assign(size_t(n) * kChannels, 0.0f);
    for (Source& source : m_sources) {
        // For a block of 0 to 4096 and a track beginning at 1000, 3096 frames are read and added
        // from frame 1000 of the block.
        const qint64 from = std::max(blockStart, source.begin);
        const qint64 to = std::min(blockEnd, source.end);
        if (from >= to || source.exhausted)
            continue;
        m_block.resize(size_t(to - from) * kChannels);
        qint64 got = 0;
        // The decoder may return fewer frames than asked, so it is read until the overlap is full.
        while (got < to - from) {
            const qint64 r = source.decoder->read(m_block.data() + got * kChannels, to - from - got);
            // m_position has not moved, but some decoders may have; only start() lines them up
            // again.
            if (r < 0)
                return -1;
            if (r == 0) {
                // A file shorter than its range leaves the rest silent.
                source.exhausted = true;
                break;
            }
            got += r;
        }
        float* sum = m_sum.data() + (from - blockStart) * kChannels;
        const float gain = source.volume;
        for (qint64 i = 0; i < got * kChannels; ++i)
            sum[i] += float(m_block[size_t(i)]) * gain;
    }
    // Clamping waits for the full sum, so loud tracks of opposite sign can still cancel; 30000
    // plus 10000 becomes 32767.
    for (qint64 i = 0; i < n * kChannels; ++i)
        out[i] = int16_t(std::clamp(std::nearbyint(m_sum[size_t(i)]), -32768.0f, 32767.0f));
    m_position = blockEnd;
    return n;
}

} // namespace plat
