#include "playback/PlayUtil.h"

#include "core/Global.h"
#include "core/setUtil.h"
#include "core/ShellHooks.h"
#include "platform/AtomicFile.h"
#include "platform/audio/AudioFilePlayer.h"
#include "platform/audio/AudioSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "playback/DelegateDictionary.h"
#include "playback/DownList.h"
#include "playback/DownUtil.h"
#include "playback/TrackUrlManager.h"
#include "playback/Wavetrain.h"
#include "playback/WavetrainCacheFile.h"
#include "shell/PlaybackHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

const QString kPlayEvent = QStringLiteral("铃声播放");
const QString kPlayFailed = QStringLiteral("歌曲播放失败");

struct PlayerState
{
    TrackInfoPtr track;
    qint32 trackId = -1;
    std::unique_ptr<Wavetrain> streamer;
    std::unique_ptr<plat::AudioFilePlayer> player;
    std::shared_ptr<WavetrainCacheFile> crbtFetch;
    QTimer* timer = nullptr;
    QString streamAddress;
    float pendingSeek = 0;
    std::unique_ptr<DelegateDictionary> observers;
    QPointer<PlayUtil> receiver;
    TrackUrlManager* resolver = nullptr; // the preview's own lookup
    // The streamer's end was told; its later notices find it idle again.
    bool endReported = false;

    // At exit a streamer still running goes first, heard by no one: its
    // thread's last notices would reach members already destroyed.
    ~PlayerState()
    {
        if (streamer)
            plat::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(streamer.get()));
        streamer.reset();
    }
};

PlayerState& state()
{
    static PlayerState s;
    return s;
}

TrackUrlManager* resolver()
{
    if (!state().resolver)
        state().resolver = new TrackUrlManager;
    return state().resolver;
}

void notify(const std::function<void(PlayerDelegate*)>& fn)
{
    if (state().observers)
        state().observers->forEach<PlayerDelegate>(fn);
}

void notice(const QString& text)
{
    ShellHooks::instance()->showLoading_noticeDetail_autoHidde(false, text, true);
}

void trackPlayEvent(const QString& action)
{
    Global::trackEvent_action_label(kPlayEvent, action, Global::getCurrentSetupCategoryName());
}

bool isHttp(const QString& address)
{
    return address.startsWith(QLatin1String("http"));
}

TrackFileUrlPtr previewEntry(const TrackInfoPtr& track)
{
    return track ? TrackUrlManager::getTrackFileUrlWith_onArray(TrackUrlManager::KindPreview, track->arrayTrackFileUrl)
                 : TrackFileUrlPtr();
}

QString previewAddress()
{
    const TrackFileUrlPtr entry = previewEntry(state().track);
    return entry ? entry->url : QString();
}

bool hasFreshPreview(const TrackInfoPtr& track)
{
    const TrackFileUrlPtr entry = previewEntry(track);
    return entry && !entry->url.isEmpty() && !entry->isUrlExpire();
}

// Whether the network may carry a stream now; tells the user when not.
bool networkAllowed()
{
    if (setUtil::canConnectNet())
        return true;
    notice(setUtil::isOnly3G() ? QStringLiteral("当前网络处于2G/3G状态,只在WiFi下使用")
                               : QStringLiteral("当前处于离线状态"));
    return false;
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PlayerHooks : public PlaybackHooks
{
public:
    void stop() override { PlayUtil::stop(); }
    void removeDelegatesForMode(const QString& mode) override
    {
        PlayUtil::removeDelegateForMode(mode);
        DownList::instance()->removeDelegateForMode(mode);
    }
};

} // namespace

// ---------------------------------------------------------------- registry and track

PlayUtil* PlayUtil::instance()
{
    return state().receiver.data();
}

void PlayUtil::installHooks()
{
    static PlayerHooks hooks;
    PlaybackHooks::setInstance(&hooks);
    DownList::instance();
}

