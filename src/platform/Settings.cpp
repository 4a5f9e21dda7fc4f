/*
 * Looks up string settings in two layers: this run's overrides first, then the settings file laid
 * over built-in defaults. The file is read at the first lookup and kept until reload. On top of
 * that, serverOrigin and address build URLs, so that an overridden server also applies to
 * addresses written out in full. One mutex guards both layers.
 */
#include "platform/Settings.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QMutex>
#include <optional>
#include <utility>

namespace plat {

namespace {

// Not recursive: code that runs with it held, load included, must not call value, reload or the
// override methods.
QMutex mutex;
std::optional<QVariantMap> cached;
QVariantMap overrides;

// Called with the mutex held; the Settings functions it uses, defaults and readFile, take no lock.
QVariantMap load()
{
    const QString path = Paths::settingsFile();
    // A first run writes the defaults out. The result of the write is not looked at, so the
    // defaults apply even when it fails.
    if (!QFileInfo::exists(path)) {
        const QVariantMap values = Settings::defaults();
        PropertyList::writeFile(path, values);
        return values;
    }
    const QVariant stored = PropertyList::readFile(path);
    // Covers bytes that are no property list as well as a list whose root is something other than
    // a dictionary.
    if (stored.typeId() != QMetaType::QVariantMap) {
        // Keep the unreadable file for the user; run with the defaults.
        AtomicFile::keepAside(path);
        const QVariantMap values = Settings::defaults();
        PropertyList::writeFile(path, values);
        return values;
    }
    // Reads the file once more, this time merged with the defaults and with its values turned into
    // strings.
    return Settings::readFile(path);
}

// The value the settings file holds (or its default), without this run's overrides.
QString fileValue(const QString& key)
{
    QMutexLocker lock(&mutex);
    if (!cached)
        cached = load();
    return cached->value(key).toString();
}

// An address split into its scheme ("http" when it names none), its
// authority (host, host:port or [v6]:port) and the rest (path, query).
struct AddressParts
{
    QString scheme;
    QString authority;
    QString rest;
};

AddressParts splitAddress(const QString& text)
{
    AddressParts parts{QStringLiteral("http"), QString(), QString()};
    qsizetype start = 0;
    if (const qsizetype mark = text.indexOf(QLatin1String("://")); mark > 0) {
        parts.scheme = text.left(mark).toLower();
        start = mark + 3;
    }
    qsizetype end = start;
    while (end < text.size() && text.at(end) != u'/' && text.at(end) != u'?' && text.at(end) != u'#')
        ++end;
    parts.authority = text.mid(start, end - start);
    parts.rest = text.mid(end);
    return parts;
}

// The host and port an authority names, the port by the scheme when it has none.
std::pair<QString, int> hostAndPort(const AddressParts& parts)
{
    const QString& authority = parts.authority;
    const qsizetype colon = authority.lastIndexOf(u':');
    const qsizetype bracket = authority.lastIndexOf(u']');
    bool ok = false;
    // A colon counts as the port's only after the closing bracket: in "[::1]:81" it stands at 5
    // and the bracket at 4, so the port is 81, while in "[::1]" the last colon is at 2 and there
    // is no port.
    const int port = colon > bracket ? authority.mid(colon + 1).toInt(&ok) : 0;
    QString host = colon > bracket ? authority.left(colon) : authority;
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    return {host.toLower(), ok ? port : (parts.scheme == QLatin1String("https") ? 443 : 80)};
}

} // namespace

QVariantMap Settings::defaults()
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 8808;
    const QString fromEnvironment = qEnvironmentVariable(defaultServerVariable);
    // splitServer leaves its outputs alone when it fails, so the built-in host and port survive
    // and the warning can print them.
    if (!fromEnvironment.isEmpty() && !splitServer(fromEnvironment, &host, &port))
        qWarning("%s is not HOST:PORT: the default server stays %s:%d", defaultServerVariable, qPrintable(host), port);
    return {
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), QString::number(port)},
        {QStringLiteral("appid"), QStringLiteral("10000001")},
        {QStringLiteral("signkey"), QStringLiteral("Rk7pQ2xZ")},
        {QStringLiteral("pwdkey"), QStringLiteral("Vk3mZ8qLw")},
        {QStringLiteral("portalkey"), QStringLiteral("Qm4xTr8vLp2sHd6Yb       ")},
        {QStringLiteral("portaliv"), QStringLiteral("Zt5w9Kc2")},
        {QStringLiteral("portalurl"), QStringLiteral("/login/PhoneMobileController/5abc?u=%@")},
        {QStringLiteral("wxappid"), QStringLiteral("wx0a1b2c3d4e5f6a7b")},
        {QStringLiteral("gaaccount"), QStringLiteral("UA-100000-01")},
        {QStringLiteral("reachhost"), QStringLiteral("www.baidu.com")},
        {QStringLiteral("updatekey"), QStringLiteral("QKbcgqtF+dKeyNn1BeuWdWNJo3EEhPVFr09805FYTQI=")},
        {QStringLiteral("webhosts"), QString()},
        {QStringLiteral("sharehost"), QString()},
        {QStringLiteral("siteurl"), QStringLiteral("/web/app.html")},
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

// Keys missing from the file keep their defaults, and keys without a default are taken over too.
// An unreadable file gives the plain defaults; nothing is written.
QVariantMap Settings::readFile(const QString& path)
{
    QVariantMap values = defaults();
    const QVariant stored = PropertyList::readFile(path);
    if (stored.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = stored.toMap();
        // Values become strings whatever their type in the file, so an integer 8808 reads as
        // "8808".
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            values.insert(it.key(), it.value().toString());
    }
    return values;
}

// An unknown key gives an empty string.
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
    // Overrides stay; the file is read again at the next lookup.
    cached.reset();
}

void Settings::setOverride(const QString& key, const QString& value)
{
    QMutexLocker lock(&mutex);
    // An empty value takes the override away, so a setting cannot be overridden to empty.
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

QString Settings::serverOrigin()
{
    const QString host = value(QStringLiteral("host"));
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    // Both arguments go in at once, so a percent sign in the host is not taken for a placeholder.
    return QStringLiteral("http://%1:%2").arg(shown, value(QStringLiteral("port")));
}

QString Settings::address(const QString& key)
{
    const QString text = value(key).trimmed();
    // An empty setting stands for the server itself, and a leading slash for a path on it.
    if (text.isEmpty() || text.startsWith(u'/'))
        return serverOrigin() + text;
    AddressParts parts = splitAddress(text);
    // Written before: the settings file's own server, which --server replaces
    // for this run. The rest is kept as written (a "%@" in it is no escape).
    const auto [host, port] = hostAndPort(parts);
    if (host == fileValue(QStringLiteral("host")).toLower() && port == fileValue(QStringLiteral("port")).toInt())
        return serverOrigin() + parts.rest;
    return parts.scheme + QStringLiteral("://") + parts.authority + parts.rest;
}

bool Settings::splitServer(const QString& text, QString* host, int* port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    bool ok = false;
    // The last colon separates the port, so "::1:80" gives "::1" and 80. Text without a colon, or
    // starting with its only one, fails through ok.
    const int number = colon > 0 ? text.mid(colon + 1).toInt(&ok) : 0;
    if (!ok || number <= 0 || number > 65535)
        return false;
    QString name = text.left(colon);
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    // Catches "[]:80", which has nothing left once the brackets are gone.
    if (name.isEmpty())
        return false;
    *host = name;
    *port = number;
    return true;
}

} // namespace plat
