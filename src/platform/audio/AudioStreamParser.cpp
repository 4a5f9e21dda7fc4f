/*
 * Turns bytes fed in pieces, at file positions, into an audio stream's format and its packets,
 * with FFmpeg demuxing on a thread of its own. parseBytes() stores the bytes, starts or restarts a
 * session and wakes read(), which hands them to FFmpeg and blocks when they run out. The session
 * queues events; settleAndDispatch() waits until it has used up the input or ended, then calls the
 * listeners on the caller's thread. One mutex guards the shared state, and the listeners run
 * without it. A feed at an unexpected position stops the session and starts another.
 */
#include "platform/audio/AudioStreamParser.h"

#include "platform/audio/PooledThread.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace plat {

namespace {

constexpr int kIoBufferSize = 16 * 1024;
// Target size of one batch; the packet that reaches it still goes out whole.
constexpr qint64 kBatchBytes = 4096;

// Either one property or a group of packets whose data lies back to back in bytes. The queue keeps
// the order in which the session produced them.
struct Event
{
    bool isProperty = false;
    AudioStreamParser::Property property = AudioStreamParser::Property::DataFormat;
    QByteArray bytes;
    std::vector<AudioPacketDescription> packets;
};

// FFmpeg uses this name only for its extension while probing; no such file is opened, as reading
// goes through the session's callbacks.
const char* extensionForHint(quint32 hint)
{
    using P = AudioStreamParser;
    switch (hint) {
    case P::typeCode("MPG3"): return "stream.mp3";
    case P::typeCode("WAVE"): return "stream.wav";
    case P::typeCode("AIFC"): return "stream.aifc";
    case P::typeCode("AIFF"): return "stream.aiff";
    case P::typeCode("m4af"): return "stream.m4a";
    case P::typeCode("mp4f"): return "stream.mp4";
    case P::typeCode("caff"): return "stream.caf";
    case P::typeCode("adts"): return "stream.aac";
    case P::typeCode("ac-3"): return "stream.ac3";
    default: return "stream";
    }
}

// The container the hint names, when the stream's first bytes carry its
// signature: opening it directly saves probing the bytes against every
// format FFmpeg knows (two rounds for a plain MP3). Without a hint, or with
// one the bytes do not bear out, the content is probed.
const AVInputFormat* formatSignedBy(quint32 hint, const QByteArray& head)
{
    using P = AudioStreamParser;
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    const qsizetype n = head.size();
    const char* name = nullptr;
    switch (hint) {
    // The bytes FF FB 90 pass every mask. A file that begins with an ID3 tag does not, and is
    // probed instead.
    case P::typeCode("MPG3"):
        // An MPEG audio frame: sync, a defined version, layer I to III,
        // usable bit-rate and sample-rate indices.
        if (n >= 4 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 0x06) != 0
            && (b[2] & 0xF0) != 0xF0 && (b[2] & 0x0C) != 0x0C)
            name = "mp3";
        break;
    // The mask keeps the sync and layer bits: F1 gives F0 and passes, while FB, from an MP3 frame,
    // gives F2.
    case P::typeCode("adts"):
        // An ADTS frame: sync and layer 0.
        if (n >= 7 && b[0] == 0xFF && (b[1] & 0xF6) == 0xF0)
            name = "aac";
        break;
    case P::typeCode("m4af"):
    case P::typeCode("mp4f"):
        if (n >= 8 && std::memcmp(b + 4, "ftyp", 4) == 0)
            name = "mp4";
        break;
    default:
        break;
    }
    return name ? av_find_input_format(name) : nullptr;
}

// The demuxer's name is a comma-separated list, so "mp4" is searched for within it. Null, before a
// format is settled, gives false.
bool isMpeg4(const AVInputFormat* format)
{
    return format && std::strstr(format->name, "mp4") != nullptr;
}

struct CodecParametersDeleter
{
    void operator()(const AVCodecParameters* p) const
    {
        auto* mutableP = const_cast<AVCodecParameters*>(p);
        avcodec_parameters_free(&mutableP);
    }
};

} // namespace

struct AudioStreamParser::Private
{
    PropertyListener propertyListener;
    PacketsListener packetsListener;

