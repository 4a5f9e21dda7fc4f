#pragma once

#include "platform/audio/PcmBuffer.h"

#include <QString>

namespace plat {

// Encodes PCM to AAC-LC (FFmpeg's native encoder) in an MPEG-4 file: ".m4a"
// through the "mp4" muxer, or a ringtone ".m4r" through the "ipod" muxer.
// The file is written whole and atomically.
class AacEncoder
{
public:
    enum class Container { M4a, M4r };

    // False with a reason in *error when the input is empty or encoding fails.
    static bool encode(const PcmBuffer& pcm, const QString& path, Container container = Container::M4a,
                       int bitRate = 64000, QString* error = nullptr);
};

} // namespace plat
