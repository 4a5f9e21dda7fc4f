/*
 * Keeps a map of values in memory and writes the whole of it to a binary plist when it changes.
 * loaded() reads the file on first use, and both it and write() count on the caller holding the
 * mutex. dirty marks a store whose last write failed, so that a later setValue() or synchronize()
 * writes it again. A key missing from the store falls back to the system values.
 */
#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/DeviceProfile.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QMutex>
#include <optional>

namespace plat {

namespace {

QMutex mutex;
std::optional<QVariantMap> store;
bool dirty = false;

QVariantMap& loaded()
{
    if (!store) {
        const QString path = UserDefaults::filePath();
        // Set before the file is read, so a missing or unreadable file leaves an empty store and
        // is not tried again until reload().
        store = QVariantMap();
        if (QFileInfo::exists(path)) {
            const QVariant read = PropertyList::readFile(path);
            if (read.typeId() == QMetaType::QVariantMap)
                store = read.toMap();
            else
                AtomicFile::keepAside(path);
        }
    }
    return *store;
}

bool write()
{
    dirty = !PropertyList::writeFile(UserDefaults::filePath(), *store, PropertyList::Format::Binary);
    return !dirty;
}

// Values the system keeps for every application.
QVariant systemValue(const QString& key)
{
    if (key == QStringLiteral("AppleLanguages"))
        return QVariantList{QStringLiteral("zh-Hans"), QStringLiteral("en")};
    if (key == QStringLiteral("SBFormattedPhoneNumber")) {
        const QString number = DeviceProfile::phoneNumber();
        return number.isEmpty() ? QVariant() : QVariant(number);
    }
    return {};
}

} // namespace

QString UserDefaults::filePath()
{
    return Paths::library() + QStringLiteral("/Preferences/ringclient.plist");
}

QVariant UserDefaults::value(const QString& key)
{
    {
        QMutexLocker lock(&mutex);
        const QVariantMap& map = loaded();
        auto it = map.constFind(key);
        if (it != map.constEnd())
            return it.value();
    }
    // A stored value hides the system's one, and removing it brings the system's back.
    return systemValue(key);
}

bool UserDefaults::contains(const QString& key)
{
    return value(key).isValid();
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    if (key.isEmpty())
        return;
    if (!value.isValid() || value.isNull()) {
        // remove() locks the mutex itself and the mutex is not recursive, so this has to come
        // before the lock below.
        remove(key);
        return;
    }
    QMutexLocker lock(&mutex);
    // The test below compares types as well, because an int 1 and a double 1.0 can be equal as
    // QVariants.
    QVariantMap& map = loaded();
    // The same value again (the launch passes some stored ones back): no rewrite.
    if (const auto it = map.constFind(key);
        !dirty && it != map.constEnd() && it->typeId() == value.typeId() && *it == value)
        return;
    map.insert(key, value);
    write();
}

void UserDefaults::remove(const QString& key)
{
    QMutexLocker lock(&mutex);
    if (loaded().remove(key))
        write();
}

bool UserDefaults::boolValue(const QString& key, bool absent)
{
    const QVariant v = value(key);
    return v.isValid() ? v.toBool() : absent;
}

QString UserDefaults::stringValue(const QString& key)
{
    return value(key).toString();
}

bool UserDefaults::synchronize()
{
    QMutexLocker lock(&mutex);
    loaded();
    return dirty ? write() : true;
}

void UserDefaults::reload()
{
    QMutexLocker lock(&mutex);
    store.reset();
    dirty = false;
}

} // namespace plat
