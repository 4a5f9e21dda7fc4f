/*
 * Derives the program's paths from one root, home(), which is worked out afresh on each call:
 * setHome() moves later results but not strings already handed out. The override of that root is
 * the only shared state, guarded by a mutex. safeChild() chains safeName() and isInside() to turn
 * outside text into a path below a given folder. Paths are only computed here; no folder is
 * created.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace plat {

namespace {

QMutex homeMutex;
QString homeDir;

} // namespace

void Paths::setHome(const QString& dir)
{
    QMutexLocker lock(&homeMutex);
    // Made absolute at once, so a later change of working directory does not move the root. The
    // empty string stands for "no override" in home().
    homeDir = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
}

QString Paths::home()
{
    {
        QMutexLocker lock(&homeMutex);
        if (!homeDir.isEmpty())
            return homeDir;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/ringclient");
}

QString Paths::sandbox() { return home() + QStringLiteral("/sandbox"); }
QString Paths::device() { return home() + QStringLiteral("/device"); }
QString Paths::documents() { return sandbox() + QStringLiteral("/Documents"); }
QString Paths::library() { return sandbox() + QStringLiteral("/Library"); }
QString Paths::caches() { return library() + QStringLiteral("/Caches"); }
QString Paths::tmp() { return sandbox() + QStringLiteral("/tmp"); }
QString Paths::bundle() { return sandbox() + QStringLiteral("/ringclient.app"); }
QString Paths::settingsFile() { return home() + QStringLiteral("/settings.plist"); }
QString Paths::profileFile() { return home() + QStringLiteral("/profile.plist"); }

QString Paths::safeName(const QString& name, int maxLength)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            out.append(u'_');
        else
            out.append(c);
    }
    if (out.size() > maxLength) {
        out.truncate(maxLength);
        // Do not leave half a surrogate pair behind.
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
    }
    // Tested after the cut, because shortening can itself produce a refused name: "..a" with
    // maxLength 2 becomes "..".
    if (out.trimmed().isEmpty() || out == QStringLiteral(".") || out == QStringLiteral(".."))
        return {};
    return out;
}

QString Paths::safeChild(const QString& folder, const QString& name)
{
    const QString safe = safeName(name);
    if (safe.isEmpty())
        return {};
    const QString path = QDir::cleanPath(folder + u'/' + safe);
    // isInside() also accepts the folder itself, so equality is refused separately: a child must
    // lie at least one level down.
    if (!isInside(path, folder) || QDir::cleanPath(folder) == path)
        return {};
    return path;
}

bool Paths::isInside(const QString& path, const QString& folder)
{
    const QString p = QDir::cleanPath(QDir(path).absolutePath());
    const QString f = QDir::cleanPath(QDir(folder).absolutePath());
    // The trailing slash keeps siblings out: "/a/bc" does not start with "/a/b/", so it is not
    // inside "/a/b". The root folder already ends in a slash and gets no second one.
    return p == f || p.startsWith(f.endsWith(u'/') ? f : f + u'/');
}

QString Paths::deviceFile(const QString& phonePath)
{
    // An absolute phone path yields a double slash at the join, which cleanPath() folds into one.
    return QDir::cleanPath(device() + u'/' + phonePath);
}

QString Paths::ringtoneFolder() { return deviceFile(QStringLiteral("/User/Media/iTunes_Control/Ringtones")); }
QString Paths::ringtoneIndexFile() { return deviceFile(QStringLiteral("/User/Media/iTunes_Control/iTunes/Ringtones.plist")); }
QString Paths::systemPreferencesFile()
{
    return deviceFile(QStringLiteral("/User/Library/Preferences/com.apple.springboard.plist"));
}
QString Paths::addressBookDatabase()
{
    return deviceFile(QStringLiteral("/var/mobile/Library/AddressBook/AddressBook.sqlitedb"));
}
QString Paths::callHistoryDatabase()
{
    return deviceFile(QStringLiteral("/var/wireless/Library/CallHistory/call_history.db"));
}

QString Paths::photoAlbumFolder()
{
    return deviceFile(QStringLiteral("/User/Media/DCIM/100APPLE"));
}

} // namespace plat
