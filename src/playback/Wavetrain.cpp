/*
 * Plays an audio file by reading its cache file in chunks, parsing them into packets and copying
 * the packets into a ring of output buffers. start() launches a thread that repeats feedStep for a
 * slice of time, then handles a seek and checks for an empty queue, and ends in teardown. Packets
 * come back through onPackets during parsing, and enqueueBuffer starts the sound once enough
 * buffers are filled. The output queue's thread returns buffers through onBufferDone. Controls
 * change the state under m_lock and wake the thread.
 */
#include "playback/Wavetrain.h"

#include "platform/audio/AudioOutputQueue.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioStreamParser.h"
#include "platform/NotificationCenter.h"
#include "playback/WavetrainCacheFile.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

const QString Wavetrain::WTStatusChangedNotification = QStringLiteral("WTStatusChangedNotification");

namespace {

using Clock = std::chrono::steady_clock;
// How long the thread feeds before it looks at seeks and buffering again. A feed step that waits
// for a free buffer can stretch this.
constexpr auto kRunLoopSlice = std::chrono::milliseconds(150);
constexpr int kIdleFeedPauseMs = 5;
// After this many packets the average packet size is frozen, so the bit rate worked out from it no
// longer moves.
constexpr quint64 kBitRateEstimationMaxPackets = 5000;
const QString kPlaybackCategory = QStringLiteral("AVAudioSessionCategoryPlayback");

// Every living streamer; the audio session's interruptions go to all of them.
struct Registry
{
    // Taken before a streamer's m_lock, never after it.
    std::mutex mutex;
    std::set<Wavetrain*> streamers;
    // Zero until the first streamer registers the one listener that serves them all.
    int listener = 0;
};

// Never destroyed: a streamer held by another static (the player's state) is
// destroyed at exit after this would be, and still unregisters itself.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

} // namespace

Wavetrain::Wavetrain(const QUrl& url)
    : m_url(url), m_cacheFile(WavetrainCacheFile::cacheFileWithURL(url)), m_alive(std::make_shared<int>(0))
{
    // A size already known to the cache file is used at once; otherwise feedStep fills it in when
    // the response has come.
    m_fileLength = m_cacheFile ? m_cacheFile->fileSize() : 0;
    m_packetDescs.resize(kAQMaxPacketDescs);
    // -1 marks a slot that has no queue buffer yet.
    m_buffers.fill(-1);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.listener)
        r.listener = plat::AudioSession::instance()->addInterruptionListener(&Wavetrain::handleInterruption);
    r.streamers.insert(this);
}

// Unregistering comes first: handleInterruption holds the registry mutex for its whole loop, so
// after the erase no interruption can reach this object. The thread must have ended before the
// members go, because it uses them until its last step.
Wavetrain::~Wavetrain()
{
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.streamers.erase(this);
    }
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<WavetrainCacheFile> Wavetrain::cacheFile() const
{
    std::lock_guard lock(m_lock);
    return m_cacheFile;
}

int Wavetrain::stopReason() const
{
    std::lock_guard lock(m_lock);
    return m_stopReason;
}

// The session is made active again before any queue restarts. Only streamers that the interruption
// itself paused are resumed; one the user had paused before stays paused.
void Wavetrain::handleInterruption(bool began)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!began)
        plat::AudioSession::instance()->setActive(true);
    for (Wavetrain* streamer : r.streamers) {
        // The check for playing is needed because pause() toggles: called on a paused streamer it
        // would start the sound.
        if (began && streamer->isPlaying()) {
            streamer->pause();
            std::lock_guard streamerLock(streamer->m_lock);
            streamer->m_pausedByInterruption = true;
        } else if (!began) {
            bool resume = false;
            {
                std::lock_guard streamerLock(streamer->m_lock);
                resume = streamer->m_pausedByInterruption;
                streamer->m_pausedByInterruption = false;
            }
            if (resume)
                streamer->pause();
        }
    }
}

// ---- public controls (main thread) ----

void Wavetrain::start()
{
    std::unique_lock lock(m_lock);
    if (m_state == StatePaused) {
        lock.unlock();
        pause();
        return;
    }
    if (m_state != StateIdle)
        return;
    // Idle is the last thing the thread sets under m_lock, so this join, made with the lock held,
    // does not wait for a thread that still needs it.
    if (m_thread.joinable())
        m_thread.join(); // a previous run has ended; its thread is done
    // Cleared before the thread runs: shouldExit would end the new run at once on an old error or
    // an old StopUser.
    m_errorCode = 0;
    m_stopReason = StopNone;
    setState(StateStarting);
    m_thread.start([this] { threadBody(); });
}

