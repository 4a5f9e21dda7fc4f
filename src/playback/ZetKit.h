#pragma once

#include <QString>
#include <QUrl>

// Name hashing and the cache folders of the streaming cache.
class ZetKit
{
public:
    // MD5 of the text's UTF-8 bytes, 32 upper-case hexadecimal digits.
    static QString getMD5(const QString& text);
    static QString cacheDirectory(const QString& name);
    static QUrl cacheURL(const QString& name);
    static QString cacheFilePath_InDirectory(const QString& file, const QString& folder);
    static QUrl cacheURL_InDirectory(const QString& file, const QString& folder);
};
