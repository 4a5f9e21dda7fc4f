/*
 * Plays compressed buffers by passing them through two lists: queued holds those waiting to be
 * decoded, pending those written to the sink but not yet heard. The public methods only change
 * state under the mutex and wake the render thread, which decodes, writes and makes the callbacks.
 * An immediate stop empties both lists and raises stopGeneration; the render thread compares that
 * number to notice a stop that came while it worked unlocked. Nothing plays before start(), though
 * buffers may be enqueued earlier.
 */
#include "platform/audio/AudioOutputQueue.h"

#include "platform/audio/AudioSink.h"
#include "platform/audio/PooledThread.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace plat {

namespace {

// Playback progress is learned only by asking the sink, so the render thread looks again this
// often while buffers are pending.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

struct Queued
{
    int index = -1;
    QByteArray bytes;
    std::vector<AudioPacketDescription> descriptions;
};

// A buffer already written to the sink, waiting for the played count to reach its end.
struct Pending
{
    int index = -1;
    qint64 endFrame = 0; // sink frames written once this buffer was
};

// Decodes packets to interleaved signed 16-bit PCM, at most two channels, at
// the decoder's own rate.
class Decoder
{
public:
    // Any failure leaves m_context null, which makes isValid() false for good; the queue then
    // refuses to start or accept buffers.
    explicit Decoder(const AVCodecParameters* parameters)
    {
        if (!parameters)
            return;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec)
            return;
        m_context = avcodec_alloc_context3(codec);
        if (!m_context || avcodec_parameters_to_context(m_context, parameters) < 0
            || avcodec_open2(m_context, codec, nullptr) < 0) {
            avcodec_free_context(&m_context);
            return;
        }
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
    }

    ~Decoder()
    {
        swr_free(&m_resampler);
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_context);
    }

    bool isValid() const { return m_context && m_frame && m_packet; }
    int outputRate() const { return m_outRate; }
    int outputChannels() const { return m_outChannels; }

    // Drops what the codec still holds from earlier packets, so that sound from before a stop does
    // not run into what is enqueued next.
    void reset()
    {
        if (m_context)
            avcodec_flush_buffers(m_context);
    }

    // Appends the PCM of one packet; a packet that does not decode is skipped.
    void decode(const char* data, int size, QByteArray* pcm)
    {
        if (!isValid() || size <= 0 || av_new_packet(m_packet, size) < 0)
            return;
        // The packet's own memory has the zeroed padding FFmpeg needs after the data, because
        // decoders may read past the end; the caller's bytes promise no such padding.
        std::memcpy(m_packet->data, data, size_t(size));
        const int sent = avcodec_send_packet(m_context, m_packet);
        // The codec keeps its own reference to what it was sent, so the packet can be released
        // before the result is looked at.
        av_packet_unref(m_packet);
        if (sent < 0)
            return;
        // One packet may yield no frame or several; the loop ends when the codec wants more input
        // or fails.
        while (avcodec_receive_frame(m_context, m_frame) == 0) {
            convert(pcm);
            av_frame_unref(m_frame);
        }
    }

private:
    void convert(QByteArray* pcm)
    {
        // Set up from the first decoded frame, since only then are the real rate and layout known.
        // The rate stays the same; only the sample format and channel count change: mono stays
        // mono, six channels become two. If setup fails, the next frame tries again.
        if (!m_resampler) {
            m_outRate = m_frame->sample_rate > 0 ? m_frame->sample_rate : 44100;
            m_outChannels = std::clamp(m_frame->ch_layout.nb_channels, 1, 2);
            AVChannelLayout out;
            av_channel_layout_default(&out, m_outChannels);
            if (swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, m_outRate, &m_frame->ch_layout,
                                    AVSampleFormat(m_frame->format), m_frame->sample_rate, 0, nullptr) < 0
                || swr_init(m_resampler) < 0) {
                swr_free(&m_resampler);
                return;
            }
        }
        // An upper bound, so the array is grown first and cut back after converting. With room for
        // 1056 stereo frames it grows by 4224 bytes; if 1024 frames come out, 4096 remain. A
        // negative result counts as 0 and leaves pcm as it was.
        const int room = swr_get_out_samples(m_resampler, m_frame->nb_samples);
        if (room <= 0)
            return;
        const qint64 before = pcm->size();
        pcm->resize(before + qint64(room) * 2 * m_outChannels);
        auto* out = reinterpret_cast<uint8_t*>(pcm->data() + before);
        const int converted = swr_convert(m_resampler, &out, room, const_cast<const uint8_t**>(m_frame->extended_data),
                                          m_frame->nb_samples);
        pcm->resize(before + qint64(std::max(0, converted)) * 2 * m_outChannels);
    }

    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwrContext* m_resampler = nullptr;
    int m_outRate = 0;
    int m_outChannels = 0;
};

} // namespace

