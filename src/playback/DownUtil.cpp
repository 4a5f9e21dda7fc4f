/*
 * Downloads one tone at a time into the document folder and reports to a delegate. doStartDownload
 * clears the earlier transfer and finds an address, on the track or through the resolver;
 * delayCallDownload sends the request. onResponse then checks the headers, onData writes the body
 * to a part file, and onFinished checks the length and renames the part file to the tone.
 * m_connection names the reply that counts, so the handlers ignore signals from others, and they
 * look at it again after calls that may have replaced it. Further functions match stored records
 * with the files on disk, give progress as text and copy recordings.
 */
#include "playback/DownUtil.h"

#include "core/Global.h"
#include "core/setUtil.h"
#include "core/ShellHooks.h"
#include "platform/AtomicFile.h"
#include "platform/Network.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "playback/TrackUrlManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kDownloadFailed = QStringLiteral("文件下载失败");
// A transfer's bytes go to the tone's name plus this until they are complete.
const QString kPartSuffix = QStringLiteral(".part");
constexpr qint64 kReadBufferBytes = 256 * 1024;

bool acceptedContentType(const QByteArray& type)
{
    // Compared exactly, so a type followed by parameters is refused, and so is a missing one.
    return type == "audio/mpeg" || type == "application/octet-stream" || type == "audio/aac";
}

} // namespace

DownUtil::DownUtil()
    : m_resolver(new TrackUrlManager(this))
{
    // This object has not started a transfer yet, so no part file found now can be its own.
    removeLeftoverPartFiles();
}

void DownUtil::removeLeftoverPartFiles()
{
    // By suffix rather than a name filter, which compiles a pattern: this
    // runs at every start.
    const QString leftover = QStringLiteral(".m4r") + kPartSuffix;
    QDir folder(Global::getDocumentFile());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : names) {
        // Song_42.m4r.part is removed, while the finished Song_42.m4r stays.
        if (name.endsWith(leftover, Qt::CaseInsensitive))
            folder.remove(name);
    }
}

DownUtil* DownUtil::instance()
{
    static DownUtil* shared = new DownUtil;
    return shared;
}

QString DownUtil::getDownFileName_isRing(const TrackInfoPtr& track, bool)
{
    if (!track)
        return {};
    // The ID keeps tones of the same name apart: if safeName leaves Song as it is, track 42
    // becomes Song_42.m4r. The flag is ignored.
    return plat::Paths::safeName(track->trkName, 100) + QStringLiteral("_%1.m4r").arg(track->trkID);
}

QString DownUtil::getTrkFilePath(const TrackInfoPtr& track)
{
    if (!track)
        return {};
    return trackFilePath(Global::getDocumentFile(), track);
}

QString DownUtil::trackFilePath(const QString& folder, const TrackInfoPtr& track)
{
    return plat::Paths::safeChild(folder, getDownFileName_isRing(track, true));
}

bool DownUtil::isExists(const TrackInfoPtr& track)
{
    const QString path = getTrkFilePath(track);
    return !path.isEmpty() && QFileInfo::exists(path);
}

void DownUtil::doStartDownload(const TrackInfoPtr& track)
{
    m_fileSavePath = getDownFileName_isRing(track, true);
    m_track = track;
    m_curPgrVal = 0;
    m_totalSize = 0;
    // Comes before the checks below, so a call that returns early has still ended the earlier
    // transfer, which gets no report. The part file is found by its own name, not by
    // m_fileSavePath, which already belongs to the new track.
    dropConnection();
    discardPartFile();
    m_resolver->cancelLookup();
    if (!track || !setUtil::canConnectNet())
        return;
    // An address the track already carries is used as long as it has not expired; otherwise the
    // resolver is asked first.
    const TrackFileUrlPtr entry =
        TrackUrlManager::getTrackFileUrlWith_onArray(TrackUrlManager::KindDownload, track->arrayTrackFileUrl);
    if (entry && !entry->url.isEmpty() && !entry->isUrlExpire()) {
        delayCallDownload();
        return;
    }
    // The lookup answers for the track it was asked for; a later start
    // cancels it, so the action always belongs to the current track.
    // A tone the server has no address for is a failed download; the
    // resolver has told the user already.
    m_resolver->doGetTrackUrl_target_action_type(track, plat::Action::of(this, &DownUtil::delayCallDownload),
                                                 TrackUrlManager::RequestDownload,
                                                 plat::Action(this, [this] { fail(QString()); }));
}

