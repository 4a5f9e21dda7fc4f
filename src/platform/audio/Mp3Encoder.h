#pragma once

#include "platform/audio/PcmBuffer.h"

#include <QByteArray>
#include <QString>

namespace plat {

// Encodes PCM to a constant-bit-rate MP3 with LAME (with its Xing/LAME tag so
// players know the exact length).
class Mp3Encoder
{
public:
    // The MP3 bytes; empty with a reason in *error on failure.
    static QByteArray encodeToBytes(const PcmBuffer& pcm, int bitRateKbps = 64, QString* error = nullptr);
    // Writes the file atomically.
    static bool encode(const PcmBuffer& pcm, const QString& path, int bitRateKbps = 64, QString* error = nullptr);
};

} // namespace plat
