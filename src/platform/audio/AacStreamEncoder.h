#pragma once

#include "platform/audio/AacEncoder.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace plat {

// Encodes PCM to AAC-LC (FFmpeg's native encoder) in an MPEG-4 file block by
// block, straight into a temporary file that takes the target's place only
// when finish() succeeds; cancel() or destruction before that leaves no file.
class AacStreamEncoder
{
public:
    AacStreamEncoder();
    ~AacStreamEncoder();
    AacStreamEncoder(const AacStreamEncoder&) = delete;
    AacStreamEncoder& operator=(const AacStreamEncoder&) = delete;

    bool open(const QString& path, int sampleRate, int channels, AacEncoder::Container container, int bitRate,
              QString* error = nullptr);
    // Interleaved 16-bit frames.
    bool write(const int16_t* samples, qint64 frames, QString* error = nullptr);
    // Flushes the encoder, writes the index and replaces the target.
    bool finish(QString* error = nullptr);
    void cancel();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