void DownUtil::delayCallDownload()
{
    if (!m_track)
        return;
    const TrackFileUrlPtr entry =
        TrackUrlManager::getTrackFileUrlWith_onArray(TrackUrlManager::KindDownload, m_track->arrayTrackFileUrl);
    if (!entry || entry->url.isEmpty()) {
        fail(kDownloadFailed);
        return;
    }
    QNetworkRequest request{QUrl(entry->url)};
    // Lengths and progress are counted in the bytes of the file itself.
    request.setRawHeader("Accept-Encoding", "identity");
    // Until onResponse has accepted the headers, onData leaves the body unread, so an error page
    // is never written to the part file.
    m_accepted = false;
    QNetworkReply* reply = plat::Network::manager()->get(request);
    m_connection = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &DownUtil::onResponse);
    connect(reply, &QNetworkReply::readyRead, this, &DownUtil::onData);
    connect(reply, &QNetworkReply::finished, this, &DownUtil::onFinished);
    TrackUrlManager::startStatisticsFor(m_track->arrayTrackFileUrl);
}

void DownUtil::onResponse()
{
    QNetworkReply* reply = m_connection.data();
    if (!reply || sender() != reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400 && reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        return; // followed by the network layer
    // doStartDownload sets m_curPgrVal to 0, so a 206 as the first answer is refused.
    const bool hasRange = reply->hasRawHeader("Content-Range");
    // Only a whole file, or the rest of one this connection already began.
    if (status != 200 && !(status == 206 && hasRange && m_curPgrVal > 0)) {
        fail(kDownloadFailed);
        return;
    }
    bool known = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&known);
    // The length is required because onFinished judges completeness by it. It is compared alone
    // before it is added, so that a huge value cannot overflow the sum.
    if (!known || length <= 0 || length > kMaxDownloadBytes || m_curPgrVal + length > kMaxDownloadBytes) {
        fail(kDownloadFailed);
        return;
    }
    if (!acceptedContentType(reply->rawHeader("Content-Type"))) {
        fail(QStringLiteral("文件不存在"));
        return;
    }
    m_accepted = true;
    if (DownUtilDelegate* d = m_delegate.get())
        d->downUtilDataDownloadStared();
    // The delegate may have cancelled or started a download during the call; this reply then no
    // longer counts, and the part file may belong to another transfer.
    if (m_connection != reply)
        return;
    if (hasRange) {
        // The rest goes on at the end of the temporary file.
        m_totalSize = qint32(m_curPgrVal + length);
        if (!m_partFile.isOpen() && !openPartFile())
            fail(kDownloadFailed);
        return;
    }
    if (m_curPgrVal > 0)
        ShellHooks::instance()->showLoading_noticeDetail_autoHidde(
            false, QStringLiteral("当前文件不支持断点续传，请重新开始下载!"), true);
    // The server sends the whole file again, so counting starts over and openPartFile throws away
    // the bytes written so far.
    m_curPgrVal = 0;
    m_totalSize = qint32(length);
    if (!openPartFile())
        fail(kDownloadFailed);
}

