#pragma once

#include "platform/audio/AudioSink.h"

#include <QByteArray>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

class QAudioSink;

namespace plat {

// The machine's sound card through Qt Multimedia. The QAudioSink lives on a
// thread of its own with an event loop and pulls from a small FIFO that
// write() fills.
class QtAudioSink : public AudioSink
{
public:
    QtAudioSink(int sampleRate, int channels);
    ~QtAudioSink() override;

    static bool deviceAvailable();

    bool write(const char* data, qint64 bytes) override;
    void pause() override;
    void resume() override;
    void reset() override;
    void abort() override;
    qint64 playedFrames() const override;

    // Called by the device's pull source on the sink thread.
    qint64 pull(char* data, qint64 maxBytes);

private:
    void onSinkThread(std::function<void()> call);

    const int m_frameBytes;
    const qint64 m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    QByteArray m_fifo;
    qint64 m_pulled = 0;
    bool m_aborted = false;
    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread
    QAudioSink* m_sink = nullptr; // lives on m_thread
};

} // namespace plat
