/*
 * Turns 16-bit PCM blocks into an MP3 stream by driving one LAME handle. A successful init() comes
 * first; encode() then appends whatever bytes LAME has ready for each block, flush() drains what
 * LAME still holds, and lameTag() is read after that. The calls share the handle, and encode() and
 * flush() also share one scratch buffer, copied out to the caller before it is used again.
 */
#include "platform/audio/Mp3StreamEncoder.h"

#include "platform/ErrorText.h"

#include <lame/lame.h>

#include <vector>

namespace plat {

struct Mp3StreamEncoder::Private
{
    lame_global_flags* lame = nullptr;
    int channels = 2;
    std::vector<unsigned char> buffer;

    ~Private()
    {
        if (lame)
            lame_close(lame);
    }

    // Grows the scratch buffer when needed and never shrinks it, so the pointer holds only until
    // the next call. For 1152 frames the need is 1440 + 7200 + 1 = 8641 bytes; the last byte
    // covers the fraction that the cast drops.
    unsigned char* room(int frames)
    {
        const size_t need = size_t(1.25 * frames) + 7200 + 1;
        if (buffer.size() < need)
            buffer.resize(need);
        return buffer.data();
    }
};

Mp3StreamEncoder::Mp3StreamEncoder() = default;

Mp3StreamEncoder::~Mp3StreamEncoder() = default;

bool Mp3StreamEncoder::init(const Settings& settings, QString* error)
{
    // Replacing an earlier Private closes its LAME handle, so a second init() starts a new stream.
    d = std::make_unique<Private>();
    if (settings.channels < 1 || settings.channels > 2 || settings.sampleRate <= 0)
        return ErrorText::fail(error, QStringLiteral("unsupported audio layout"));
    d->lame = lame_init();
    if (!d->lame)
        return ErrorText::fail(error, QStringLiteral("LAME could not start"));
    d->channels = settings.channels;
    lame_set_in_samplerate(d->lame, settings.sampleRate);
    lame_set_out_samplerate(d->lame, settings.sampleRate);
    lame_set_num_channels(d->lame, settings.channels);
    if (settings.channels == 1)
        lame_set_mode(d->lame, MONO);
    // A positive rate gives a constant bit rate, since LAME leaves VBR off unless told; zero or
    // less selects VBR.
    if (settings.bitRateKbps > 0) {
        lame_set_mode(d->lame, settings.channels == 1 ? MONO : JOINT_STEREO);
        lame_set_brate(d->lame, settings.bitRateKbps);
    } else {
        lame_set_VBR(d->lame, vbr_default);
    }
    if (settings.quality >= 0)
        lame_set_quality(d->lame, settings.quality);
    lame_set_bWriteVbrTag(d->lame, 1);
    if (lame_init_params(d->lame) < 0)
        return ErrorText::fail(error, QStringLiteral("LAME rejected the parameters"));
    return true;
}

bool Mp3StreamEncoder::encode(const int16_t* samples, int frames, QByteArray* out, QString* error)
{
    if (!d || !d->lame)
        return ErrorText::fail(error, QStringLiteral("the encoder is not ready"));
    if (frames <= 0)
        return true;
    unsigned char* buffer = d->room(frames);
    const int size = int(d->buffer.size());
    auto* data = const_cast<short*>(samples);
    // Mono samples go in as the left channel with no right one. LAME counts frames per channel, so
    // 1152 stereo frames are 2304 samples.
    const int written = d->channels == 1 ? lame_encode_buffer(d->lame, data, nullptr, frames, buffer, size)
                                         : lame_encode_buffer_interleaved(d->lame, data, frames, buffer, size);
    // Zero is a normal result: LAME holds input back until it can finish a frame, so a short block
    // may append nothing.
    if (written < 0)
        return ErrorText::fail(error, QStringLiteral("LAME failed to encode (%1)").arg(written));
    out->append(reinterpret_cast<const char*>(buffer), written);
    return true;
}

bool Mp3StreamEncoder::flush(QByteArray* out, QString* error)
{
    if (!d || !d->lame)
        return ErrorText::fail(error, QStringLiteral("the encoder is not ready"));
    unsigned char* buffer = d->room(0);
    const int flushed = lame_encode_flush(d->lame, buffer, int(d->buffer.size()));
    if (flushed < 0)
        return ErrorText::fail(error, QStringLiteral("LAME failed to finish (%1)").arg(flushed));
    out->append(reinterpret_cast<const char*>(buffer), flushed);
    return true;
}

QByteArray Mp3StreamEncoder::lameTag() const
{
    if (!d || !d->lame)
        return {};
    unsigned char tag[4096];
    // LAME answers with the size it needs when the array is too small, so a value above 4096 means
    // the array does not hold the tag.
    const size_t size = lame_get_lametag_frame(d->lame, tag, sizeof tag);
    return size > 0 && size <= sizeof tag ? QByteArray(reinterpret_cast<const char*>(tag), qsizetype(size)) : QByteArray();
}

} // namespace plat
