#pragma once

#include "platform/audio/AudioInput.h"

#include <QByteArray>
#include <QThread>
#include <functional>
#include <mutex>

class QAudioSource;

namespace plat {

// The machine's microphone through Qt Multimedia. The QAudioSource lives on
// a thread of its own and pushes into a FIFO that read() drains.
class QtAudioInput : public AudioInput
{
public:
    QtAudioInput();
    ~QtAudioInput() override;

    static bool deviceAvailable();

    bool start(QString* error) override;
    void stop() override;
    qint64 read(int16_t* out, qint64 maxFrames) override;

    // Called by the device on the source thread.
    void push(const char* data, qint64 bytes);

private:
    void onSourceThread(const std::function<void()>& call);

    std::mutex m_mutex;
    QByteArray m_fifo;
    QThread m_thread;
    QObject* m_context = nullptr;     // lives on m_thread
    QAudioSource* m_source = nullptr; // lives on m_thread
};

} // namespace plat
