#pragma once

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace plat {

// Interleaved signed 16-bit samples with their rate and channel count.
struct PcmBuffer
{
    int sampleRate = 22050;
    int channels = 1;
    std::vector<int16_t> samples;

    qint64 frames() const { return channels > 0 ? qint64(samples.size()) / channels : 0; }
    double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

} // namespace plat
