#pragma once

#include "playback/WavetrainCacheFileSegment.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace plat {
class AudioAssetReader;
}
class URLConnWavetrain;

// The bytes of one audio file while it streams. A network file is a sorted
// list of segments, missing or filled, that connections on the shared pool
// fill; a local media file (asset) is read packet by packet instead. Used
// from the main thread, the streamer's thread and the pool's workers; every
// operation takes the file's recursive lock.
class WavetrainCacheFile : public std::enable_shared_from_this<WavetrainCacheFile>
{
public:
    enum State { StateIdle = 0, StateWorking = 1, StateDownloaded = 2, StateGivenUp = 3 };
    enum UrlType { UrlTypeNetwork = 0, UrlTypeAsset = 1 };
    // Performed on the target's thread with the context (which may have died).
    using DownFinishAction = std::function<void(const std::shared_ptr<void>& context)>;

    // Empty for an asset that does not open as readable audio.
    static std::shared_ptr<WavetrainCacheFile> cacheFileWithURL(const QUrl& url);
    ~WavetrainCacheFile();

    void startWorkWithPosition_isRestart(qint64 position, bool restart);
    void stopWork();
    QByteArray dataWithPosition_Length(qint64 position, qint64 length);
    qint64 writeData_InPosition(const QByteArray& data, qint64 position);
    qint64 remainDataSize(qint64 position);
    bool isInitialized() const;
    bool isFinished() const;
    bool isWorkExecuting() const;
    bool isSupportRangeHeader() const;
    int byteRateOfAssert() const;
    void setFileSize(qint64 size);
    void setState(int state);
    void setLastModified(const QDateTime& date);
    void resetError();
    std::shared_ptr<WavetrainCacheFileSegment> searchSegmentIndexWithPosition(qint64 position) const;
    std::shared_ptr<WavetrainCacheFileSegment> searchNextUnfinishedSegmentFromPosition(qint64 position) const;

    static QString getCachePathWithName(const QString& name);
    static void removeCacheFile(const QString& name);
    static void removeAllCache();
    void save();
    bool saveAsMediaWithURL(const QUrl& file);

    QUrl url() const { return m_url; }
    QString cacheName() const { return m_cacheName; }
    qint64 fileSize() const;
    qint64 currentSize() const { return m_currentSize.load(); }
    int state() const { return m_state.load(); }
    int urlType() const { return m_urlType; }
    QString pathExtension() const;
    void setPathExtension(const QString& extension);
    bool shouldStop() const { return m_shouldStop.load(); }
    void setShouldStop(bool stop) { m_shouldStop.store(stop); }
    int errorCount() const;
    QDateTime lastModified() const;
    QList<std::shared_ptr<WavetrainCacheFileSegment>> segments() const;
    std::shared_ptr<URLConnWavetrain> urlConn() const;

    QObject* downFinishActionTarget() const;
    // The finish callback: once per setting, when the file is complete or a
    // download attempt failed.
    void setDownFinishAction(QObject* target, DownFinishAction action, const std::weak_ptr<void>& context = {});

    // The lock every operation takes; the streamer holds it over a feed step.
    QRecursiveMutex& lock() const { return m_lock; }

    // Called on the connection's thread whenever bytes arrive or a transfer
    // ends, so a waiting reader wakes at once; replaced or cleared (empty)
    // by the reader. Never called after clearing returns.
    void setDataListener(std::function<void()> listener);
    void notifyDataListener();

private:
    explicit WavetrainCacheFile(const QUrl& url);
    static std::shared_ptr<WavetrainCacheFile> decodeArchive(const QString& path, const QUrl& url);
    void startNetworkWork(qint64 position, bool restart);
    void stopNetworkWork();
    void startAssetWork(qint64 position);
    bool resetAssetReader(double startSeconds);
    bool nextAssetReaderBuffer();
    qint64 writeSegment(const QByteArray& data, qint64 dataOffset, qint64 length, qint64 position);
    void scheduleFinishCallback();

    mutable QRecursiveMutex m_lock;
    const QUrl m_url;
    const QString m_cacheName;
    qint64 m_fileSize = 0;
    std::atomic<qint64> m_currentSize{0};
    QList<std::shared_ptr<WavetrainCacheFileSegment>> m_segments;
    std::atomic<int> m_state{StateIdle};
    int m_errorCount = 0;
    std::shared_ptr<URLConnWavetrain> m_urlConn;
    QString m_pathExtension;
    int m_urlType = UrlTypeNetwork;
    QDateTime m_lastModified;
    std::atomic<bool> m_shouldStop{false};
    QPointer<QObject> m_downFinishActionTarget;
    DownFinishAction m_downFinishAction;
    std::weak_ptr<void> m_downFinishContext;
    // Not under m_lock: a reader may hold that while it waits.
    std::mutex m_listenerMutex;
    std::function<void()> m_dataListener;
    // Asset mode.
    std::unique_ptr<plat::AudioAssetReader> m_reader;
    double m_assetDuration = 0;
    int m_byteRate = 0;
    QByteArray m_readerBuffer;
    qint64 m_readerPosition = 0;
};
