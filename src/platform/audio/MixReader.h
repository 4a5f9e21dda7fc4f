#pragma once

#include "platform/audio/MixItem.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

class AudioFileDecoder;

// Renders a MixItem block by block as interleaved signed 16-bit stereo at
// 44,100 Hz: every track's samples times its gain, summed in float and
// saturated to 16 bits. Only one block of each file is in memory at a time.
class MixReader
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    explicit MixReader(std::shared_ptr<const MixItem> item);
    ~MixReader();

    // Opens the tracks' files and positions every one at the frame; false
    // with a reason when a file that has audio cannot be decoded.
    bool start(qint64 fromFrame = 0, QString* error = nullptr);
    qint64 totalFrames() const { return m_total; }
    qint64 position() const { return m_position; }
    // Up to `frames` frames; 0 at the end, -1 when a file fails to decode.
    qint64 read(int16_t* out, qint64 frames);

private:
    struct Source
    {
        std::unique_ptr<AudioFileDecoder> decoder;
        qint64 begin = 0;  // target range on the time line, in frames
        qint64 end = 0;
        float volume = 1.0f;
        bool exhausted = false;
    };

    std::shared_ptr<const MixItem> m_item;
    std::vector<Source> m_sources;
    std::vector<float> m_sum;
    std::vector<int16_t> m_block;
    qint64 m_total = 0;
    qint64 m_position = 0;
};

} // namespace plat
