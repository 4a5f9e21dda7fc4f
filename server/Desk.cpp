/*
 * Builds the replies and reads the values that the command desks have in common, as free functions
 * that keep no state between calls. The reply helpers all end in CommandHandler::reply, and paging
 * reads its numbers through toLong, so malformed text turns into defaults. uploadAddress relies on
 * uploadName to tell an upload from any other address.
 */
#include "server/Desk.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace desk {

QJsonObject ok(const QJsonObject& data, const QString& msg)
{
    return CommandHandler::reply(CommandHandler::kOk, msg, data);
}

QJsonObject failed(const QString& msg, int code)
{
    return CommandHandler::reply(code, msg);
}

QJsonObject notLoggedIn()
{
    return failed(QStringLiteral("请先登录"), CommandHandler::kNotLoggedIn);
}

qint64 toLong(const QString& text, qint64 fallback)
{
    bool ok = false;
    // Empty text, "12a" and a number too large for 64 bits fail the conversion and give the
    // fallback; " 12 " gives 12.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : fallback;
}

QPair<qint64, qint64> paging(const CommandQuery& q)
{
    const qint64 start = std::max<qint64>(0, toLong(q.value(QStringLiteral("start"))));
    qint64 records = toLong(q.value(QStringLiteral("records")), -1);
    // Zero, a negative count and anything above the cap become 500, so records=-1 and records=9999
    // ask for the same page size.
    if (records <= 0 || records > kMaxRecords)
        records = kMaxRecords;
    return {start, records};
}

QString likePattern(const QString& key)
{
    QString escaped = key;
    // The backslash goes first, or it would double the ones added for the wildcards: "5%_a"
    // becomes "%5\%\_a%".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString absolute(const QString& base, const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? base + path : path;
}

QString uploadName(const QString& kept)
{
    // The names the uploads/ route serves.
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9._-]{1,160}$"));
    static const QRegularExpression kPath(QStringLiteral("^/uploads/([A-Za-z0-9._-]{1,160})$"));
    if (kName.match(kept).hasMatch())
        return kept;
    // A whole address, read as the earlier versions that kept them took it:
    // its path decoded, so "uploads%2F<name>" names that upload too.
    const QUrl url(kept, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return QString();
    // Without a match captured(1) is empty, which uploadAddress takes as "not an upload" and hands
    // the address out unchanged.
    return kPath.match(url.path()).captured(1);
}

QString uploadAddress(const QString& base, const QString& kept)
{
    const QString name = uploadName(kept);
    return name.isEmpty() ? kept : base + QStringLiteral("/uploads/") + name;
}

} // namespace desk