void PlayUtil::addDelegate_forMode(PlayerDelegate* observer, const QString& key)
{
    if (!state().observers)
        state().observers = std::make_unique<DelegateDictionary>();
    state().observers->setObject_forKey(observer, key);
}

void PlayUtil::removeDelegateForMode(const QString& key)
{
    if (state().observers)
        state().observers->removeObjectForKey(key);
}

TrackInfoPtr PlayUtil::getTrack()
{
    return state().track;
}

void PlayUtil::setTrack(const TrackInfoPtr& track)
{
    state().track = track;
    state().trackId = track ? qint32(track->trkID) : -1;
}

qint32 PlayUtil::getTrackID()
{
    return state().trackId;
}

QString PlayUtil::getTrackRecordID()
{
    return state().track ? state().track->trkRecordID : QString();
}

QString PlayUtil::getTrackSpid()
{
    return state().track ? state().track->trkSpid : QString();
}

void PlayUtil::clearPlayTrk()
{
    state().track.reset();
    state().trackId = -1;
}

void PlayUtil::setAudioSessionCategory(const QString& category)
{
    plat::AudioSession::instance()->setCategory(category);
    plat::AudioSession::instance()->setActive(true);
}

QString PlayUtil::getTrkUrl_source(int)
{
    return previewAddress();
}

QString PlayUtil::getTrkUrl()
{
    return previewAddress();
}

QString PlayUtil::getCrbtTrkUrl()
{
    return previewAddress();
}

bool PlayUtil::hasStreamer()
{
    return bool(state().streamer);
}

const Wavetrain* PlayUtil::currentStreamer()
{
    return state().streamer.get();
}

bool PlayUtil::hasFilePlayer()
{
    return bool(state().player);
}

bool PlayUtil::isLookupPending()
{
    return state().resolver && state().resolver->isLookupPending();
}

// ---------------------------------------------------------------- cached files

QString PlayUtil::getIFile()
{
    return Global::getDocumentFile();
}

QString PlayUtil::getCrbtCacheFilePath(const TrackInfoPtr& track)
{
    if (!track || !track->isPersonalCRBT)
        return {};
    return Global::getDocumentFile() + QStringLiteral("/Record/CRBT/CRBT-%1.wav").arg(track->trkID);
}

QString PlayUtil::getCachePath_fileName(FolderKind kind, const QString& fileName)
{
    const QString folder = kind == Documents ? Global::getDocumentFile() : plat::Paths::caches();
    const QString path = QDir::cleanPath(folder + u'/' + fileName);
    if (fileName.isEmpty() || !plat::Paths::isInside(path, folder))
        return {};
    const QFileInfo file(path);
    return file.isFile() && file.size() > kMinCacheBytes ? path : QString();
}

QString PlayUtil::getCacheFileName_trk(const TrackInfoPtr& track)
{
    if (!track)
        return {};
    const TrackInfoPtr listed = DownList::instance()->getTrackAtID(track->trkID);
    if (!listed || listed->downloadStatus != TrackInfo::DownFinished)
        return {};
    const QString downloaded = getCachePath_fileName(Documents, DownUtil::getDownFileName_isRing(track, true));
    if (!downloaded.isEmpty())
        return downloaded;
    return getCachePath_fileName(Caches, QStringLiteral("VornKepSetup_Caches/Cache/Music/%1.mp3").arg(track->trkID));
}

bool PlayUtil::existCacheWithTrack(const TrackInfoPtr& track)
{
    const QString path = getCacheFileName_trk(track);
    return !path.isEmpty() && QFileInfo::exists(path);
}

// ---------------------------------------------------------------- play request

