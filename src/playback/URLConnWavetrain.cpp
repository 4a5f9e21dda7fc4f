/*
 * Gathers one byte range, or a whole file, in memory and hands it to the cache file in a single
 * write when the connection ends. The response is checked first: a bad status, a body type that is
 * not audio, a changed date or a size that does not match cancels the connection before the buffer
 * opens. While bytes arrive, the streamer can copy parts out of m_buffer. Finish and failure both
 * write what arrived, set the cache file's state and drop the reference to it. Calls into the
 * cache file are made on a copied pointer, outside m_lock.
 */
#include "playback/URLConnWavetrain.h"

#include "playback/WavetrainCacheFile.h"

#include <QFileInfo>
#include <algorithm>

URLConnWavetrain::URLConnWavetrain(const std::shared_ptr<WavetrainCacheFile>& cacheFile,
                                   const std::shared_ptr<WavetrainCacheFileSegment>& segment)
    : m_cacheFile(cacheFile), m_segment(segment)
{
}

std::shared_ptr<URLConnWavetrain> URLConnWavetrain::initWithCacheFile(const std::shared_ptr<WavetrainCacheFile>& cacheFile)
{
    return std::shared_ptr<URLConnWavetrain>(new URLConnWavetrain(cacheFile, nullptr));
}

std::shared_ptr<URLConnWavetrain> URLConnWavetrain::initWithCacheFile_Segment(
    const std::shared_ptr<WavetrainCacheFile>& cacheFile, const std::shared_ptr<WavetrainCacheFileSegment>& segment)
{
    return std::shared_ptr<URLConnWavetrain>(new URLConnWavetrain(cacheFile, segment));
}

std::shared_ptr<WavetrainCacheFile> URLConnWavetrain::cacheFile() const
{
    std::lock_guard lock(m_lock);
    return m_cacheFile;
}

QUrl URLConnWavetrain::makeURL()
{
    const auto cache = cacheFile();
    return cache ? cache->url() : QUrl();
}

// Range ends are inclusive: a segment at offset 1000 with length 500 asks for bytes=1000-1499.
// Without a segment no header is set and the whole file is requested.
bool URLConnWavetrain::urlConnWillRun()
{
    const auto segment = segmentRef();
    if (segment) {
        urlRequest.setRawHeader("Range", QStringLiteral("bytes=%1-%2")
                                             .arg(segment->offset())
                                             .arg(segment->offset() + segment->length() - 1)
                                             .toLatin1());
    }
    return true;
}

qint64 URLConnWavetrain::bufferLength() const
{
    std::lock_guard lock(m_lock);
    return m_buffer.size();
}

// All or nothing: with 100 bytes held, start 90 and length 20 give an empty array, not the last 10
// bytes.
QByteArray URLConnWavetrain::subBufferWithStart_Length(qint64 start, qint64 length) const
{
    std::lock_guard lock(m_lock);
    if (start < 0 || length <= 0 || start + length > m_buffer.size())
        return {};
    return m_buffer.mid(start, length);
}

std::shared_ptr<WavetrainCacheFileSegment> URLConnWavetrain::segmentRef() const
{
    std::lock_guard lock(m_lock);
    return m_segment;
}

bool URLConnWavetrain::isSupportRangeHeader() const
{
    return m_isSupportRangeHeader.load();
}

// Size, date and extension go together with the stored bytes, so parts of two versions of a file
// are never joined.
void URLConnWavetrain::resetCacheFile(const std::shared_ptr<WavetrainCacheFile>& cache)
{
    cache->setFileSize(0);
    cache->setLastModified({});
    cache->setPathExtension({});
    WavetrainCacheFile::removeCacheFile(cache->cacheName());
}

