/*
 * Picks the source of recorded sound for a run and hands it over as an AudioInput the caller owns.
 * The choice goes in a fixed order: feed file, null device, sound card module, and last an input
 * whose start fails. Callers thus get an object to call start on even without a microphone, and
 * learn of the lack from its error text.
 */
#include "platform/audio/AudioInput.h"

#include "platform/audio/AudioSink.h"
#include "platform/audio/FedAudioInput.h"
#include "platform/DeviceProfile.h"
#include "platform/Modules.h"

namespace plat {

namespace {

// What the sound card's module (QtAudioInput.cpp) offers for recording.
struct InputModule
{
    bool (*available)() = nullptr;
    AudioInput* (*create)() = nullptr;
};

const InputModule& inputModule()
{
    // Resolved once, at the first call, and kept. If either entry point is missing both are
    // cleared, so a caller that finds available set can also call create.
    static const InputModule module = [] {
        const QString path = QStringLiteral(RC_AUDIO_MODULE_PATH);
        InputModule m;
        m.available = reinterpret_cast<bool (*)()>(Modules::resolve(path, "rc_audio_input_available"));
        m.create = reinterpret_cast<AudioInput* (*)()>(Modules::resolve(path, "rc_audio_input_create"));
        return m.available && m.create ? m : InputModule{};
    }();
    return module;
}

// A microphone that cannot be opened: every start fails with the reason.
class MissingAudioInput : public AudioInput
{
public:
    bool start(QString* error) override
    {
        if (error)
            *error = QStringLiteral("没有可用的麦克风，无法录音");
        return false;
    }
    void stop() override {}
    qint64 read(int16_t*, qint64) override { return 0; }
};

} // namespace

QString AudioInput::feedFile()
{
    const QString fromEnvironment = qEnvironmentVariable("RC_RECORDER_FEED");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return DeviceProfile::values().value(QStringLiteral("recorderFeed")).toString();
}

std::unique_ptr<AudioInput> AudioInput::create()
{
    const QString feed = feedFile();
    if (!feed.isEmpty())
        return std::make_unique<FedAudioInput>(feed);
    // Decided before inputModule(), so a null-device run returns without looking the module up
    // here.
    if (AudioSink::defaultKind() == AudioSink::Kind::Null)
        return std::make_unique<FedAudioInput>(QString());
    const InputModule& module = inputModule();
    if (module.available && module.available())
        return std::unique_ptr<AudioInput>(module.create());
    return std::make_unique<MissingAudioInput>();
}

} // namespace plat