struct AudioOutputQueue::Private
{
    AudioStreamDescription format;
    BufferDone bufferDone;
    RunningChanged runningChanged;
    Decoder decoder;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<QByteArray> buffers;
    std::deque<Queued> queued;
    std::deque<Pending> pending;
    std::vector<int> returned;       // stopped before they played; reported by the render thread
    std::unique_ptr<AudioSink> sink; // made by the render thread at the first PCM
    qint64 writtenFrames = 0;
    // Goes up with each immediate stop. Work begun under an older number belongs to sound that was
    // stopped.
    quint64 stopGeneration = 0;
    quint64 resetGeneration = 0;     // the stop the sink and decoder were last reset for
    bool running = false;
    bool paused = false;
    bool startNotice = false; // running(true) still to be reported
    bool stopNotice = false;  // running(false) still to be reported
    bool stopWhenDrained = false;
    bool quit = false;
    PooledThread thread;

    Private(const AudioStreamDescription& f, BufferDone done, RunningChanged changed)
        : format(f), bufferDone(std::move(done)), runningChanged(std::move(changed)), decoder(f.codec.get())
    {
    }

    void stopNowLocked();
    void render();
    void playBuffer(Queued item, std::unique_lock<std::mutex>& lock);
    std::vector<int> takePlayed();
};

AudioOutputQueue::AudioOutputQueue(const AudioStreamDescription& format, BufferDone bufferDone,
                                   RunningChanged runningChanged)
    : d(std::make_unique<Private>(format, std::move(bufferDone), std::move(runningChanged)))
{
    // Started in the body, not the initializer list, because render() reaches its state through d,
    // which must be set by then.
    if (d->decoder.isValid())
        d->thread.start([this] { d->render(); });
}

AudioOutputQueue::~AudioOutputQueue()
{
    {
        std::lock_guard lock(d->mutex);
        d->quit = true;
        // Ends a write in progress, which would otherwise hold up the join below. The render loop
        // leaves once it sees quit, without reporting what is still queued or pending.
        if (d->sink)
            d->sink->abort();
        d->wake.notify_all();
    }
    if (d->thread.joinable())
        d->thread.join();
}

bool AudioOutputQueue::isValid() const
{
    return d->decoder.isValid();
}

int AudioOutputQueue::allocateBuffer(qint64 capacity)
{
    if (capacity <= 0)
        return -1;
    std::lock_guard lock(d->mutex);
    // Buffers are not removed while the queue lives, so an index stays valid and is simply the
    // position in the list.
    d->buffers.emplace_back(capacity, '\0');
    return int(d->buffers.size()) - 1;
}

char* AudioOutputQueue::bufferData(int index)
{
    std::lock_guard lock(d->mutex);
    return index >= 0 && index < int(d->buffers.size()) ? d->buffers[size_t(index)].data() : nullptr;
}

qint64 AudioOutputQueue::bufferCapacity(int index) const
{
    std::lock_guard lock(d->mutex);
    return index >= 0 && index < int(d->buffers.size()) ? d->buffers[size_t(index)].size() : 0;
}