    // Not recursive: startSession() and settleAndDispatch() expect it held, while read(), seek(),
    // publishHeader() and stopSession() take it themselves.
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool opened = false;
    quint32 hint = 0;
    qint64 fileLength = 0;
    // Kept until close(), since an MPEG-4 restart reads the header again.
    std::map<qint64, QByteArray> runs; // file position -> contiguous bytes
    qint64 nextPosition = -1;          // where the next fed bytes are expected
    bool endOfData = false;
    // Raised by each settleAndDispatch(), even without new bytes, so that read() looks again and
    // reports anew.
    quint64 fedGeneration = 0;

    // The demuxing session.
    PooledThread thread;
    bool abort = false;
    bool waiting = false;
    // The generation read() had seen when it ran dry; if it lags behind fedGeneration, the latest
    // input has not been looked at yet.
    quint64 waitGeneration = 0;
    bool sessionEnded = true;
    bool failed = false;
    qint64 base = 0;   // file position of the session's byte 0
    qint64 ioPosition = 0;
    // Remembered after a successful open, so later sessions skip detection even when they begin in
    // mid-stream.
    const AVInputFormat* format = nullptr;
    // Cleared at a jump: later sessions neither announce the header nor record packet positions,
    // which count from the first session's start.
    bool firstSession = true;
    std::deque<Event> events;

    // What the stream told.
    bool haveFormat = false;
    AudioStreamDescription description;
    qint64 dataOffset = 0;
    qint64 audioDataByteCount = 0;
    int upperBound = 0;
    int maxPacket = 0;
    QByteArray cookie;
    std::vector<qint64> indexPositions;  // MPEG-4 sample table
    std::vector<qint64> packetPositions; // packets read from the start

    void startSession(qint64 position);
    void stopSession();
    void runSession(qint64 sessionBase, qint64 seekTo);
    bool settleAndDispatch(std::unique_lock<std::mutex>& lock, qint64 batchBytes);
    void publishHeader(AVFormatContext* context, AVStream* stream, const AVPacket* first);
    int read(uint8_t* buffer, int size);
    int64_t seek(int64_t offset, int whence);
};

// Serves FFmpeg's reads on the session thread and blocks until a run covers the position, the data
// ends or the session is aborted. It may return fewer bytes than asked for; FFmpeg then calls
// again.
int AudioStreamParser::Private::read(uint8_t* buffer, int size)
{
    std::unique_lock lock(mutex);
    while (true) {
        if (abort)
            return AVERROR_EXIT;
        const qint64 at = base + ioPosition;
        if (fileLength > 0 && at >= fileLength)
            return AVERROR_EOF;
        // Steps back from the first run that starts after the position. With runs at 0 (1000
        // bytes) and 5000, position 600 finds the run at 0 and copies up to 400 bytes.
        auto run = runs.upper_bound(at);
        if (run != runs.begin()) {
            --run;
            const qint64 end = run->first + run->second.size();
            if (at < end) {
                const int n = int(std::min<qint64>(size, end - at));
                std::memcpy(buffer, run->second.constData() + (at - run->first), size_t(n));
                ioPosition += n;
                return n;
            }
        }
        // The end counts only from the last fed byte on; a gap before it still waits for its
        // bytes.
        if (endOfData && at >= nextPosition)
            return AVERROR_EOF;
        waiting = true;
        waitGeneration = fedGeneration;
        cv.notify_all();
        cv.wait(lock, [&] { return abort || fedGeneration != waitGeneration; });
        waiting = false;
    }
}

// Only moves the position, relative to base; if no bytes are there yet, the next read() waits for
// them. The size, and with it SEEK_END, needs a known file length.
int64_t AudioStreamParser::Private::seek(int64_t offset, int whence)
{
    std::lock_guard lock(mutex);
    const qint64 size = fileLength > 0 ? fileLength - base : -1;
    if (whence & AVSEEK_SIZE)
        return size;
    qint64 target = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: target = ioPosition + offset; break;
    case SEEK_END:
        if (size < 0)
            return -1;
        target = size + offset;
        break;
    default: return -1;
    }
    if (target < 0)
        return -1;
    ioPosition = target;
    return target;
}

