#include "audio/AudioSink.h"

#include "audio/NullAudioSink.h"
#include "audio/QtAudioSink.h"

namespace plat {

AudioSink::Kind AudioSink::defaultKind()
{
    const QString chosen = qEnvironmentVariable("RC_AUDIO_DEVICE").toLower();
    if (chosen == QLatin1String("null"))
        return Kind::Null;
    if (chosen == QLatin1String("device"))
        return Kind::Device;
    return QtAudioSink::deviceAvailable() ? Kind::Device : Kind::Null;
}

std::unique_ptr<AudioSink> AudioSink::create(int sampleRate, int channels)
{
    return create(defaultKind(), sampleRate, channels);
}

std::unique_ptr<AudioSink> AudioSink::create(Kind kind, int sampleRate, int channels)
{
    if (kind == Kind::Device)
        return std::make_unique<QtAudioSink>(sampleRate, channels);
    return std::make_unique<NullAudioSink>(sampleRate, channels, NullAudioSink::defaultSpeed());
}

} // namespace plat
