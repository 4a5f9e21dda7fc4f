/*
 * Reads a media file's headers and stream details with FFmpeg and reports on its best audio
 * stream. Each failure returns at once with ok false and an error text; ok is set only at the end.
 */
#include "platform/audio/AudioProbe.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace plat {

AudioProbe::Info AudioProbe::probe(const QString& path)
{
    Info info;
    if (!QFile::exists(path)) {
        info.error = QStringLiteral("no such file");
        return info;
    }
    AVFormatContext* format = nullptr;
    // On failure FFmpeg frees the context itself, so only the later exits have to close it.
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        info.error = QStringLiteral("not a readable media file");
        return info;
    }
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        info.error = QStringLiteral("no stream information");
        return info;
    }
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&format);
        info.error = QStringLiteral("no audio stream");
        return info;
    }
    const AVStream* stream = format->streams[index];
    // Everything is copied into info here, because the names and the stream belong to format and
    // go with it on closing.
    info.container = QString::fromUtf8(format->iformat->name);
    if (const AVDictionaryEntry* brand = av_dict_get(format->metadata, "major_brand", nullptr, 0))
        info.brand = QString::fromUtf8(brand->value);
    info.codec = QString::fromUtf8(avcodec_get_name(stream->codecpar->codec_id));
    info.sampleRate = stream->codecpar->sample_rate;
    info.channels = stream->codecpar->ch_layout.nb_channels;
    // Stream time is in time_base units: 441000 at 1/44100 is 10 seconds. Failing that, the
    // container's length is used, in microseconds: 2500000 is 2.5. With neither, seconds stays 0.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        info.seconds = stream->duration * av_q2d(stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info.seconds = double(format->duration) / AV_TIME_BASE;
    avformat_close_input(&format);
    info.ok = true;
    return info;
}

} // namespace plat
