#pragma once

#include "platform/audio/MediaTime.h"
#include "platform/audio/MixItem.h"
#include "platform/MainThread.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace plat {

class AudioSink;

// Plays one item, a mix or a file (a mix of one track), that can be replaced
// at any time. Its time runs on the program clock, so a test that advances
// the manual clock moves the player with it; the sound goes to the sound
// card from a thread of its own (the null device needs none). As on the
// phone, pulling out the headset pauses it. Main thread.
class MediaPlayer : public QObject
{
public:
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // The whole file as an item; its one track is silent when the file has no audio.
    static std::shared_ptr<const MixItem> itemForFile(const QString& path);

    // Paused at 0 with the new item (none leaves the player idle).
    void replaceCurrentItem(std::shared_ptr<const MixItem> item);
    std::shared_ptr<const MixItem> currentItem() const { return m_item; }
    bool hasItem() const { return m_item != nullptr; }

    void play();
    void pause();
    bool isPlaying() const { return m_playing; }
    void seekTo(const MediaTime& time);
    // Invalid without an item; stops at the item's end.
    MediaTime currentTime() const;
    MediaTime duration() const;

    // Runs when playing reaches the item's end.
    void setEnded(std::function<void()> ended) { m_ended = std::move(ended); }

private:
    double positionSeconds() const;
    void scheduleEnd();
    void startOutput();
    void stopOutput();

    std::shared_ptr<const MixItem> m_item;
    double m_duration = 0;
    double m_base = 0;      // seconds at the last play, pause or seek
    qint64 m_playedAt = 0;  // program clock when playing last started
    bool m_playing = false;
    DelayedCall m_endCall;
    std::function<void()> m_ended;
    std::unique_ptr<AudioSink> m_sink;
    std::thread m_output;
    std::atomic<bool> m_stopOutput{false};
    int m_routeListener = 0;
};

} // namespace plat
