#include "audio/Mp3Encoder.h"

#include "AtomicFile.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace plat {

namespace {

struct LameDeleter
{
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

QByteArray fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return {};
}

} // namespace

QByteArray Mp3Encoder::encodeToBytes(const PcmBuffer& pcm, int bitRateKbps, QString* error)
{
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate <= 0 || pcm.frames() == 0)
        return fail(error, QStringLiteral("no audio to encode"));

    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame)
        return fail(error, QStringLiteral("LAME could not start"));
    lame_set_in_samplerate(lame.get(), pcm.sampleRate);
    lame_set_out_samplerate(lame.get(), pcm.sampleRate);
    lame_set_num_channels(lame.get(), pcm.channels);
    lame_set_mode(lame.get(), pcm.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame.get(), bitRateKbps);
    lame_set_quality(lame.get(), 5);
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lame_init_params(lame.get()) < 0)
        return fail(error, QStringLiteral("LAME rejected the parameters"));

    QByteArray out;
    const qint64 frames = pcm.frames();
    const int chunk = 8192;
    // LAME's documented worst case: 1.25 x samples + 7200 bytes.
    std::vector<unsigned char> buffer(size_t(1.25 * chunk) + 7200);
    for (qint64 start = 0; start < frames; start += chunk) {
        const int count = int(std::min<qint64>(chunk, frames - start));
        const short* data = pcm.samples.data() + start * pcm.channels;
        const int written = pcm.channels == 1
            ? lame_encode_buffer(lame.get(), data, nullptr, count, buffer.data(), int(buffer.size()))
            : lame_encode_buffer_interleaved(lame.get(), const_cast<short*>(data), count, buffer.data(),
                                             int(buffer.size()));
        if (written < 0)
            return fail(error, QStringLiteral("LAME failed to encode (%1)").arg(written));
        out.append(reinterpret_cast<const char*>(buffer.data()), written);
    }
    const int flushed = lame_encode_flush(lame.get(), buffer.data(), int(buffer.size()));
    if (flushed < 0)
        return fail(error, QStringLiteral("LAME failed to finish (%1)").arg(flushed));
    out.append(reinterpret_cast<const char*>(buffer.data()), flushed);

    // The first frame was a placeholder for the tag; fill it in now.
    unsigned char tag[4096];
    const size_t tagSize = lame_get_lametag_frame(lame.get(), tag, sizeof tag);
    if (tagSize > 0 && tagSize <= size_t(out.size()))
        std::memcpy(out.data(), tag, tagSize);
    return out;
}

bool Mp3Encoder::encode(const PcmBuffer& pcm, const QString& path, int bitRateKbps, QString* error)
{
    const QByteArray bytes = encodeToBytes(pcm, bitRateKbps, error);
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
