#include "audio/AacEncoder.h"

#include "AtomicFile.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace plat {

namespace {

// The mp4 muxer seeks back to patch sizes, so the output lives in a seekable
// memory buffer and goes to disk in one atomic write at the end.
struct MemoryOutput
{
    QByteArray bytes;
    qint64 position = 0;

    static int write(void* opaque, uint8_t* data, int size)
    {
        auto* self = static_cast<MemoryOutput*>(opaque);
        const qint64 end = self->position + size;
        if (end > self->bytes.size())
            self->bytes.resize(end);
        std::memcpy(self->bytes.data() + self->position, data, size_t(size));
        self->position = end;
        return size;
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<MemoryOutput*>(opaque);
        if (whence & AVSEEK_SIZE)
            return self->bytes.size();
        qint64 target = offset;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: target = self->position + offset; break;
        case SEEK_END: target = self->bytes.size() + offset; break;
        default: return -1;
        }
        if (target < 0)
            return -1;
        self->position = target;
        return target;
    }
};

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct Session
{
    MemoryOutput output;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVStream* stream = nullptr;

    ~Session()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (format)
            format->pb = nullptr;
        avformat_free_context(format);
    }

    // Sends one frame (or the flush when frame is null) and writes every packet out.
    int drain(const AVFrame* input)
    {
        int rc = avcodec_send_frame(codec, input);
        if (rc < 0)
            return rc;
        while (true) {
            rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return 0;
            if (rc < 0)
                return rc;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0)
                return rc;
        }
    }
};

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool AacEncoder::encode(const PcmBuffer& pcm, const QString& path, Container container, int bitRate, QString* error)
{
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate <= 0 || pcm.frames() == 0)
        return fail(error, QStringLiteral("no audio to encode"));

    const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
    if (!encoder)
        return fail(error, QStringLiteral("the AAC encoder is not available"));

    Session s;
    const char* muxer = container == Container::M4r ? "ipod" : "mp4";
    int rc = avformat_alloc_output_context2(&s.format, nullptr, muxer, nullptr);
    if (rc < 0 || !s.format)
        return fail(error, QStringLiteral("cannot create the %1 muxer: %2").arg(QLatin1String(muxer), avError(rc)));

    s.codec = avcodec_alloc_context3(encoder);
    s.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s.codec->sample_rate = pcm.sampleRate;
    av_channel_layout_default(&s.codec->ch_layout, pcm.channels);
    s.codec->bit_rate = bitRate;
    s.codec->time_base = AVRational{1, pcm.sampleRate};
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(s.codec, encoder, nullptr);
    if (rc < 0)
        return fail(error, QStringLiteral("cannot open the AAC encoder: %1").arg(avError(rc)));

    s.stream = avformat_new_stream(s.format, nullptr);
    s.stream->time_base = s.codec->time_base;
    avcodec_parameters_from_context(s.stream->codecpar, s.codec);

    const int ioSize = 64 * 1024;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioSize));
    s.io = avio_alloc_context(ioBuffer, ioSize, 1, &s.output, nullptr, &MemoryOutput::write, &MemoryOutput::seek);
    s.format->pb = s.io;

    rc = avformat_write_header(s.format, nullptr);
    if (rc < 0)
        return fail(error, QStringLiteral("cannot write the header: %1").arg(avError(rc)));

    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    const int frameSize = s.codec->frame_size > 0 ? s.codec->frame_size : 1024;
    s.frame->format = s.codec->sample_fmt;
    s.frame->sample_rate = s.codec->sample_rate;
    av_channel_layout_copy(&s.frame->ch_layout, &s.codec->ch_layout);
    s.frame->nb_samples = frameSize;
    rc = av_frame_get_buffer(s.frame, 0);
    if (rc < 0)
        return fail(error, QStringLiteral("out of memory"));

    const qint64 frames = pcm.frames();
    for (qint64 start = 0; start < frames; start += frameSize) {
        rc = av_frame_make_writable(s.frame);
        if (rc < 0)
            return fail(error, avError(rc));
        const int count = int(std::min<qint64>(frameSize, frames - start));
        s.frame->nb_samples = count;
        for (int c = 0; c < pcm.channels; ++c) {
            auto* out = reinterpret_cast<float*>(s.frame->data[c]);
            for (int i = 0; i < count; ++i)
                out[i] = pcm.samples[size_t((start + i) * pcm.channels + c)] / 32768.0f;
        }
        s.frame->pts = start;
        rc = s.drain(s.frame);
        if (rc < 0)
            return fail(error, QStringLiteral("encoding failed: %1").arg(avError(rc)));
    }
    rc = s.drain(nullptr);
    if (rc < 0)
        return fail(error, QStringLiteral("encoding failed: %1").arg(avError(rc)));
    rc = av_write_trailer(s.format);
    if (rc < 0)
        return fail(error, QStringLiteral("cannot finish the file: %1").arg(avError(rc)));
    avio_flush(s.io);

    if (!AtomicFile::write(path, s.output.bytes))
        return fail(error, QStringLiteral("cannot write %1").arg(path));
    return true;
}

} // namespace plat