void Wavetrain::stop()
{
    {
        std::lock_guard lock(m_lock);
        const int s = m_state;
        if (s == StateIdle || s == StateStopping || s == StateStopped) {
            // Nothing to stop; a thread that is ending is still waited for.
        } else if (m_queue && (s == StateWaitingForQueueToStart || s == StatePlaying || s == StateBuffering
                               || s == StatePaused)) {
            // The sound does not play out here. StopUser makes shouldExit true at once, and
            // teardown then stops the queue immediately.
            setState(StateStopping);
            m_stopReason = StopUser;
            m_queue->pause();
            m_queue->stop(false);
            if (m_cacheFile)
                m_cacheFile->setShouldStop(true);
        } else {
            // Nothing is sounding yet, so there is no queue to wait for and the state goes
            // straight to stopped.
            setState(StateStopped);
            m_stopReason = StopUser;
            if (m_cacheFile)
                m_cacheFile->setShouldStop(true);
        }
        m_seekWasRequested = false;
    }
    {
        // The thread may be in enqueueBuffer, waiting for a free buffer; this lets it check
        // shouldExit again.
        std::lock_guard lock(m_queueBuffersMutex);
        m_queueBuffersCondition.notify_all();
    }
    wake();
    // The streamer's own thread cannot join itself, so a call made from it returns without
    // waiting.
    if (m_thread.joinable() && !m_thread.isCurrent())
        m_thread.join();
}

// A toggle between playing and paused. In other states it changes nothing and just wakes the
// thread.
void Wavetrain::pause()
{
    std::lock_guard lock(m_lock);
    if (m_state == StatePaused) {
        if (!m_queue || !m_queue->start())
            failWithErrorCode(13);
        else
            setState(StatePlaying);
    } else if (m_state == StatePlaying) {
        if (!m_queue || !m_queue->pause())
            failWithErrorCode(14);
        else
            setState(StatePaused);
    }
    wake();
}

void Wavetrain::seekToTime(double seconds)
{
    std::lock_guard lock(m_lock);
    // The request is only noted; the thread carries it out between feeding slices, when the parser
    // is not running. A second request before that replaces the first.
    m_seekWasRequested = true;
    m_requestedSeekTime = seconds;
    wake();
}

// ---- state ----

void Wavetrain::setState(int state)
{
    std::lock_guard lock(m_lock);
    // Setting the state it already has posts nothing, so observers hear only of changes.
    if (m_state.exchange(state) == state)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        plat::NotificationCenter::defaultCenter()->postNotification(WTStatusChangedNotification, this);
        return;
    }
    // Always handed to the main thread, so observers never run under this
    // streamer's lock (they may stop it, which waits for its thread).
    std::weak_ptr<int> alive = m_alive;
    QMetaObject::invokeMethod(
        app,
        [this, alive] {
            // The streamer may be gone by the time the main thread gets here; this is touched only
            // while the token it owns is alive. The state may also have moved on since the call
            // was queued.
            if (alive.lock())
                plat::NotificationCenter::defaultCenter()->postNotification(WTStatusChangedNotification, this);
        },
        Qt::QueuedConnection);
}

// Call with m_lock held. StopTemporarily, the reason a seek leaves, does not count, so feeding
// goes on across the seek. An error counts in any state but idle.
bool Wavetrain::isFinishingLocked() const
{
    if (m_errorCode != 0)
        return m_state != StateIdle;
    return (m_state == StateStopping || m_state == StateStopped) && m_stopReason != StopTemporarily;
}

bool Wavetrain::isFinishing() const
{
    std::lock_guard lock(m_lock);
    return isFinishingLocked();
}

// Stricter than isFinishing: while stopping with StopEOF this stays false, so the thread keeps
// waiting until the queue has played what it holds. An error or a user stop ends the loop at once.
bool Wavetrain::shouldExit() const
{
    std::lock_guard lock(m_lock);
    if (m_errorCode != 0)
        return true;
    if (m_state == StateStopped)
        return m_stopReason != StopTemporarily;
    return m_stopReason == StopUser;
}

bool Wavetrain::isPlaying() const { return m_state == StatePlaying; }
bool Wavetrain::isPaused() const { return m_state == StatePaused; }
bool Wavetrain::isIdle() const { return m_state == StateIdle; }
bool Wavetrain::isStoping() const { return m_state == StateStopping; }
bool Wavetrain::isStoped() const { return m_state == StateStopped; }

bool Wavetrain::isWaiting() const
{
    std::lock_guard lock(m_lock);
    // A run that is ending but not yet idle, such as one that failed while starting, counts as
    // waiting, except while the queue is stopping.
    if (isFinishingLocked())
        return m_state != StateStopping;
    const int s = m_state;
    return s == StateStarting || s == StateWaitingForData || s == StateWaitingForQueueToStart || s == StateBuffering;
}

