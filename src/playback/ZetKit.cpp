/*
 * Hashes text and builds cache paths by plain joining under the platform's caches folder. Each URL
 * form wraps the path of its string counterpart, so both name the same place: folder a and file b
 * give caches/a/b.
 */
#include "playback/ZetKit.h"

#include "platform/Crypto.h"
#include "platform/Paths.h"

QString ZetKit::getMD5(const QString& text)
{
    return plat::Crypto::md5HexUpper(text.toUtf8());
}

QString ZetKit::cacheDirectory(const QString& name)
{
    return QStringLiteral("%1/%2").arg(plat::Paths::caches(), name);
}

QUrl ZetKit::cacheURL(const QString& name)
{
    return QUrl::fromLocalFile(cacheDirectory(name));
}

QString ZetKit::cacheFilePath_InDirectory(const QString& file, const QString& folder)
{
    return QStringLiteral("%1/%2/%3").arg(plat::Paths::caches(), folder, file);
}

QUrl ZetKit::cacheURL_InDirectory(const QString& file, const QString& folder)
{
    return QUrl::fromLocalFile(cacheFilePath_InDirectory(file, folder));
}
