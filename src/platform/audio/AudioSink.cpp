/*
 * Chooses between the sound card and the null device and builds the matching sink. The module's
 * two entry points are looked up on first need; if either is absent both stay null, and creation
 * ends at NullAudioSink.
 */
#include "platform/audio/AudioSink.h"

#include "platform/audio/NullAudioSink.h"
#include "platform/Modules.h"

#include <QFileInfo>

namespace plat {

namespace {

// The sound card's sink lives in a module of its own (QtAudioSink.cpp): Qt
// Multimedia and the sound server's libraries load when the first sound
// plays, not with the program.
struct DeviceModule
{
    bool (*available)() = nullptr;
    AudioSink* (*create)(int sampleRate, int channels) = nullptr;
};

const DeviceModule& deviceModule()
{
    // A function-local static runs this once, so a missing module is warned about once and not
    // looked up again.
    static const DeviceModule module = [] {
        const QString path = QStringLiteral(RC_AUDIO_MODULE_PATH);
        DeviceModule m;
        m.available = reinterpret_cast<bool (*)()>(Modules::resolve(path, "rc_audio_device_available"));
        m.create = reinterpret_cast<AudioSink* (*)(int, int)>(Modules::resolve(path, "rc_audio_device_create"));
        if (m.available && m.create)
            return m;
        qWarning("the sound card's module is missing (%s): sound goes to the null device",
                 qPrintable(QFileInfo(path).fileName()));
        return DeviceModule{};
    }();
    return module;
}

} // namespace

AudioSink::Kind AudioSink::defaultKind()
{
    // Case is ignored. An unknown value acts like an unset variable and leaves the choice to the
    // module.
    const QString chosen = qEnvironmentVariable("RC_AUDIO_DEVICE").toLower();
    if (chosen == QLatin1String("null"))
        return Kind::Null;
    if (chosen == QLatin1String("device"))
        return Kind::Device;
    return deviceModule().available && deviceModule().available() ? Kind::Device : Kind::Null;
}

std::unique_ptr<AudioSink> AudioSink::create(int sampleRate, int channels)
{
    return create(defaultKind(), sampleRate, channels);
}

std::unique_ptr<AudioSink> AudioSink::create(Kind kind, int sampleRate, int channels)
{
    // Even an explicit request for the device gets the null sink when the module did not resolve.
    if (kind == Kind::Device && deviceModule().create)
        return std::unique_ptr<AudioSink>(deviceModule().create(sampleRate, channels));
    return std::make_unique<NullAudioSink>(sampleRate, channels, NullAudioSink::defaultSpeed());
}

} // namespace plat