bool AudioOutputQueue::enqueueBuffer(int index, qint64 byteSize, const AudioPacketDescription* descriptions, int count)
{
    std::lock_guard lock(d->mutex);
    if (!isValid() || index < 0 || index >= int(d->buffers.size()) || byteSize < 0
        || byteSize > d->buffers[size_t(index)].size())
        return false;
    Queued item;
    item.index = index;
    item.bytes = d->buffers[size_t(index)].left(byteSize);
    for (int i = 0; i < count; ++i) {
        const auto& desc = descriptions[i];
        // Each packet must lie inside the enqueued bytes: with byteSize 1000, offset 900 and size
        // 100 pass, size 101 does not. One bad packet refuses the whole buffer before anything is
        // queued.
        if (desc.startOffset < 0 || desc.startOffset + desc.dataByteSize > byteSize)
            return false;
        item.descriptions.push_back(desc);
    }
    d->queued.push_back(std::move(item));
    d->wake.notify_all();
    return true;
}

bool AudioOutputQueue::setMagicCookie(const QByteArray&)
{
    // The decoder was opened with the stream's setup bytes already.
    return isValid();
}

bool AudioOutputQueue::start()
{
    std::lock_guard lock(d->mutex);
    if (!isValid())
        return false;
    // Only a start from stopped is reported; resuming after a pause leaves running true and gives
    // no second notice.
    if (!d->running) {
        d->running = true;
        d->startNotice = true;
        d->writtenFrames = 0;
    }
    if (d->paused && d->sink)
        d->sink->resume();
    d->paused = false;
    // Starting again calls off a stop that was waiting for the queue to drain.
    d->stopWhenDrained = false;
    d->wake.notify_all();
    return true;
}

bool AudioOutputQueue::pause()
{
    std::lock_guard lock(d->mutex);
    if (!isValid())
        return false;
    if (!d->paused && d->sink)
        d->sink->pause();
    d->paused = true;
    return true;
}

bool AudioOutputQueue::stop(bool immediate)
{
    std::lock_guard lock(d->mutex);
    if (!isValid())
        return false;
    // A paused queue would never drain, so it stops at once. One that is not running also comes
    // here, which hands back buffers enqueued before any start.
    if (immediate || d->paused || !d->running) {
        d->stopNowLocked();
    } else {
        d->stopWhenDrained = true;
    }
    d->wake.notify_all();
    return true;
}

bool AudioOutputQueue::flush()
{
    return isValid();
}

bool AudioOutputQueue::isRunning() const
{
    std::lock_guard lock(d->mutex);
    return d->running;
}

bool AudioOutputQueue::currentSampleTime(double* sampleTime) const
{
    std::lock_guard lock(d->mutex);
    if (!d->running)
        return false;
    // The sink counts frames at the decoder's rate, the caller expects the stream's. With a stream
    // rate of 22050 and a decoder rate of 44100, 88200 played frames give 44100. Before a sink
    // exists the time is 0.
    double frames = 0;
    if (d->sink && d->decoder.outputRate() > 0)
        frames = double(std::min(d->sink->playedFrames(), d->writtenFrames)) * d->format.sampleRate
                 / d->decoder.outputRate();
    *sampleTime = frames;
    return true;
}

// The caller holds the mutex. Buffers go back oldest first: pending, then queued. One being
// decoded or written at this moment is in neither list; playBuffer() returns it when it sees the
// new stopGeneration.
void AudioOutputQueue::Private::stopNowLocked()
{
    for (const auto& p : pending)
        returned.push_back(p.index);
    for (const auto& q : queued)
        returned.push_back(q.index);
    pending.clear();
    queued.clear();
    ++stopGeneration;
    if (running)
        stopNotice = true;
    running = false;
    paused = false;
    startNotice = false;
    stopWhenDrained = false;
    writtenFrames = 0;
    if (sink)
        sink->abort(); // ends a write in progress; the render thread resets it
    wake.notify_all();
}

std::vector<int> AudioOutputQueue::Private::takePlayed()
{
    std::vector<int> done;
    const qint64 played = sink ? sink->playedFrames() : 0;
    // Buffers finish in the order written, so the first unfinished one ends the search. With ends
    // at 1024 and 2048 and 1500 frames played, only the first is done. A buffer that gave no PCM
    // shares its predecessor's end and is returned with it.
    while (!pending.empty() && pending.front().endFrame <= played) {
        done.push_back(pending.front().index);
        pending.pop_front();
    }
    return done;
}

