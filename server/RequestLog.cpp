/*
 * Appends one tab-separated line per request to a file: time, method, target, arguments and
 * result. Texts are shortened and escaped before they are joined, so each request stays on one
 * line. Values whose key isSecret recognises are written as a star.
 */
#include "server/RequestLog.h"

#include <QDateTime>
#include <QUrl>

namespace {

const QString kCutMark = QStringLiteral("…");

QString cut(const QString& text, qsizetype max)
{
    // The mark comes on top of max: "abcdef" cut to 3 gives "abc…", four characters.
    return text.size() > max ? text.left(max) + kCutMark : text;
}

// The mark stays unencoded, so it cannot be taken for part of the text.
QString encoded(const QString& text, qsizetype max, const QByteArray& keep = {})
{
    // Cut before encoding, so an escape such as %E4 is never split.
    const QString shown = QString::fromLatin1(QUrl::toPercentEncoding(text.left(max), keep));
    return text.size() > max ? shown + kCutMark : shown;
}

} // namespace

RequestLog::RequestLog(const QString& path)
    : m_file(path)
{
    m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool RequestLog::isSecret(const QString& key)
{
    static const QStringList kSecrets{QStringLiteral("hash"),     QStringLiteral("password"),
                                      QStringLiteral("pwd"),      QStringLiteral("code"),
                                      QStringLiteral("vcode"),    QStringLiteral("token"),
                                      QStringLiteral("signature"), QStringLiteral("policy"),
                                      QStringLiteral("headpic"),  QStringLiteral("signkey")};
    return kSecrets.contains(key, Qt::CaseInsensitive);
}

QString RequestLog::escaped(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u < 0x20 || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void RequestLog::write(const QString& method, const QString& target, const Arguments& arguments,
                       const QString& result)
{
    QStringList parts;
    for (const auto& [key, value] : arguments.mid(0, kMaxArguments)) {
        // Encoding turns "&" and "=" inside a key or value into %26 and %3D, so those left in the
        // line are separators.
        parts << encoded(key, kMaxKey) + QLatin1Char('=')
                + (isSecret(key) ? QStringLiteral("*") : encoded(value, kMaxValue, "*"));
    }
    // With three arguments over the limit the list ends in "…3 more".
    if (arguments.size() > kMaxArguments)
        parts << kCutMark + QStringLiteral("%1 more").arg(arguments.size() - kMaxArguments);
    // Fields come from the request: a line break or tab in one must not make
    // a line or field of its own.
    const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char('\t') + escaped(method)
        + QLatin1Char('\t') + escaped(cut(target, kMaxText)) + QLatin1Char('\t')
        + parts.join(QLatin1Char('&')) + QLatin1Char('\t') + escaped(cut(result, kMaxText))
        + QLatin1Char('\n');
    // The line is complete before the lock is taken, so threads wait only for the write itself and
    // their lines do not mix.
    std::lock_guard lock(m_mutex);
    m_file.write(line.toUtf8());
    // Flushed each time, so a line does not linger in the file object's buffer.
    m_file.flush();
}
