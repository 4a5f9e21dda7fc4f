/*
 * Holds the bytes of one audio file and serves them by position, from the network or from a local
 * asset. A network file is an ordered, gapless list of segments, each finished or missing;
 * writeData_InPosition fills them, reads come from finished segments or the live connection's
 * buffer, and save and decodeArchive carry the list from one run to the next. An asset has no
 * segments: a reader moves forward through it and its size is an estimate, so work must be started
 * before it gives bytes. m_lock has to be recursive, because methods that hold it call others that
 * take it.
 */
#include "playback/WavetrainCacheFile.h"

#include "platform/AtomicFile.h"
#include "platform/audio/AudioAssetReader.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "playback/URLConnWavetrain.h"
#include "playback/ZetKit.h"
#include "playback/ZetURLConnPool.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QVariantMap>
#include <algorithm>

namespace {

const QString kCacheFolder = QStringLiteral("ZetWavetrainCache");
const QString kArchiveExtension = QStringLiteral("cache");

QString cacheNameForURL(const QUrl& url)
{
    QString text = url.toString(QUrl::FullyEncoded);
    // Everything from this marker on is left out of the name, so addresses that differ only there
    // share one cache folder: x?a=1&hash=p and x?a=1&hash=q both become the MD5 of x?a=1.
    const int hash = int(text.indexOf(QLatin1String("&hash=")));
    if (hash >= 0)
        text.truncate(hash);
    return ZetKit::getMD5(text);
}

} // namespace

WavetrainCacheFile::WavetrainCacheFile(const QUrl& url) : m_url(url), m_cacheName(cacheNameForURL(url)) {}

WavetrainCacheFile::~WavetrainCacheFile() = default;

std::shared_ptr<WavetrainCacheFile> WavetrainCacheFile::cacheFileWithURL(const QUrl& url)
{
    const QString text = url.toString(QUrl::FullyEncoded);
    if (!text.contains(QLatin1String("ipod-library:")) && !url.isLocalFile()) {
        std::shared_ptr<WavetrainCacheFile> file;
        const QString name = cacheNameForURL(url);
        const QString archive = QStringLiteral("%1/%2.%3").arg(getCachePathWithName(name), name, kArchiveExtension);
        if (QFileInfo::exists(archive))
            file = decodeArchive(archive, url);
        // A missing or rejected archive ends up as a fresh, empty file object, so a network
        // address does not yield null.
        if (!file)
            file = std::shared_ptr<WavetrainCacheFile>(new WavetrainCacheFile(url));
        file->m_urlType = UrlTypeNetwork;
        return file;
    }
    // The device's music library does not exist here; local files are assets.
    if (!url.isLocalFile())
        return nullptr;
    plat::AudioAssetReader probe;
    if (!probe.open(url.toLocalFile()))
        return nullptr;
    auto file = std::shared_ptr<WavetrainCacheFile>(new WavetrainCacheFile(url));
    file->m_urlType = UrlTypeAsset;
    return file;
}

// Returns null for an empty archive, a gap or overlap, a refused buffer or a total that differs
// from FileSize. With offsets 0 and 100 and lengths 100 and 50, covered goes 0, 100, 150, so
// FileSize must be 150; a second offset of 120 would be rejected.
std::shared_ptr<WavetrainCacheFile> WavetrainCacheFile::decodeArchive(const QString& path, const QUrl& url)
{
    const QVariantMap map = plat::PropertyList::readFile(path).toMap();
    if (map.isEmpty())
        return nullptr;
    auto file = std::shared_ptr<WavetrainCacheFile>(new WavetrainCacheFile(url));
    const qint64 size = map.value(QStringLiteral("FileSize")).toLongLong();
    qint64 covered = 0;
    for (const QVariant& item : map.value(QStringLiteral("FileSegments")).toList()) {
        const QVariantMap s = item.toMap();
        const qint64 offset = s.value(QStringLiteral("SegmentOffset")).toLongLong();
        const qint64 length = s.value(QStringLiteral("SegmentLength")).toLongLong();
        // Only a list that covers the file without gaps is usable.
        if (offset != covered || length < 0)
            return nullptr;
        auto segment = std::make_shared<WavetrainCacheFileSegment>(offset, length);
        if (s.contains(QStringLiteral("SegmentBuffer"))) {
            if (!segment->writeData_DataOffset(s.value(QStringLiteral("SegmentBuffer")).toByteArray(), 0))
                return nullptr;
            // Only segments that came with bytes count, so a partly filled archive loads as
            // unfinished and the download can go on with the missing parts.
            file->m_currentSize += length;
        }
        file->m_segments.append(segment);
        covered += length;
    }
    if (size <= 0 || covered != size)
        return nullptr;
    file->m_fileSize = size;
    file->m_pathExtension = map.value(QStringLiteral("FilePathExtension")).toString();
    file->m_byteRate = map.value(QStringLiteral("FileByteRate")).toInt();
    file->m_lastModified = map.value(QStringLiteral("FileLastModified")).toDateTime();
    return file;
}

