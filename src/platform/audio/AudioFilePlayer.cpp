/*
 * Decodes a complete audio file from memory in the constructor and plays the resulting PCM through
 * an AudioSink. play() starts a worker thread that runs run(), which feeds the sink in chunks,
 * waits until the last frame has been played and then posts the completion to the main thread.
 * pause() leaves sink and thread in place so that play() can resume them, while stop() tears both
 * down. The mutex guards the sink pointer and start frame where the control methods and
 * currentTime() use them; the worker uses the sink without it, so the thread must be joined before
 * the sink is released.
 */
#include "platform/audio/AudioFilePlayer.h"

#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioSink.h"
#include "platform/MainThread.h"

#include <QPointer>
#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace plat {

namespace {

// The state behind the two I/O callbacks. It borrows the byte array, which has to outlive the
// format context reading from it.
struct MemoryReader
{
    const QByteArray* bytes;
    qint64 position = 0;
};

// Copies at most size bytes and moves on. The end is reported as AVERROR_EOF, the value FFmpeg
// expects from a read callback instead of 0.
int readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    const qint64 left = reader->bytes->size() - reader->position;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = int(std::min<qint64>(left, size));
    std::memcpy(buffer, reader->bytes->constData() + reader->position, size_t(n));
    reader->position += n;
    return n;
}

int64_t seekPacket(void* opaque, int64_t offset, int whence)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    // FFmpeg uses this value to ask for the total size; the position must not move.
    if (whence == AVSEEK_SIZE)
        return reader->bytes->size();
    // AVSEEK_FORCE is a flag added to whence and is masked out before comparing. In a 1000-byte
    // array, SEEK_END with offset -128 gives 872.
    const qint64 base = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? reader->position
                        : (whence & ~AVSEEK_FORCE) == SEEK_END ? reader->bytes->size()
                                                               : 0;
    const qint64 target = base + offset;
    // A target equal to the size is valid: the next read then reports the end.
    if (target < 0 || target > reader->bytes->size())
        return -1;
    reader->position = target;
    return target;
}

// Decodes the first audio stream to interleaved 16-bit PCM at its own rate.
bool decode(const QByteArray& bytes, PcmBuffer* out)
{
    if (bytes.isEmpty())
        return false;
    MemoryReader reader{&bytes};
    constexpr int kIoSize = 32 * 1024;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoSize));
    AVIOContext* io = avio_alloc_context(ioBuffer, kIoSize, 0, &reader, readPacket, nullptr, seekPacket);
    AVFormatContext* format = avformat_alloc_context();
    // Setting pb before the open call makes FFmpeg read through the callbacks, which is why no
    // file name is given below.
    format->pb = io;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    int stream = -1;

    // Appends one converted frame to out, growing the vector to the upper bound first and trimming
    // it afterwards. A null frame fetches what the resampler still holds.
    auto convert = [&](AVFrame* f) {
        const int outFrames = swr_get_out_samples(swr, f ? f->nb_samples : 0);
        if (outFrames <= 0)
            return;
        const size_t before = out->samples.size();
        out->samples.resize(before + size_t(outFrames) * size_t(out->channels));
        uint8_t* dst = reinterpret_cast<uint8_t*>(out->samples.data() + before);
        const int got = swr_convert(swr, &dst, outFrames, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                                    f ? f->nb_samples : 0);
        out->samples.resize(before + size_t(std::max(got, 0)) * size_t(out->channels));
    };
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            convert(frame);
            av_frame_unref(frame);
        }
    };

    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {
        format = nullptr; // freed by avformat_open_input on failure
        goto done;
    }
    if (avformat_find_stream_info(format, nullptr) < 0)
        goto done;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        goto done;
    {
        // These variables sit in a block of their own because a goto may not jump into the scope
        // of an initialised variable, and the earlier exits jump past them to done.
        const AVCodecParameters* par = format->streams[stream]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        if (!decoder)
            goto done;
        codec = avcodec_alloc_context3(decoder);
        if (avcodec_parameters_to_context(codec, par) < 0 || avcodec_open2(codec, decoder, nullptr) < 0)
            goto done;
        out->sampleRate = codec->sample_rate > 0 ? codec->sample_rate : 22050;
        out->channels = std::clamp(codec->ch_layout.nb_channels, 1, 2);
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, out->channels);
        if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, out->sampleRate, &codec->ch_layout,
                                codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr) < 0)
            goto done;
    }
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) == 0)
            drain();
        av_packet_unref(packet);
    }
    // The null packet releases the decoder's delayed frames. The resampler is emptied after that,
    // since those frames pass through it too.
    avcodec_send_packet(codec, nullptr);
    drain();
    convert(nullptr);
    ok = !out->samples.empty();

// Success and failure both end here. Pointers that were never filled are still null, which the
// free functions accept.
done:
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) {
        // avformat_close_input() leaves a caller's own I/O context alone, so it is freed here. The
        // buffer is taken from io because FFmpeg may have replaced the one allocated above.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    return ok;
}

} // namespace

