/*
 * Collects usage hits as JSON lines in memory and appends them to a file under the home folder.
 * Each track method builds a map for add(), which scrubs its strings, stamps it with account and
 * time and queues it. A positive period leaves the writing to a repeating timer; otherwise add()
 * calls flush() itself. Hits may come from several threads, so one mutex guards the queue, the
 * account and the period.
 */
#include "platform/Analytics.h"

#include "platform/Clock.h"
#include "platform/JsonLines.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>

namespace plat {

namespace {

QMutex mutex;
QByteArray pending;

QString scrub(QString text)
{
    static const QStringList secretKeys{QStringLiteral("signkey"), QStringLiteral("pwdkey"),
                                        QStringLiteral("portalkey"), QStringLiteral("portaliv")};
    for (const QString& key : secretKeys) {
        const QString secret = Settings::value(key).trimmed();
        // Shorter values are not masked: replacing one or two characters would garble ordinary
        // text, and an empty search string matches everywhere.
        if (secret.size() >= 4)
            text.replace(secret, QStringLiteral("***"));
    }
    // Only a text holding an address can carry a query; the others spare
    // the pattern (its first use compiles it, at start).
    static const QRegularExpression urlQuery(QStringLiteral("(\\w+://[^\\s?#]*)\\?[^\\s#]*"));
    if (text.contains(QLatin1String("://")))
        text.replace(urlQuery, QStringLiteral("\\1"));
    return text;
}

} // namespace

Analytics* Analytics::instance()
{
    static Analytics* tracker = new Analytics();
    return tracker;
}

Analytics::Analytics()
{
    // The first caller may be on another thread; moving the object lets its timer run on the
    // application's thread. The application object must therefore exist before the first
    // instance() call.
    moveToThread(QCoreApplication::instance()->thread());
}

QString Analytics::filePath()
{
    return Paths::home() + QStringLiteral("/analytics.jsonl");
}

void Analytics::startTrackerWithAccountID_dispatchPeriod(const QString& account, int period)
{
    QMutexLocker lock(&mutex);
    m_account = account;
    m_period = period;
    // The dispatch runs on the program's clock, from the tracker's own thread.
    QMetaObject::invokeMethod(this, [this, period] {
        // Cancelling first keeps a restart from leaving two timers. The period is in seconds, so
        // 20 becomes 20000 ms; zero or less sets no timer.
        m_dispatch.cancel();
        if (period > 0)
            m_dispatch = MainThread::callEvery(this, period * 1000, [this] { flush(); });
    });
}

void Analytics::add(QVariantMap hit)
{
    for (auto it = hit.begin(); it != hit.end(); ++it)
        if (it.value().typeId() == QMetaType::QString)
            it.value() = scrub(it.value().toString());
    QMutexLocker lock(&mutex);
    hit.insert(QStringLiteral("account"), m_account);
    hit.insert(QStringLiteral("time"), Clock::now().toUTC().toString(Qt::ISODateWithMs));
    pending += JsonLines::line(hit);
    const bool now = m_period <= 0;
    // flush() locks the same non-recursive mutex, so calling it with the lock held would deadlock.
    lock.unlock();
    if (now)
        flush();
}

void Analytics::trackPageview(const QString& page)
{
    add({{QStringLiteral("type"), QStringLiteral("pageview")}, {QStringLiteral("page"), page}});
}

void Analytics::trackEvent(const QString& category, const QString& action, const QString& label, int value)
{
    add({{QStringLiteral("type"), QStringLiteral("event")},
         {QStringLiteral("category"), category},
         {QStringLiteral("action"), action},
         {QStringLiteral("label"), label},
         {QStringLiteral("value"), value}});
}

void Analytics::setCustomVariable(int index, const QString& name, const QString& value)
{
    add({{QStringLiteral("type"), QStringLiteral("variable")},
         {QStringLiteral("index"), index},
         {QStringLiteral("name"), name},
         {QStringLiteral("value"), value}});
}

void Analytics::setReferrer(const QString& referrer)
{
    add({{QStringLiteral("type"), QStringLiteral("referrer")}, {QStringLiteral("referrer"), referrer}});
}

bool Analytics::flush()
{
    QMutexLocker lock(&mutex);
    if (pending.isEmpty())
        return true;
    // A failed append leaves the lines queued for the next flush. The lock is held across the
    // write, so no hit can slip in and be cleared unwritten.
    if (!JsonLines::append(filePath(), pending))
        return false;
    pending.clear();
    return true;
}

void Analytics::resetForTesting()
{
    m_dispatch.cancel();
    QMutexLocker lock(&mutex);
    m_account.clear();
    m_period = 0;
    pending.clear();
}

QVariantList Analytics::records()
{
    // Reads the file only, so hits still queued do not show up until a flush.
    return JsonLines::read(filePath());
}

} // namespace plat
