/*
 * Turns requests to the outside world into entries of one JSON Lines file. openUrl(), the restart
 * request and the badge setter all end in record(), which appends under the same mutex that
 * records() reads under, so the two do not overlap within this process. The badge number is also
 * held in an atomic, which starts at 0 in each process and is not restored from the file.
 */
#include "platform/Outside.h"

#include "platform/Clock.h"
#include "platform/JsonLines.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QMutex>
#include <QUrl>
#include <atomic>

namespace plat {

namespace {

QMutex mutex;
std::atomic<int> badgeNumber{0};

} // namespace

QString Outside::recordFile()
{
    return Paths::home() + QStringLiteral("/outside.jsonl");
}

void Outside::record(const QString& kind, const QVariantMap& details)
{
    // Kind and time are inserted after the caller's details, so they replace entries with those
    // keys.
    QVariantMap entry = details;
    entry.insert(QStringLiteral("kind"), kind);
    entry.insert(QStringLiteral("time"), Clock::now().toUTC().toString(Qt::ISODateWithMs));
    QMutexLocker lock(&mutex);
    JsonLines::append(recordFile(), JsonLines::line(entry));
}

QVariantList Outside::records()
{
    QMutexLocker lock(&mutex);
    return JsonLines::read(recordFile());
}

bool Outside::openUrl(const QString& address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    static const QStringList allowed{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("tel"),
                                     QStringLiteral("telprompt"), QStringLiteral("sms"), QStringLiteral("mailto"),
                                     QStringLiteral("cydia")};
    if (!url.isValid() || !allowed.contains(scheme)) {
        // The address may carry a query with tokens: log its scheme only.
        qWarning("refused to open an address with scheme \"%s\"", qPrintable(scheme));
        return false;
    }
    QString opened = address;
    if (scheme == QStringLiteral("tel") || scheme == QStringLiteral("telprompt")) {
        QString digits;
        // Starts past the scheme and its colon: "tel:555-0100" skips 4 characters and is recorded
        // as "tel:5550100".
        for (QChar c : address.mid(scheme.size() + 1))
            if (c.isDigit())
                digits.append(c);
        opened = scheme + u':' + digits;
    }
    record(QStringLiteral("openUrl"), {{QStringLiteral("url"), opened}});
    return true;
}

void Outside::requestHomeScreenRestart()
{
    record(QStringLiteral("restartHomeScreen"), {});
}

void Outside::setApplicationIconBadgeNumber(int number)
{
    badgeNumber = number;
    record(QStringLiteral("iconBadge"), {{QStringLiteral("number"), number}});
}

int Outside::applicationIconBadgeNumber()
{
    return badgeNumber;
}

} // namespace plat