void AudioOutputQueue::Private::playBuffer(Queued item, std::unique_lock<std::mutex>& lock)
{
    // Noted before the lock is let go; a different number later means the queue was stopped
    // meanwhile.
    const quint64 generation = stopGeneration;
    lock.unlock();
    QByteArray pcm;
    if (item.descriptions.empty()) {
        decoder.decode(item.bytes.constData(), int(item.bytes.size()), &pcm);
    } else {
        for (const auto& desc : item.descriptions)
            decoder.decode(item.bytes.constData() + desc.startOffset, int(desc.dataByteSize), &pcm);
    }
    lock.lock();
    // Must wait for the first decoded frame, which sets the rate and channels. A pause() that came
    // before this had no sink to act on, so it is applied here.
    if (!sink && decoder.outputRate() > 0) {
        sink = AudioSink::create(decoder.outputRate(), decoder.outputChannels());
        if (paused)
            sink->pause();
    }
    const int frameBytes = 2 * std::max(1, decoder.outputChannels());
    if (sink && !pcm.isEmpty() && generation == stopGeneration && !quit) {
        // Written without the lock, so that stop(), pause() and the destructor can get in during a
        // long write. The plain pointer stays valid because the sink is not replaced once made.
        AudioSink* device = sink.get();
        lock.unlock();
        device->write(pcm.constData(), pcm.size());
        lock.lock();
    }
    // Going into pending would have it wait for sound that was cut off, so it is returned unplayed
    // instead.
    if (generation != stopGeneration || quit) {
        returned.push_back(item.index);
        return;
    }
    // Stereo frames take 4 bytes, so 4096 bytes of PCM move the end on by 1024 frames.
    writtenFrames += pcm.size() / frameBytes;
    pending.push_back({item.index, writtenFrames});
}

void AudioOutputQueue::Private::render()
{
    std::unique_lock lock(mutex);
    while (!quit) {
        // Comes before any new buffer is taken, so old sound is cleared first. It is done here
        // because this thread alone writes to the sink and decodes. The resume matches
        // stopNowLocked(), which ended any pause.
        if (resetGeneration != stopGeneration) {
            resetGeneration = stopGeneration;
            if (sink) {
                sink->reset();
                sink->resume();
            }
            decoder.reset();
        }
        if (!returned.empty() || stopNotice) {
            std::vector<int> indices;
            // Taken out under the lock and reported without it, as callbacks may call into the
            // queue and add to the list. Buffers are returned before running(false) is reported.
            // After each unlocked stretch the loop starts over, since the state may have changed.
            indices.swap(returned);
            const bool notice = stopNotice;
            stopNotice = false;
            lock.unlock();
            for (int index : indices)
                bufferDone(index);
            if (notice)
                runningChanged(false);
            lock.lock();
            continue;
        }
        if (startNotice) {
            startNotice = false;
            lock.unlock();
            runningChanged(true);
            lock.lock();
            continue;
        }
        if (running && !paused && !queued.empty()) {
            Queued item = std::move(queued.front());
            queued.pop_front();
            playBuffer(std::move(item), lock);
        }
        const std::vector<int> done = takePlayed();
        if (!done.empty()) {
            lock.unlock();
            for (int index : done)
                bufferDone(index);
            lock.lock();
            continue;
        }
        // Go on feeding the sink while there are buffers, rather than wait.
        if (running && !paused && !queued.empty())
            continue;
        // A stop that waits for draining ends only when the last buffer has been heard, not merely
        // written.
        if (running && stopWhenDrained && queued.empty() && pending.empty()) {
            running = false;
            stopWhenDrained = false;
            lock.unlock();
            runningChanged(false);
            lock.lock();
            continue;
        }
        // Something may have come in while the lock was let go above.
        if (quit || stopNotice || startNotice || !returned.empty() || resetGeneration != stopGeneration)
            continue;
        // With nothing playing, only a call from outside can bring work, and those that do so
        // notify. With buffers pending, time alone finishes them, hence the timed wait.
        if (pending.empty())
            wake.wait(lock);
        else
            wake.wait_for(lock, kPollInterval);
    }
}

} // namespace plat
