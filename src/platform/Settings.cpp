#include "Settings.h"

#include "AtomicFile.h"
#include "Paths.h"
#include "PropertyList.h"

#include <QFileInfo>
#include <QMutex>
#include <optional>

namespace plat {

namespace {

QMutex mutex;
std::optional<QVariantMap> cached;
QVariantMap overrides;

QVariantMap load()
{
    const QString path = Paths::settingsFile();
    if (!QFileInfo::exists(path)) {
        const QVariantMap values = Settings::defaults();
        PropertyList::writeFile(path, values);
        return values;
    }
    const QVariant stored = PropertyList::readFile(path);
    if (stored.typeId() != QMetaType::QVariantMap) {
        // Keep the unreadable file for the user; run with the defaults.
        AtomicFile::keepAside(path);
        const QVariantMap values = Settings::defaults();
        PropertyList::writeFile(path, values);
        return values;
    }
    return Settings::readFile(path);
}

} // namespace

QVariantMap Settings::defaults()
{
    return {
        {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), QStringLiteral("8808")},
        {QStringLiteral("appid"), QStringLiteral("10000001")},
        {QStringLiteral("signkey"), QStringLiteral("Rk7pQ2xZ")},
        {QStringLiteral("pwdkey"), QStringLiteral("Vk3mZ8qLw")},
        {QStringLiteral("portalkey"), QStringLiteral("Qm4xTr8vLp2sHd6Yb       ")},
        {QStringLiteral("portaliv"), QStringLiteral("Zt5w9Kc2")},
        {QStringLiteral("portalurl"), QStringLiteral("http://127.0.0.1:8808/login/PhoneMobileController/5abc?u=%@")},
        {QStringLiteral("wxappid"), QStringLiteral("wx0a1b2c3d4e5f6a7b")},
        {QStringLiteral("gaaccount"), QStringLiteral("UA-100000-01")},
        {QStringLiteral("reachhost"), QStringLiteral("www.baidu.com")},
        {QStringLiteral("updatekey"), QStringLiteral("QKbcgqtF+dKeyNn1BeuWdWNJo3EEhPVFr09805FYTQI=")},
        {QStringLiteral("webhosts"), QString()},
        {QStringLiteral("sharehost"), QStringLiteral("127.0.0.1:8808")},
        {QStringLiteral("siteurl"), QStringLiteral("http://127.0.0.1:8808/web/app.html")},
        {QStringLiteral("supportmail"), QStringLiteral("support@ringclient.example")},
        {QStringLiteral("supportqq"), QStringLiteral("800012345")},
        {QStringLiteral("supporttel"), QStringLiteral("4000012345")},
        {QStringLiteral("weibokey"), QStringLiteral("100000001")},
        {QStringLiteral("weibosecret"), QStringLiteral("0123456789abcdef0123456789abcdef")},
        {QStringLiteral("weibourl"), QString()},
        // The product's page named in share and SMS texts.
        {QStringLiteral("productweb"), QStringLiteral("http://ringclient.example.com/")},
    };
}

QVariantMap Settings::readFile(const QString& path)
{
    QVariantMap values = defaults();
    const QVariant stored = PropertyList::readFile(path);
    if (stored.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = stored.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            values.insert(it.key(), it.value().toString());
    }
    return values;
}

QString Settings::value(const QString& key)
{
    QMutexLocker lock(&mutex);
    if (overrides.contains(key))
        return overrides.value(key).toString();
    if (!cached)
        cached = load();
    return cached->value(key).toString();
}

void Settings::reload()
{
    QMutexLocker lock(&mutex);
    cached.reset();
}

void Settings::setOverride(const QString& key, const QString& value)
{
    QMutexLocker lock(&mutex);
    if (value.isEmpty())
        overrides.remove(key);
    else
        overrides.insert(key, value);
}

void Settings::clearOverrides()
{
    QMutexLocker lock(&mutex);
    overrides.clear();
}

} // namespace plat
