/*
 * Turns interleaved 16-bit samples into AAC packets and muxes them into an MPEG-4 file as they
 * arrive. open() sets up codec, muxer and output, write() then takes chunks of any length and
 * collects them into codec-sized frames, and finish() flushes the encoder, writes the trailer and
 * commits. The muxer's bytes pass through two callbacks into a QSaveFile, so the target path
 * changes only at the commit. Until then, cancelling or destroying the encoder drops the temporary
 * file.
 */
#include "platform/audio/AacStreamEncoder.h"

#include "platform/ErrorText.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace plat {

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

// Owns everything one encode needs. The I/O context keeps this object's address for its callbacks,
// so it must stay at one place in memory.
struct AacStreamEncoder::Private
{
    // The mp4 muxer seeks back to patch sizes; the temporary file allows that.
    QSaveFile file;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVStream* stream = nullptr;
    int channels = 0;
    int frameSize = 1024;
    int filled = 0;      // frames waiting in `frame`
    // Start of the next frame in samples, as the codec's time base is 1/sampleRate: 0, 1024, 2048
    // for full frames of 1024.
    qint64 pts = 0;
    // Remembers a failed write, so that finish() does not commit even when the muxer reports no
    // error.
    bool ioFailed = false;

    // Has to work after an open() that stopped halfway, so any of these pointers may still be
    // null.
    ~Private()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (io) {
            // Freed through the context because libavformat may have replaced the buffer that
            // open() allocated.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (format)
            format->pb = nullptr;
        avformat_free_context(format);
        if (file.isOpen())
            file.cancelWriting();
    }

    static int writeBytes(void* opaque, uint8_t* data, int size)
    {
        auto* self = static_cast<Private*>(opaque);
        if (self->file.write(reinterpret_cast<const char*>(data), size) != size) {
            self->ioFailed = true;
            return AVERROR(EIO);
        }
        return size;
    }

    static int64_t seekTo(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<Private*>(opaque);
        // This is a question about the size, not a move, so the position stays as it is.
        if (whence & AVSEEK_SIZE)
            return self->file.size();
        qint64 target = offset;
        // The force flag may be combined with the origin and is masked off first. From the end, an
        // offset of -8 in a file of 100 bytes leads to 92.
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: target = self->file.pos() + offset; break;
        case SEEK_END: target = self->file.size() + offset; break;
        default: return -1;
        }
        if (target < 0 || !self->file.seek(target))
            return -1;
        return target;
    }

    // Sends one frame (or the flush when frame is null) and writes every packet out.
    int drain(const AVFrame* input)
    {
        int rc = avcodec_send_frame(codec, input);
        if (rc < 0)
            return rc;
        while (true) {
            rc = avcodec_receive_packet(codec, packet);
            // The encoder wants more input, or the flush is complete: both are normal ends. One
            // frame may yield no packet at all, as the encoder holds some back.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return 0;
            if (rc < 0)
                return rc;
            // The muxer may choose its own stream time base when the header is written, so the
            // codec's times are converted.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0)
                return rc;
        }
    }

    // Sends the collected samples as one frame. The last one may be short, say 200 of 1024, so the
    // sample count is lowered for the call and restored afterwards.
    int sendFilled()
    {
        frame->nb_samples = filled;
        frame->pts = pts;
        pts += filled;
        filled = 0;
        const int rc = drain(frame);
        // The encoder may still refer to these sample buffers; this gives the frame its own before
        // write() fills it again.
        if (rc >= 0)
            av_frame_make_writable(frame);
        frame->nb_samples = frameSize;
        return rc;
    }
};

AacStreamEncoder::AacStreamEncoder() = default;

AacStreamEncoder::~AacStreamEncoder() = default;