qint64 WavetrainCacheFile::fileSize() const
{
    QMutexLocker lock(&m_lock);
    return m_fileSize;
}

QString WavetrainCacheFile::pathExtension() const
{
    QMutexLocker lock(&m_lock);
    return m_pathExtension;
}

void WavetrainCacheFile::setPathExtension(const QString& extension)
{
    QMutexLocker lock(&m_lock);
    m_pathExtension = extension;
}

int WavetrainCacheFile::errorCount() const
{
    QMutexLocker lock(&m_lock);
    return m_errorCount;
}

QDateTime WavetrainCacheFile::lastModified() const
{
    QMutexLocker lock(&m_lock);
    return m_lastModified;
}

QList<std::shared_ptr<WavetrainCacheFileSegment>> WavetrainCacheFile::segments() const
{
    QMutexLocker lock(&m_lock);
    return m_segments;
}

std::shared_ptr<URLConnWavetrain> WavetrainCacheFile::urlConn() const
{
    QMutexLocker lock(&m_lock);
    return m_urlConn;
}

QObject* WavetrainCacheFile::downFinishActionTarget() const
{
    QMutexLocker lock(&m_lock);
    return m_downFinishActionTarget.data();
}

void WavetrainCacheFile::setDownFinishAction(QObject* target, DownFinishAction action, const std::weak_ptr<void>& context)
{
    QMutexLocker lock(&m_lock);
    m_downFinishActionTarget = target;
    m_downFinishAction = std::move(action);
    m_downFinishContext = context;
}

// Clears the target, so one registration gives at most one callback and the next needs a new
// setDownFinishAction. The context is held weakly and locked only when the callback runs, so the
// action must cope with null.
void WavetrainCacheFile::scheduleFinishCallback()
{
    QMutexLocker lock(&m_lock);
    QPointer<QObject> target = m_downFinishActionTarget;
    if (!target || !m_downFinishAction)
        return;
    m_downFinishActionTarget = nullptr;
    // Queued on the target's thread; it dies with the target.
    QMetaObject::invokeMethod(
        target.data(),
        [action = m_downFinishAction, context = m_downFinishContext] { action(context.lock()); },
        Qt::QueuedConnection);
}

bool WavetrainCacheFile::isInitialized() const
{
    QMutexLocker lock(&m_lock);
    return m_fileSize > 0;
}

bool WavetrainCacheFile::isFinished() const
{
    QMutexLocker lock(&m_lock);
    return m_fileSize > 0 && m_currentSize.load() == m_fileSize;
}

bool WavetrainCacheFile::isWorkExecuting() const
{
    return m_state.load() == StateWorking;
}

bool WavetrainCacheFile::isSupportRangeHeader() const
{
    QMutexLocker lock(&m_lock);
    return m_urlConn ? m_urlConn->isSupportRangeHeader() : true;
}

int WavetrainCacheFile::byteRateOfAssert() const
{
    QMutexLocker lock(&m_lock);
    return m_byteRate;
}

// Drops all segments with their bytes and starts over with one missing segment over the whole
// range. A size of zero or less leaves the list empty.
void WavetrainCacheFile::setFileSize(qint64 size)
{
    QMutexLocker lock(&m_lock);
    m_fileSize = size;
    m_currentSize = 0;
    m_segments.clear();
    if (size > 0)
        m_segments.append(std::make_shared<WavetrainCacheFileSegment>(0, size));
}

