/*
 * Gives the studio tests sound to feed in and independent means to judge what comes out. writeWav
 * and stereo build input files with known samples. ffprobe and decodeWithFfmpeg run the
 * command-line tools, which must be on the PATH, to read results without the code under test.
 * ConverterWatcher follows an AudioConverter run, collecting events on the converter's thread
 * while the test reads them from its own, with a mutex between them.
 */
#pragma once

#include "studio/AudioConverter.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QtEndian>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace studiotest {

// A WAVE file of 16-bit PCM written byte by byte, independent of the code under test.
inline bool writeWav(const QString& path, const std::vector<int16_t>& samples, int rate = 44100, int channels = 2)
{
    QByteArray bytes;
    auto u32 = [&bytes](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    };
    auto u16 = [&bytes](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    };
    // The samples of both channels are counted: one second of stereo is 88200 samples, or 176400
    // bytes.
    const quint32 data = quint32(samples.size() * 2);
    bytes.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    u32(36 + data);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    bytes.append("data");
    u32(data);
    bytes.append(reinterpret_cast<const char*>(samples.data()), qsizetype(data));
    QFile file(path);
    // A short write counts as failure too. The parent folder must already exist, as QFile does not
    // create it.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Stereo frames with the same value in both channels from f(frame).
inline std::vector<int16_t> stereo(qint64 frames, const std::function<int16_t(qint64)>& f)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    for (qint64 i = 0; i < frames; ++i)
        out[size_t(2 * i)] = out[size_t(2 * i + 1)] = f(i);
    return out;
}

// What ffprobe says of the first audio stream and the container.
inline QMap<QString, QString> ffprobe(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "a:0", "-show_entries",
             "stream=codec_name,profile,sample_rate,channels,bit_rate,duration:format=format_name,duration:format_tags=major_brand",
             "-of", "default=noprint_wrappers=1", path});
    // Blocks for at most 60 s. If the tool cannot start, the output is empty and so is the map,
    // and a lookup then yields an empty string.
    p.waitForFinished(60000);
    QMap<QString, QString> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        // Splitting at the first equals sign keeps later ones in the value; blank lines have none
        // and are skipped.
        const int eq = line.indexOf('=');
        if (eq > 0) {
            QString key = QString::fromUtf8(line.left(eq)).remove(QStringLiteral("TAG:"));
            // The stream and the container both report a duration. The stream's comes first and
            // keeps the plain key, and the container's is stored as format.duration.
            if (out.contains(key))
                key.prepend(QStringLiteral("format."));
            out.insert(key, QString::fromUtf8(line.mid(eq + 1)));
        }
    }
    return out;
}

// The file decoded by FFmpeg's command-line tool into 16-bit samples.
inline std::vector<int16_t> decodeWithFfmpeg(const QString& path, int rate, int channels)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "s16le", "-ac", QString::number(channels), "-ar",
                                       QString::number(rate), "-"});
    p.waitForFinished(60000);
    const QByteArray raw = p.readAllStandardOutput();
    // Halving rounds down, and the copy length comes from the rounded count, so an odd last byte
    // is dropped and not read past.
    std::vector<int16_t> samples(size_t(raw.size() / 2));
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

// Records the converter's events as they arrive on its thread, and can stop
// the run from inside a progress event.
class ConverterWatcher : public ZetEvent
{
public:
    struct Event
    {
        QString name;
        double current = 0;
        double full = 0;
        bool onConverterThread = false;
    };

    // Create it on the test's main thread, since that thread is what events are compared with. The
    // converter is kept as a raw pointer and must outlive the events.
    explicit ConverterWatcher(AudioConverter* converter) : m_converter(converter), m_mainThread(QThread::currentThread())
    {
        zetWatchEventObj(converter);
    }

    QStringList zetGetEvents() override { return {}; }
    ZetEventTable zetGetEventCallbacks() override
    {
        static const ZetEventTable table{
            {AudioConverter::EVENT_AUDIO_CONVERTER_PROGRESS, ZetEcbParam::initWithSEL_Range(&ConverterWatcher::onEvent, 0)},
            {AudioConverter::EVENT_AUDIO_CONVERTER_FINISH, ZetEcbParam::initWithSEL_Range(&ConverterWatcher::onEvent, 0)},
            {AudioConverter::EVENT_AUDIO_CONVERTER_ERROR, ZetEcbParam::initWithSEL_Range(&ConverterWatcher::onEvent, 0)},
        };
        return table;
    }

    void onEvent(const plat::Notification& note)
    {
        // The mutex is not recursive, so stopConvert, called below with it held, must not deliver
        // an event to this watcher before it returns.
        std::lock_guard lock(m_mutex);
        m_events.push_back({note.name, m_converter->currentProgress(), m_converter->fullProgress(),
                            QThread::currentThread() != m_mainThread});
        // The count rises just while stopAtProgress is set. With 2, the second progress event
        // stops the run, and a later one makes the count 3 and no longer matches.
        if (note.name == AudioConverter::EVENT_AUDIO_CONVERTER_PROGRESS && stopAtProgress > 0
            && ++m_progressSeen == stopAtProgress)
            m_converter->stopConvert();
    }

    std::vector<Event> events() const
    {
        // Returns a copy, so callers can walk the list without the lock while new events arrive.
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(const QString& name) const
    {
        int n = 0;
        for (const Event& e : events())
            n += e.name == name;
        return n;
    }
    bool ended() const
    {
        return count(AudioConverter::EVENT_AUDIO_CONVERTER_FINISH) + count(AudioConverter::EVENT_AUDIO_CONVERTER_ERROR) > 0;
    }

    // At 0 the run is left alone. Set it before the run starts, because onEvent reads it on the
    // converter's thread and a plain assignment takes no lock.
    int stopAtProgress = 0;  // stops the run at this progress event (1 = the first)

private:
    AudioConverter* m_converter;
    QThread* m_mainThread;
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
    int m_progressSeen = 0;
};

} // namespace studiotest
