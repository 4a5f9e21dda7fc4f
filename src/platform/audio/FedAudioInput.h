#pragma once

#include "platform/audio/AudioInput.h"
#include "platform/audio/PcmBuffer.h"

namespace plat {

// A microphone that is not there: it gives the samples of a file (or silence
// without one, and after the file's end) at the pace of the program clock,
// so a test that advances the manual clock by one second records one second.
class FedAudioInput : public AudioInput
{
public:
    // An empty path feeds silence.
    explicit FedAudioInput(const QString& path);

    bool start(QString* error) override;
    void stop() override;
    qint64 read(int16_t* out, qint64 maxFrames) override;

private:
    qint64 framesDue() const;

    QString m_path;
    PcmBuffer m_feed; // 44,100 Hz stereo
    qint64 m_startMs = 0;
    qint64 m_stopMs = -1;
    qint64 m_given = 0; // frames handed out since start
    bool m_running = false;
};

} // namespace plat
