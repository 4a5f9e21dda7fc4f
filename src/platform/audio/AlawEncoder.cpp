/*
 * Runs each PCM block through a libswresample context and hands the result to the codec in a
 * single AVFrame that is reused for every block. open() has to succeed first, since it builds the
 * resampler, the codec and the buffers that encode() and flush() share. Both of those go through
 * Private::convert(), which appends the encoded bytes to the caller's array. The resampler keeps
 * state between blocks, so a stream ends with one flush().
 */
#include "platform/audio/AlawEncoder.h"

#include "platform/ErrorText.h"

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace plat {

struct AlawEncoder::Private
{
    SwrContext* swr = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    // The FFmpeg free functions accept null, so this also cleans up after an open() that stopped
    // halfway.
    ~Private()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        swr_free(&swr);
    }

    // Resamples the input (null: flush) into the frame and encodes it.
    bool convert(const int16_t* samples, int frames, QByteArray* out)
    {
        // An upper bound that counts samples held from earlier blocks as well as the new ones. It
        // sizes the frame, and swr_convert() then tells the real number.
        const int room = swr_get_out_samples(swr, frames);
        if (room <= 0)
            return true;
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = kSampleRate;
        av_channel_layout_default(&frame->ch_layout, 1);
        frame->nb_samples = room;
        if (av_frame_get_buffer(frame, 0) < 0)
            return false;
        const uint8_t* in = reinterpret_cast<const uint8_t*>(samples);
        const int got = swr_convert(swr, frame->data, room, samples ? &in : nullptr, frames);
        if (got < 0)
            return false;
        // The resampler may keep a short block entirely; its samples come out with a later block
        // or the flush.
        if (got == 0)
            return true;
        // Cuts the frame to what was really produced, or the codec would also encode the unused
        // tail. For example, 441 frames at 44,100 Hz make about 80 samples and so about 80 bytes.
        frame->nb_samples = got;
        if (avcodec_send_frame(codec, frame) < 0)
            return false;
        while (avcodec_receive_packet(codec, packet) == 0) {
            out->append(reinterpret_cast<const char*>(packet->data), packet->size);
            av_packet_unref(packet);
        }
        return true;
    }
};

AlawEncoder::AlawEncoder() = default;

AlawEncoder::~AlawEncoder() = default;

bool AlawEncoder::open(int sampleRate, int channels, QString* error)
{
    // A new Private drops all state of an earlier open(), including samples its resampler still
    // held.
    d = std::make_unique<Private>();
    if (sampleRate <= 0 || channels < 1 || channels > 2)
        return ErrorText::fail(error, QStringLiteral("unsupported audio layout"));
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PCM_ALAW);
    if (!encoder)
        return ErrorText::fail(error, QStringLiteral("the A-law encoder is not available"));
    d->codec = avcodec_alloc_context3(encoder);
    d->codec->sample_fmt = AV_SAMPLE_FMT_S16;
    d->codec->sample_rate = kSampleRate;
    av_channel_layout_default(&d->codec->ch_layout, 1);
    if (avcodec_open2(d->codec, encoder, nullptr) < 0)
        return ErrorText::fail(error, QStringLiteral("cannot open the A-law encoder"));

    AVChannelLayout in;
    av_channel_layout_default(&in, channels);
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    if (swr_alloc_set_opts2(&d->swr, &mono, AV_SAMPLE_FMT_S16, kSampleRate, &in, AV_SAMPLE_FMT_S16, sampleRate, 0,
                            nullptr) < 0
        || swr_init(d->swr) < 0)
        return ErrorText::fail(error, QStringLiteral("cannot resample to 8 kHz"));
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    return d->frame && d->packet;
}

bool AlawEncoder::encode(const int16_t* samples, int frames, QByteArray* out, QString* error)
{
    if (!d || !d->swr)
        return ErrorText::fail(error, QStringLiteral("the encoder is not open"));
    // An empty block is a success and leaves out untouched.
    if (frames <= 0)
        return true;
    return d->convert(samples, frames, out) || ErrorText::fail(error, QStringLiteral("A-law encoding failed"));
}

bool AlawEncoder::flush(QByteArray* out, QString* error)
{
    if (!d || !d->swr)
        return ErrorText::fail(error, QStringLiteral("the encoder is not open"));
    // Null input makes swr_convert() give out its tail.
    return d->convert(nullptr, 0, out) || ErrorText::fail(error, QStringLiteral("A-law encoding failed"));
}

} // namespace plat
