/*
 * Builds the song list by probing the files of one device folder with FFmpeg. items() has the demo
 * songs made if the folder is absent, then passes each file to read(), which opens it, takes its
 * tags, length and cover, and closes it again. A filled path is the sign of success between the
 * two: items() drops an entry without one.
 */
#include "platform/audio/MusicLibrary.h"

#include "platform/DemoDevice.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
}

namespace plat {

QString MusicLibrary::folder()
{
    return Paths::deviceFile(QStringLiteral("/User/Media/iTunes_Control/Music"));
}

MusicLibrary::Item MusicLibrary::read(const QString& path)
{
    Item item;
    AVFormatContext* format = nullptr;
    // On failure FFmpeg frees the context itself, so the early return has nothing to close.
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return item;
    if (avformat_find_stream_info(format, nullptr) >= 0
        && av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0) {
        item.path = path;
        auto tag = [format](const char* key) {
            const AVDictionaryEntry* entry = av_dict_get(format->metadata, key, nullptr, 0);
            return entry ? QString::fromUtf8(entry->value).trimmed() : QString();
        };
        item.title = tag("title");
        if (item.title.isEmpty())
            item.title = QFileInfo(path).completeBaseName();
        item.artist = tag("artist");
        // FFmpeg counts the duration in microseconds, so 2,500,000 gives 2.5 s; an unknown
        // duration is negative and becomes 0.
        item.seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0.0;
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream* stream = format->streams[i];
            // A cover is exposed as a stream with its packet already loaded, so no frames need
            // reading; the first one with data wins.
            if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->attached_pic.size > 0) {
                item.artwork = QImage::fromData(stream->attached_pic.data, stream->attached_pic.size);
                break;
            }
        }
    }
    avformat_close_input(&format);
    return item;
}

QList<MusicLibrary::Item> MusicLibrary::items()
{
    const QString dir = folder();
    if (!QFileInfo::exists(dir))
        DemoDevice::prepareMusic(dir);
    QList<Item> list;
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        Item item = read(file.absoluteFilePath());
        if (!item.path.isEmpty())
            list.append(item);
    }
    return list;
}

} // namespace plat