bool AacStreamEncoder::open(const QString& path, int sampleRate, int channels, AacEncoder::Container container,
                            int bitRate, QString* error)
{
    // Opening again drops an earlier encode along with its uncommitted file.
    d = std::make_unique<Private>();
    if (channels < 1 || channels > 2 || sampleRate <= 0)
        return ErrorText::fail(error, QStringLiteral("unsupported audio layout"));
    const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
    if (!encoder)
        return ErrorText::fail(error, QStringLiteral("the AAC encoder is not available"));

    const char* muxer = container == AacEncoder::Container::M4r ? "ipod" : "mp4";
    int rc = avformat_alloc_output_context2(&d->format, nullptr, muxer, nullptr);
    if (rc < 0 || !d->format)
        return ErrorText::fail(error, QStringLiteral("cannot create the %1 muxer: %2").arg(QLatin1String(muxer), avError(rc)));

    d->codec = avcodec_alloc_context3(encoder);
    d->codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    d->codec->sample_rate = sampleRate;
    av_channel_layout_default(&d->codec->ch_layout, channels);
    d->codec->bit_rate = bitRate;
    d->codec->time_base = AVRational{1, sampleRate};
    // Such formats keep the decoder setup in the file header. The flag must be set before the
    // codec is opened, which is when that setup is produced.
    if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
        d->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(d->codec, encoder, nullptr);
    if (rc < 0)
        return ErrorText::fail(error, QStringLiteral("cannot open the AAC encoder: %1").arg(avError(rc)));
    d->channels = channels;
    d->frameSize = d->codec->frame_size > 0 ? d->codec->frame_size : 1024;

    d->stream = avformat_new_stream(d->format, nullptr);
    d->stream->time_base = d->codec->time_base;
    // Copied only after the codec is open, so that the setup data it produced reaches the muxer.
    avcodec_parameters_from_context(d->stream->codecpar, d->codec);

    QDir().mkpath(QFileInfo(path).absolutePath());
    d->file.setFileName(path);
    if (!d->file.open(QIODevice::WriteOnly))
        return ErrorText::fail(error, QStringLiteral("cannot create %1").arg(path));
    const int ioSize = 64 * 1024;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioSize));
    d->io = avio_alloc_context(ioBuffer, ioSize, 1, d.get(), nullptr, &Private::writeBytes, &Private::seekTo);
    d->format->pb = d->io;

    rc = avformat_write_header(d->format, nullptr);
    if (rc < 0)
        return ErrorText::fail(error, QStringLiteral("cannot write the header: %1").arg(avError(rc)));

    // Allocated after the header is written: write() and finish() take a non-null frame as the
    // sign that open() got this far.
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    d->frame->format = d->codec->sample_fmt;
    d->frame->sample_rate = sampleRate;
    av_channel_layout_copy(&d->frame->ch_layout, &d->codec->ch_layout);
    d->frame->nb_samples = d->frameSize;
    if (av_frame_get_buffer(d->frame, 0) < 0)
        return ErrorText::fail(error, QStringLiteral("out of memory"));
    return true;
}

// `frames` counts samples per channel, so `samples` must hold frames * channels values. A
// remainder too small for a full frame waits for the next write() or for finish().
bool AacStreamEncoder::write(const int16_t* samples, qint64 frames, QString* error)
{
    if (!d || !d->frame)
        return ErrorText::fail(error, QStringLiteral("the encoder is not open"));
    const int channels = d->channels;
    qint64 done = 0;
    while (done < frames) {
        // With 1000 of 1024 places filled and 500 frames to come, the first round takes 24 and the
        // second 476.
        const int count = int(std::min<qint64>(d->frameSize - d->filled, frames - done));
        for (int c = 0; c < channels; ++c) {
            auto* out = reinterpret_cast<float*>(d->frame->data[c]) + d->filled;
            const int16_t* in = samples + done * channels + c;
            // Picks one channel out of the interleaved input: in stereo, frame 3 of the second
            // channel is value 7. Scaling maps -32768 to -1.0 and 32767 to just below 1.0.
            for (int i = 0; i < count; ++i)
                out[i] = in[i * channels] * (1.0f / 32768.0f);
        }
        d->filled += count;
        done += count;
        if (d->filled == d->frameSize) {
            const int rc = d->sendFilled();
            if (rc < 0)
                return ErrorText::fail(error, QStringLiteral("encoding failed: %1").arg(avError(rc)));
        }
    }
    return true;
}

bool AacStreamEncoder::finish(QString* error)
{
    if (!d || !d->frame)
        return ErrorText::fail(error, QStringLiteral("the encoder is not open"));
    int rc = d->filled > 0 ? d->sendFilled() : 0;
    // A null frame starts the flush, which brings out the packets still held back; they must be
    // written before the trailer.
    if (rc >= 0)
        rc = d->drain(nullptr);
    if (rc < 0)
        return ErrorText::fail(error, QStringLiteral("encoding failed: %1").arg(avError(rc)));
    rc = av_write_trailer(d->format);
    if (rc < 0)
        return ErrorText::fail(error, QStringLiteral("cannot finish the file: %1").arg(avError(rc)));
    // Pushes the last buffered bytes into the file. It has to come before the test of ioFailed, or
    // a failure of this final write would go unnoticed.
    avio_flush(d->io);
    if (d->ioFailed || !d->file.commit())
        return ErrorText::fail(error, QStringLiteral("cannot write %1").arg(d->file.fileName()));
    return true;
}

// Does nothing harmful when no encode is running. Afterwards write() and finish() fail until
// open() is called again.
void AacStreamEncoder::cancel()
{
    if (d && d->file.isOpen())
        d->file.cancelWriting();
    d.reset();
}

} // namespace plat
