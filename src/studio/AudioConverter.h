#pragma once

#include "core/ZetEvent.h"

#include "platform/audio/MixItem.h"

#include <QUrl>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// Turns a mix or a WAVE file of 16-bit PCM into a file of one format on a
// thread of its own, in blocks of 32 KiB, posting progress, then exactly one
// finish or error event after every file is closed. The output is written
// to a temporary file that takes the destination's place only on success, so
// a failed or stopped run leaves no partial file. One instance per run.
class AudioConverter : public ZetEvent, public std::enable_shared_from_this<AudioConverter>
{
    struct Tag {};

public:
    // Four-character format codes.
    static constexpr quint32 kAudioFormatLinearPCM = 0x6c70636d; // 'lpcm'
    static constexpr quint32 kAudioFormatMPEG4AAC = 0x61616320;  // 'aac '
    static constexpr quint32 kAudioFormatALaw = 0x616c6177;      // 'alaw'
    static constexpr int kBlockSize = 0x8000;
    static constexpr int kAacBitRate = 96000;
    // The sample count the carrier's A-law header carries whatever the length.
    static constexpr quint32 ALAW_TAG_FACT_SAMPLES = 480000;
    static constexpr int kAlawHeaderSize = 58;

    static inline const QString EVENT_AUDIO_CONVERTER_PROGRESS = QStringLiteral("EVENT_AUDIO_CONVERTER_PROGRESS");
    static inline const QString EVENT_AUDIO_CONVERTER_FINISH = QStringLiteral("EVENT_AUDIO_CONVERTER_FINISH");
    static inline const QString EVENT_AUDIO_CONVERTER_ERROR = QStringLiteral("EVENT_AUDIO_CONVERTER_ERROR");

    // Renders the mix (16-bit stereo at 44,100 Hz) into the format.
    static std::shared_ptr<AudioConverter> initWithAVPlayerItem_OutputFormat_OutputURL(
        std::shared_ptr<const plat::MixItem> item, quint32 format, const QUrl& outputURL);
    // Reads a WAVE file of 16-bit PCM and writes the format.
    static std::shared_ptr<AudioConverter> initWithSourceURL_Format_DestinationURL(const QUrl& sourceURL,
                                                                                   quint32 format,
                                                                                   const QUrl& destinationURL);

    AudioConverter(Tag, std::shared_ptr<const plat::MixItem> item, const QUrl& source, quint32 format,
                   const QUrl& output);
    ~AudioConverter() override;

    // Runs startConvert on a new thread, which keeps the converter alive until it ends.
    void startConvertAsync();
    // False without an item or source (no event) and for a second start;
    // else the run's result, after its event.
    bool startConvert();
    // Takes effect before the first block or after the block being written.
    void stopConvert();
    bool isCancelled() const;

    double currentProgress() const;
    double fullProgress() const;
    quint32 outputFormat() const { return m_outputFormat; }

    // The 58-byte header of an A-law ring-back tone holding dataBytes of samples.
    static QByteArray alawHeader(quint32 dataBytes);

    QStringList zetGetEvents() override;
    ZetEventTable zetGetEventCallbacks() override;

private:
    struct Run;

    bool convertWithAVPlayerItem();
    bool convertWithURL();
    bool convert(Run& run);
    void setProgress(double current, double full);
    void addProgress(double amount);
    bool finish(bool ok);

    const quint32 m_outputFormat;
    const QUrl m_outputURL;
    const std::shared_ptr<const plat::MixItem> m_inputAVPlayerItem;
    const QUrl m_inputFilePath;
    mutable std::mutex m_lock;
    double m_currentProgress = 0;
    double m_fullProgress = 0;
    bool m_bShouldStop = false;
    std::atomic<bool> m_started{false};
    std::thread m_thread;
};