void PlayUtil::play_url_data(const TrackInfoPtr& track, const QString&, const QByteArray&)
{
    PlayerState& s = state();
    setAudioSessionCategory(QStringLiteral("Playback"));
    if (track && s.streamer && s.streamer->isPlaying() && track->trkID == qint64(s.trackId))
        return;
    // A new request ends the lookup of the one before.
    resolver()->cancelLookup();
    if (s.receiver)
        s.receiver->deleteLater();
    s.receiver = new PlayUtil;
    if (track != s.track)
        setTrack(track);
    if (s.timer)
        s.timer->stop();
    notify([&](PlayerDelegate* d) { d->OnPlay(s.track); });
    if (!track)
        return;

    const QString path = DownList::instance()->getTrackPath(track);
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        s.receiver->m_cacheFileName = path;
        if (path.endsWith(QLatin1String("mp3"))) {
            createStreamer_isFile(path, true);
            s.streamer->start();
        } else {
            tryDoPlay(readWhole(path));
        }
        return;
    }
    if (track->isPersonalCRBT) {
        s.receiver->tryDoPlayCRBT(track);
        return;
    }
    if (!hasFreshPreview(track)) {
        resolver()->doGetTrackUrl_target_action_type(track, plat::Action::of(s.receiver.data(), &PlayUtil::delayCallPlay),
                                                     TrackUrlManager::RequestPlay);
        return;
    }
    s.receiver->delayCallPlay();
}

bool PlayUtil::canStream(const QString& address)
{
    return !isHttp(address) || networkAllowed();
}

void PlayUtil::delayCallPlay()
{
    const QString address = previewAddress();
    if (address.isEmpty()) {
        notice(kPlayFailed);
        return;
    }
    if (!canStream(address))
        return;
    createStreamer_isFile(address, !isHttp(address));
    state().streamer->start();
    if (state().track)
        TrackUrlManager::startStatisticsFor(state().track->arrayTrackFileUrl);
}

void PlayUtil::createStreamer_isFile(const QString& address, bool isFile)
{
    PlayerState& s = state();
    destroyStreamer();
    if (s.track)
        s.trackId = qint32(s.track->trkID);
    const QUrl url = isFile ? QUrl::fromLocalFile(address) : QUrl(address);
    s.streamer = std::make_unique<Wavetrain>(url);
    s.endReported = false;
    s.streamAddress = url.toString();
    if (!s.timer || !s.timer->isActive())
        creatTimer(10);
    Wavetrain* streamer = s.streamer.get();
    plat::NotificationCenter::defaultCenter()->addObserver(
        static_cast<const void*>(streamer), Wavetrain::WTStatusChangedNotification, streamer,
        [](const plat::Notification&) { playbackStateChanged(); });
}

void PlayUtil::destroyStreamer()
{
    PlayerState& s = state();
    if (!s.streamer)
        return;
    plat::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(s.streamer.get()));
    if (s.timer) {
        s.timer->stop();
        s.timer->deleteLater();
        s.timer = nullptr;
    }
    const std::unique_ptr<Wavetrain> streamer = std::move(s.streamer);
    streamer->stop();
}

void PlayUtil::destroyFilePlayer()
{
    if (std::unique_ptr<plat::AudioFilePlayer> player = std::move(state().player)) {
        player->setFinished({});
        player->setInterruption({});
        player->stop();
    }
}

void PlayUtil::destroyCrbtFetch()
{
    if (std::shared_ptr<WavetrainCacheFile> fetch = std::move(state().crbtFetch)) {
        fetch->setDownFinishAction(nullptr, {});
        fetch->stopWork();
    }
}

void PlayUtil::creatTimer(int ms)
{
    PlayerState& s = state();
    if (s.timer) {
        s.timer->stop();
        s.timer->deleteLater();
    }
    s.timer = new QTimer;
    s.timer->setInterval(ms);
    QObject::connect(s.timer, &QTimer::timeout, s.timer, [] { onTimerUpdate(); });
    s.timer->start();
}

