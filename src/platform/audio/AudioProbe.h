#pragma once

#include <QString>

namespace plat {

// What an audio file holds, read with FFmpeg: container, codec, rate, length.
class AudioProbe
{
public:
    struct Info
    {
        bool ok = false;
        QString error;
        QString container;  // FFmpeg's demuxer name, e.g. "mp3" or "mov,mp4,m4a,3gp,3g2,mj2"
        QString brand;      // MPEG-4 major brand ("M4A ", "isom" ...), empty for other files
        QString codec;      // "aac", "mp3", "pcm_alaw" ...
        int sampleRate = 0;
        int channels = 0;
        double seconds = 0;
    };

    static Info probe(const QString& path);
};

} // namespace plat
