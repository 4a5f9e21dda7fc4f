/*
 * Records from an AudioInput into a 16-bit WAVE file and keeps a short stretch of samples for a
 * level meter. A timer calls drain() to move arrived sound into the file; updateMeters() and
 * stop() call it too, so they work on the latest sound. The file is a QSaveFile: the target path
 * is replaced only when stop() commits, and a recording that is dropped or fails leaves any
 * earlier file there untouched.
 */
#include "platform/audio/AudioRecorder.h"

#include "platform/audio/WaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace plat {

namespace {

constexpr qint64 kMeterFrames = AudioInput::kSampleRate / 25; // 40 ms
constexpr qint64 kBlockFrames = 4096;
constexpr int kDrainMs = 100;

} // namespace

AudioRecorder::AudioRecorder(const QString& path, std::unique_ptr<AudioInput> input, QObject* parent)
    : QObject(parent), m_path(path), m_input(std::move(input))
{
}

AudioRecorder::~AudioRecorder()
{
    m_drainTimer.cancel();
    if (m_recording && m_input)
        m_input->stop();
}

bool AudioRecorder::prepareToRecord()
{
    if (m_file)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    auto file = std::make_unique<QSaveFile>(m_path);
    // The header goes in with a data length of 0 to hold its 44 bytes; stop() writes it again once
    // the length is known.
    if (!file->open(QIODevice::WriteOnly)
        || file->write(WaveFile::pcmHeader(AudioInput::kSampleRate, AudioInput::kChannels, 0)) != 44) {
        m_error = QStringLiteral("录音文件无法写入");
        return false;
    }
    m_file = std::move(file);
    m_dataBytes = 0;
    return true;
}

bool AudioRecorder::record()
{
    if (m_recording)
        return true;
    if (!prepareToRecord())
        return false;
    if (!m_input || !m_input->start(&m_error))
        return false;
    m_recording = true;
    m_drainTimer = MainThread::callEvery(this, kDrainMs, [this] { drain(); });
    return true;
}

void AudioRecorder::drain()
{
    if (!m_input || !m_file)
        return;
    std::vector<int16_t> block(size_t(kBlockFrames * AudioInput::kChannels));
    qint64 n = 0;
    // Reads until the input has nothing left: 100 ms is 4410 frames, so one block of 4096 and one
    // of 314.
    while ((n = m_input->read(block.data(), kBlockFrames)) > 0) {
        const qint64 bytes = n * AudioInput::kChannels * 2;
        // After the first failed write nothing more is written and the error is reported once, but
        // reading goes on so the input is emptied and the meter keeps moving.
        if (!m_failed && m_file->write(reinterpret_cast<const char*>(block.data()), bytes) != bytes) {
            m_failed = true;
            if (m_encodeError)
                m_encodeError(QStringLiteral("录音文件写入失败"), m_file->errorString());
        }
        m_dataBytes += bytes;
        // Keep channel 0 of the newest 40 ms for the meter.
        const qint64 keep = std::min(n, kMeterFrames);
        std::vector<int16_t> fresh;
        fresh.reserve(size_t(keep));
        for (qint64 i = n - keep; i < n; ++i)
            fresh.push_back(block[size_t(i * AudioInput::kChannels)]);
        m_recent.insert(m_recent.end(), fresh.begin(), fresh.end());
        if (qint64(m_recent.size()) > kMeterFrames)
            m_recent.erase(m_recent.begin(), m_recent.end() - kMeterFrames);
    }
}

void AudioRecorder::updateMeters()
{
    if (!m_recording)
        return;
    drain();
    if (m_recent.empty()) {
        m_power = kMinPower;
        return;
    }
    double sum = 0;
    for (int16_t s : m_recent)
        sum += double(s) * double(s);
    const double rms = std::sqrt(sum / double(m_recent.size()));
    // Decibels relative to full scale: an rms of 32768 gives 0, 3276.8 gives -20. Silence is
    // handled apart because the logarithm of 0 has no finite value.
    m_power = rms <= 0 ? kMinPower : std::max(kMinPower, float(20.0 * std::log10(rms / 32768.0)));
}

float AudioRecorder::averagePowerForChannel(int channel) const
{
    return m_metering && channel == 0 ? m_power : kMinPower;
}

void AudioRecorder::stop()
{
    const bool wasRecording = m_recording;
    m_drainTimer.cancel();
    // The input is stopped first, then drained, so the sound still waiting in it reaches the file.
    if (wasRecording) {
        m_input->stop();
        drain();
    }
    m_recording = false;
    m_recent.clear();
    m_power = kMinPower;
    bool ok = false;
    if (m_file) {
        // A WAVE file's outer size field counts the data plus 36 header bytes in 32 bits, so the
        // data length is capped to keep that sum from overflowing.
        const QByteArray header = WaveFile::pcmHeader(AudioInput::kSampleRate, AudioInput::kChannels,
                                                      quint32(std::min<qint64>(m_dataBytes, 0xFFFFFFFFLL - 36)));
        // A file prepared but never recorded into is cancelled, as is one with a failed write.
        ok = wasRecording && !m_failed && m_file->seek(0) && m_file->write(header) == header.size()
             && m_file->commit();
        if (!ok)
            m_file->cancelWriting();
        m_file.reset();
    }
    if (wasRecording && m_finished)
        m_finished(ok);
}

} // namespace plat
