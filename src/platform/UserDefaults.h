#pragma once

#include <QString>
#include <QVariant>

namespace plat {

// The per-application key-value store: a binary plist under
// Library/Preferences. Absent keys read as an invalid QVariant, so callers can
// tell absent from NO. Every change is written through atomically; an
// unreadable file is kept aside as "<name>.bad" and the store starts empty.
// Thread-safe.
class UserDefaults
{
public:
    static QString filePath();

    static QVariant value(const QString& key);
    static bool contains(const QString& key);
    static void setValue(const QString& key, const QVariant& value);
    static void remove(const QString& key);
    // Typed reads with the caller's default for an absent key.
    static bool boolValue(const QString& key, bool absent = false);
    static QString stringValue(const QString& key);
    // Writes the store when an earlier write failed; true when it is on disk.
    static bool synchronize();
    // Forgets the loaded store (for example after Paths::setHome).
    static void reload();
};

} // namespace plat