void WavetrainCacheFile::setDataListener(std::function<void()> listener)
{
    std::lock_guard lock(m_listenerMutex);
    m_dataListener = std::move(listener);
}

// The listener runs with m_listenerMutex held, so once setDataListener has returned on another
// thread, the old listener is no longer running.
void WavetrainCacheFile::notifyDataListener()
{
    std::lock_guard lock(m_listenerMutex);
    if (m_dataListener)
        m_dataListener();
}

// Passing StateGivenUp reports one failure: the first four return to StateIdle, and the fifth
// makes the state stick until resetError. StateDownloaded brings the finish callback only when the
// whole file is there, since a connection may have filled just one segment.
void WavetrainCacheFile::setState(int state)
{
    QMutexLocker lock(&m_lock);
    if (state == StateDownloaded) {
        m_state = StateDownloaded;
        if (!m_shouldStop && isFinished())
            scheduleFinishCallback();
    } else if (state == StateGivenUp) {
        ++m_errorCount;
        m_state = m_errorCount > 4 ? StateGivenUp : StateIdle;
        if (!m_shouldStop)
            scheduleFinishCallback();
    } else {
        m_state = state;
    }
}

void WavetrainCacheFile::setLastModified(const QDateTime& date)
{
    QMutexLocker lock(&m_lock);
    m_lastModified = date;
}

void WavetrainCacheFile::resetError()
{
    QMutexLocker lock(&m_lock);
    m_errorCount = 0;
    setState(StateIdle);
}

// Segments are ordered by offset, so the last one that starts at or before the position is the
// match. With starts at 0, 300 and 500, position 450 gives the one at 300. A position equal to
// m_fileSize is accepted and gives the last segment.
std::shared_ptr<WavetrainCacheFileSegment> WavetrainCacheFile::searchSegmentIndexWithPosition(qint64 position) const
{
    QMutexLocker lock(&m_lock);
    if (m_fileSize <= 0 || position < 0 || position > m_fileSize || m_segments.isEmpty())
        return nullptr;
    std::shared_ptr<WavetrainCacheFileSegment> found = m_segments.first();
    for (const auto& segment : m_segments) {
        if (segment->offset() > position)
            break;
        found = segment;
    }
    return found;
}

// Looks forward first, then wraps round to the earliest missing segment. With 0–300 and 500–1000
// missing, position 400 gives the second and position 600 the first. Null also means that nothing
// is missing.
std::shared_ptr<WavetrainCacheFileSegment> WavetrainCacheFile::searchNextUnfinishedSegmentFromPosition(qint64 position) const
{
    QMutexLocker lock(&m_lock);
    if (m_fileSize <= 0 || position < 0 || position > m_fileSize)
        return nullptr;
    std::shared_ptr<WavetrainCacheFileSegment> firstMissing;
    for (const auto& segment : m_segments) {
        if (segment->isFinished())
            continue;
        if (segment->offset() >= position)
            return segment;
        if (!firstMissing)
            firstMissing = segment;
    }
    return firstMissing;
}

void WavetrainCacheFile::startWorkWithPosition_isRestart(qint64 position, bool restart)
{
    QMutexLocker lock(&m_lock);
    m_shouldStop = false;
    if (m_urlType == UrlTypeAsset)
        startAssetWork(position);
    else
        startNetworkWork(position, restart);
}

void WavetrainCacheFile::stopWork()
{
    QMutexLocker lock(&m_lock);
    // Set before the work is cancelled, so that setState holds back its own callback;
    // stopNetworkWork schedules one when it cancels a connection.
    m_shouldStop = true;
    if (m_urlType == UrlTypeAsset) {
        if (m_reader)
            m_reader->cancelReading();
    } else {
        stopNetworkWork();
    }
}

