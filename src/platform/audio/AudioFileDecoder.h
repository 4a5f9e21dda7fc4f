#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <memory>

namespace plat {

// Decodes the first audio track of a local file block by block into
// interleaved signed 16-bit stereo at 44,100 Hz (FFmpeg), from a given frame on.
class AudioFileDecoder
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    AudioFileDecoder();
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder&) = delete;
    AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

    // False when the file cannot be read or has no audio track.
    bool open(const QString& path);
    // Length in seconds as the container tells it (0 when unknown).
    double duration() const;
    // Makes the next read start at the frame (at 44,100 Hz) by decoding up to
    // it; false for a frame already passed.
    bool skipToFrame(qint64 frame);
    // Up to `frames` frames into out; 0 at the end, -1 on a decoding error.
    qint64 read(int16_t* out, qint64 frames);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
