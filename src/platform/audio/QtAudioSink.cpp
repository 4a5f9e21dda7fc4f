/*
 * Plays samples by handing them from a writer to the device thread through one bounded FIFO.
 * write() fills it and sleeps on m_room while it is full; the device reads through PullSource into
 * pull(), which drains it and wakes the writer. The mutex guards the FIFO, the pulled count and
 * the abort flag, while m_sink is used only on the sink thread. After abort(), writes fail until
 * reset().
 */
#include "platform/audio/QtAudioSink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>

namespace plat {

namespace {

// The pull source the QAudioSink reads from; never reports the end so that
// an empty FIFO plays silence rather than stopping the device.
class PullSource : public QIODevice
{
public:
    PullSource(QtAudioSink* owner, QObject* parent) : QIODevice(parent), m_owner(owner) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Claims data even when the FIFO is empty, so the device keeps asking.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    // Fills what pull() could not supply with zeros, which is silence in signed 16-bit, and
    // reports a full read. The padding is not counted as played.
    qint64 readData(char* data, qint64 maxBytes) override
    {
        const qint64 n = m_owner->pull(data, maxBytes);
        std::memset(data + n, 0, size_t(maxBytes - n));
        return maxBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QtAudioSink* m_owner;
};

} // namespace

bool QtAudioSink::deviceAvailable()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

// The FIFO holds a fifth of a second: 44100 Hz stereo gives 8820 frames of 4 bytes, or 35,280
// bytes. Dividing first keeps the capacity a whole number of frames.
QtAudioSink::QtAudioSink(int sampleRate, int channels)
    : m_frameBytes(2 * std::max(1, channels))
    , m_capacity(qint64(std::max(1, sampleRate)) / 5 * 2 * std::max(1, channels))
{
    m_thread.setObjectName(QStringLiteral("audio-sink"));
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    onSinkThread([this, sampleRate, channels] {
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setSampleFormat(QAudioFormat::Int16);
        m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, m_context);
        m_sink->start(new PullSource(this, m_context));
    });
}

QtAudioSink::~QtAudioSink()
{
    // Wakes a writer blocked on m_room before the device is taken down.
    abort();
    onSinkThread([this] {
        if (m_sink)
            m_sink->stop();
        delete m_context; // takes the sink with it
        m_context = nullptr;
        m_sink = nullptr;
    });
    // The loop may end only now, since the blocking call above needs it to run.
    m_thread.quit();
    m_thread.wait();
}

// Waits for the call to finish, so it must not be used from the sink thread. Nor may the caller
// hold m_mutex: the sink thread could be waiting for it in pull(), and neither would move on.
void QtAudioSink::onSinkThread(std::function<void()> call)
{
    QMetaObject::invokeMethod(m_context, std::move(call), Qt::BlockingQueuedConnection);
}

qint64 QtAudioSink::pull(char* data, qint64 maxBytes)
{
    std::lock_guard lock(m_mutex);
    // Takes whole frames only: with 4-byte frames, a request for 4098 bytes gets at most 4096.
    const qint64 n = std::min<qint64>(maxBytes, m_fifo.size()) / m_frameBytes * m_frameBytes;
    std::memcpy(data, m_fifo.constData(), size_t(n));
    m_fifo.remove(0, n);
    // Counts bytes handed to the device, so playedFrames() may run ahead of what is heard.
    m_pulled += n;
    m_room.notify_all();
    return n;
}

bool QtAudioSink::write(const char* data, qint64 bytes)
{
    std::unique_lock lock(m_mutex);
    qint64 done = 0;
    while (done < bytes && !m_aborted) {
        m_room.wait(lock, [&] { return m_aborted || m_fifo.size() < m_capacity; });
        if (m_aborted)
            break;
        // Takes only what fits, so a block larger than the FIFO goes in piece by piece as pull()
        // makes room.
        const qint64 n = std::min(bytes - done, m_capacity - m_fifo.size());
        m_fifo.append(data + done, n);
        done += n;
    }
    return !m_aborted;
}

void QtAudioSink::pause()
{
    onSinkThread([this] { m_sink->suspend(); });
}

void QtAudioSink::resume()
{
    onSinkThread([this] { m_sink->resume(); });
}

void QtAudioSink::reset()
{
    std::lock_guard lock(m_mutex);
    m_fifo.clear();
    m_pulled = 0;
    m_aborted = false;
}

void QtAudioSink::abort()
{
    std::lock_guard lock(m_mutex);
    m_aborted = true;
    m_room.notify_all();
}

qint64 QtAudioSink::playedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_pulled / m_frameBytes;
}

} // namespace plat

// The module's entry points, found by name when the first sound is played.
extern "C" Q_DECL_EXPORT bool rc_audio_device_available()
{
    return plat::QtAudioSink::deviceAvailable();
}

extern "C" Q_DECL_EXPORT plat::AudioSink* rc_audio_device_create(int sampleRate, int channels)
{
    return new plat::QtAudioSink(sampleRate, channels);
}