// Expects the caller to hold m_lock. The old connection is dropped before a new one is made, and a
// file that has given up starts again only with restart, which clears the error count. While the
// size is unknown, the connection is made without a segment.
void WavetrainCacheFile::startNetworkWork(qint64 position, bool restart)
{
    if (isFinished())
        return;
    stopNetworkWork();
    if (restart)
        resetError();
    if (m_state == StateGivenUp)
        return;
    std::shared_ptr<URLConnWavetrain> conn;
    if (isInitialized()) {
        auto segment = searchNextUnfinishedSegmentFromPosition(position);
        if (!segment)
            return;
        conn = URLConnWavetrain::initWithCacheFile_Segment(shared_from_this(), segment);
    } else {
        conn = URLConnWavetrain::initWithCacheFile(shared_from_this());
    }
    m_urlConn = conn;
    ZetURLConnPool::sharedPool()->addOperation(conn);
    // m_lock is still held here, so a setState from another thread has to wait and its result
    // cannot be overwritten by this line.
    m_state = StateWorking;
}

void WavetrainCacheFile::stopNetworkWork()
{
    std::shared_ptr<URLConnWavetrain> conn = std::move(m_urlConn);
    m_urlConn.reset();
    // A connection still waiting in the pool is cancelled too, so that
    // nothing starts after a stop.
    if (conn && !conn->isFinished() && !conn->isCancelled()) {
        conn->cancel();
        scheduleFinishCallback();
    }
}

void WavetrainCacheFile::startAssetWork(qint64 position)
{
    if (m_reader)
        m_reader->cancelReading();
    double start = 0;
    // Turns the position into a time by its share of the size: a quarter of the way into a
    // 200-second asset starts at 50 seconds. Without an earlier reader no duration is known, so
    // reading begins at 0.
    if (m_fileSize > 0 && m_reader)
        start = m_assetDuration * (double(position) / double(m_fileSize));
    if (resetAssetReader(start))
        m_state = StateWorking;
    else
        setState(StateGivenUp);
}

bool WavetrainCacheFile::resetAssetReader(double startSeconds)
{
    m_reader.reset();
    m_readerBuffer.clear();
    m_readerPosition = 0;
    if (m_url.isEmpty())
        return false;
    auto reader = std::make_unique<plat::AudioAssetReader>();
    if (!reader->open(m_url.toLocalFile()) || !reader->startReading(startSeconds))
        return false;
    // Duration and reader must be in place before nextAssetReaderBuffer runs, as it uses both to
    // estimate the size.
    m_assetDuration = reader->duration();
    m_reader = std::move(reader);
    nextAssetReaderBuffer();
    return true;
}

bool WavetrainCacheFile::nextAssetReaderBuffer()
{
    if (!m_reader || !m_reader->isReading())
        return false;
    plat::AudioAssetReader::SampleBuffer sample;
    if (!m_reader->nextSampleBuffer(&sample))
        return false;
    const qint64 n = sample.bytes.size();
    // The first buffer that lasts some time fixes the size: 16,000 bytes for 0.5 seconds give a
    // byte rate of 32,000, and over 180 seconds 5,760,000 bytes. m_currentSize is set to match, so
    // isFinished is true for an asset from then on. Later buffers leave the estimate alone.
    if (m_fileSize <= 0 && sample.seconds > 0) {
        m_byteRate = int(double(n) / sample.seconds);
        m_fileSize = qint64(double(m_byteRate) * m_assetDuration);
        m_currentSize = m_fileSize;
        m_pathExtension = sample.formatId == "ac-3" || sample.formatId == "cac3" ? QStringLiteral("ac3") : QString();
    }
    m_readerBuffer = sample.bytes;
    m_readerPosition = 0;
    return true;
}

