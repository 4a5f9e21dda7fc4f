#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace plat {

// Where recorded sound comes from: interleaved signed 16-bit stereo at
// 44,100 Hz, handed out as it arrives. Three sources: the machine's
// microphone (Qt Multimedia, in the sound card's module), a WAVE file played
// as if it were the microphone, and silence (the null device); the last two
// run on the program clock.
class AudioInput
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;

    virtual ~AudioInput() = default;

    // False with a reason the user can be told when the source cannot be opened.
    virtual bool start(QString* error) = 0;
    virtual void stop() = 0;
    // Up to maxFrames of what has arrived since the last read.
    virtual qint64 read(int16_t* out, qint64 maxFrames) = 0;

    // The source for this run: the WAVE file named by RC_RECORDER_FEED or by
    // the device profile's "recorderFeed"; else silence on the null device
    // (RC_AUDIO_DEVICE=null); else the microphone.
    static std::unique_ptr<AudioInput> create();
    static QString feedFile();
};

} // namespace plat
