#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace plat {

// Turns PCM into G.711 A-law at 8,000 Hz, one channel (FFmpeg: resampled and
// mixed down with libswresample, encoded with the pcm_alaw codec), block by
// block; one output byte per sample.
class AlawEncoder
{
public:
    static constexpr int kSampleRate = 8000;

    AlawEncoder();
    ~AlawEncoder();
    AlawEncoder(const AlawEncoder&) = delete;
    AlawEncoder& operator=(const AlawEncoder&) = delete;

    bool open(int sampleRate, int channels, QString* error = nullptr);
    // Interleaved 16-bit frames; the A-law bytes are appended to out.
    bool encode(const int16_t* samples, int frames, QByteArray* out, QString* error = nullptr);
    // What the resampler still holds.
    bool flush(QByteArray* out, QString* error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