// May return fewer bytes than asked for, or none. For an asset the position is ignored: bytes come
// in reading order, and reading from elsewhere takes a new startWorkWithPosition_isRestart.
QByteArray WavetrainCacheFile::dataWithPosition_Length(qint64 position, qint64 length)
{
    QMutexLocker lock(&m_lock);
    QByteArray out;
    if (length <= 0)
        return out;
    if (m_urlType == UrlTypeAsset) {
        if (m_readerBuffer.isNull())
            return out;
        const qint64 avail = m_readerBuffer.size() - m_readerPosition;
        if (avail > length) {
            out = m_readerBuffer.mid(m_readerPosition, length);
            m_readerPosition += length;
            return out;
        }
        if (avail > 0) {
            out = m_readerBuffer.mid(m_readerPosition, avail);
            m_readerPosition += avail;
        }
        // The old buffer is used up here, so the next is loaded even if out is already full. With
        // 100 bytes left and 300 wanted, up to 200 come from the new buffer and m_readerPosition
        // moves past them. Only one new buffer is tried, so the result can stay short.
        if (nextAssetReaderBuffer() && out.size() < length) {
            const qint64 more = std::min<qint64>(length - out.size(), m_readerBuffer.size());
            out.append(m_readerBuffer.left(more));
            m_readerPosition = more;
        }
        return out;
    }
    auto segment = searchSegmentIndexWithPosition(position);
    if (!segment)
        return out;
    if (segment->isFinished()) {
        qint64 at = position;
        qint64 wanted = length;
        // Walks on through neighbouring finished segments. With 0–100 and 100–150 finished, 30
        // bytes at position 90 are 10 from the first and 20 from the second; a missing segment
        // ends the read early.
        for (qsizetype i = m_segments.indexOf(segment); i >= 0 && i < m_segments.size() && wanted > 0; ++i) {
            const auto& s = m_segments[i];
            if (!s->isFinished() || s->offset() > at)
                break;
            const qint64 n = std::min(wanted, s->offset() + s->length() - at);
            if (n <= 0)
                break;
            out.append(s->buffer().mid(at - s->offset(), n));
            at += n;
            wanted -= n;
        }
        return out;
    }
    if (!m_shouldStop && m_urlConn && m_urlConn->bufferLength() > 0) {
        const auto connSegment = m_urlConn->segmentRef();
        const qint64 begin = connSegment ? connSegment->offset() : 0;
        // All or nothing, unlike the read above: with a connection segment at 1000 and 500 bytes
        // buffered, 300 bytes at 1200 are served, while asking for 301 gives an empty result.
        if (position >= begin && position + length <= begin + m_urlConn->bufferLength())
            out = m_urlConn->subBufferWithStart_Length(position - begin, length);
    }
    return out;
}

qint64 WavetrainCacheFile::writeData_InPosition(const QByteArray& data, qint64 position)
{
    if (m_shouldStop)
        return 0;
    QMutexLocker lock(&m_lock);
    if (m_fileSize <= 0 || data.isEmpty() || position >= m_fileSize || position < 0)
        return 0;
    qint64 written = 0;
    // The data may cross several segments; writeSegment deals with one at a time and its result
    // moves the loop on to the next.
    while (written < data.size() && !m_shouldStop) {
        const qint64 n = writeSegment(data, written, data.size() - written, position + written);
        if (n <= 0)
            break;
        written += n;
    }
    return written;
}

qint64 WavetrainCacheFile::writeSegment(const QByteArray& data, qint64 dataOffset, qint64 length, qint64 position)
{
    if (length <= 0 || dataOffset >= data.size())
        return 0;
    auto s = searchSegmentIndexWithPosition(position);
    if (!s)
        return 0;
    // Bytes already present are not written again; the distance to the segment's end lets the
    // caller step over them.
    if (s->isFinished())
        return s->length() - (position - s->offset());
    if (position == s->offset() && length >= s->length()) {
        if (!s->writeData_DataOffset(data, dataOffset))
            return 0;
        m_currentSize += s->length();
        return s->length();
    }
    // Split: [head][new][tail] take the place of s.
    const qint64 end = std::min(position + length, s->offset() + s->length());
    const qint64 n = end - position;
    // Writing 200 bytes at 300 into a missing segment 0–1000 leaves 0–300 missing, 300–500
    // finished and 500–1000 missing. The pieces go in where s stood, which keeps the list ordered
    // and gapless, as the searches and decodeArchive need.
    QList<std::shared_ptr<WavetrainCacheFileSegment>> pieces;
    if (position > s->offset())
        pieces.append(std::make_shared<WavetrainCacheFileSegment>(s->offset(), position - s->offset()));
    auto filled = std::make_shared<WavetrainCacheFileSegment>(position, n);
    if (!filled->writeData_DataOffset(data, dataOffset))
        return 0;
    pieces.append(filled);
    m_currentSize += n;
    if (end < s->offset() + s->length())
        pieces.append(std::make_shared<WavetrainCacheFileSegment>(end, s->offset() + s->length() - end));
    const qsizetype at = m_segments.indexOf(s);
    m_segments.removeAt(at);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        m_segments.insert(at + i, pieces[i]);
    return n;
}

