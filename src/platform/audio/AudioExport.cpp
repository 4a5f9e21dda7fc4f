/*
 * Decodes the beginning of an audio file into memory as 16-bit PCM and passes it to AacEncoder,
 * which writes the target. decodeHead() does the demuxing, decoding and sample conversion, and
 * stops as soon as it has enough frames. exportHead() joins the two steps on the calling thread.
 * exportHeadAsync() runs the same call on the global thread pool and brings the result back to the
 * main thread.
 */
#include "platform/audio/AudioExport.h"

#include "platform/audio/AacEncoder.h"
#include "platform/audio/PcmBuffer.h"
#include "platform/Delivery.h"
#include "platform/ErrorText.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QThreadPool>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace plat {

namespace {

// The FFmpeg free functions want the address of a pointer. Each deleter passes the address of its
// own parameter, because unique_ptr hands over a plain pointer.
struct FormatCloser
{
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrFreer
{
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FrameFreer
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Decodes up to `seconds` of the file into 16-bit PCM at its own rate (stereo
// at most).
bool decodeHead(const QString& source, double seconds, PcmBuffer* pcm, QString* error)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, source.toUtf8().constData(), nullptr, nullptr) < 0)
        return ErrorText::fail(error, QStringLiteral("cannot open the file"));
    // Ownership starts after a successful open, since avformat_open_input() frees the context
    // itself when it fails.
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return ErrorText::fail(error, QStringLiteral("no stream information"));
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return ErrorText::fail(error, QStringLiteral("no audio track"));
    std::unique_ptr<AVCodecContext, CodecFreer> ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), format->streams[stream]->codecpar) < 0
        || avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return ErrorText::fail(error, QStringLiteral("cannot open the decoder"));

    const int rate = ctx->sample_rate > 0 ? ctx->sample_rate : 44100;
    // Mono stays mono, and anything above two channels is mixed down to stereo by the resampler.
    const int channels = qBound(1, ctx->ch_layout.nb_channels, 2);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    SwrContext* swrRaw = nullptr;
    if (swr_alloc_set_opts2(&swrRaw, &outLayout, AV_SAMPLE_FMT_S16, rate, &ctx->ch_layout, ctx->sample_fmt,
                            ctx->sample_rate, 0, nullptr) < 0
        || swr_init(swrRaw) < 0) {
        // swr_init() can fail after the context was allocated, and no unique_ptr owns it yet at
        // this point.
        swr_free(&swrRaw);
        return ErrorText::fail(error, QStringLiteral("cannot convert the samples"));
    }
    std::unique_ptr<SwrContext, SwrFreer> swr(swrRaw);
    pcm->sampleRate = rate;
    pcm->channels = channels;
    pcm->samples.clear();
    // Counted in frames, not samples: 30 seconds at 44,100 Hz are 1,323,000 frames, or 2,646,000
    // samples in stereo.
    const qint64 limit = qint64(seconds * rate);

    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    // Takes every frame the decoder has ready, as one packet may yield none or several, and
    // appends the converted samples to pcm.
    auto drain = [&]() {
        while (avcodec_receive_frame(ctx.get(), frame.get()) == 0) {
            const int room = swr_get_out_samples(swr.get(), frame->nb_samples);
            // Sized for the most the resampler can return; only the frames it reports in got are
            // copied on.
            std::vector<int16_t> out(size_t(qMax(0, room)) * channels);
            uint8_t* dst = reinterpret_cast<uint8_t*>(out.data());
            const int got = swr_convert(swr.get(), &dst, room, const_cast<const uint8_t**>(frame->extended_data),
                                        frame->nb_samples);
            if (got > 0)
                pcm->samples.insert(pcm->samples.end(), out.begin(), out.begin() + qsizetype(got) * channels);
            av_frame_unref(frame.get());
        }
    };
    while (pcm->frames() < limit && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(ctx.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    // The input ended before the limit. A null packet makes the decoder release the frames it
    // still holds back.
    if (pcm->frames() < limit) {
        avcodec_send_packet(ctx.get(), nullptr);
        drain();
    }
    // Decoding goes by whole blocks and may overshoot. With blocks of 1024 frames, 1292 of them
    // make 1,323,008, so 8 frames are cut for a limit of 1,323,000.
    if (pcm->frames() > limit)
        pcm->samples.resize(size_t(limit) * channels);
    // A limit of 0 frames also ends here, as the loop above then never decodes anything.
    if (pcm->samples.empty())
        return ErrorText::fail(error, QStringLiteral("no audio decoded"));
    return true;
}

} // namespace

bool AudioExport::exportHead(const QString& source, const QString& target, double seconds, QString* error)
{
    PcmBuffer pcm;
    if (!decodeHead(source, seconds, &pcm, error))
        return false;
    // The whole head is in memory by now, so a source that cannot be decoded fails before the
    // encoder is called.
    return AacEncoder::encode(pcm, target, AacEncoder::Container::M4r, 128000, error);
}

void AudioExport::exportHeadAsync(QObject* receiver, const QString& source, const QString& target, double seconds,
                                  std::function<void(bool)> done)
{
    // The guard turns null when the receiver is destroyed, so the worker can outlive it without
    // keeping a dangling pointer.
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([guard, source, target, seconds, done = std::move(done)]() mutable {
        // No error pointer is passed, so the caller learns success or failure but not the reason.
        const bool ok = exportHead(source, target, seconds);
        // The receiver is checked on the main thread, where it lives, and
        // answered as the step of its page.
        MainThread::post(QCoreApplication::instance(), [guard, done = std::move(done), ok] {
            if (guard && done)
                Delivery::deliver(guard, [&] { done(ok); });
        });
    });
}

} // namespace plat