// The first error is kept and later ones, often its consequences, are dropped. Only states with a
// running or paused queue move to stopping here; in the others shouldExit sees the code and the
// thread goes on to teardown.
void Wavetrain::failWithErrorCode(int code)
{
    std::lock_guard lock(m_lock);
    if (m_errorCode != 0)
        return;
    m_errorCode = code;
    const int s = m_state;
    if (s == StatePlaying || s == StateBuffering || s == StatePaused) {
        setState(StateStopping);
        m_stopReason = StopError;
        if (m_queue) {
            m_queue->pause();
            m_queue->stop(false);
        }
    }
    wake();
}

// The flag remembers a wake that comes before the wait, so it is not lost. Only m_wakeMutex is
// taken, which lets callers hold m_lock.
void Wavetrain::wake()
{
    std::lock_guard lock(m_wakeMutex);
    m_wakeRequested = true;
    m_wakeCondition.notify_all();
}

// Returns after the time given or at the first wake. Clearing the flag merges several wakes into
// one.
void Wavetrain::waitForWake(int milliseconds)
{
    std::unique_lock lock(m_wakeMutex);
    m_wakeCondition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_wakeRequested; });
    m_wakeRequested = false;
}

// ---- the thread ----

void Wavetrain::threadBody()
{
    {
        std::unique_lock lock(m_lock);
        // stop() can come between start() and this point; then the run ends before anything is
        // opened.
        if (m_state != StateStarting) {
            setState(StateIdle);
            return;
        }
        // teardown drops the cache file, so a second run has to fetch it again.
        if (!m_cacheFile)
            m_cacheFile = WavetrainCacheFile::cacheFileWithURL(m_url);
        if (!m_cacheFile) {
            failWithErrorCode(5);
            // failWithErrorCode leaves the starting state as it is, so idle is set here; without
            // it start() would refuse a new attempt.
            setState(StateIdle);
            return;
        }
        plat::AudioSession::instance()->setCategory(kPlaybackCategory);
        plat::AudioSession::instance()->setActive(true);
        m_buffersUsed = 0;
        m_inuse.fill(false);
        m_feedActive = true;
        // Arriving bytes end the idle wait at once.
        m_cacheFile->setDataListener([this] { wake(); });
        QMutexLocker cacheLock(&m_cacheFile->lock());
        openCacheAtPosition(0);
    }
    // The loop ends by itself when a round finds neither feeding to do nor a queue that is
    // stopping.
    bool ranSomething = true;
    while (ranSomething && !shouldExit()) {
        ranSomething = false;
        const auto deadline = Clock::now() + kRunLoopSlice;
        while (Clock::now() < deadline && !shouldExit()) {
            bool feeding = false;
            bool stopping = false;
            {
                std::lock_guard lock(m_lock);
                feeding = m_feedActive;
                // Waiting for the queue to play out what it holds.
                stopping = m_queue && m_state == StateStopping;
            }
            if (feeding) {
                ranSomething = true;
                if (!feedStep())
                    waitForWake(kIdleFeedPauseMs);
            } else if (stopping) {
                ranSomething = true;
                waitForWake(kIdleFeedPauseMs);
            } else {
                break;
            }
        }
        std::lock_guard lock(m_lock);
        // The request is cleared even when handleSeek turns it down, for instance because no
        // packet has yet given a bit rate.
        if (m_seekWasRequested) {
            handleSeek();
            m_seekWasRequested = false;
        }
        checkBuffering();
    }
    teardown();
}

// Called with m_lock held. It acts only when the state is playing and every buffer has come back,
// so the queue has run dry.
void Wavetrain::checkBuffering()
{
    if (m_state != StatePlaying || !m_queue)
        return;
    {
        std::lock_guard lock(m_queueBuffersMutex);
        if (m_buffersUsed != 0)
            return;
    }
    const qint64 remain = m_cacheFile->remainDataSize(m_cachePosition);
    // Everything queued has played: with data still to come this is buffering,
    // without it the end. The end is told by the data, not by the duration
    // estimate, which may run long.
    const bool moreToQueue = m_bytesFilled > 0 || (m_parser && !m_parserAtEnd);
    if (remain > 0 || !moreToQueue) {
        if (!m_queue->pause()) {
            failWithErrorCode(14);
            return;
        }
        // Written directly to skip the notification. Leaving the playing state also lets feedStep
        // switch feeding off, after which the thread's loop ends.
        if (m_cacheFile->isFinished() && remain <= 0)
            m_state = StateBuffering; // the end: nobody needs to hear of it
        else
            setState(StateBuffering);
    }
}

