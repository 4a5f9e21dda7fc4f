/*
 * Answers a key from the bundle's Info.plist first, then from a built-in table. The file is read
 * again on each lookup, so nothing is cached between calls.
 */
#include "platform/Bundle.h"

#include "platform/Paths.h"
#include "platform/PropertyList.h"

namespace plat {

QVariant Bundle::infoValue(const QString& key)
{
    const QVariant info = PropertyList::readFile(path() + QStringLiteral("/Info.plist"));
    if (info.typeId() == QMetaType::QVariantMap && info.toMap().contains(key))
        return info.toMap().value(key);
    static const QVariantMap builtIn{
        {QStringLiteral("CFBundleVersion"), QStringLiteral("2.6.0")},
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.6.0")},
        {QStringLiteral("CFBundleDisplayName"), QStringLiteral("铃声工坊")},
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.ringclient.app")},
    };
    // A key found in neither place gives an invalid QVariant.
    return builtIn.value(key);
}

QString Bundle::path()
{
    return Paths::bundle();
}

} // namespace plat
