#pragma once

#include <QtGlobal>
#include <memory>

namespace plat {

// Where decoded sound goes: interleaved signed 16-bit PCM at the stream's own
// rate. write() blocks while the device holds enough already, which paces the
// producer. Two devices: the machine's sound card (QtAudioSink) and a null
// device that consumes samples on a clock (NullAudioSink). The sound card's
// sink is a module opened when the first one is made.
class AudioSink
{
public:
    enum class Kind { Null, Device };

    virtual ~AudioSink() = default;

    // Waits for room; false when abort() ended the wait.
    virtual bool write(const char* data, qint64 bytes) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Drops what is buffered and counts from zero again.
    virtual void reset() = 0;
    // Ends a blocked write() now and every later one until reset().
    virtual void abort() = 0;
    // Frames the device has played since the last reset.
    virtual qint64 playedFrames() const = 0;

    // The device for this run: the environment variable RC_AUDIO_DEVICE
    // ("null" or "device") decides; without it, the sound card when the machine
    // has one, else the null device.
    static Kind defaultKind();
    static std::unique_ptr<AudioSink> create(int sampleRate, int channels);
    static std::unique_ptr<AudioSink> create(Kind kind, int sampleRate, int channels);
};

} // namespace plat