void PlayUtil::playbackStateChanged()
{
    PlayerState& s = state();
    Wavetrain* streamer = s.streamer.get();
    PlayUtil* receiver = s.receiver.data();
    if (!streamer)
        return;
    const int error = streamer->errorCode();
    if (!streamer->isIdle())
        s.endReported = false;
    if ((error == 4 || error == 5) && !isHttp(s.streamAddress)) {
        destroyStreamer();
        doError();
    } else if (streamer->isWaiting()) {
        if (isHttp(s.streamAddress)) {
            if (receiver)
                receiver->showLoading();
            notify([](PlayerDelegate* d) { d->OnStateChange(isPlaying()); });
        }
    } else if (streamer->isPlaying()) {
        if (s.pendingSeek > 0) {
            streamer->seekToTime(s.pendingSeek);
            s.pendingSeek = 0;
        }
        if (receiver)
            receiver->hideLoading();
    } else if (streamer->isPaused()) {
        if (receiver)
            receiver->hideLoading();
    } else if (streamer->isIdle() && !s.endReported) {
        s.endReported = true;
        const TrackInfoPtr track = s.track;
        if (error != 0) {
            notify([&](PlayerDelegate* d) { d->OnPlayFail(track); });
            if (receiver)
                receiver->hideLoading();
            notice(kPlayFailed);
        } else {
            notify([&](PlayerDelegate* d) { d->OnPlayFinished(track); });
        }
    }
}

void PlayUtil::doError()
{
    const TrackInfoPtr track = state().track;
    const QString cached = getCacheFileName_trk(track);
    if (cached.isEmpty() || !QFileInfo::exists(cached))
        return;
    QFile::remove(cached);
    play_url_data(track);
    DownList::instance()->doAddDownItem(track);
}

void PlayUtil::showLoading()
{
    if (m_loading)
        return;
    ShellHooks::instance()->showLoading_noticeDetail_autoHidde(true, QStringLiteral("歌曲正在缓冲"), false);
    m_loading = true;
}

void PlayUtil::hideLoading()
{
    if (!m_loading)
        return;
    ShellHooks::instance()->hiddeLoad_anyway();
    m_loading = false;
}

void PlayUtil::onTimerUpdate()
{
    PlayerState& s = state();
    double duration = 0;
    double current = 0;
    if (s.player) {
        if (!s.player->isPlaying())
            return;
        duration = s.player->duration();
        current = s.player->currentTime();
    } else if (s.streamer) {
        Wavetrain* streamer = s.streamer.get();
        if (streamer->bitRate() == 0 || !(streamer->isPlaying() || streamer->isStoping()))
            return;
        current = streamer->progress();
        duration = streamer->duration();
        if (duration <= 0)
            return;
    } else {
        return;
    }
    if (current >= 0.001 && current <= duration)
        notify([&](PlayerDelegate* d) { d->OnUpdateProgress_currentValue(duration, current); });
}

// ---------------------------------------------------------------- file player

bool PlayUtil::tryDoPlay(const QByteArray& bytes)
{
    PlayerState& s = state();
    destroyStreamer();
    if (s.receiver)
        s.receiver->hideLoading();
    destroyFilePlayer();
    s.player = std::make_unique<plat::AudioFilePlayer>(bytes);
    plat::AudioFilePlayer* player = s.player.get();
    player->setFinished([](bool ok) {
        const TrackInfoPtr track = state().track;
        if (ok)
            notify([&](PlayerDelegate* d) { d->OnPlayFinished(track); });
        else
            notify([&](PlayerDelegate* d) { d->OnPlayFail(track); });
    });
    player->setInterruption([](bool began) {
        if (!began)
            playOrPause();
    });
    player->setVolume(1.0f);
    player->setNumberOfLoops(0);
    const bool started = player->prepareToPlay() && player->play();
    creatTimer(200);
    return started;
}

