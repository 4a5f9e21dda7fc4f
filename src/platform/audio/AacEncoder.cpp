/*
 * Encodes a whole buffer by taking one AacStreamEncoder through open, write and finish in that
 * order; the first step that fails ends the chain and leaves its reason in *error.
 */
#include "platform/audio/AacEncoder.h"

#include "platform/audio/AacStreamEncoder.h"

namespace plat {

bool AacEncoder::encode(const PcmBuffer& pcm, const QString& path, Container container, int bitRate, QString* error)
{
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate <= 0 || pcm.frames() == 0) {
        if (error)
            *error = QStringLiteral("no audio to encode");
        return false;
    }
    AacStreamEncoder encoder;
    return encoder.open(path, pcm.sampleRate, pcm.channels, container, bitRate, error)
        && encoder.write(pcm.samples.data(), pcm.frames(), error) && encoder.finish(error);
}

} // namespace plat
