/*
 * Pulls packets, decodes them and converts the frames to one fixed PCM format, keeping what the
 * caller has not taken yet in a pending buffer. read() asks refill() for more when that buffer is
 * empty, and refill() drives the demuxer, decoder and resampler until frames arrive or the input
 * is used up. Skipping works on the same buffer by discarding frames, so the position moves
 * forward until the next open(), which starts again from zero.
 */
#include "platform/audio/AudioFileDecoder.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace plat {

struct AudioFileDecoder::Private
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool inputDone = false;  // no more packets
    bool drained = false;    // decoder and resampler emptied
    // Converted frames not handed out yet, frames still to drop before the
    // seek target, and the frame the next one handed out (or dropped) has.
    std::vector<int16_t> pending;
    // Counts samples, while skip and position count frames: after 100 stereo frames are taken from
    // a fresh buffer it stands at 200.
    size_t pendingStart = 0;
    qint64 skip = 0;
    qint64 position = 0;

    ~Private()
    {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Sets up conversion from the decoder's own layout, format and rate. The codec must be open
    // already, because its fields are read here.
    bool makeResampler()
    {
        swr_free(&swr);
        AVChannelLayout out;
        av_channel_layout_default(&out, kChannels);
        if (swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, kSampleRate, &codec->ch_layout, codec->sample_fmt,
                                codec->sample_rate, 0, nullptr) < 0
            || swr_init(swr) < 0) {
            swr_free(&swr);
            return false;
        }
        return true;
    }

    // Grows pending to the resampler's upper bound, converts in place and shrinks it to what
    // really came out. A failed conversion counts as zero frames. Null data with a count of 0
    // fetches the resampler's tail.
    void append(const uint8_t** data, int count)
    {
        const int room = swr_get_out_samples(swr, count);
        if (room <= 0)
            return;
        const size_t old = pending.size();
        pending.resize(old + size_t(room) * kChannels);
        auto* dst = reinterpret_cast<uint8_t*>(pending.data() + old);
        const int got = swr_convert(swr, &dst, room, data, count);
        pending.resize(old + size_t(std::max(got, 0)) * kChannels);
    }

    // Decodes until some frames are pending or the input is over; false on error.
    bool refill()
    {
        // Frames removed by dropSkipped() leave the buffer empty, so the loop keeps decoding
        // through a long skip until something remains for the caller.
        while (pending.size() == pendingStart && !drained) {
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                append(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                av_frame_unref(frame);
                dropSkipped();
                continue;
            }
            // The decoder is empty, but the resampler may still hold samples. They are taken
            // before drained is set, as nothing is converted after that.
            if (rc == AVERROR_EOF) {
                append(nullptr, 0);
                dropSkipped();
                drained = true;
                break;
            }
            // EAGAIN means the decoder wants another packet; other codes are real errors.
            if (rc != AVERROR(EAGAIN))
                return false;
            if (inputDone) {
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            rc = av_read_frame(format, packet);
            if (rc < 0) {
                // A read error is handled like the end of the file. The null packet switches the
                // decoder to draining, so its delayed frames still come out.
                inputDone = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                rc = avcodec_send_packet(codec, packet);
                // A damaged packet is passed over and decoding goes on with the next one.
                if (rc < 0 && rc != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet);
                    return false;
                }
            }
            av_packet_unref(packet);
        }
        return true;
    }

    // Discards as much of skip as is pending. With skip at 1500 and blocks of 1024 frames, the
    // first block goes entirely and leaves 476; the second loses 476 frames, so pendingStart is
    // 952 and position 1500.
    void dropSkipped()
    {
        const qint64 available = qint64(pending.size() - pendingStart) / kChannels;
        const qint64 drop = std::min(skip, available);
        pendingStart += size_t(drop) * kChannels;
        skip -= drop;
        position += drop;
        if (pendingStart == pending.size()) {
            pending.clear();
            pendingStart = 0;
        }
    }
};

AudioFileDecoder::AudioFileDecoder() : d(std::make_unique<Private>()) {}

AudioFileDecoder::~AudioFileDecoder() = default;

bool AudioFileDecoder::open(const QString& path)
{
    // Starting from a new Private resets position, skip and the end flags together with the FFmpeg
    // objects.
    d = std::make_unique<Private>();
    if (avformat_open_input(&d->format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        d->format = nullptr;
        return false;
    }
    if (avformat_find_stream_info(d->format, nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec)
        return false;
    d->codec = avcodec_alloc_context3(codec);
    if (!d->codec || avcodec_parameters_to_context(d->codec, d->format->streams[d->stream]->codecpar) < 0
        || avcodec_open2(d->codec, codec, nullptr) < 0)
        return false;
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    return d->packet && d->frame && d->makeResampler();
}

double AudioFileDecoder::duration() const
{
    if (!d->format)
        return 0;
    const AVStream* s = d->stream >= 0 ? d->format->streams[d->stream] : nullptr;
    // The track's own length is preferred; the container's is used when the track has none.
    if (s && s->duration != AV_NOPTS_VALUE && s->duration > 0)
        return double(s->duration) * av_q2d(s->time_base);
    return d->format->duration > 0 ? double(d->format->duration) / AV_TIME_BASE : 0;
}

bool AudioFileDecoder::skipToFrame(qint64 frame)
{
    // Decoding on and dropping frames is exact for every codec, where
    // container timestamps after a seek miss the decoder's delay.
    if (!d->codec || frame < d->position)
        return false;
    // From position 1000 a target of 5000 gives a skip of 4000. Pending frames are dropped at once
    // and the rest while later reads decode. A target past the end is accepted too, and the next
    // read then returns 0.
    d->skip = frame - d->position;
    d->dropSkipped();
    return true;
}

qint64 AudioFileDecoder::read(int16_t* out, qint64 frames)
{
    if (!d->codec)
        return -1;
    qint64 given = 0;
    while (given < frames) {
        // An error gives -1 even if earlier rounds have already filled part of out.
        if (!d->refill())
            return -1;
        const qint64 available = qint64(d->pending.size() - d->pendingStart) / kChannels;
        // Nothing pending after a successful refill means the stream is over, so the count may be
        // smaller than requested.
        if (available == 0)
            break;
        const qint64 n = std::min(available, frames - given);
        // out needs room for frames * kChannels samples; the offset is in samples and the length
        // in bytes.
        std::memcpy(out + given * kChannels, d->pending.data() + d->pendingStart, size_t(n) * kChannels * sizeof(int16_t));
        d->pendingStart += size_t(n) * kChannels;
        d->position += n;
        given += n;
        if (d->pendingStart == d->pending.size()) {
            d->pending.clear();
            d->pendingStart = 0;
        }
    }
    return given;
}

} // namespace plat
