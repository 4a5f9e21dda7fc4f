#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// File lists by extension, sizes, removal, calendar differences and the
// freshness test of the reply cache. A relative path names a place inside the
// Caches folder; the process's current folder is never changed.
class FileDateUtil
{
public:
    FileDateUtil() = delete;

    // Creates the folder when missing; every path below it (any depth) with
    // that extension (without the dot); empty when there is none.
    static QStringList getAllFileName_regexName(const QString& folder, const QString& extension);
    static QStringList getAllFileName_regexNames(const QString& folder, const QStringList& extensions);
    static qint64 getFileSizeWithPath(const QString& path);
    static qint64 getDirSize(const QString& folder);
    static qint64 getAllFileSize_regexNames(const QString& folder, const QStringList& extensions);
    // True when at least one such file was found.
    static bool removeAllFile_regexNames(const QString& folder, const QStringList& extensions);
    static bool removeFileWithPath(const QString& path);
    static void createDirectory(const QString& path);
    static qint64 compDateWithSecond_endDate(const QDateTime& start, const QDateTime& end);
    static qint64 compDateWithMinute_endDate(const QDateTime& start, const QDateTime& end);
    static qint64 compDateWithDay_endDate(const QDateTime& start, const QDateTime& end);
    // True when the file is missing or has no modification date, or was
    // modified one whole second or more before the reference date.
    static bool isNeedRefreshCacheData_refDate(const QString& file, const QDateTime& reference);

    // A relative path taken inside the Caches folder.
    static QString absolute(const QString& path);
};