// Runs on the session thread at the first session's first audio packet. FFmpeg is queried before
// the lock is taken; the values and their events are then stored together, so a listener told of a
// property finds it set.
void AudioStreamParser::Private::publishHeader(AVFormatContext* context, AVStream* stream, const AVPacket* first)
{
    const AVCodecParameters* par = stream->codecpar;
    // A deep copy, because the stream's parameters die with the context while descriptions may be
    // held longer.
    AVCodecParameters* copy = avcodec_parameters_alloc();
    avcodec_parameters_copy(copy, par);
    AudioStreamDescription desc;
    desc.codec = std::shared_ptr<const AVCodecParameters>(copy, CodecParametersDeleter());
    desc.sampleRate = par->sample_rate;
    desc.channels = par->ch_layout.nb_channels;
    desc.bitsPerChannel = par->bits_per_coded_sample;
    desc.framesPerPacket = par->frame_size;
    // Without a fixed frame size, the first packet's duration is converted to samples: 1920 ticks
    // of 1/90000 s at 48,000 Hz give 1024.
    if (desc.framesPerPacket <= 0 && first->duration > 0 && par->sample_rate > 0)
        desc.framesPerPacket = int(av_rescale_q(first->duration, stream->time_base, AVRational{1, par->sample_rate}));
    int bound = 0;
    switch (par->codec_id) {
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_MP2: {
        desc.formatId = "mp3 ";
        // The largest frame at this rate: the top bit rate of the MPEG version
        // (MPEG-1 from 32 kHz on, else MPEG-2/2.5), plus the padding byte.
        const int rate = std::max(8000, par->sample_rate);
        const qint64 topBits = par->codec_id == AV_CODEC_ID_MP2 ? (rate >= 32000 ? 384000 : 160000) * 144LL
                                                                : (rate >= 32000 ? 320000 * 144LL : 160000 * 72LL);
        // MP3 at 44,100 Hz: 320000 * 144 / 44100 gives 1044, and 1 more makes 1045 bytes.
        bound = int(topBits / rate) + 1;
        break;
    }
    case AV_CODEC_ID_AAC:
        desc.formatId = (par->profile == FF_PROFILE_AAC_HE || par->profile == FF_PROFILE_AAC_HE_V2) ? "aach" : "aac ";
        bound = 768 * std::max(1, desc.channels) + 64; // 6144 bits per channel and a header
        break;
    case AV_CODEC_ID_AC3:
        desc.formatId = "ac-3";
        bound = 3840;
        break;
    default:
        // A block size together with a fixed sample size is reported as linear PCM. Other codecs
        // leave the bound at 0.
        if (par->block_align > 0 && av_get_bits_per_sample(par->codec_id) > 0) {
            desc.formatId = "lpcm";
            desc.bytesPerPacket = par->block_align;
            bound = std::max(8192, 2 * first->size);
        } else {
            desc.formatId = avcodec_get_name(par->codec_id);
        }
    }
    std::vector<qint64> index;
    qint64 byteCount = 0;
    if (isMpeg4(context->iformat)) {
        const int count = avformat_index_get_entries_count(stream);
        for (int i = 0; i < count; ++i)
            index.push_back(avformat_index_get_entry(stream, i)->pos);
        if (count > 0) {
            // With the first sample at 1000 and the last, of 400 bytes, at 9000, the span is 9000
            // + 400 - 1000 = 8400.
            const AVIndexEntry* last = avformat_index_get_entry(stream, count - 1);
            byteCount = last->pos + last->size - index.front();
        }
    }

    std::lock_guard lock(mutex);
    description = desc;
    haveFormat = true;
    cookie = QByteArray(reinterpret_cast<const char*>(par->extradata), par->extradata_size);
    upperBound = bound;
    // FFmpeg gives -1 for an unknown position, which counts as 0 here. Positions are relative to
    // the session's first byte, hence base.
    dataOffset = base + std::max<int64_t>(0, first->pos);
    indexPositions = std::move(index);
    audioDataByteCount = byteCount;
    events.push_back({true, Property::DataFormat, {}, {}});
    events.push_back({true, Property::FormatList, {}, {}});
    events.push_back({true, Property::DataOffset, {}, {}});
    if (byteCount > 0)
        events.push_back({true, Property::AudioDataByteCount, {}, {}});
    events.push_back({true, Property::ReadyToProducePackets, {}, {}});
}

