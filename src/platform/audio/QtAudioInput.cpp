/*
 * Captures microphone sound into a byte FIFO that a reader polls. The constructor starts a thread
 * with a context object on it, and start() and stop() do their Qt audio work there through
 * onSourceThread(). The device's data reaches push() by way of PushTarget, and read() takes it
 * out. The mutex guards the FIFO between the two sides, while m_source is touched only on the
 * source thread.
 */
#include "platform/audio/QtAudioInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>

namespace plat {

namespace {

constexpr qint64 kFrameBytes = AudioInput::kChannels * 2;
// Ten seconds; a reader that falls further behind loses the oldest sound.
constexpr qint64 kCapacity = AudioInput::kSampleRate * kFrameBytes * 10;

// Reports every byte as taken, so a slow reader never holds up the device; push() drops old sound
// instead.
class PushTarget : public QIODevice
{
public:
    PushTarget(QtAudioInput* owner, QObject* parent) : QIODevice(parent), m_owner(owner) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 bytes) override
    {
        m_owner->push(data, bytes);
        return bytes;
    }

private:
    QtAudioInput* m_owner;
};

} // namespace

bool QtAudioInput::deviceAvailable()
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

QtAudioInput::QtAudioInput()
{
    m_thread.setObjectName(QStringLiteral("audio-input"));
    m_thread.start();
    // Created without a parent because Qt refuses to move an object that has one to another
    // thread.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
}

QtAudioInput::~QtAudioInput()
{
    stop();
    // The context is deleted on its own thread, which needs the event loop still running, so
    // quit() has to come later.
    onSourceThread([this] { delete m_context; });
    m_thread.quit();
    m_thread.wait();
}

// Returns only once the call has run, which lets start() capture a local by reference. Calling
// this from the source thread itself would deadlock.
void QtAudioInput::onSourceThread(const std::function<void()>& call)
{
    QMetaObject::invokeMethod(m_context, call, Qt::BlockingQueuedConnection);
}

bool QtAudioInput::start(QString* error)
{
    bool ok = false;
    onSourceThread([this, &ok] {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return;
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(kChannels);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return;
        m_source = new QAudioSource(device, format, m_context);
        // The target is a child of the source, so deleting the source in stop() deletes it too.
        m_source->start(new PushTarget(this, m_source));
        ok = m_source->error() == QAudio::NoError;
    });
    if (!ok && error)
        *error = QStringLiteral("无法打开麦克风，请检查录音设备");
    return ok;
}

void QtAudioInput::stop()
{
    onSourceThread([this] {
        if (m_source) {
            m_source->stop();
            delete m_source;
            m_source = nullptr;
        }
    });
}

void QtAudioInput::push(const char* data, qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_fifo.append(data, bytes);
    // The cut is rounded down to whole frames so that the FIFO still begins on a frame boundary:
    // with 4-byte frames, an excess of 10 bytes removes 8.
    if (m_fifo.size() > kCapacity)
        m_fifo.remove(0, (m_fifo.size() - kCapacity) / kFrameBytes * kFrameBytes);
}

qint64 QtAudioInput::read(int16_t* out, qint64 maxFrames)
{
    std::lock_guard lock(m_mutex);
    // Never waits: an empty FIFO gives 0 frames, and a short one gives what is there.
    const qint64 frames = std::min(maxFrames, qint64(m_fifo.size()) / kFrameBytes);
    std::memcpy(out, m_fifo.constData(), size_t(frames * kFrameBytes));
    m_fifo.remove(0, frames * kFrameBytes);
    return frames;
}

} // namespace plat

// The module's entry points for the microphone.
extern "C" Q_DECL_EXPORT bool rc_audio_input_available()
{
    return plat::QtAudioInput::deviceAvailable();
}

extern "C" Q_DECL_EXPORT plat::AudioInput* rc_audio_input_create()
{
    return new plat::QtAudioInput;
}