void Wavetrain::teardown()
{
    // Set before the queue is stopped: onRunningChanged then returns without asking for m_lock,
    // which is held during the stop below.
    m_shouldDispose = true;
    std::unique_ptr<plat::AudioOutputQueue> queue;
    std::unique_ptr<plat::AudioStreamParser> parser;
    {
        std::lock_guard lock(m_lock);
        if (m_queue) {
            m_queue->flush();
            m_queue->stop(true);
        }
        m_feedActive = false;
        if (m_cacheFile) {
            // The listener captures this, so it must be removed before the streamer can go away.
            m_cacheFile->setDataListener({});
            m_cacheFile->stopWork();
        }
        // Moved out under the lock, so other threads find no queue from here on, and destroyed
        // further down without it.
        queue = std::move(m_queue);
        parser = std::move(m_parser);
    }
    {
        std::lock_guard lock(m_queueBuffersMutex);
        m_queueBuffersCondition.notify_all();
    }
    // Outside the lock: the queue's thread may be waiting for it.
    if (parser)
        parser->close();
    queue.reset();
    parser.reset();
    plat::AudioSession::instance()->setActive(false);
    std::lock_guard lock(m_lock);
    m_bytesFilled = 0;
    m_packetsFilled = 0;
    m_seekByteOffset = 0;
    m_packetBufferSize = 0;
    m_buffers.fill(-1);
    m_cacheFile.reset();
    m_shouldDispose = false;
    // Idle comes last, because start() takes it as the sign that the old run is over.
    setState(StateIdle);
}

// An asset is always started at the position. A network file is started there only while it is
// incomplete and the server takes ranges; otherwise countIdleWork starts the work later if none is
// running.
void Wavetrain::openCacheAtPosition(qint64 position)
{
    if (m_fileLength > 0 && m_seekByteOffset > 0)
        m_discontinuous = true;
    if (m_cacheFile->urlType() == WavetrainCacheFile::UrlTypeAsset)
        m_cacheFile->startWorkWithPosition_isRestart(position, true);
    else if (!m_cacheFile->isFinished() && m_cacheFile->isSupportRangeHeader())
        m_cacheFile->startWorkWithPosition_isRestart(position, true);
    m_cachePosition = position;
    m_parserAtEnd = false;
    setState(StateWaitingForData);
}

// Restarts a download that has stopped short. Counting from 0, thirty calls without running work
// pass and the thirty-first starts it, so a failing download is not repeated at every step.
void Wavetrain::countIdleWork()
{
    if (m_cacheFile->isFinished() || m_cacheFile->isWorkExecuting())
        return;
    if (m_waitCount > 29) {
        m_cacheFile->startWorkWithPosition_isRestart(m_cachePosition, false);
        m_waitCount = 0;
    } else {
        ++m_waitCount;
    }
}

