/*
 * Answers questions about the phone from three layers: overrides first, then the profile file,
 * then the defaults. loadLocked reads the file on first need and merges it over the defaults into
 * the cache; the named accessors go through get, which looks in the overrides before the cache.
 * One mutex guards this shared state. setFile and reload drop the cache, so the next question
 * reads the file again.
 */
#include "platform/DeviceProfile.h"

#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QMutex>
#include <QUuid>
#include <optional>

namespace plat {

namespace {

// Guards the three variables below. It is not recursive, so code holding it must not call get,
// values or an accessor.
QMutex mutex;
QString fileOverride;
std::optional<QVariantMap> cached;
QVariantMap overrides;

const QString vendorIdKey = QStringLiteral("vendorId");

// The phone's vendor identifier when its profile names none: made once and
// kept in the data folder, so every request and every start carries the same.
QString keptVendorId()
{
    const QString path = Paths::home() + QStringLiteral("/vendor.plist");
    const QString kept = PropertyList::readFile(path).toMap().value(vendorIdKey).toString();
    // A file without a usable identifier gives an empty string here, and a new one is made.
    if (!kept.isEmpty())
        return kept;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    PropertyList::writeFile(path, QVariantMap{{vendorIdKey, made}});
    return made;
}

// Call with the mutex held. A file holding a map is laid over the defaults, and a missing file at
// the standard path is created from them. A file that holds something else, or a missing one named
// by setFile, is left alone and the defaults serve.
QVariantMap loadLocked()
{
    QVariantMap values = DeviceProfile::defaults();
    const QString path = fileOverride.isEmpty() ? Paths::profileFile() : fileOverride;
    const QVariant read = PropertyList::readFile(path);
    if (read.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = read.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            values.insert(it.key(), it.value());
    } else if (fileOverride.isEmpty() && !QFileInfo::exists(path)) {
        // Added before the write, so the new profile names the same identifier as vendor.plist and
        // a deleted profile comes back with it.
        values.insert(vendorIdKey, keptVendorId());
        PropertyList::writeFile(path, values);
    }
    // Covers a profile that leaves the key out or blank; that file is not changed.
    if (values.value(vendorIdKey).toString().isEmpty())
        values.insert(vendorIdKey, keptVendorId());
    return values;
}

QVariant get(const char* key)
{
    QMutexLocker lock(&mutex);
    const QString k = QString::fromLatin1(key);
    // Tests for the key, not its value, so an override of false or an empty string still wins.
    if (overrides.contains(k))
        return overrides.value(k);
    if (!cached)
        cached = loadLocked();
    // An unknown key gives an invalid QVariant, which the accessors turn into an empty string, 0
    // or false.
    return cached->value(k);
}

} // namespace

void DeviceProfile::setFile(const QString& path)
{
    QMutexLocker lock(&mutex);
    fileOverride = path;
    // Overrides stay in force; reload clears them but keeps the path set here.
    cached.reset();
}

void DeviceProfile::setValue(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&mutex);
    if (value.isValid())
        overrides.insert(key, value);
    else
        overrides.remove(key);
}

void DeviceProfile::reload()
{
    QMutexLocker lock(&mutex);
    cached.reset();
    overrides.clear();
}

QVariantMap DeviceProfile::values()
{
    QMutexLocker lock(&mutex);
    if (!cached)
        cached = loadLocked();
    // Merging into a copy keeps overrides out of the cache, so removing one brings the file's
    // value back.
    QVariantMap all = *cached;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

QVariantMap DeviceProfile::defaults()
{
    // vendorId is absent here, which lets loadLocked notice that the file named none.
    return {
        {QStringLiteral("systemVersion"), QStringLiteral("7.0")},
        {QStringLiteral("model"), QStringLiteral("iPhone")},
        {QStringLiteral("hardwareModel"), QStringLiteral("iPhone5,2")},
        {QStringLiteral("screenHeight"), 480},
        {QStringLiteral("mcc"), QStringLiteral("460")},
        {QStringLiteral("mnc"), QStringLiteral("00")},
        {QStringLiteral("phoneNumber"), QString()},
        {QStringLiteral("imsi"), QStringLiteral("460001234567890")},
        {QStringLiteral("macAddress"), QStringLiteral("02:1A:2B:3C:4D:5E")},
        {QStringLiteral("jailbroken"), true},
        {QStringLiteral("pushBehaviour"), QStringLiteral("deliver")},
        {QStringLiteral("pushToken"), QStringLiteral("5f1c7a0e9b3d4c2a8e6f1b0d7c9a3e5f2b4d6c8a0e1f3b5d7c9a2e4f6b8d0c1a")},
        {QStringLiteral("camera"), false},
        {QStringLiteral("messagingApp"), true},
        {QStringLiteral("messagingAppApi"), true},
        {QStringLiteral("network"), QStringLiteral("auto")},
        {QStringLiteral("audioRoute"), QStringLiteral("Speaker")},
    };
}

QString DeviceProfile::systemVersion() { return get("systemVersion").toString(); }
QString DeviceProfile::model() { return get("model").toString(); }
QString DeviceProfile::hardwareModel() { return get("hardwareModel").toString(); }
// Only an exact 568 is kept; 600 or text that is no number gives 480.
int DeviceProfile::screenHeight() { return get("screenHeight").toInt() == 568 ? 568 : 480; }
QString DeviceProfile::mobileCountryCode() { return get("mcc").toString(); }
QString DeviceProfile::mobileNetworkCode() { return get("mnc").toString(); }
QString DeviceProfile::phoneNumber() { return get("phoneNumber").toString(); }
QString DeviceProfile::imsi() { return get("imsi").toString(); }
QString DeviceProfile::macAddress() { return get("macAddress").toString(); }
QString DeviceProfile::vendorId() { return get("vendorId").toString(); }
bool DeviceProfile::jailbroken() { return get("jailbroken").toBool(); }
QString DeviceProfile::pushBehaviour() { return get("pushBehaviour").toString(); }
QString DeviceProfile::pushToken() { return get("pushToken").toString(); }
bool DeviceProfile::hasCamera() { return get("camera").toBool(); }
bool DeviceProfile::messagingAppInstalled() { return get("messagingApp").toBool(); }
QString DeviceProfile::networkKind() { return get("network").toString(); }
QString DeviceProfile::audioRoute() { return get("audioRoute").toString(); }

} // namespace plat