void PlayUtil::playOnFile(const TrackInfoPtr& track)
{
    setAudioSessionCategory(QStringLiteral("Playback"));
    if (!track)
        return;
    QString path = !track->targetMp3FilePath.isEmpty() ? track->targetMp3FilePath
                   : !track->trkSysFilePath.isEmpty()  ? track->trkSysFilePath
                                                       : track->targetFilePath;
    if (!path.isEmpty() && QDir::isRelativePath(path))
        path = Global::getDocumentFile() + u'/' + path;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        stop();
        notice(QStringLiteral("播放失败"));
        trackPlayEvent(QStringLiteral("失败"));
        return;
    }
    if (!state().receiver)
        state().receiver = new PlayUtil;
    if (track == state().track) {
        playOrPause();
        return;
    }
    stop();
    setTrack(track);
    tryDoPlay(readWhole(path));
    notify([&](PlayerDelegate* d) { d->OnPlay(track); });
}

void PlayUtil::playFile(const QString& path)
{
    auto track = std::make_shared<TrackInfo>();
    track->trkID = 0;
    track->targetFilePath = path;
    playOnFile(track);
}

// ---------------------------------------------------------------- personal ring-back tones

bool PlayUtil::tryDoPlayCRBT(const TrackInfoPtr& track)
{
    destroyCrbtFetch();
    const QString cache = getCrbtCacheFilePath(track);
    if (!cache.isEmpty() && QFileInfo(cache).isFile()) {
        const QByteArray bytes = readWhole(cache);
        if (!bytes.isEmpty() && tryDoPlay(bytes))
            return true;
        // A cache that does not play is fetched again.
        stop();
        QFile::remove(cache);
    }
    if (!networkAllowed())
        return false;
    if (hasFreshPreview(state().track)) {
        delayTryDoPlayCRBT();
    } else {
        resolver()->doGetTrackUrl_target_action_type(track, plat::Action::of(this, &PlayUtil::delayTryDoPlayCRBT),
                                                     TrackUrlManager::RequestPlay);
    }
    return true;
}

void PlayUtil::delayTryDoPlayCRBT()
{
    PlayerState& s = state();
    const QString address = previewAddress();
    if (address.isEmpty()) {
        notice(kPlayFailed);
        return;
    }
    destroyCrbtFetch();
    s.crbtFetch = WavetrainCacheFile::cacheFileWithURL(QUrl(address));
    if (!s.crbtFetch) {
        notice(kPlayFailed);
        return;
    }
    QPointer<PlayUtil> self(this);
    s.crbtFetch->setDownFinishAction(
        this,
        [self](const std::shared_ptr<void>& context) {
            if (self)
                self->actionAfterCacheFileDownFinish(std::static_pointer_cast<TrackInfo>(context));
        },
        std::weak_ptr<void>(s.track));
    s.crbtFetch->startWorkWithPosition_isRestart(0, true);
    showLoading();
    if (s.track)
        TrackUrlManager::startStatisticsFor(s.track->arrayTrackFileUrl);
}

void PlayUtil::actionAfterCacheFileDownFinish(const TrackInfoPtr& track)
{
    PlayerState& s = state();
    hideLoading();
    const std::shared_ptr<WavetrainCacheFile> fetch = s.crbtFetch;
    if (!fetch)
        return;
    fetch->setDownFinishAction(nullptr, {});
    if (fetch->shouldStop()) {
        stop();
        return;
    }
    if (fetch->state() == WavetrainCacheFile::StateDownloaded) {
        const QByteArray bytes = fetch->dataWithPosition_Length(0, fetch->fileSize());
        if (bytes.isEmpty())
            return;
        const QString cache = getCrbtCacheFilePath(track);
        if (!cache.isEmpty())
            plat::AtomicFile::write(cache, bytes);
        tryDoPlay(bytes);
        return;
    }
    notice(kPlayFailed);
    stop();
}

// ---------------------------------------------------------------- control

void PlayUtil::stop()
{
    PlayerState& s = state();
    if (s.receiver)
        s.receiver->hideLoading();
    // A lookup still under way must start nothing later.
    if (s.resolver)
        s.resolver->cancelLookup();
    const TrackInfoPtr track = s.track;
    notify([&](PlayerDelegate* d) { d->OnEnd(track); });
    if (s.streamer) {
        destroyStreamer();
        trackPlayEvent(QStringLiteral("停止"));
    }
    if (s.player) {
        destroyFilePlayer();
        trackPlayEvent(QStringLiteral("停止"));
    }
    destroyCrbtFetch();
    clearPlayTrk();
}