// One step of feeding. True means something was done and the next step may follow at once; false
// makes the thread wait for data. The cache file's lock is held for the whole step, while m_lock
// is released around calls that can lead to enqueueBuffer's wait.
bool Wavetrain::feedStep()
{
    std::shared_ptr<WavetrainCacheFile> cache = cacheFile();
    QMutexLocker cacheLock(&cache->lock());
    std::unique_lock lock(m_lock);
    // The size is unknown until a response has been accepted. Giving up in that phase is a
    // connection error.
    if (cache->fileSize() <= 0) {
        if (cache->state() == WavetrainCacheFile::StateGivenUp) {
            failWithErrorCode(1);
            m_feedActive = false;
            return true;
        }
        countIdleWork();
        return false;
    }
    if (cache->state() == WavetrainCacheFile::StateGivenUp) {
        if (m_bytesFilled > 0) {
            // In StateFlushingEOF enqueueBuffer starts the queue even below kBuffersToStart. A
            // very short sound would otherwise never be heard.
            if (m_state == StateWaitingForData)
                setState(StateFlushingEOF);
            lock.unlock();
            enqueueBuffer();
            lock.lock();
        }
        // Still waiting for data means nothing ever reached the queue, so this is an error and not
        // an end.
        if (m_state == StateWaitingForData) {
            failWithErrorCode(7);
        } else if (!isFinishingLocked()) {
            if (m_queue) {
                if (!m_queue->flush()) {
                    failWithErrorCode(18);
                } else {
                    // Stopping with StopEOF lets the queue play out; onRunningChanged then sets
                    // stopped and the thread leaves.
                    setState(StateStopping);
                    m_stopReason = StopEOF;
                    if (!m_queue->stop(false))
                        failWithErrorCode(18);
                }
            } else {
                setState(StateStopped);
                m_stopReason = StopEOF;
            }
        }
        m_feedActive = false;
        return true;
    }
    countIdleWork();
    if (m_seekByteOffset == 0 && m_fileLength == 0) {
        m_fileLength = cache->fileSize();
        // An asset is read a quarter of a second at a time: 16000 bytes per second give chunks of
        // 4000. The lower bound of 1 keeps the read size above zero.
        if (cache->urlType() == WavetrainCacheFile::UrlTypeAsset)
            m_defaultBufSize = std::max(1, cache->byteRateOfAssert() / 4);
    }
    const qint64 remain = cache->remainDataSize(m_cachePosition);
    // With nothing left after m_cachePosition, each step does one thing, in this order: deliver
    // packets already parsed, tell the parser of the end once, queue the part-filled buffer, and
    // finally end the feeding. Another order would lose the last packets.
    if (remain <= 0) {
        if (m_parser && m_parser->hasPendingPackets())
            return deliverParsedPackets(lock);
        if (m_parser && !m_parserAtEnd) {
            // The parser holds back the last packets until it knows the end.
            m_parserAtEnd = true;
            lock.unlock();
            const bool ok = m_parser->endOfData();
            lock.lock();
            if (!ok) {
                failWithErrorCode(4);
                m_feedActive = false;
            }
            return true;
        }
        if (m_bytesFilled > 0) {
            if (m_state == StateWaitingForData)
                setState(StateFlushingEOF);
            lock.unlock();
            enqueueBuffer();
            return true;
        }
        // Paused near the end stays paused; only an idle stream ends here.
        const int s = m_state;
        // While the last buffers are sounding, feeding stays on; checkBuffering later turns
        // playing into buffering, and the next step ends here.
        if (cache->isFinished() && s != StatePlaying && s != StateWaitingForQueueToStart && s != StatePaused)
            m_feedActive = false;
        return false;
    }
    const QByteArray data = cache->dataWithPosition_Length(m_cachePosition, m_defaultBufSize);
    // No bytes at this position yet; packets the parser still holds can be delivered meanwhile.
    if (data.isEmpty())
        return m_parser && m_parser->hasPendingPackets() ? deliverParsedPackets(lock) : false;
    // Kept for the parser, which needs the place where this chunk began. The read may return less
    // than asked, so the position moves by the size received.
    const qint64 position = m_cachePosition;
    m_cachePosition += data.size();
    // Made with the first bytes, when the cache file's extension is there to give a type hint.
    if (!m_parser) {
        m_parser = std::make_unique<plat::AudioStreamParser>(
            [this](plat::AudioStreamParser::Property property) { onProperty(int(property)); },
            [this](const QByteArray& bytes, const std::vector<plat::AudioPacketDescription>& packets) {
                onPackets(bytes, packets);
            });
        const bool network = cache->urlType() == WavetrainCacheFile::UrlTypeNetwork;
        if (!m_parser->open(hintForFileExtension(cache->pathExtension()), network ? m_fileLength : 0)) {
            failWithErrorCode(5);
            m_feedActive = false;
            return true;
        }
    }
    // The plain pointer stays valid without the lock, since only teardown takes the parser away
    // and it runs on this same thread.
    plat::AudioStreamParser* parser = m_parser.get();
    lock.unlock();
    // Callbacks run inside; they take the lock themselves.
    const bool ok = parser->parseBytes(data, position);
    lock.lock();
    if (!ok) {
        failWithErrorCode(4);
        m_feedActive = false;
    }
    return true;
}

// Expects the lock held and returns with it held again. It is open during delivery because
// onPackets may wait for a free buffer. A failure also returns true; feeding is then switched off.
bool Wavetrain::deliverParsedPackets(std::unique_lock<std::recursive_mutex>& lock)
{
    plat::AudioStreamParser* parser = m_parser.get();
    lock.unlock();
    const bool ok = parser->deliverPendingPackets();
    lock.lock();
    if (!ok) {
        failWithErrorCode(4);
        m_feedActive = false;
    }
    return true;
}

// Runs with m_lock held. Without a bit rate, a file length and a parser, no time can be turned
// into a byte position.
void Wavetrain::handleSeek()
{
    if (calculatedBitRate() == 0 || m_fileLength == 0 || !m_parser)
        return;
    const double t = m_requestedSeekTime;
    const double total = duration();
    // A straight proportion: with audio from byte 1000 to 401000 and 100 seconds in all, 25
    // seconds gives 1000 + 0.25 * 400000 = 101000. The next line keeps at least two packet buffers
    // before the end and never goes below 0.
    m_seekByteOffset = m_dataOffset + qint64((t / total) * double(m_fileLength - m_dataOffset));
    m_seekByteOffset = std::max<qint64>(0, std::min(m_seekByteOffset, m_fileLength - 2 * m_packetBufferSize));
    m_seekTime = t;
    const double rate = calculatedBitRate();
    if (m_packetDuration > 0 && rate > 0) {
        qint64 offset = 0;
        bool exact = false;
        // Rounded down to a whole packet: 10 s at 0.026 s per packet is packet 384, which begins
        // at 9.984 s. Its offset counts from the start of the audio data, hence m_dataOffset is
        // added. An inexact answer leaves the estimate in place.
        const qint64 packet = qint64(std::floor(t / m_packetDuration));
        if (m_parser->byteOffsetForPacket(packet, &offset, &exact) && exact) {
            // The packet's own time; correcting t by the byte distance to the
            // estimate would use the estimated bit rate and drift.
            m_seekTime = double(packet) * m_packetDuration;
            m_seekByteOffset = offset + m_dataOffset;
        }
    }
    // StopTemporarily keeps isFinishing and shouldExit false. The waiting state set at the end
    // then lets enqueueBuffer start the queue again.
    setState(StateStopping);
    m_stopReason = StopTemporarily;
    if (m_queue) {
        m_queue->pause();
        m_queue->stop(false);
    }
    // What was being gathered belongs before the seek.
    m_bytesFilled = 0;
    m_packetsFilled = 0;
    // Packets parsed before the seek would otherwise be played after it.
    m_parser->discardPendingPackets();
    QMutexLocker cacheLock(&m_cacheFile->lock());
    openCacheAtPosition(m_seekByteOffset);
}