void URLConnWavetrain::connection_didReceiveResponse()
{
    ZetURLConn::connection_didReceiveResponse();
    if (isError() || hasEnded() || isStatusCodeRedirect())
        return;
    const auto cache = cacheFile();
    if (!cache)
        return;
    if (StatusCode < 200 || StatusCode > 299) {
        cancel();
        return;
    }
    // A missing type is refused as well. An HTML page sent with status 200 would otherwise be
    // stored as sound.
    if (ContentType.isEmpty()
        || (!ContentType.contains(QLatin1String("audio")) && !ContentType.contains(QLatin1String("octet-stream")))) {
        cancel();
        return;
    }
    // The dates are compared only when both are valid, so a first download or a server that sends
    // no date passes.
    const QDateTime known = cache->lastModified();
    if (LastModified.isValid() && known.isValid() && LastModified != known) {
        resetCacheFile(cache);
        cancel();
        return;
    }
    cache->setLastModified(LastModified);
    m_isSupportRangeHeader = AcceptRanges == 1;
    const qint64 size = cache->fileSize();
    const auto segment = segmentRef();
    if (size > 0) {
        // For a partial answer ContentLength is just the part. With "bytes 1000-1499/5000" it is
        // 500, and the 5000 is what must equal the known size.
        const bool sameSize = ContentRange.isEmpty() ? ContentLength == size : ContentRangeInstanceLength == size;
        if (!sameSize) {
            resetCacheFile(cache);
            cancel();
            return;
        }
        // The range sent back must be the one asked for, or the bytes would be written at the
        // wrong offset. The length of 1000-1499 is 1499 - 1000 + 1 = 500.
        if (m_isSupportRangeHeader && !ContentRange.isEmpty() && segment
            && (segment->offset() != ContentRangeFirstBytePos
                || segment->length() != ContentRangeLastBytePos - ContentRangeFirstBytePos + 1
                || segment->length() != ContentLength)) {
            cancel();
            return;
        }
    } else if (ContentLength <= 0) {
        // Without a size the file could never be complete: refuse, so the
        // failure counts towards giving up instead of downloading forever.
        cancel();
        return;
    }
    acceptResponse(cache);
}

void URLConnWavetrain::acceptResponse(const std::shared_ptr<WavetrainCacheFile>& cache)
{
    const qint64 size = cache->fileSize();
    {
        std::lock_guard lock(m_lock);
        m_buffer.clear();
        m_buffer.reserve(std::clamp<qint64>(ContentLength, 0, kMaxReserve));
        m_hasBuffer = true;
        if (size > 0 && m_segment && m_segment->length() != ContentLength) {
            // The server ignored the range: this is the whole file, written at 0.
            m_segment.reset();
            m_isSupportRangeHeader = false;
        }
    }
    // The size is published after the buffer is open. Wavetrain::feedStep reads nothing while the
    // size is 0.
    if (size <= 0) {
        cache->setFileSize(ContentLength);
        cache->setPathExtension(QFileInfo(FinalURL.path()).suffix());
    }
}

void URLConnWavetrain::connection_didReceiveData(const QByteArray& data)
{
    const auto cache = cacheFile();
    if (cache && !cache->shouldStop()) {
        std::lock_guard lock(m_lock);
        if (!hasEnded() && !isError() && m_hasBuffer && StatusCode >= 200 && StatusCode <= 299 && !data.isEmpty())
            m_buffer.append(data);
    }
    // Told after the append and outside m_lock, so a woken streamer finds the new bytes and can
    // take the lock.
    if (cache)
        cache->notifyDataListener();
    ZetURLConn::connection_didReceiveData(data);
}

void URLConnWavetrain::writeReceived(const std::shared_ptr<WavetrainCacheFile>& cache)
{
    QByteArray received;
    qint64 position = 0;
    {
        std::lock_guard lock(m_lock);
        // The swap empties the buffer, so a second call has nothing to write. The offset must be
        // read before the segment is dropped.
        received.swap(m_buffer);
        position = m_segment ? m_segment->offset() : 0;
        m_segment.reset();
        m_hasBuffer = false;
    }
    // Written without this connection's lock: the cache file takes its own.
    if (!received.isEmpty())
        cache->writeData_InPosition(received, position);
}

void URLConnWavetrain::connectionDidFinishLoading()
{
    const auto cache = cacheFile();
    if (cache && !cache->shouldStop()) {
        // The bytes are written before the state changes, so whoever sees StateDownloaded finds
        // them in the cache file.
        writeReceived(cache);
        cache->resetError();
        cache->setState(WavetrainCacheFile::StateDownloaded);
        cache->notifyDataListener();
    }
    {
        std::lock_guard lock(m_lock);
        m_cacheFile.reset();
    }
    ZetURLConn::connectionDidFinishLoading();
}

// Bytes that arrived before the failure are still written. The streamer takes StateGivenUp as the
// end of feeding.
void URLConnWavetrain::connection_didFailWithError(const QString& error)
{
    const auto cache = cacheFile();
    if (cache && !cache->shouldStop()) {
        writeReceived(cache);
        cache->setState(WavetrainCacheFile::StateGivenUp);
        cache->notifyDataListener();
    }
    {
        std::lock_guard lock(m_lock);
        m_cacheFile.reset();
    }
    ZetURLConn::connection_didFailWithError(error);
}