// Once an asset's size is known, 0 means that the reader has stopped and its buffer is used up.
// With an estimate of 1000, position 1200 and an empty buffer, a reader still running gives 1
// instead of -200.
qint64 WavetrainCacheFile::remainDataSize(qint64 position)
{
    QMutexLocker lock(&m_lock);
    if (m_fileSize <= 0)
        return 0;
    if (m_urlType == UrlTypeNetwork)
        return m_fileSize - position;
    const qint64 inBuffer = m_readerBuffer.size() - m_readerPosition;
    // The asset's size is an estimate: while the reader has more, there is
    // more, whatever the estimate says.
    if (m_reader && m_reader->isReading())
        return std::max<qint64>({m_fileSize - position, inBuffer, 1});
    return position < m_fileSize && inBuffer > 0 ? std::max(inBuffer, m_fileSize - position) : inBuffer;
}

QString WavetrainCacheFile::getCachePathWithName(const QString& name)
{
    const QString folder = ZetKit::cacheDirectory(kCacheFolder);
    const QString path = plat::Paths::safeChild(folder, name);
    return path.isEmpty() ? QString() : path;
}

void WavetrainCacheFile::removeCacheFile(const QString& name)
{
    const QString path = getCachePathWithName(name);
    // An empty path must not get as far as QDir, which takes it for the working directory.
    if (!path.isEmpty() && QFileInfo(path).isDir())
        QDir(path).removeRecursively();
}

void WavetrainCacheFile::removeAllCache()
{
    QDir(ZetKit::cacheDirectory(kCacheFolder)).removeRecursively();
}

// Stores only network files of known size. A missing segment is written with offset and length but
// no SegmentBuffer, which is how decodeArchive tells it from a finished one.
void WavetrainCacheFile::save()
{
    QMutexLocker lock(&m_lock);
    if (m_urlType != UrlTypeNetwork || m_fileSize <= 0)
        return;
    const QString folder = getCachePathWithName(m_cacheName);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    QVariantList segments;
    for (const auto& s : m_segments) {
        QVariantMap item{{QStringLiteral("SegmentOffset"), s->offset()}, {QStringLiteral("SegmentLength"), s->length()}};
        if (s->isFinished())
            item.insert(QStringLiteral("SegmentBuffer"), s->buffer());
        segments.append(item);
    }
    QVariantMap map{
        {QStringLiteral("FileURL"), m_url.toString()},
        {QStringLiteral("FileCacheName"), m_cacheName},
        {QStringLiteral("FileSize"), m_fileSize},
        {QStringLiteral("FileCurrentSize"), m_currentSize.load()},
        {QStringLiteral("FileSegments"), segments},
        {QStringLiteral("FilePathExtension"), m_pathExtension},
        {QStringLiteral("FileURLType"), m_urlType},
        {QStringLiteral("FileByteRate"), m_byteRate},
    };
    if (m_lastModified.isValid())
        map.insert(QStringLiteral("FileLastModified"), m_lastModified);
    plat::PropertyList::writeFile(QStringLiteral("%1/%2.%3").arg(folder, m_cacheName, kArchiveExtension), map,
                                  plat::PropertyList::Format::Binary);
}

bool WavetrainCacheFile::saveAsMediaWithURL(const QUrl& file)
{
    QMutexLocker lock(&m_lock);
    if (isFinished() && file.isLocalFile()) {
        QByteArray bytes;
        for (const auto& s : m_segments)
            bytes.append(s->buffer());
        plat::AtomicFile::write(file.toLocalFile(), bytes);
    }
    return false;
}
