/*
 * Keeps the play position by arithmetic on the program clock and treats sound as a follower. While
 * playing, the position is m_base plus the time since m_playedAt; otherwise it is m_base alone. A
 * delayed call marks the end, and a thread pulls blocks from a MixReader into the sink without
 * touching the position. Each play() starts a new sink and thread, and pause(), seeking, a new
 * item and the end all go through stopOutput(), which joins that thread.
 */
#include "platform/audio/MediaPlayer.h"

#include "platform/audio/AudioProbe.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioSink.h"
#include "platform/audio/MixReader.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat {

namespace {

constexpr qint32 kTimescale = 44100;

} // namespace

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent)
{
    m_routeListener = AudioSession::instance()->addRouteListener([this](const QString& route, const QString& previous) {
        // Only a change from headphones to something else pauses; plugging them in does not.
        if (AudioSession::isHeadphoneRoute(previous) && !AudioSession::isHeadphoneRoute(route))
            MainThread::post(this, [this] { pause(); });
    });
}

MediaPlayer::~MediaPlayer()
{
    // The listener captures this, so it goes first. The thread must be joined too, as destroying a
    // joinable std::thread ends the program.
    AudioSession::instance()->removeListener(m_routeListener);
    stopOutput();
}

std::shared_ptr<const MixItem> MediaPlayer::itemForFile(const QString& path)
{
    const AudioProbe::Info info = AudioProbe::probe(path);
    auto item = std::make_shared<MixItem>();
    MixItem::Track track;
    track.path = path;
    track.hasAudio = info.ok;
    const MediaTime length = MediaTime::makeWithSeconds(info.ok ? info.seconds : 0.0, kTimescale);
    track.sourceStart = MediaTime::zero();
    track.sourceDuration = length;
    track.targetStart = MediaTime::zero();
    track.targetDuration = length;
    item->tracks.push_back(track);
    return item;
}

void MediaPlayer::replaceCurrentItem(std::shared_ptr<const MixItem> item)
{
    stopOutput();
    // Otherwise the old item's end would fire during the new one.
    m_endCall.cancel();
    m_item = std::move(item);
    m_duration = m_item ? std::max(0.0, m_item->duration().seconds()) : 0.0;
    m_base = 0;
    m_playing = false;
}

double MediaPlayer::positionSeconds() const
{
    if (!m_playing)
        return m_base;
    // With a base of 2.0 s and 1500 ms elapsed this is 3.5 s. The cap holds the position at the
    // end if the end call runs late.
    return std::min(m_duration, m_base + double(Clock::nowMs() - m_playedAt) / 1000.0);
}

MediaTime MediaPlayer::currentTime() const
{
    if (!m_item)
        return MediaTime::invalid();
    return MediaTime::makeWithSeconds(positionSeconds(), kTimescale);
}

MediaTime MediaPlayer::duration() const
{
    return m_item ? MediaTime::makeWithSeconds(m_duration, kTimescale) : MediaTime::invalid();
}

void MediaPlayer::play()
{
    if (!m_item || m_playing)
        return;
    // Playing again from the end starts over.
    if (m_base >= m_duration)
        m_base = 0;
    m_playedAt = Clock::nowMs();
    m_playing = true;
    scheduleEnd();
    startOutput();
}

void MediaPlayer::pause()
{
    if (!m_playing)
        return;
    // Must come before m_playing is cleared, since positionSeconds() then returns the old base.
    m_base = positionSeconds();
    m_playing = false;
    m_endCall.cancel();
    stopOutput();
}

void MediaPlayer::seekTo(const MediaTime& time)
{
    if (!m_item || !time.isNumeric())
        return;
    // pause() clears the flag, so it is remembered here to resume from the new place.
    const bool playing = m_playing;
    pause();
    m_base = std::clamp(time.seconds(), 0.0, m_duration);
    if (playing)
        play();
}

void MediaPlayer::scheduleEnd()
{
    m_endCall.cancel();
    // Rounded up so the end does not come early: 1.2345 s left waits 1235 ms.
    const qint64 left = qint64(std::ceil((m_duration - m_base) * 1000.0));
    m_endCall = MainThread::callLater(this, int(std::max<qint64>(0, left)), [this] {
        // The state is settled before m_ended runs, so the callback finds a stopped player at its
        // end.
        m_base = m_duration;
        m_playing = false;
        stopOutput();
        if (m_ended)
            m_ended();
    });
}

void MediaPlayer::startOutput()
{
    // Nobody hears the null device: its clock is the program's.
    if (AudioSink::defaultKind() == AudioSink::Kind::Null)
        return;
    stopOutput();
    m_sink = AudioSink::create(MixReader::kSampleRate, MixReader::kChannels);
    // Without a sink the player still advances and ends on time, only silently.
    if (!m_sink)
        return;
    // stopOutput() has just set the flag; left set, the new thread would quit at once.
    m_stopOutput = false;
    const qint64 from = qint64(m_base * MixReader::kSampleRate);
    // The thread shares ownership of the item but holds the sink as a raw pointer, which stays
    // valid because stopOutput() joins before freeing it.
    m_output = std::thread([this, item = m_item, sink = m_sink.get(), from] {
        MixReader reader(item);
        if (!reader.start(from))
            return;
        std::vector<int16_t> block(4096 * MixReader::kChannels);
        qint64 n = 0;
        // Both 0 at the end and -1 on a decoding failure leave the loop.
        while (!m_stopOutput && (n = reader.read(block.data(), 4096)) > 0)
            if (!sink->write(reinterpret_cast<const char*>(block.data()), n * MixReader::kChannels * 2))
                break;
    });
}

void MediaPlayer::stopOutput()
{
    m_stopOutput = true;
    if (m_sink)
        m_sink->abort();
    if (m_output.joinable())
        m_output.join();
    m_sink.reset();
}

} // namespace plat
