/*
 * Splits a raw query string into percent-decoded pairs, kept in arrival order, and checks the
 * signature over them. parse fills the pairs that the lookups and verify read. Order matters:
 * verify joins the values as they arrived, so a client must sign them in the order it sends them.
 */
#include "server/CommandQuery.h"

#include "platform/Crypto.h"

#include <QSet>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString CommandQuery::percentDecode(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // A % without two hex digits after it stays as it is; "%41" gives 4 * 16 + 1 = 65, 'A'.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text.at(i + 1));
            const int lo = hexValue(text.at(i + 2));
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    // Decoded only once all bytes are gathered, since one character may span several escapes, as
    // in %C3%A9.
    return QString::fromUtf8(out);
}

CommandQuery CommandQuery::parse(const QByteArray& raw)
{
    CommandQuery query;
    for (qsizetype start = 0; start < raw.size();) {
        qsizetype end = raw.indexOf('&', start);
        if (end < 0)
            end = raw.size();
        const QByteArray part = raw.mid(start, end - start);
        start = end + 1;
        if (part.isEmpty())
            continue;
        // Empty pieces do not count towards the limit. The flag makes verify refuse the query
        // instead of judging a shortened one.
        if (query.m_pairs.size() == kMaxArguments) {
            query.m_tooMany = true;
            break;
        }
        // Only the first '=' splits: "a=b=c" gives a the value "b=c". Decoding comes later, so an
        // escaped & or = stays data.
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        query.m_pairs.append({percentDecode(key), percentDecode(value)});
    }
    return query;
}

QString CommandQuery::value(const QString& key) const
{
    for (const auto& [k, v] : m_pairs) {
        if (k == key)
            return v;
    }
    return {};
}

bool CommandQuery::has(const QString& key) const
{
    for (const auto& pair : m_pairs) {
        if (pair.first == key)
            return true;
    }
    return false;
}

// A repeated key keeps its last value here, while value() gives the first.
QVariantMap CommandQuery::toMap() const
{
    QVariantMap map;
    for (const auto& [k, v] : m_pairs)
        map.insert(k, v);
    return map;
}

// Empty means accepted; otherwise the text is the reason for refusal.
QString CommandQuery::verify(const QString& appId, const QString& signKey, const QStringList& unsigned_) const
{
    if (m_tooMany)
        return QStringLiteral("too many arguments (more than %1)").arg(kMaxArguments);
    QString hash;
    QString text;
    QSet<QString> seen;
    for (const auto& [k, v] : m_pairs) {
        if (seen.contains(k))
            return QStringLiteral("repeated argument %1").arg(k);
        seen.insert(k);
        if (k == QLatin1String("hash"))
            hash = v;
        else if (!unsigned_.contains(k))
            text += v;
    }
    if (hash.isEmpty())
        return QStringLiteral("missing signature");
    if (value(QStringLiteral("service")).isEmpty())
        return QStringLiteral("missing service");
    if (value(QStringLiteral("appid")) != appId)
        return QStringLiteral("unknown client");
    // The digest is compared case-sensitively, so lowercase hex is refused.
    if (plat::Crypto::md5HexUpper((text + signKey).toUtf8()) != hash)
        return QStringLiteral("bad signature");
    return {};
}