AudioFilePlayer::AudioFilePlayer(const QByteArray& bytes, QObject* parent) : QObject(parent)
{
    // Decoding finishes before the constructor returns, so the samples are complete before a
    // worker thread reads them.
    m_valid = decode(bytes, &m_pcm);
    m_listener = AudioSession::instance()->addInterruptionListener([this](bool began) {
        // The handler is called through the main thread, whichever thread reports the
        // interruption.
        MainThread::post(this, [this, began] {
            if (m_interruption)
                m_interruption(began);
        });
    });
}

AudioFilePlayer::~AudioFilePlayer()
{
    // The listener captures this, so it has to go before the members do.
    AudioSession::instance()->removeListener(m_listener);
    stop();
}

double AudioFilePlayer::duration() const
{
    return m_pcm.seconds();
}

// The sink counts from where play() started it, so the start frame is added: a start at 22,050
// plus 22,050 played frames at 44,100 Hz gives 1.0 second. The sum is capped at the length of the
// PCM.
double AudioFilePlayer::currentTime() const
{
    std::lock_guard lock(m_mutex);
    if (!m_sink || m_pcm.sampleRate <= 0)
        return double(m_startFrame) / std::max(1, m_pcm.sampleRate);
    const qint64 frame = std::min(m_startFrame + m_sink->playedFrames(), m_pcm.frames());
    return double(frame) / m_pcm.sampleRate;
}

bool AudioFilePlayer::play()
{
    if (!m_valid)
        return false;
    if (m_playing)
        return true;
    {
        std::lock_guard lock(m_mutex);
        if (m_sink && m_thread.joinable()) { // paused: go on where it stopped
            m_sink->resume();
            m_playing = true;
            return true;
        }
    }
    // Assigning to a std::thread that is still joinable would terminate the process, so an earlier
    // worker is joined first.
    joinThread();
    qint64 from = 0;
    {
        std::lock_guard lock(m_mutex);
        // A start position at or past the end begins again from the first frame.
        from = m_startFrame >= m_pcm.frames() ? 0 : m_startFrame;
        m_startFrame = from;
        m_sink = AudioSink::create(m_pcm.sampleRate, m_pcm.channels);
    }
    if (!m_sink)
        return false;
    // Cleared before the thread starts, or run() would see the flag of an earlier stop() and leave
    // at once.
    m_stop = false;
    m_playing = true;
    m_thread = std::thread([this, from] { run(from); });
    return true;
}

void AudioFilePlayer::run(qint64 fromFrame)
{
    const qint64 total = m_pcm.frames();
    const int channels = m_pcm.channels;
    constexpr qint64 kChunkFrames = 1024;
    std::vector<int16_t> chunk;
    for (qint64 frame = fromFrame; frame < total && !m_stop;) {
        // The last chunk is shorter: 2500 frames are written as 1024, 1024 and 452.
        const qint64 n = std::min(kChunkFrames, total - frame);
        chunk.assign(m_pcm.samples.begin() + frame * channels, m_pcm.samples.begin() + (frame + n) * channels);
        // Volume is applied chunk by chunk while playing, so a change reaches the chunks not yet
        // written. Clamping keeps a loud sample from wrapping round: 30,000 at volume 1.5 becomes
        // 32,767, not a negative value.
        if (m_volume != 1.0f)
            for (int16_t& s : chunk)
                s = int16_t(std::clamp(int(s * m_volume), -32768, 32767));
        if (!m_sink->write(reinterpret_cast<const char*>(chunk.data()), qint64(chunk.size() * sizeof(int16_t))))
            return;
        frame += n;
    }
    // Let the device play what it holds.
    while (!m_stop && m_sink->playedFrames() + fromFrame < total)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (m_stop)
        return;
    // The end is handled on the main thread, because the worker cannot join itself. State is
    // checked again, as stop() may have run since this was posted.
    MainThread::post(this, [this] {
        if (m_stop || !m_playing)
            return;
        m_playing = false;
        joinThread();
        {
            std::lock_guard lock(m_mutex);
            m_startFrame = 0;
            m_sink.reset();
        }
        // Called after the lock is released, so the handler may itself call play() or
        // currentTime().
        if (m_finished)
            m_finished(true);
    });
}

void AudioFilePlayer::pause()
{
    std::lock_guard lock(m_mutex);
    if (!m_playing || !m_sink)
        return;
    m_sink->pause();
    // The sink and the joinable thread remain, which is how play() tells a pause from a fresh
    // start.
    m_playing = false;
}

void AudioFilePlayer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag ends the worker's loops and abort() stops the sink. The sink object itself is
        // released after the join, since run() may be using it until then.
        m_stop = true;
        m_playing = false;
        if (m_sink)
            m_sink->abort();
    }
    joinThread();
    std::lock_guard lock(m_mutex);
    m_sink.reset();
    m_startFrame = 0;
}

void AudioFilePlayer::joinThread()
{
    // A thread that joins itself gets an exception from std::thread, so a call from the worker
    // does nothing.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

} // namespace plat