// ---- parser callbacks (streamer thread) ----

void Wavetrain::onProperty(int property)
{
    using P = plat::AudioStreamParser::Property;
    std::lock_guard lock(m_lock);
    if (isFinishingLocked() || !m_parser)
        return;
    switch (P(property)) {
    // Count and offset can come in either order, so both cases work out the length. A count of
    // 400000 gives 400000 at first; an offset of 1000 arriving later makes it 401000.
    case P::AudioDataByteCount:
        m_audioDataByteCount = m_parser->audioDataByteCount();
        m_fileLength = m_dataOffset + m_audioDataByteCount;
        break;
    case P::DataFormat:
        // The first format is kept; a later report does not replace it.
        if (m_asbd.sampleRate == 0 && !m_parser->dataFormat(&m_asbd))
            failWithErrorCode(2);
        break;
    case P::DataOffset:
        m_dataOffset = m_parser->dataOffset();
        if (m_audioDataByteCount != 0)
            m_fileLength = m_dataOffset + m_audioDataByteCount;
        break;
    // An "aach" entry takes the place of the plain format. It has to arrive before the first
    // packets, because createQueue uses m_asbd as it stands then.
    case P::FormatList:
        for (const auto& item : m_parser->formatList()) {
            if (item.formatId == "aach") {
                m_asbd = item;
                break;
            }
        }
        break;
    case P::ReadyToProducePackets:
        m_discontinuous = true;
        break;
    }
}

void Wavetrain::onPackets(const QByteArray& bytes, const std::vector<plat::AudioPacketDescription>& packets)
{
    {
        std::lock_guard lock(m_lock);
        if (isFinishingLocked())
            return;
        if (m_bitRate == 0)
            m_bitRate = ~0u;
        m_discontinuous = false;
        // The queue is made with the first packets, once the format and the packet sizes are
        // known.
        if (!m_queue && !createQueue())
            return;
    }
    for (const auto& packet : packets) {
        if (shouldExit())
            return;
        const qint64 size = packet.dataByteSize;
        if (m_processedPacketsCount < kBitRateEstimationMaxPackets) {
            m_processedPacketsSizeTotal += quint64(size);
            ++m_processedPacketsCount;
        }
        {
            std::lock_guard lock(m_lock);
            if (isFinishingLocked())
                return;
            // A packet larger than an empty buffer could never fit, however many buffers were sent
            // off.
            if (size > m_packetBufferSize) {
                failWithErrorCode(21);
                return;
            }
        }
        // With 2048 bytes per buffer and 1900 filled, a packet of 200 does not fit into the
        // remaining 148, so the buffer goes off and the packet opens the next one.
        if (m_packetBufferSize - m_bytesFilled < size)
            enqueueBuffer();
        {
            std::lock_guard lock(m_lock);
            // Checked again because enqueueBuffer may have returned early, on a stop or an error,
            // without emptying the fill counters.
            if (isFinishingLocked() || m_packetBufferSize - m_bytesFilled < size || !m_queue)
                return;
            char* buffer = m_queue->bufferData(m_buffers[size_t(m_fillBufferIndex)]);
            std::memcpy(buffer + m_bytesFilled, bytes.constData() + packet.startOffset, size_t(size));
            plat::AudioPacketDescription& desc = m_packetDescs[size_t(m_packetsFilled)];
            desc = packet;
            // The offset referred to the parsed bytes; the queue needs it relative to its own
            // buffer.
            desc.startOffset = m_bytesFilled;
            m_bytesFilled += size;
            ++m_packetsFilled;
        }
        // The description array is full, so the buffer goes off even with bytes to spare.
        if (m_packetsFilled >= kAQMaxPacketDescs)
            enqueueBuffer();
    }
}

