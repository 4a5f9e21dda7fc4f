#pragma once

#include "playback/ZetURLConn.h"

#include <memory>
#include <mutex>

class WavetrainCacheFile;
class WavetrainCacheFileSegment;

// The download that fills a streaming cache file: one missing segment by a
// range request, or the whole file while its size is unknown. The streamer
// may read what has arrived so far while the download runs.
class URLConnWavetrain : public ZetURLConn
{
public:
    // Largest body buffer reserved up front, whatever Content-Length says.
    static constexpr qint64 kMaxReserve = 8 * 1024 * 1024;

    static std::shared_ptr<URLConnWavetrain> initWithCacheFile(const std::shared_ptr<WavetrainCacheFile>& cacheFile);
    static std::shared_ptr<URLConnWavetrain> initWithCacheFile_Segment(
        const std::shared_ptr<WavetrainCacheFile>& cacheFile, const std::shared_ptr<WavetrainCacheFileSegment>& segment);

    QUrl makeURL() override;
    bool urlConnWillRun() override;

    qint64 bufferLength() const;
    QByteArray subBufferWithStart_Length(qint64 start, qint64 length) const;
    std::shared_ptr<WavetrainCacheFileSegment> segmentRef() const;
    bool isSupportRangeHeader() const;

protected:
    void connection_didReceiveResponse() override;
    void connection_didReceiveData(const QByteArray& data) override;
    void connectionDidFinishLoading() override;
    void connection_didFailWithError(const QString& error) override;

private:
    URLConnWavetrain(const std::shared_ptr<WavetrainCacheFile>& cacheFile,
                     const std::shared_ptr<WavetrainCacheFileSegment>& segment);
    std::shared_ptr<WavetrainCacheFile> cacheFile() const;
    void acceptResponse(const std::shared_ptr<WavetrainCacheFile>& cache);
    void resetCacheFile(const std::shared_ptr<WavetrainCacheFile>& cache);
    // Writes what arrived and lets go of the cache file.
    void writeReceived(const std::shared_ptr<WavetrainCacheFile>& cache);

    mutable std::mutex m_lock; // the buffer, the segment and the cache file reference
    std::shared_ptr<WavetrainCacheFile> m_cacheFile;
    std::shared_ptr<WavetrainCacheFileSegment> m_segment;
    QByteArray m_buffer;
    bool m_hasBuffer = false;
    std::atomic<bool> m_isSupportRangeHeader{true};
};
