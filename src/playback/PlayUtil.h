#pragma once

#include "core/TrackInfo.h"
#include "playback/PlayerDelegate.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class DelegateDictionary;
class Wavetrain;

// The one place through which every page previews a tone: plays the
// downloaded file, a personal ring-back tone from its cache (or fetched
// whole), or a stream from the track's preview address; reports to the
// registered observers; shows the buffering and failure toasts. Class
// operations over process-wide state; the instance is the receiver of the
// timers, the streamer's notices, the file player and the address lookup.
// Main thread only.
class PlayUtil : public QObject
{
    Q_OBJECT
public:
    enum FolderKind { Documents, Caches };

    // Files of 51,200 bytes or less count as absent.
    static constexpr qint64 kMinCacheBytes = 51200;

    // The receiver; empty before the first play request.
    static PlayUtil* instance();
    // Makes the player reachable from the shell (stop, observers) and the
    // download list from the core services.
    static void installHooks();

    static void addDelegate_forMode(PlayerDelegate* observer, const QString& key);
    static void removeDelegateForMode(const QString& key);

    static void play_url_data(const TrackInfoPtr& track, const QString& url = {}, const QByteArray& data = {});
    static void playOnFile(const TrackInfoPtr& track);
    static void playFile(const QString& path);
    static void stop();
    static void stopWithDIY();
    static void pause();
    static void playOrPause();
    static bool isPlaying();
    static void seekPlayTime_startImmediately(float seconds, bool start);
    static void setCurrentTime(float percent);

    static TrackInfoPtr getTrack();
    static void setTrack(const TrackInfoPtr& track);
    static qint32 getTrackID();
    static QString getTrackRecordID();
    static QString getTrackSpid();
    static void clearPlayTrk();
    static void setAudioSessionCategory(const QString& category);

    static QString getTrkUrl_source(int source);
    static QString getTrkUrl();
    static QString getCrbtTrkUrl();
    static QString getCrbtCacheFilePath(const TrackInfoPtr& track);
    static QString getCachePath_fileName(FolderKind kind, const QString& fileName);
    static QString getCacheFileName_trk(const TrackInfoPtr& track);
    // The folder relative paths resolve against (D).
    static QString getIFile();
    static bool existCacheWithTrack(const TrackInfoPtr& track);

    // Streamer state, for tests and diagnostics.
    static bool hasStreamer();
    static const Wavetrain* currentStreamer();
    static bool hasFilePlayer();
    static bool isLookupPending();

    // Ends everything and forgets every observer (a fresh process, for tests).
    static void resetForTesting();

    QString cacheFileName() const { return m_cacheFileName; }

private:
    PlayUtil() = default;

    void delayCallPlay();
    void delayTryDoPlayCRBT();
    bool tryDoPlayCRBT(const TrackInfoPtr& track);
    void actionAfterCacheFileDownFinish(const TrackInfoPtr& track);
    void showLoading();
    void hideLoading();

    static bool tryDoPlay(const QByteArray& bytes);
    static void createStreamer_isFile(const QString& address, bool isFile);
    static void destroyStreamer();
    static void destroyFilePlayer();
    static void destroyCrbtFetch();
    static void playbackStateChanged();
    static void doError();
    static void onTimerUpdate();
    static void creatTimer(int ms);
    static bool canStream(const QString& address);

    bool m_loading = false;
    QString m_cacheFileName;
};