bool Wavetrain::createQueue()
{
    m_sampleRate = m_asbd.sampleRate;
    // 1152 frames at 44100 Hz last about 0.026 s. Zero means unknown, and calculatedBitRate then
    // falls back on m_bitRate.
    m_packetDuration = m_sampleRate > 0 ? double(m_asbd.framesPerPacket) / m_sampleRate : 0;
    m_queue = std::make_unique<plat::AudioOutputQueue>(
        m_asbd, [this](int index) { onBufferDone(index); }, [this](bool running) { onRunningChanged(running); });
    if (!m_queue->isValid()) {
        m_queue.reset();
        // The stored file is removed, so a later start does not read the same unplayable bytes.
        WavetrainCacheFile::removeCacheFile(m_cacheFile->cacheName());
        failWithErrorCode(8);
        return false;
    }
    // The parser's upper bound is preferred, then the largest packet it reports, then the read
    // size; the first value above zero becomes the size of every buffer.
    m_packetBufferSize = m_parser->packetSizeUpperBound();
    if (m_packetBufferSize <= 0)
        m_packetBufferSize = m_parser->maximumPacketSize();
    if (m_packetBufferSize <= 0)
        m_packetBufferSize = m_defaultBufSize;
    for (int i = 0; i < kNumAQBufs; ++i) {
        m_buffers[size_t(i)] = m_queue->allocateBuffer(m_packetBufferSize);
        if (m_buffers[size_t(i)] < 0) {
            failWithErrorCode(9);
            return false;
        }
    }
    const QByteArray cookie = m_parser->magicCookie();
    if (!cookie.isEmpty())
        m_queue->setMagicCookie(cookie);
    return true;
}

// Hands over the buffer being filled, starts the queue when enough are waiting, then blocks until
// the next slot is free. This wait is what keeps reading in step with the sound. Call it without
// m_lock.
void Wavetrain::enqueueBuffer()
{
    {
        std::lock_guard lock(m_lock);
        if (isFinishingLocked() || !m_queue)
            return;
        {
            std::lock_guard buffersLock(m_queueBuffersMutex);
            // Marked before the hand-over, since the queue's thread may return the buffer at any
            // moment afterwards.
            m_inuse[size_t(m_fillBufferIndex)] = true;
            ++m_buffersUsed;
        }
        if (!m_queue->enqueueBuffer(m_buffers[size_t(m_fillBufferIndex)], m_bytesFilled, m_packetDescs.data(),
                                    m_packetsFilled)) {
            failWithErrorCode(10);
            return;
        }
        int used = 0;
        {
            std::lock_guard buffersLock(m_queueBuffersMutex);
            used = m_buffersUsed;
        }
        const int s = m_state;
        const bool resumable = s == StateWaitingForData || s == StateBuffering
                               || (s == StateStopped && m_stopReason == StopTemporarily);
        // Starting waits for kBuffersToStart buffers so that the sound does not break off at once.
        // At the end of the data no more will come, so one is enough.
        if (s == StateFlushingEOF || (resumable && used >= kBuffersToStart)) {
            // After buffering the queue was merely paused, so playing is set directly.
            if (s == StateBuffering) {
                if (!m_queue->start()) {
                    failWithErrorCode(13);
                    return;
                }
                setState(StatePlaying);
            } else {
                // Set before start(), so that onRunningChanged finds this state and can turn it
                // into playing.
                setState(StateWaitingForQueueToStart);
                if (!m_queue->start()) {
                    failWithErrorCode(13);
                    return;
                }
            }
        }
        m_fillBufferIndex = (m_fillBufferIndex + 1) % kNumAQBufs;
        m_bytesFilled = 0;
        m_packetsFilled = 0;
    }
    // Never under the streamer's lock: the queue's thread frees buffers.
    std::unique_lock buffersLock(m_queueBuffersMutex);
    // The timeout matters: failWithErrorCode does not signal this condition, so an error is
    // noticed within about 50 ms by checking again.
    while (m_inuse[size_t(m_fillBufferIndex)] && !shouldExit() && !m_shouldDispose)
        m_queueBuffersCondition.wait_for(buffersLock, std::chrono::milliseconds(50));
}

// ---- queue callbacks (the queue's thread) ----

void Wavetrain::onBufferDone(int index)
{
    // The queue reports its own buffer number, which has to be matched to a slot of the ring.
    int slot = -1;
    for (int i = 0; i < kNumAQBufs; ++i) {
        if (m_buffers[size_t(i)] == index)
            slot = i;
    }
    if (slot < 0) {
        failWithErrorCode(15);
    } else {
        std::lock_guard lock(m_queueBuffersMutex);
        // A buffer reported twice is counted down once, so m_buffersUsed stays equal to the number
        // of slots in use.
        if (m_inuse[size_t(slot)]) {
            m_inuse[size_t(slot)] = false;
            --m_buffersUsed;
        }
    }
    std::lock_guard lock(m_queueBuffersMutex);
    m_queueBuffersCondition.notify_all();
}

