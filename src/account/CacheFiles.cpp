/*
 * Measures and clears what counts as cache: the reply folder, the downloads of one type and the
 * CRBT work folder. clear spares downloads in use as ringtones and the files that the user's DIY
 * works refer to.
 */
#include "account/CacheFiles.h"

#include "core/CMDHelper.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/TrackInfo.h"
#include "ringtones/RingtonesManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Passed as the list type by both sizeInKB and clear, so they look at the same downloads.
constexpr int kCrbtDownloads = 3;

// A download the user made a ringtone of is theirs, not cache.
bool isInstalled(const TrackInfoPtr& track)
{
    return RingtonesManager::isRingtone(RingtonesManager::newRingFileName_recordID(track->trkID, QString()));
}

// Paths are made absolute to match the directory entries that clear compares them with.
QSet<QString> diyFiles()
{
    QSet<QString> files;
    for (const TrackInfoPtr& work : LocalRecordManager::getDIYList())
        for (const QString& path : {work->targetFilePath, work->targetMp3FilePath, work->trkSysFilePath})
            if (!path.isEmpty())
                files.insert(QFileInfo(path).absoluteFilePath());
    return files;
}

} // namespace

QString CacheFiles::replyCacheFolder()
{
    return CMDHelper::cacheFolder();
}

QString CacheFiles::crbtWorkFolder()
{
    return Global::getDocumentFile() + QStringLiteral("/Record/CRBT");
}

// Includes the items that clear keeps, so the result need not be 0 after clearing.
double CacheFiles::sizeInKB()
{
    double kb = Global::fileSize(replyCacheFolder()) / 1024.0;
    for (const TrackInfoPtr& track : LocalRecordManager::getDownListWithType(kCrbtDownloads))
        kb += track->trkSize / 1024.0;
    kb += Global::fileSize(crbtWorkFolder()) / 1024.0;
    return kb;
}

// 1024 still reads "1024.00K"; 1536 becomes "1.50M".
QString CacheFiles::sizeText(double kb)
{
    if (kb <= 0)
        return QStringLiteral("0.0K");
    if (kb <= 1024)
        return QString::asprintf("%.2fK", kb);
    return QString::asprintf("%.2fM", kb / 1024);
}

void CacheFiles::clear()
{
    // Removal errors are ignored: the row shows the cleared state anyway.
    QDir(replyCacheFolder()).removeRecursively();

    QList<TrackInfoPtr> downloads;
    for (const TrackInfoPtr& track : LocalRecordManager::getDownListWithType(kCrbtDownloads))
        if (!isInstalled(track))
            downloads.append(track);
    if (!downloads.isEmpty())
        LocalRecordManager::doRmTrksDown(downloads);

    const QSet<QString> keep = diyFiles();
    const QDir work(crbtWorkFolder());
    bool kept = false;
    for (const QFileInfo& entry : work.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (keep.contains(entry.absoluteFilePath())) {
            kept = true;
            continue;
        }
        // isDir() follows links, so a link to a folder is removed as a file; recursing would
        // delete the contents of its target.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    // rmdir removes only an empty folder, so leftovers that could not be deleted keep it in place.
    if (!kept)
        QDir().rmdir(work.absolutePath());
}
