#pragma once

#include "platform/audio/AudioStreamDescription.h"

#include <QString>
#include <functional>
#include <memory>

namespace plat {

// An output queue of compressed audio buffers: the owner fills buffers with
// packets and enqueues them; a render thread decodes them in order (FFmpeg)
// and plays them on an AudioSink. A buffer comes back through the
// buffer-done callback once the device has played it (or the queue was
// stopped). Callbacks run on the render thread and never under the queue's
// own lock, so they may call into the queue.
class AudioOutputQueue
{
public:
    using BufferDone = std::function<void(int index)>;
    using RunningChanged = std::function<void(bool running)>;

    AudioOutputQueue(const AudioStreamDescription& format, BufferDone bufferDone, RunningChanged runningChanged);
    // Disposes at once: the render thread ends, queued buffers are dropped.
    ~AudioOutputQueue();

    // False when no decoder opens for the format.
    bool isValid() const;

    // A buffer of capacity bytes; its index, or -1.
    int allocateBuffer(qint64 capacity);
    char* bufferData(int index);
    qint64 bufferCapacity(int index) const;
    // Queues the first byteSize bytes of the buffer; descriptions may be empty
    // for constant-size packets (the bytes then form one packet).
    bool enqueueBuffer(int index, qint64 byteSize, const AudioPacketDescription* descriptions, int count);
    // The codec's setup bytes, when the stream carries them.
    bool setMagicCookie(const QByteArray& cookie);

    bool start();
    bool pause();
    // Immediate: queued buffers are returned unplayed. Otherwise the queue
    // plays what it holds and then stops (a paused queue stops at once).
    bool stop(bool immediate);
    bool flush();

    bool isRunning() const;
    // Frames of the stream played since the queue last started from stopped;
    // false when the queue is stopped.
    bool currentSampleTime(double* sampleTime) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