void PlayUtil::stopWithDIY()
{
    PlayerState& s = state();
    if (s.receiver)
        s.receiver->hideLoading();
    if (s.resolver)
        s.resolver->cancelLookup();
    trackPlayEvent(QStringLiteral("停止"));
    destroyStreamer();
    destroyFilePlayer();
    destroyCrbtFetch();
    notify([](PlayerDelegate* d) {
        d->OnStateChange(true);
        d->OnUpdateProgress_currentValue(100.0, 0.1);
    });
}

void PlayUtil::pause()
{
    PlayerState& s = state();
    if (s.streamer)
        s.streamer->pause();
    else if (s.player)
        s.player->pause();
    const bool playing = s.player && s.player->isPlaying();
    notify([&](PlayerDelegate* d) { d->OnStateChange(playing); });
}

void PlayUtil::playOrPause()
{
    PlayerState& s = state();
    if (s.streamer) {
        if (s.streamer->isPlaying()) {
            s.streamer->pause();
            trackPlayEvent(QStringLiteral("暂停"));
        } else if (s.streamer->state() != Wavetrain::StateIdle) {
            s.streamer->pause();
            trackPlayEvent(QStringLiteral("开始"));
        } else {
            if (s.track && s.track->isPersonalCRBT) {
                if (s.receiver)
                    s.receiver->tryDoPlayCRBT(s.track);
            } else {
                const QString address = previewAddress();
                if (!canStream(address))
                    return;
                createStreamer_isFile(address, !isHttp(address));
                s.streamer->start();
            }
            trackPlayEvent(QStringLiteral("开始"));
        }
    } else if (s.player) {
        if (s.player->isPlaying()) {
            s.player->pause();
            trackPlayEvent(QStringLiteral("暂停"));
        } else {
            s.player->play();
            trackPlayEvent(QStringLiteral("开始"));
        }
    } else {
        play_url_data(s.track);
    }
    const bool playing = s.player && s.player->isPlaying();
    notify([&](PlayerDelegate* d) { d->OnStateChange(playing); });
}

bool PlayUtil::isPlaying()
{
    PlayerState& s = state();
    if (s.streamer) {
        const int st = s.streamer->state();
        return st == Wavetrain::StatePlaying || st == Wavetrain::StateStopping ||
               (st == Wavetrain::StateStopped && !s.streamer->isFinishing());
    }
    return s.player && s.player->isPlaying();
}

void PlayUtil::seekPlayTime_startImmediately(float seconds, bool start)
{
    PlayerState& s = state();
    s.pendingSeek = seconds;
    if (!start)
        return;
    if (s.streamer) {
        if (!s.streamer->isPlaying())
            s.streamer->start();
    } else {
        play_url_data(s.track);
    }
}

void PlayUtil::setCurrentTime(float percent)
{
    PlayerState& s = state();
    if (isHttp(s.streamAddress) && s.receiver)
        s.receiver->showLoading();
    if (!s.streamer) {
        s.pendingSeek = 0;
        return;
    }
    const float fraction = percent / 100.0f;
    const float duration = float(s.streamer->duration());
    const float position = fraction * duration;
    if (!s.streamer->isPlaying()) {
        s.pendingSeek = position;
        destroyStreamer();
        seekPlayTime_startImmediately(position, true);
        return;
    }
    if (duration == 0 || position > duration)
        return;
    s.streamer->seekToTime(position);
}

void PlayUtil::resetForTesting()
{
    stop();
    PlayerState& s = state();
    s.observers.reset();
    s.pendingSeek = 0;
    s.streamAddress.clear();
    if (s.timer) {
        s.timer->stop();
        s.timer->deleteLater();
        s.timer = nullptr;
    }
    if (s.receiver)
        s.receiver->deleteLater();
    s.receiver.clear();
}
