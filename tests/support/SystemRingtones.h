#pragma once

#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QVariantMap>

namespace test {

// A property list file's dictionary; empty when the file holds none.
inline QVariantMap plist(const QString& path)
{
    return plat::PropertyList::readFile(path).toMap();
}

// The GUID under which the device's ringtone index lists a tone of that
// name; empty when none.
inline QString indexedGuid(const QString& name)
{
    const QVariantMap tones = plist(plat::Paths::ringtoneIndexFile()).value(QStringLiteral("Ringtones")).toMap();
    for (const QVariant& entry : tones)
        if (entry.toMap().value(QStringLiteral("Name")).toString() == name)
            return entry.toMap().value(QStringLiteral("GUID")).toString();
    return QString();
}

// The file name the device's ringtone index keeps a tone of that GUID
// under; empty when none.
inline QString indexedFile(const QString& guid)
{
    const QVariantMap tones = plist(plat::Paths::ringtoneIndexFile()).value(QStringLiteral("Ringtones")).toMap();
    for (auto it = tones.cbegin(); it != tones.cend(); ++it)
        if (it.value().toMap().value(QStringLiteral("GUID")).toString() == guid)
            return it.key();
    return QString();
}

// A value of the device's system preferences (which tone rings for a call,
// for an SMS ...).
inline QString preference(const QString& key)
{
    return plist(plat::Paths::systemPreferencesFile()).value(key).toString();
}

} // namespace test
