#include "RequestLog.h"

#include <QDateTime>
#include <QUrl>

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

void RequestLog::write(const QString& method, const QString& target, const Arguments& arguments,
                       const QString& result)
{
    QStringList parts;
    for (const auto& [key, value] : arguments) {
        const QString shown = isSecret(key) ? QStringLiteral("*") : value.left(200);
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=')
                + QString::fromLatin1(QUrl::toPercentEncoding(shown, "*"));
    }
    const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char('\t') + method
        + QLatin1Char('\t') + target + QLatin1Char('\t') + parts.join(QLatin1Char('&')) + QLatin1Char('\t') + result
        + QLatin1Char('\n');
    std::lock_guard lock(m_mutex);
    m_file.write(line.toUtf8());
    m_file.flush();
}