bool DownUtil::openPartFile()
{
    // Also closes the file, which must not be open when it is given a new name.
    discardPartFile();
    const QString path = plat::Paths::safeChild(Global::getDocumentFile(), m_fileSavePath + kPartSuffix);
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    m_partFile.setFileName(path);
    return m_partFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool DownUtil::commitPartFile(const QString& path)
{
    // On the disk before the rename, so a crash leaves the old tone or the new one.
    const bool written = m_partFile.flush() && ::fdatasync(m_partFile.handle()) == 0;
    m_partFile.close();
    // rename(2) replaces an older tone in one step; QFile::rename would not replace it.
    const QByteArray from = QFile::encodeName(m_partFile.fileName());
    if (!written || std::rename(from.constData(), QFile::encodeName(path).constData()) != 0) {
        // Only the part file goes; an older tone under the final name stays.
        discardPartFile();
        return false;
    }
    // An empty name stands for no part file, which is what discardPartFile tests.
    m_partFile.setFileName(QString());
    return true;
}

void DownUtil::discardPartFile()
{
    if (m_partFile.fileName().isEmpty())
        return;
    m_partFile.close();
    m_partFile.remove();
    m_partFile.setFileName(QString());
}

void DownUtil::onData()
{
    QNetworkReply* reply = m_connection.data();
    if (!reply || sender() != reply || !m_accepted)
        return;
    // Allocated with the first data and used again for later transfers.
    if (m_readBuffer.isEmpty())
        m_readBuffer.resize(kReadBufferBytes);
    bool received = false;
    for (;;) {
        const qint64 count = reply->read(m_readBuffer.data(), m_readBuffer.size());
        if (count <= 0)
            break;
        // Checked before writing, so the part file does not grow past the announced length: with
        // 900 of 1000 bytes held, a chunk of 200 fails the download.
        if (m_curPgrVal + count > m_totalSize || m_partFile.write(m_readBuffer.constData(), count) != count) {
            fail(kDownloadFailed);
            return;
        }
        m_curPgrVal += qint32(count);
        received = true;
    }
    if (!received)
        return;
    // One report for each call, however many chunks the loop has read.
    if (DownUtilDelegate* d = m_delegate.get())
        d->downUtilDataReceiveingData_total(double(m_curPgrVal / 1024), double(m_totalSize / 1024));
}

void DownUtil::onFinished()
{
    QNetworkReply* reply = m_connection.data();
    if (!reply || sender() != reply)
        return;
    // The end can arrive with bytes still unread. Called directly from this slot, onData still
    // sees the reply as sender(), so its check passes.
    if (m_accepted && reply->bytesAvailable() > 0)
        onData();
    // onData may have failed, or its report may have led to another download; the outcome has then
    // been dealt with.
    if (m_connection != reply)
        return;
    // Must be worked out before dropConnection, which clears m_accepted.
    const bool transferOk = reply->error() == QNetworkReply::NoError && m_accepted;
    dropConnection();
    // A body shorter than announced is a broken transfer, not a file.
    if (!transferOk || m_curPgrVal == 0 || m_curPgrVal != m_totalSize) {
        fail(kDownloadFailed);
        return;
    }
    const QString path = plat::Paths::safeChild(Global::getDocumentFile(), m_fileSavePath);
    if (path.isEmpty() || !commitPartFile(path)) {
        fail(kDownloadFailed);
        return;
    }
    if (!Global::isDebVersion())
        Global::addSkipBackupAttributeToItemAtURL(path);
    // Reported last, as the delegate may start the next download at once, which resets the fields
    // used above.
    if (DownUtilDelegate* d = m_delegate.get())
        d->downUtilDataDownloadFinished();
}

void DownUtil::fail(const QString& message)
{
    // Cleaning up comes before the report: a delegate that starts a new download from it would
    // otherwise lose that one's connection and part file. An empty message means the user has been
    // told already.
    dropConnection();
    discardPartFile();
    if (DownUtilDelegate* d = m_delegate.get())
        d->downUtilDataDownloadFailed(message);
}

void DownUtil::dropConnection()
{
    m_accepted = false;
    if (QNetworkReply* reply = m_connection.data()) {
        // Cleared first, so that the handlers no longer take this reply for the current one. The
        // reply is also the context of the queued call, which is dropped if the reply is destroyed
        // earlier.
        m_connection.clear();
        reply->disconnect(this);
        // Not inside the reply's own signal: abort on the next turn.
        QMetaObject::invokeMethod(reply, [reply] {
            plat::Network::abort(reply);
            reply->deleteLater();
        }, Qt::QueuedConnection);
    }
}

void DownUtil::doCancelDownload()
{
    // A lookup still under way would otherwise start the transfer after the cancel. The delegate
    // gets no report, and m_track and the counters stay, so getDownProress still answers.
    m_resolver->cancelLookup();
    dropConnection();
    discardPartFile();
}

void DownUtil::deleteDownTrack(const TrackInfoPtr& track)
{
    if (!track)
        return;
    // Stopped first, or a transfer of the same tone could put the file back after its removal.
    if (m_track && m_track->trkID == track->trkID)
        doCancelDownload();
    const QString path = getTrkFilePath(track);
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

QString DownUtil::getTrkUrl_isRing(bool) const
{
    if (!m_track)
        return {};
    // The expiry is not checked here, so the address may be out of date.
    const TrackFileUrlPtr entry =
        TrackUrlManager::getTrackFileUrlWith_onArray(TrackUrlManager::KindDownload, m_track->arrayTrackFileUrl);
    return entry ? entry->url : QString();
}

QString DownUtil::getTrkUrl_isRing_source(bool isRing, int) const
{
    return getTrkUrl_isRing(isRing);
}

QString DownUtil::progressFolder()
{
    return plat::Paths::caches() + QStringLiteral("/VornKepSetup_Caches/Pgr");
}

namespace {

// What a folder holds (broken links left out, as a look-up would find them).
QSet<QString> entryNames(const QString& folder)
{
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

void DownUtil::removeTrackCache(const QList<TrackInfoPtr>& records)
{
    // Read at every start: each folder is listed once rather than each
    // record's files looked up one by one.
    const QString progress = progressFolder();
    const QSet<QString> files = entryNames(Global::getDocumentFile());
    const QSet<QString> partFiles = entryNames(progress);
    for (const TrackInfoPtr& record : records) {
        if (!record)
            continue;
        const QString name = getDownFileName_isRing(record, true);
        // The name trackFilePath gives the file in its folder.
        const QString fileName = plat::Paths::safeName(name);
        // The file on disk decides, whatever the record says: if it exists, the record becomes
        // finished and only its leftover progress files are deleted. A finished record without a
        // file goes back to paused at 0; other records are left as they are.
        if (!fileName.isEmpty() && files.contains(fileName)) {
            record->downloadStatus = TrackInfo::DownFinished;
            for (const QString& part : {name + QStringLiteral(".td"), name + QStringLiteral(".td.pgr")})
                if (partFiles.contains(part))
                    QFile::remove(progress + u'/' + part);
        } else if (record->downloadStatus == TrackInfo::DownFinished) {
            record->downloadStatus = TrackInfo::DownPaused;
            record->downloadProgress = 0;
        }
    }
}

QString DownUtil::doMoveRecordFile_newFileName_recordID(const QString& source, const QString& newName,
                                                        const QString& recordID)
{
    QFile in(source);
    // Opened before the target is removed, so the content can still be read if both are the same
    // file. The source is not deleted.
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return {};
    const QString folder = plat::Paths::safeChild(Global::getDocumentFile() + QStringLiteral("/Record"), recordID);
    const QString name = plat::Paths::safeName(newName, 100);
    if (folder.isEmpty() || name.isEmpty() || !QDir().mkpath(folder))
        return {};
    // The new name takes the source's suffix: demo for a source a.wav gives demo.wav.
    const QString target = plat::Paths::safeChild(folder, name + u'.' + QFileInfo(source).suffix());
    if (target.isEmpty())
        return {};
    QFile::remove(target);
    return plat::AtomicFile::write(target, in.readAll()) ? target : QString();
}

QVariantMap DownUtil::getDownProressOnTrk(const TrackInfoPtr& track)
{
    const QVariantMap stored =
        plat::PropertyList::readFile(QStringLiteral("%1/%2.td.pgr").arg(progressFolder(), getDownFileName_isRing(track, true)))
            .toMap();
    if (!stored.isEmpty())
        return stored;
    // Nothing stored reads as 0 of 0, which getDownProress turns into 0.0%.
    return QVariantMap{{QStringLiteral("point"), QStringLiteral("0")}, {QStringLiteral("totalsize"), QStringLiteral("0")}};
}

QString DownUtil::getDownProress(const TrackInfoPtr& track) const
{
    // Only the downloader's own track has a progress text; for others it is empty.
    if (!m_track || !track || track->trkID != m_track->trkID)
        return {};
    // Once the length is known the live counters are used: 250 of 1000 bytes gives 25.0%. Before
    // that the stored progress is read.
    if (m_totalSize > 0)
        return QString::asprintf("%0.1f%%", double(m_curPgrVal) / double(m_totalSize) * 100.0);
    const QVariantMap stored = getDownProressOnTrk(track);
    const double total = stored.value(QStringLiteral("totalsize")).toDouble();
    if (total <= 0)
        return QStringLiteral("0.0%");
    return QString::asprintf("%0.1f%%", stored.value(QStringLiteral("point")).toDouble() / total * 100.0);
}

void DownUtil::doCancelDowned_ring(const TrackInfoPtr& track, bool isRing)
{
    // Looks in the caches folder, not in the document folder where onFinished puts the tones.
    const QString path = plat::Paths::safeChild(plat::Paths::caches(), getDownFileName_isRing(track, isRing));
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}
