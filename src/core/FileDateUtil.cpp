/*
 * Lists, measures and deletes files, and compares dates. The path methods pass their argument
 * through absolute first, and the extension methods share one recursive walk, filesWithExtensions.
 * The size sum and the removal by extension take classLock, so neither sees the other half done;
 * the remaining methods run without it.
 */
#include "core/FileDateUtil.h"

#include "platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>

namespace {

// Held for the whole of the size sum and the removal by extension.
QMutex classLock;

QStringList filesWithExtensions(const QString& folder, const QStringList& extensions)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // suffix is the text after the last dot, compared with case: "a.tar.gz" matches "gz" but
        // "a.GZ" does not.
        if (extensions.contains(QFileInfo(path).suffix()))
            found.append(path);
    }
    return found;
}

} // namespace

QString FileDateUtil::absolute(const QString& path)
{
    // An empty path stays empty instead of turning into the Caches folder itself.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(plat::Paths::caches() + u'/' + path);
}

QStringList FileDateUtil::getAllFileName_regexName(const QString& folder, const QString& extension)
{
    return getAllFileName_regexNames(folder, {extension});
}

QStringList FileDateUtil::getAllFileName_regexNames(const QString& folder, const QStringList& extensions)
{
    const QString dir = absolute(folder);
    QDir().mkpath(dir);
    return filesWithExtensions(dir, extensions);
}

qint64 FileDateUtil::getFileSizeWithPath(const QString& path)
{
    const QFileInfo info(absolute(path));
    return info.exists() ? info.size() : 0;
}

qint64 FileDateUtil::getDirSize(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(absolute(folder), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

qint64 FileDateUtil::getAllFileSize_regexNames(const QString& folder, const QStringList& extensions)
{
    // The mutex is not recursive: a method holding it must not call another that takes it.
    QMutexLocker lock(&classLock);
    qint64 total = 0;
    for (const QString& path : filesWithExtensions(absolute(folder), extensions))
        total += QFileInfo(path).size();
    return total;
}

bool FileDateUtil::removeAllFile_regexNames(const QString& folder, const QStringList& extensions)
{
    QMutexLocker lock(&classLock);
    // The list is complete before the first removal, so the walk does not run over a folder this
    // loop is changing.
    const QStringList files = filesWithExtensions(absolute(folder), extensions);
    for (const QString& path : files)
        QFile::remove(path);
    return !files.isEmpty();
}

bool FileDateUtil::removeFileWithPath(const QString& path)
{
    const QString target = absolute(path);
    const QFileInfo info(target);
    // A link to a folder is removed as a link; its target stays.
    if (info.isDir() && !info.isSymLink())
        return QDir(target).removeRecursively();
    return QFile::remove(target);
}

void FileDateUtil::createDirectory(const QString& path)
{
    QDir().mkpath(absolute(path));
}

qint64 FileDateUtil::compDateWithSecond_endDate(const QDateTime& start, const QDateTime& end)
{
    // Division drops the fraction toward zero: 1999 ms gives 1, -1999 ms gives -1.
    return start.msecsTo(end) / 1000;
}

qint64 FileDateUtil::compDateWithMinute_endDate(const QDateTime& start, const QDateTime& end)
{
    return start.msecsTo(end) / 60000;
}

qint64 FileDateUtil::compDateWithDay_endDate(const QDateTime& start, const QDateTime& end)
{
    // Counts local calendar days, not 24-hour spans: 23:59 to 00:01 the next day is 1.
    return start.toLocalTime().date().daysTo(end.toLocalTime().date());
}

bool FileDateUtil::isNeedRefreshCacheData_refDate(const QString& file, const QDateTime& reference)
{
    const QFileInfo info(absolute(file));
    if (!info.exists())
        return true;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return true;
    // A file newer than the reference gives a negative difference and counts as fresh; one 999 ms
    // older is still fresh too.
    return modified.msecsTo(reference) >= 1000;
}
