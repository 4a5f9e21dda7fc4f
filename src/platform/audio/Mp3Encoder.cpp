/*
 * Turns a whole PCM buffer into MP3 bytes held in memory, and optionally a file. The stream
 * encoder is fed in chunks, then flushed, and only then asked for its tag, which overwrites the
 * start of the output.
 */
#include "platform/audio/Mp3Encoder.h"

#include "platform/AtomicFile.h"
#include "platform/audio/Mp3StreamEncoder.h"
#include "platform/ErrorText.h"

#include <algorithm>
#include <cstring>

namespace plat {

QByteArray Mp3Encoder::encodeToBytes(const PcmBuffer& pcm, int bitRateKbps, QString* error)
{
    // Refused here, so the encoder sees one or two channels and at least one frame.
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate <= 0 || pcm.frames() == 0) {
        ErrorText::fail(error, QStringLiteral("no audio to encode"));
        return {};
    }

    Mp3StreamEncoder encoder;
    if (!encoder.init({pcm.sampleRate, pcm.channels, bitRateKbps, 5}, error))
        return {};
    QByteArray out;
    const qint64 frames = pcm.frames();
    const int chunk = 8192;
    for (qint64 start = 0; start < frames; start += chunk) {
        // 20000 frames go in as 8192, 8192 and 3616.
        const int count = int(std::min<qint64>(chunk, frames - start));
        if (!encoder.encode(pcm.samples.data() + start * pcm.channels, count, &out, error))
            return {};
    }
    if (!encoder.flush(&out, error))
        return {};

    // The first frame was a placeholder for the tag; fill it in now.
    const QByteArray tag = encoder.lameTag();
    // Copied in place, so the length stays the same; a tag longer than the output is left out.
    if (!tag.isEmpty() && tag.size() <= out.size())
        std::memcpy(out.data(), tag.constData(), size_t(tag.size()));
    return out;
}

bool Mp3Encoder::encode(const PcmBuffer& pcm, const QString& path, int bitRateKbps, QString* error)
{
    const QByteArray bytes = encodeToBytes(pcm, bitRateKbps, error);
    // Empty means failure with the reason already set, and a file at the path stays untouched.
    if (bytes.isEmpty())
        return false;
    if (!AtomicFile::write(path, bytes)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace plat
