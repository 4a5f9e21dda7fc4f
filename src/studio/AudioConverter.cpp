/*
 * Converts a mix or a WAVE file block by block into PCM, AAC or A-law. startConvert lets a single
 * run through and picks the source; both source paths fill a Run and share convert, which prepares
 * the output, loops over the blocks and closes the file. The Run is destroyed before finish posts
 * the result, so listeners find the files closed. Progress and the stop flag are shared with other
 * threads under m_lock.
 */
#include "studio/AudioConverter.h"

#include "platform/audio/AacStreamEncoder.h"
#include "platform/audio/AlawEncoder.h"
#include "platform/audio/MixReader.h"
#include "platform/audio/WaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <vector>

// What one run holds; destroying it closes the source and drops an
// uncommitted destination.
struct AudioConverter::Run
{
    // Set only for a mix; convert reads from wave when it is null.
    std::unique_ptr<plat::MixReader> mix;
    plat::WaveFile wave;
    int sampleRate = 0;
    int channels = 0;

    QSaveFile file;
    plat::AacStreamEncoder aac;
    plat::AlawEncoder alaw;
    // Counts the sample bytes without the header, for the size fields written at the end.
    quint32 dataBytes = 0;
    QByteArray encoded;
    std::vector<char> block = std::vector<char>(AudioConverter::kBlockSize);

    // Reserves the header with zeros, because the data size is known only after the last block. A
    // folder that could not be created shows up as a failed open.
    bool openFile(const QString& path, int headerSize)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        file.setFileName(path);
        return file.open(QIODevice::WriteOnly) && file.write(QByteArray(headerSize, '\0')) == headerSize;
    }

    bool writeData(const char* data, qint64 size)
    {
        dataBytes += quint32(size);
        return file.write(data, size) == size;
    }

    // Overwrites the reserved zeros and commits. The header must be exactly as long as the space
    // given to openFile, or it would cut into the samples or leave a gap. If a step fails, commit
    // is not reached and QSaveFile discards its temporary file.
    bool commitWithHeader(const QByteArray& header)
    {
        return file.seek(0) && file.write(header) == header.size() && file.commit();
    }
};

std::shared_ptr<AudioConverter> AudioConverter::initWithAVPlayerItem_OutputFormat_OutputURL(
    std::shared_ptr<const plat::MixItem> item, quint32 format, const QUrl& outputURL)
{
    // make_shared needs a public constructor; the private Tag keeps outside code on these
    // factories, so shared_from_this() always has an owner to work with.
    return std::make_shared<AudioConverter>(Tag{}, std::move(item), QUrl(), format, outputURL);
}

std::shared_ptr<AudioConverter> AudioConverter::initWithSourceURL_Format_DestinationURL(const QUrl& sourceURL,
                                                                                        quint32 format,
                                                                                        const QUrl& destinationURL)
{
    return std::make_shared<AudioConverter>(Tag{}, nullptr, sourceURL, format, destinationURL);
}

AudioConverter::AudioConverter(Tag, std::shared_ptr<const plat::MixItem> item, const QUrl& source, quint32 format,
                               const QUrl& output)
    : m_outputFormat(format), m_outputURL(output), m_inputAVPlayerItem(std::move(item)), m_inputFilePath(source)
{
}