void Wavetrain::onRunningChanged(bool running)
{
    if (m_shouldDispose)
        return;
    std::lock_guard lock(m_lock);
    // Running counts only while a start is awaited, and a stop only while stopping. After a seek
    // the state is already waiting for data, so the old sound's stop does not end the run.
    if (running && m_state == StateWaitingForQueueToStart)
        setState(StatePlaying);
    else if (!running && m_state == StateStopping)
        setState(StateStopped);
    wake();
}

// ---- progress ----

double Wavetrain::progress()
{
    // Where no current time can be had, the last value is returned, so a display does not jump
    // back to 0.
    std::lock_guard lock(m_lock);
    if (m_sampleRate <= 0)
        return m_lastProgress;
    const int s = m_state;
    if (isFinishingLocked()) {
        if (s != StateStopping)
            return m_lastProgress;
    } else if (s != StatePlaying && s != StateBuffering && s != StateStopping && s != StatePaused) {
        return m_lastProgress;
    }
    double sampleTime = 0;
    if (!m_queue || !m_queue->currentSampleTime(&sampleTime))
        return m_lastProgress;
    // The queue's samples are added to the time of the last seek: 30 s plus 441000 samples at
    // 44100 Hz is 40 s. A seek not yet carried out already shows its target.
    const double p = m_seekWasRequested ? m_requestedSeekTime : m_seekTime + sampleTime / m_sampleRate;
    m_lastProgress = std::max(0.0, p);
    return m_lastProgress;
}

double Wavetrain::calculatedBitRate() const
{
    std::lock_guard lock(m_lock);
    // From the average packet: 400 bytes lasting 0.025 s make 400 * 8 / 0.025 = 128000 bits per
    // second. Before the first packet the result is 0, meaning unknown.
    if (m_packetDuration > 0) {
        if (m_processedPacketsCount == 0)
            return 0;
        const quint64 average = m_processedPacketsSizeTotal / m_processedPacketsCount;
        return double(average) * 8.0 / m_packetDuration;
    }
    return double(m_bitRate.load());
}

double Wavetrain::duration() const
{
    // An estimate, 0 while unknown: 400000 bytes of audio at 32000 bits per second last 400000 /
    // 4000 = 100 s. It shifts while the average packet size is still being gathered.
    std::lock_guard lock(m_lock);
    const double rate = calculatedBitRate();
    if (rate == 0 || m_fileLength == 0)
        return 0;
    return double(m_fileLength - m_dataOffset) / (rate / 8.0);
}

// ---- tables ----

quint32 Wavetrain::hintForFileExtension(const QString& extension)
{
    using P = plat::AudioStreamParser;
    static const QList<QPair<QString, quint32>> table = {
        {QStringLiteral("mp3"), P::typeCode("MPG3")}, {QStringLiteral("wav"), P::typeCode("WAVE")},
        {QStringLiteral("aifc"), P::typeCode("AIFC")}, {QStringLiteral("aiff"), P::typeCode("AIFF")},
        {QStringLiteral("m4a"), P::typeCode("m4af")}, {QStringLiteral("mp4"), P::typeCode("mp4f")},
        {QStringLiteral("caf"), P::typeCode("caff")}, {QStringLiteral("aac"), P::typeCode("adts")},
        {QStringLiteral("m4r"), P::typeCode("m4af")}, {QStringLiteral("wma"), P::typeCode("MPG3")},
        {QStringLiteral("ac3"), P::typeCode("ac-3")},
    };
    // No extension gives no hint, while an unlisted one falls through to the "adts" type at the
    // end.
    if (extension.isEmpty())
        return 0;
    for (const auto& [ext, type] : table) {
        if (ext == extension)
            return type;
    }
    return P::typeCode("adts");
}

QString Wavetrain::stringForErrorCode(int code)
{
    // The position in this table is the code given to failWithErrorCode, so entries must keep
    // their places. A new one goes at the end, and the bound of 21 below grows with it.
    static const char* const texts[] = {
        "No error.",
        "Network connection failed",
        "File stream get property failed.",
        "File stream seek failed.",
        "Parse bytes failed.",
        "Open audio file stream failed.",
        "Close audio file stream failed.",
        "No audio data found.",
        "Audio queue creation failed.",
        "Audio buffer allocation failed.",
        "Queueing of audio buffer failed.",
        "Audio queue add listener failed.",
        "Audio queue remove listener failed.",
        "Audio queue start failed.",
        "Audio queue dispose failed.",
        "Audio queue buffers don't match.",
        "Audio queue dispose failed.",
        "Audio queue stop failed.",
        "Audio queue flush failed.",
        "Audio playback failed",
        "Audio queue get current time failed.",
        "Audio packets are larger than kAQDefaultBufSize.",
    };
    if (code < 0 || code > 21)
        return QStringLiteral("Audio playback failed");
    return QString::fromLatin1(texts[code]);
}
