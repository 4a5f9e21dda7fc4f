/*
 * Demuxes a media file with FFmpeg and hands out the packets of its best audio stream without
 * decoding them. open() picks the stream, startReading() seeks and sets the reading flag, and
 * nextSampleBuffer() then pulls packets until the end, an error or cancelReading() clears that
 * flag. The format context, the packet and the stream index are shared by all these steps and are
 * released together in closeFile().
 */
#include "platform/audio/AudioAssetReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace plat {

struct AudioAssetReader::Private
{
    AVFormatContext* context = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    bool reading = false;

    void closeFile()
    {
        av_packet_free(&packet);
        avformat_close_input(&context);
        stream = -1;
        reading = false;
    }

    // Builds the 7-byte header from the first two bytes of the AudioSpecificConfig in extradata.
    // With 0x12 0x10 the object type is 2, the frequency index 4 and the channel configuration 2,
    // so h[2] becomes 0x50 and h[3] starts with 0x80. Less than two bytes of extradata gives an
    // empty array.
    QByteArray adtsHeader(int payload) const
    {
        const AVCodecParameters* par = context->streams[stream]->codecpar;
        if (par->extradata_size < 2)
            return {};
        const int objectType = par->extradata[0] >> 3;
        const int frequency = ((par->extradata[0] & 0x7) << 1) | (par->extradata[1] >> 7);
        const int channels = (par->extradata[1] >> 3) & 0xF;
        // The ADTS length includes the header and is spread over three bytes: a payload of 200
        // gives 207, so h[4] is 25 and h[5] is 0xFF.
        const int length = payload + 7;
        QByteArray h(7, '\0');
        h[0] = char(0xFF);
        h[1] = char(0xF1);
        h[2] = char(((objectType - 1) << 6) | (frequency << 2) | (channels >> 2));
        h[3] = char(((channels & 3) << 6) | (length >> 11));
        h[4] = char((length >> 3) & 0xFF);
        h[5] = char(((length & 7) << 5) | 0x1F);
        h[6] = char(0xFC);
        return h;
    }
};

AudioAssetReader::AudioAssetReader() : d(std::make_unique<Private>()) {}

AudioAssetReader::~AudioAssetReader()
{
    d->closeFile();
}

bool AudioAssetReader::open(const QString& path)
{
    // Closing first lets one reader open several files in turn.
    d->closeFile();
    const QByteArray name = path.toUtf8();
    if (avformat_open_input(&d->context, name.constData(), nullptr, nullptr) < 0)
        return false;
    if (avformat_find_stream_info(d->context, nullptr) < 0) {
        d->closeFile();
        return false;
    }
    d->stream = av_find_best_stream(d->context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (d->stream < 0) {
        d->closeFile();
        return false;
    }
    d->packet = av_packet_alloc();
    return d->packet != nullptr;
}

double AudioAssetReader::duration() const
{
    if (!d->context)
        return 0;
    const AVStream* s = d->context->streams[d->stream];
    // The stream's own length comes first, in its time base; the container's length, in
    // AV_TIME_BASE units, is the fallback.
    if (s->duration > 0)
        return double(s->duration) * av_q2d(s->time_base);
    return d->context->duration > 0 ? double(d->context->duration) / AV_TIME_BASE : 0;
}

bool AudioAssetReader::startReading(double fromSeconds)
{
    if (!d->context)
        return false;
    // With stream index -1 the seek counts in AV_TIME_BASE units, so 1.5 seconds becomes
    // 1,500,000. Negative times are taken as 0.
    const auto target = int64_t(std::max(0.0, fromSeconds) * AV_TIME_BASE);
    // The backward flag asks for a point at or before the target, so the first packet may start
    // earlier than requested. A failed seek to 0 is tolerated.
    if (av_seek_frame(d->context, -1, target, AVSEEK_FLAG_BACKWARD) < 0 && target > 0)
        return false;
    d->reading = true;
    return true;
}

void AudioAssetReader::cancelReading()
{
    d->reading = false;
}

bool AudioAssetReader::isReading() const
{
    return d->reading;
}

bool AudioAssetReader::nextSampleBuffer(SampleBuffer* buffer)
{
    if (!d->reading)
        return false;
    while (av_read_frame(d->context, d->packet) >= 0) {
        if (d->packet->stream_index != d->stream || d->packet->size <= 0) {
            av_packet_unref(d->packet);
            continue;
        }
        const AVStream* s = d->context->streams[d->stream];
        const AVCodecParameters* par = s->codecpar;
        buffer->bytes.clear();
        // Packets that already begin with the ADTS sync pattern (0xFF, then 0xF in the high half
        // of the next byte) must not get a second header.
        const bool rawAac = par->codec_id == AV_CODEC_ID_AAC && par->extradata_size >= 2
                            && !(d->packet->size >= 2 && quint8(d->packet->data[0]) == 0xFF
                                 && (quint8(d->packet->data[1]) & 0xF0) == 0xF0);
        if (rawAac)
            buffer->bytes = d->adtsHeader(d->packet->size);
        buffer->bytes.append(reinterpret_cast<const char*>(d->packet->data), d->packet->size);
        buffer->seconds = d->packet->duration > 0 ? double(d->packet->duration) * av_q2d(s->time_base) : 0;
        switch (par->codec_id) {
        case AV_CODEC_ID_AC3: buffer->formatId = "ac-3"; break;
        case AV_CODEC_ID_MP3: buffer->formatId = "mp3 "; break;
        case AV_CODEC_ID_AAC: buffer->formatId = "aac "; break;
        default: buffer->formatId = avcodec_get_name(par->codec_id);
        }
        av_packet_unref(d->packet);
        return true;
    }
    // The end of the file and a read error both land here and stop reading.
    d->reading = false;
    return false;
}

} // namespace plat
