/*
 * Picks the stored advertisements that may be shown now and counts how many were displayed today.
 * listAdMarketing checks the daily cap first, then filters the cached list by type, dates and
 * pictures on disk. The count lives in UserDefaults under a key made from the date; reading and
 * raising it both go through dayKey, so the first call on a new day starts from zero.
 */
#include "PopupAdList.h"

#include "CMDHelper.h"
#include "Clock.h"
#include "Global.h"
#include "PropertyList.h"
#include "UserDefaults.h"

#include <QFile>
#include <climits>

namespace {

const QString kDailyMaxKey = QStringLiteral("eday_max");
const QString kDayKey = QStringLiteral("mkt_day_key");

// Numbers arrive as JSON numbers or decimal texts.
qint64 integerOf(const QVariant& value)
{
    // A missing or unreadable value gives 0, so an entry without an adtype fails the type test
    // below.
    return value.toLongLong();
}

// Today's key; a stored count of an older day is dropped.
QString dayKey()
{
    const QString today = Global::getTimeStrWithDate_format(plat::Clock::now(), QStringLiteral("yyyy-MM-dd"));
    const QString stored = plat::UserDefaults::stringValue(kDayKey);
    if (stored != today) {
        // The stored text is itself the key of the old count, so removing it leaves no counters of
        // past days behind. It is empty on the first run, when there is nothing to remove.
        if (!stored.isEmpty())
            plat::UserDefaults::remove(stored);
        plat::UserDefaults::setValue(kDayKey, today);
        plat::UserDefaults::synchronize();
    }
    return today;
}

} // namespace

QString PopupAdList::folder()
{
    return Global::getPathWithLibrary(QStringLiteral("VornKepSetup_Caches/Local/marketing"));
}

QString PopupAdList::cacheFile()
{
    return folder() + QStringLiteral("/marketing_cache.json");
}

QString PopupAdList::picturePath(int adid, const QString& address)
{
    return folder() + QStringLiteral("/%1/%2.jpg").arg(adid).arg(CMDHelper::getMD5(address));
}

int PopupAdList::getCurDisplayCount()
{
    return int(integerOf(plat::UserDefaults::value(dayKey())));
}

void PopupAdList::notifiAfterDisplayMarketing()
{
    const QString key = dayKey();
    // With no count stored yet getCurDisplayCount gives 0, so the day's first display stores 1.
    plat::UserDefaults::setValue(key, getCurDisplayCount() + 1);
    plat::UserDefaults::synchronize();
}

QList<PopupAdList::Ad> PopupAdList::listAdMarketing()
{
    const QVariant cap = plat::UserDefaults::value(kDailyMaxKey);
    // Without a stored cap the limit is practically absent. A cap of 3 allows displays while the
    // count is 0 to 2, and a cap of 0 blocks them all.
    const qint64 dailyMax = cap.isValid() ? integerOf(cap) : INT_MAX;
    if (getCurDisplayCount() >= dailyMax)
        return {};
    const QVariant cache = plat::PropertyList::readFile(cacheFile());
    // A level that is absent or of another type turns into an empty map or list, so the loop then
    // has nothing to visit.
    const QVariant list = cache.toMap().value(QStringLiteral("data")).toMap().value(QStringLiteral("list"));
    const double now = plat::Clock::nowMs() / 1000.0;
    QList<Ad> ads;
    for (const QVariant& element : list.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap json = element.toMap();
        if (integerOf(json.value(QStringLiteral("adtype"))) != 1)
            continue;
        // The dates are in milliseconds and are brought to seconds to match now. The start is
        // inclusive and the end exclusive; a missing end reads as 0 and rules the entry out.
        const double start = json.value(QStringLiteral("adstartdate")).toDouble() / 1000;
        const double end = json.value(QStringLiteral("adenddate")).toDouble() / 1000;
        if (!(start <= now && now < end))
            continue;
        Ad ad;
        ad.adid = int(integerOf(json.value(QStringLiteral("adid"))));
        ad.adlinktype = int(integerOf(json.value(QStringLiteral("adlinktype"))));
        ad.adlink = json.value(QStringLiteral("adlink")).toString();
        ad.adltype = int(integerOf(json.value(QStringLiteral("adltype"))));
        for (const QVariant& item : json.value(QStringLiteral("adconlist")).toList()) {
            const QVariantMap map = item.toMap();
            Content content;
            content.adcontype = int(integerOf(map.value(QStringLiteral("adcontype"))));
            content.adcontent = map.value(QStringLiteral("adcontent")).toString();
            content.adbtype = map.value(QStringLiteral("adbtype")).toString();
            if (content.adcontype != 1 || content.adcontent.isEmpty())
                continue;
            // The pixmap is null when the file is absent or cannot be decoded, and the item is
            // then left out.
            content.img = QPixmap(picturePath(ad.adid, content.adcontent));
            if (content.img.isNull())
                continue;
            ad.adContentList << content;
        }
        // Callers can rely on at least one picture in each advertisement they get.
        if (!ad.adContentList.isEmpty())
            ads << ad;
    }
    return ads;
}
