#pragma once

#include "platform/audio/AudioInput.h"
#include "platform/MainThread.h"

#include <QObject>
#include <QSaveFile>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

// Records linear PCM (44,100 Hz, 2 channels, 16-bit little-endian) from an
// input into a WAVE file, which appears whole when recording stops (never
// half written), and meters channel 0's average power in dBFS. Lives on the
// main thread.
class AudioRecorder : public QObject
{
public:
    using Finished = std::function<void(bool successfully)>;
    using EncodeError = std::function<void(const QString& description, const QString& reason)>;

    static constexpr float kMinPower = -160.0f;

    explicit AudioRecorder(const QString& path, std::unique_ptr<AudioInput> input = AudioInput::create(),
                           QObject* parent = nullptr);
    ~AudioRecorder() override;

    QString path() const { return m_path; }
    // Opens the file; false with errorString() when it cannot be written.
    bool prepareToRecord();
    // Starts the input; false with errorString() when it cannot be opened.
    bool record();
    // Ends the take: the file is written and finished runs (false when
    // nothing could be kept).
    void stop();
    bool isRecording() const { return m_recording; }
    QString errorString() const { return m_error; }

    void setMeteringEnabled(bool enabled) { m_metering = enabled; }
    // Takes in what arrived and measures the last 40 ms of it.
    void updateMeters();
    // 20·log10(RMS/32768) of the last 40 ms, floored at -160.
    float averagePowerForChannel(int channel) const;

    void setFinished(Finished finished) { m_finished = std::move(finished); }
    // Writing the file failed while recording.
    void setEncodeError(EncodeError error) { m_encodeError = std::move(error); }

private:
    void drain();

    QString m_path;
    std::unique_ptr<AudioInput> m_input;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_dataBytes = 0;
    bool m_recording = false;
    bool m_failed = false;
    bool m_metering = false;
    QString m_error;
    std::vector<int16_t> m_recent; // channel 0 of the last 40 ms, oldest first
    float m_power = kMinPower;
    DelayedCall m_drainTimer;
    Finished m_finished;
    EncodeError m_encodeError;
};

} // namespace plat
