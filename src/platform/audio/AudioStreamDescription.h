#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

struct AVCodecParameters;

namespace plat {

// What a parsed audio stream holds, as the output queue needs it to decode.
struct AudioStreamDescription
{
    double sampleRate = 0;
    QByteArray formatId;      // "mp3 ", "aac ", "aach" (HE-AAC), "ac-3", "lpcm" or FFmpeg's codec name
    int channels = 0;
    int framesPerPacket = 0;
    int bytesPerPacket = 0;   // 0 when packets vary in size
    int bitsPerChannel = 0;
    std::shared_ptr<const AVCodecParameters> codec; // what the decoder opens with
};

// One packet inside a queue buffer.
struct AudioPacketDescription
{
    qint64 startOffset = 0;
    quint32 variableFrames = 0;
    quint32 dataByteSize = 0;
};

} // namespace plat