// The async thread holds a reference to the converter, so this runs only after startConvert has
// returned there. A thread cannot join itself, and destroying a joinable std::thread would end the
// program, hence the two cases.
AudioConverter::~AudioConverter()
{
    if (!m_thread.joinable())
        return;
    // The run's thread may hold the last reference itself.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void AudioConverter::startConvertAsync()
{
    // The thread stays joinable after its work is done, so a second call does nothing even then.
    if (m_thread.joinable())
        return;
    m_thread = std::thread([self = shared_from_this()] { self->startConvert(); });
}

bool AudioConverter::startConvert()
{
    // Checked before m_started is set, so a call without a source does not use up the run.
    if (!m_inputAVPlayerItem && m_inputFilePath.isEmpty())
        return false;
    // The atomic exchange lets just one of several simultaneous callers continue.
    if (m_started.exchange(true))
        return false;
    return m_inputAVPlayerItem ? convertWithAVPlayerItem() : convertWithURL();
}

// Only raises a flag that convert polls between blocks; nothing lowers it again. A stopped run
// ends with the error event, and a stop before the start makes the run fail before its first
// block.
void AudioConverter::stopConvert()
{
    std::lock_guard lock(m_lock);
    m_bShouldStop = true;
}

bool AudioConverter::isCancelled() const
{
    std::lock_guard lock(m_lock);
    return m_bShouldStop;
}

double AudioConverter::currentProgress() const
{
    std::lock_guard lock(m_lock);
    return m_currentProgress;
}

double AudioConverter::fullProgress() const
{
    std::lock_guard lock(m_lock);
    return m_fullProgress;
}

void AudioConverter::setProgress(double current, double full)
{
    std::lock_guard lock(m_lock);
    m_currentProgress = current;
    m_fullProgress = full;
}

void AudioConverter::addProgress(double amount)
{
    std::lock_guard lock(m_lock);
    m_currentProgress += amount;
}

bool AudioConverter::convertWithAVPlayerItem()
{
    // The inner braces matter: they destroy the Run, and with it the open files, before finish
    // posts its event.
    bool ok = false;
    {
        Run run;
        run.mix = std::make_unique<plat::MixReader>(m_inputAVPlayerItem);
        run.sampleRate = plat::MixReader::kSampleRate;
        run.channels = plat::MixReader::kChannels;
        // A mix that yields no sound at all fails like a reader without a first sample.
        if (run.mix->totalFrames() > 0 && run.mix->start()) {
            // Progress for a mix is counted in seconds; convertWithURL counts bytes instead. Only
            // the ratio of current to full means the same for both.
            setProgress(0, m_inputAVPlayerItem->duration().seconds());
            ok = convert(run);
        }
    }
    return finish(ok);
}

bool AudioConverter::convertWithURL()
{
    bool ok = false;
    {
        Run run;
        const QString path = m_inputFilePath.toLocalFile();
        if (run.wave.open(path)) {
            run.sampleRate = run.wave.sampleRate();
            run.channels = run.wave.channels();
            // The full value is the size of the whole file, header included, so the sample bytes
            // alone do not quite reach it.
            setProgress(0, double(QFileInfo(path).size()));
            ok = convert(run);
        }
    }
    return finish(ok);
}

// Returns true only once the output is complete and closed. An early return leaves the cleanup to
// the destruction of the Run.
bool AudioConverter::convert(Run& run)
{
    const QString path = m_outputURL.toLocalFile();
    bool prepared = false;
    switch (m_outputFormat) {
    case kAudioFormatLinearPCM:
        prepared = run.openFile(path, 44);
        break;
    case kAudioFormatMPEG4AAC:
        // The encoder opens the destination itself, so the Run's own file and byte count stay
        // unused for AAC.
        prepared = run.aac.open(path, run.sampleRate, run.channels, plat::AacEncoder::Container::M4r, kAacBitRate);
        break;
    case kAudioFormatALaw:
        prepared = run.alaw.open(run.sampleRate, run.channels) && run.openFile(path, kAlawHeaderSize);
        break;
    // An unknown format leaves prepared false and fails before any source data is read.
    default:
        break;
    }
    if (!prepared || isCancelled())
        return false;

    // Samples are 16 bits, so a stereo frame has 4 bytes and a block holds 32768 / 4 = 8192
    // frames, about 0.19 s at 44,100 Hz.
    const int frameBytes = run.channels * 2;
    while (true) {
        qint64 bytes = 0;
        if (run.mix) {
            const qint64 frames = run.mix->read(reinterpret_cast<int16_t*>(run.block.data()), kBlockSize / frameBytes);
            // Turns frames into bytes so that both sources share one convention: negative for an
            // error, 0 for the end.
            bytes = frames < 0 ? -1 : frames * frameBytes;
            if (frames > 0)
                addProgress(double(frames) / run.sampleRate);
        } else {
            bytes = run.wave.read(run.block.data(), kBlockSize);
            if (bytes > 0)
                addProgress(double(bytes));
        }
        if (bytes == 0)
            break;

        // A read error skips the writing and leaves through the same exit as a failed write, after
        // one more progress event.
        bool written = bytes > 0;
        if (written) {
            const auto* samples = reinterpret_cast<const int16_t*>(run.block.data());
            const int frames = int(bytes / frameBytes);
            switch (m_outputFormat) {
            case kAudioFormatLinearPCM:
                written = run.writeData(run.block.data(), bytes);
                break;
            case kAudioFormatMPEG4AAC:
                written = run.aac.write(samples, frames);
                break;
            case kAudioFormatALaw:
                // Starts empty, so the bytes written next are this block's output alone.
                run.encoded.clear();
                written = run.alaw.encode(samples, frames, &run.encoded)
                    && run.writeData(run.encoded.constData(), run.encoded.size());
                break;
            }
        }
        zetTriggerEvent(EVENT_AUDIO_CONVERTER_PROGRESS);
        // The last check of the stop flag is after the last block; a stop that comes later no
        // longer prevents the commit.
        if (!written || isCancelled())
            return false;
    }

    bool closed = false;
    switch (m_outputFormat) {
    case kAudioFormatLinearPCM:
        closed = run.commitWithHeader(plat::WaveFile::pcmHeader(run.sampleRate, run.channels, run.dataBytes));
        break;
    case kAudioFormatMPEG4AAC:
        closed = run.aac.finish();
        break;
    case kAudioFormatALaw:
        run.encoded.clear();
        // The order counts: the flushed tail must be written before the header is built, so that
        // dataBytes includes it.
        closed = run.alaw.flush(&run.encoded) && run.writeData(run.encoded.constData(), run.encoded.size())
            && run.commitWithHeader(alawHeader(run.dataBytes));
        break;
    }
    if (!closed)
        return false;
    // Closes the gap left by the header bytes or by rounding. Both getters have released the lock
    // before setProgress takes it; m_lock is not recursive, so they must not be called while it is
    // held.
    setProgress(fullProgress(), fullProgress());
    zetTriggerEvent(EVENT_AUDIO_CONVERTER_PROGRESS);
    return true;
}

// Posts the one closing event of a run, on the thread that ran startConvert.
bool AudioConverter::finish(bool ok)
{
    zetTriggerEvent(ok ? EVENT_AUDIO_CONVERTER_FINISH : EVENT_AUDIO_CONVERTER_ERROR);
    return ok;
}

// Builds a header for mono A-law at 8000 samples per second, one byte each, whatever the source
// was. Each replace swaps in text of equal length, so the fixed offsets stay valid.
QByteArray AudioConverter::alawHeader(quint32 dataBytes)
{
    QByteArray h(kAlawHeaderSize, '\0');
    auto put32 = [&h](int at, quint32 v) { qToLittleEndian<quint32>(v, h.data() + at); };
    auto put16 = [&h](int at, quint16 v) { qToLittleEndian<quint16>(v, h.data() + at); };
    h.replace(0, 4, "RIFF");
    // The RIFF size leaves out the first 8 bytes: for 8000 data bytes it is 8000 + 58 - 8 = 8050.
    put32(4, dataBytes + kAlawHeaderSize - 8);
    h.replace(8, 8, "WAVEfmt ");
    // The format chunk has 18 bytes, the last two being the zero extension size at offset 36.
    put32(16, 18);
    put16(20, 6);     // WAVE_FORMAT_ALAW
    put16(22, 1);
    put32(24, 8000);
    put32(28, 8000);
    put16(32, 1);
    put16(34, 8);
    put16(36, 0);
    h.replace(38, 4, "fact");
    put32(42, 4);
    put32(46, ALAW_TAG_FACT_SAMPLES);
    h.replace(50, 4, "data");
    put32(54, dataBytes);
    return h;
}

QStringList AudioConverter::zetGetEvents()
{
    static const QStringList events{EVENT_AUDIO_CONVERTER_PROGRESS, EVENT_AUDIO_CONVERTER_FINISH,
                                    EVENT_AUDIO_CONVERTER_ERROR};
    return events;
}

// The table is empty: the converter posts events but handles none.
ZetEventTable AudioConverter::zetGetEventCallbacks()
{
    static const ZetEventTable table;
    return table;
}
