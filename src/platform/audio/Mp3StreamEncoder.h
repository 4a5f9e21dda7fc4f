#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace plat {

// Encodes PCM to MP3 with LAME block by block. Each call gives LAME an output
// buffer of its documented worst case (1.25 x frames + 7,200 bytes); a
// negative answer from LAME is a failure.
class Mp3StreamEncoder
{
public:
    struct Settings
    {
        int sampleRate = 44100;
        int channels = 2;
        int bitRateKbps = 0;  // 0: LAME's default variable bit rate
        int quality = -1;     // -1: LAME's default
    };

    Mp3StreamEncoder();
    ~Mp3StreamEncoder();
    Mp3StreamEncoder(const Mp3StreamEncoder&) = delete;
    Mp3StreamEncoder& operator=(const Mp3StreamEncoder&) = delete;

    bool init(const Settings& settings, QString* error = nullptr);
    // Interleaved 16-bit frames; the MP3 bytes produced are appended to out.
    bool encode(const int16_t* samples, int frames, QByteArray* out, QString* error = nullptr);
    bool flush(QByteArray* out, QString* error = nullptr);
    // The Xing/LAME tag frame that takes the place of the stream's first
    // frame once it is flushed, so players know the exact length.
    QByteArray lameTag() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