// One demuxing session from opening to cleanup. FFmpeg calls back into read(), seek() and the
// interrupt check, which lock the mutex, so it must not be held across a demuxing call.
void AudioStreamParser::Private::runSession(qint64 sessionBase, qint64 seekTo)
{
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    AVIOContext* io = avio_alloc_context(
        ioBuffer, kIoBufferSize, 0, this,
        [](void* opaque, uint8_t* buffer, int size) { return static_cast<Private*>(opaque)->read(buffer, size); },
        nullptr,
        [](void* opaque, int64_t offset, int whence) { return static_cast<Private*>(opaque)->seek(offset, whence); });
    io->seekable = 0;
    const AVInputFormat* chosen = nullptr;
    QByteArray head;
    {
        std::lock_guard lock(mutex);
        chosen = format;
        const auto run = runs.find(sessionBase);
        if (run != runs.end())
            head = run->second.left(16);
    }
    if (!chosen)
        chosen = formatSignedBy(hint, head);
    AVFormatContext* context = nullptr;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    bool first = firstSession;
    if (!chosen)
        ok = av_probe_input_buffer2(io, &chosen, extensionForHint(hint), nullptr, 0, 0) >= 0 && chosen;
    if (ok) {
        // Only MPEG-4 files need to jump (to an index at the end); the others
        // read straight through, so nothing waits for the file's tail.
        if (isMpeg4(chosen))
            io->seekable = AVIO_SEEKABLE_NORMAL;
        context = avformat_alloc_context();
        context->pb = io;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        context->probesize = 64 * 1024;
        context->max_analyze_duration = AV_TIME_BASE / 2;
        // Nothing here uses the packets' timestamps: the stream info waits
        // for the stream's parameters, not for half a second of packets
        // until a first timestamp (which a bare MP3 or ADTS stream lacks).
        context->max_ts_probe = 1;
        context->interrupt_callback.callback = [](void* opaque) {
            auto* self = static_cast<Private*>(opaque);
            std::lock_guard lock(self->mutex);
            return self->abort ? 1 : 0;
        };
        context->interrupt_callback.opaque = this;
        // On failure this frees the context and sets it to null, hence the check before closing it
        // below.
        ok = avformat_open_input(&context, extensionForHint(hint), chosen, nullptr) >= 0;
        if (ok) {
            std::lock_guard lock(mutex);
            format = chosen;
        }
    }
    if (ok && first)
        ok = avformat_find_stream_info(context, nullptr) >= 0;
    int streamIndex = ok ? av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    ok = ok && streamIndex >= 0;
    // Finds the first indexed sample at or after the requested position: with samples at 1000,
    // 1400 and 1900, a jump to 1200 continues at 1400. AVSEEK_FLAG_ANY accepts it even if it is no
    // key frame.
    if (ok && seekTo > 0) {
        AVStream* stream = context->streams[streamIndex];
        const int count = avformat_index_get_entries_count(stream);
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
            if (entry->pos >= seekTo) {
                av_seek_frame(context, streamIndex, entry->timestamp, AVSEEK_FLAG_ANY);
                break;
            }
        }
    }
    bool sawPacket = false;
    while (ok) {
        const int result = av_read_frame(context, packet);
        if (result < 0) {
            // The end of data and an abort reported by read() are normal ends; other errors fail
            // the parser.
            ok = result == AVERROR_EOF || result == AVERROR_EXIT;
            break;
        }
        if (packet->stream_index == streamIndex && packet->size > 0) {
            // Comes before the lock below, which publishHeader() takes too, and before the packet
            // is queued, so the properties reach the listener first.
            if (!sawPacket && first)
                publishHeader(context, context->streams[streamIndex], packet);
            sawPacket = true;
            std::lock_guard lock(mutex);
            if (first)
                packetPositions.push_back(sessionBase + packet->pos);
            maxPacket = std::max(maxPacket, packet->size);
            if (events.empty() || events.back().isProperty)
                events.push_back({});
            Event& event = events.back();
            AudioPacketDescription desc;
            desc.startOffset = event.bytes.size();
            desc.dataByteSize = quint32(packet->size);
            event.bytes.append(reinterpret_cast<const char*>(packet->data), packet->size);
            event.packets.push_back(desc);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (context)
        avformat_close_input(&context);
    // Closing a context with custom I/O leaves io alone. The buffer is freed through io because
    // FFmpeg may have replaced the one allocated above.
    av_freep(&io->buffer);
    avio_context_free(&io);

    std::lock_guard lock(mutex);
    // An abort can make opening fail midway, which must not mark the parser as failed.
    if (!ok && !abort)
        failed = true;
    sessionEnded = true;
    cv.notify_all();
}

// Call with the mutex held and no session running: the reset fields must be in place before the
// new thread reads them.
void AudioStreamParser::Private::startSession(qint64 position)
{
    // An MPEG-4 file starts again from its header and jumps by its index; the
    // others simply read on from the new position.
    const bool mpeg4 = isMpeg4(format);
    base = mpeg4 ? 0 : position;
    ioPosition = 0;
    abort = false;
    waiting = false;
    sessionEnded = false;
    const qint64 seekTo = mpeg4 ? position : 0;
    thread.start([this, seekTo, sessionBase = base] { runSession(sessionBase, seekTo); });
}

// Call without the mutex: the session needs it to notice the abort, so joining while holding it
// would deadlock.
void AudioStreamParser::Private::stopSession()
{
    {
        std::lock_guard lock(mutex);
        abort = true;
        cv.notify_all();
    }
    if (thread.joinable())
        thread.join();
    // Cleared after the join, so no packet from the old position can be queued afterwards.
    std::lock_guard lock(mutex);
    events.clear();
}

// Enters and returns with the lock held but releases it while the listeners run, so they can call
// the parser's getters. Returns false once the session has failed, after delivering what was
// queued before.
bool AudioStreamParser::Private::settleAndDispatch(std::unique_lock<std::mutex>& lock, qint64 batchBytes)
{
    ++fedGeneration;
    cv.notify_all();
    // Without the generation test, a waiting flag left over from the previous feed would end this
    // wait before the new bytes were read.
    cv.wait(lock, [&] { return sessionEnded || (waiting && waitGeneration == fedGeneration); });
    // Packets go out in batches, so the owner gets control back between
    // them even when a whole file's packets are ready at once.
    std::deque<Event> ready;
    qint64 bytes = 0;
    while (!events.empty() && bytes < batchBytes) {
        Event& front = events.front();
        if (front.isProperty) {
            ready.push_back(std::move(front));
            events.pop_front();
            continue;
        }
        size_t take = 0;
        qint64 size = 0;
        // Takes whole packets, at least one, until the batch is reached: with 417-byte packets and
        // a 4096-byte batch, nine make 3753, so a tenth follows and 4170 bytes go out.
        while (take < front.packets.size() && (take == 0 || bytes + size < batchBytes))
            size += front.packets[take++].dataByteSize;
        if (take == front.packets.size()) {
            ready.push_back(std::move(front));
            events.pop_front();
        } else {
            Event part;
            part.packets.assign(front.packets.begin(), front.packets.begin() + qsizetype(take));
            part.bytes = front.bytes.left(size);
            front.packets.erase(front.packets.begin(), front.packets.begin() + qsizetype(take));
            // Offsets count from the event's first byte: once 4170 bytes are cut off, the packet
            // at 4170 starts at 0.
            for (auto& p : front.packets)
                p.startOffset -= size;
            front.bytes.remove(0, size);
            ready.push_back(std::move(part));
        }
        bytes += size;
    }
    const bool ok = !failed;
    lock.unlock();
    for (const Event& event : ready) {
        if (event.isProperty)
            propertyListener(event.property);
        else
            packetsListener(event.bytes, event.packets);
    }
    lock.lock();
    return ok;
}

AudioStreamParser::AudioStreamParser(PropertyListener properties, PacketsListener packets)
    : d(std::make_unique<Private>())
{
    d->propertyListener = std::move(properties);
    d->packetsListener = std::move(packets);
}

AudioStreamParser::~AudioStreamParser()
{
    close();
}

// Drops any earlier stream and stores the settings; the session starts with the first bytes. A
// length of zero or less means unknown.
bool AudioStreamParser::open(quint32 typeHint, qint64 fileLength)
{
    close();
    std::lock_guard lock(d->mutex);
    d->opened = true;
    d->hint = typeHint;
    d->fileLength = std::max<qint64>(0, fileLength);
    return true;
}

void AudioStreamParser::setFileLength(qint64 fileLength)
{
    std::lock_guard lock(d->mutex);
    d->fileLength = std::max<qint64>(0, fileLength);
    d->cv.notify_all();
}

// Returns after the listeners have run for one batch; packets beyond it stay queued for later
// calls. Empty input or a negative position is ignored and reported as success.
bool AudioStreamParser::parseBytes(const QByteArray& bytes, qint64 position)
{
    std::unique_lock lock(d->mutex);
    if (!d->opened || d->failed)
        return false;
    if (bytes.isEmpty() || position < 0)
        return true;
    // After 4096 bytes at 0, position 4096 continues and 20000 jumps. The first feed is no jump.
    const bool jump = d->nextPosition >= 0 && position != d->nextPosition;
    auto run = d->runs.upper_bound(position);
    if (run != d->runs.begin() && std::prev(run)->first + std::prev(run)->second.size() == position)
        std::prev(run)->second.append(bytes);
    else
        d->runs[position] = bytes;
    d->nextPosition = position + bytes.size();
    d->endOfData = false;
    if (!d->thread.joinable()) {
        d->startSession(position);
    } else if (jump) {
        lock.unlock();
        d->stopSession();
        lock.lock();
        d->firstSession = false;
        d->startSession(position);
    }
    // The batch grows with the input, so large feeds do not pile up packets faster than they go
    // out.
    return d->settleAndDispatch(lock, std::max<qint64>(kBatchBytes, bytes.size()));
}

// Lets read() report the end after the last fed byte, so the demuxer can finish. A later
// parseBytes() with data withdraws the mark.
bool AudioStreamParser::endOfData()
{
    std::unique_lock lock(d->mutex);
    if (!d->opened || d->failed)
        return false;
    d->endOfData = true;
    return d->settleAndDispatch(lock, kBatchBytes);
}

bool AudioStreamParser::hasPendingPackets() const
{
    std::lock_guard lock(d->mutex);
    return !d->events.empty();
}

// Unlike parseBytes(), it still hands out queued packets after a failure, though it then returns
// false.
bool AudioStreamParser::deliverPendingPackets()
{
    std::unique_lock lock(d->mutex);
    if (!d->opened)
        return false;
    return d->settleAndDispatch(lock, kBatchBytes);
}

// Drops queued properties as well as packets; the session itself goes on.
void AudioStreamParser::discardPendingPackets()
{
    std::lock_guard lock(d->mutex);
    d->events.clear();
}

// The thread is joined before the fields are reset, since a running session uses them. Without a
// session it only resets.
void AudioStreamParser::close()
{
    d->stopSession();
    std::lock_guard lock(d->mutex);
    d->opened = false;
    d->runs.clear();
    d->nextPosition = -1;
    d->endOfData = false;
    d->failed = false;
    d->format = nullptr;
    d->firstSession = true;
    d->sessionEnded = true;
    d->haveFormat = false;
    d->description = {};
    d->dataOffset = 0;
    d->audioDataByteCount = 0;
    d->upperBound = 0;
    d->maxPacket = 0;
    d->cookie.clear();
    d->indexPositions.clear();
    d->packetPositions.clear();
}

bool AudioStreamParser::dataFormat(AudioStreamDescription* description) const
{
    std::lock_guard lock(d->mutex);
    if (!d->haveFormat)
        return false;
    *description = d->description;
    return true;
}

QList<AudioStreamDescription> AudioStreamParser::formatList() const
{
    std::lock_guard lock(d->mutex);
    if (!d->haveFormat)
        return {};
    return {d->description};
}

qint64 AudioStreamParser::dataOffset() const
{
    std::lock_guard lock(d->mutex);
    return d->dataOffset;
}

qint64 AudioStreamParser::audioDataByteCount() const
{
    std::lock_guard lock(d->mutex);
    return d->audioDataByteCount;
}

int AudioStreamParser::packetSizeUpperBound() const
{
    std::lock_guard lock(d->mutex);
    return d->upperBound;
}

int AudioStreamParser::maximumPacketSize() const
{
    std::lock_guard lock(d->mutex);
    return d->maxPacket;
}

QByteArray AudioStreamParser::magicCookie() const
{
    std::lock_guard lock(d->mutex);
    return d->cookie;
}

// Offsets count from dataOffset. The MPEG-4 index is preferred over the positions read so far.
// Past the known packets, the average spacing is extended: positions 100, 500 and 900 with a data
// offset of 100 give 400 per packet, so packet 10 is estimated at 4000 and exact is false. With a
// single known packet the spacing is 0.
bool AudioStreamParser::byteOffsetForPacket(qint64 packet, qint64* offset, bool* exact) const
{
    std::lock_guard lock(d->mutex);
    const auto& known = d->indexPositions.empty() ? d->packetPositions : d->indexPositions;
    if (packet < 0 || known.empty())
        return false;
    if (packet < qint64(known.size())) {
        *offset = known[size_t(packet)] - d->dataOffset;
        *exact = true;
        return true;
    }
    // Beyond what was read: extrapolate from the packets so far.
    const double perPacket = known.size() > 1 ? double(known.back() - known.front()) / double(known.size() - 1) : 0;
    *offset = known.front() - d->dataOffset + qint64(perPacket * double(packet));
    *exact = false;
    return true;
}

} // namespace plat
