/*
 * Turns the rows of the ads table into the JSON list of advertisements and adds three fixed
 * entries for the special cases. Each row's picture address is built from its type and id, and the
 * last address of each sort is kept for the fixed entries to reuse. The caller supplies the base
 * address and the current time, so the result depends on nothing but these and the table.
 */
#include "server/MarketingDesk.h"

#include "server/Catalogue.h"
#include "server/Desk.h"

#include <QJsonArray>

using namespace desk;

namespace {

// Fixed validity and update times so the client's stored list stays stable.
constexpr double kStart = 1600000000000.0;
constexpr double kEnd = 4102444800000.0;
constexpr double kUpdate = 1700000000000.0;
// One day in milliseconds, 24 * 60 * 60 * 1000, the unit of nowMs and of the dates in the list.
constexpr qint64 kDayMs = 86400000;

QJsonObject picture(const QString& address, int contype = 1)
{
    return {{QStringLiteral("adcontype"), contype}, {QStringLiteral("adcontent"), address}};
}

} // namespace

QJsonObject MarketingDesk::getAdlist(const QString& base, qint64 nowMs)
{
    QJsonArray list;
    // Each row overwrites one of these, so after the loop they hold the pictures with the highest
    // adid. One stays empty when the table has no row for it, and the fixed entries then carry an
    // empty adcontent.
    QString popupPicture, bannerPicture;
    for (const QVariantMap& row : m_db.rows(QStringLiteral("SELECT * FROM ads ORDER BY adid"))) {
        const qint64 adid = row.value(QStringLiteral("adid")).toLongLong();
        const int adtype = row.value(QStringLiteral("adtype")).toInt();
        // Type 1 with adid 4 gives base + "/img/popup-4.png"; any other type gives
        // "/img/ad-4.png". PictureStore accepts names of both forms.
        const QString address =
            base + (adtype == 1 ? QStringLiteral("/img/popup-%1.png") : QStringLiteral("/img/ad-%1.png")).arg(adid);
        (adtype == 1 ? popupPicture : bannerPicture) = address;
        // Only a type 3 advertisement marks its picture as content type 3; the others use 1.
        QJsonArray items{picture(address, adtype == 3 ? 3 : 1)};
        if (adtype == 1) // a link item beside the picture, for the system browser
            items.append(QJsonObject{{QStringLiteral("adcontype"), 3},
                                     {QStringLiteral("adcontent"), base + QStringLiteral("/web/promo.html")},
                                     {QStringLiteral("adbtype"), QStringLiteral("1")}});
        list.append(QJsonObject{
            {QStringLiteral("adid"), adid},
            {QStringLiteral("adtype"), adtype},
            {QStringLiteral("adconlist"), items},
            {QStringLiteral("adlinktype"), row.value(QStringLiteral("adlinktype")).toInt()},
            {QStringLiteral("adlink"), absolute(base, row.value(QStringLiteral("adlink")).toString())},
            {QStringLiteral("adltype"), row.value(QStringLiteral("adltype")).toInt()},
            {QStringLiteral("adstartdate"), kStart},
            {QStringLiteral("adenddate"), kEnd},
            {QStringLiteral("adupdate"), kUpdate},
        });
    }
    // The dates go out as JSON numbers, which are doubles; milliseconds of this size are held
    // exactly. The ids 101 to 103 below are fixed, so a table row with one of them would share its
    // id with a second entry.
    const double now = double(nowMs);
    // Ended yesterday: never shown.
    list.append(QJsonObject{{QStringLiteral("adid"), 101}, {QStringLiteral("adtype"), 2},
                            {QStringLiteral("adconlist"), QJsonArray{picture(bannerPicture)}},
                            {QStringLiteral("adlinktype"), 0}, {QStringLiteral("adstartdate"), kStart},
                            {QStringLiteral("adenddate"), now - kDayMs}, {QStringLiteral("adupdate"), kUpdate}});
    // Begins tomorrow.
    list.append(QJsonObject{{QStringLiteral("adid"), 102}, {QStringLiteral("adtype"), 1},
                            {QStringLiteral("adconlist"), QJsonArray{picture(popupPicture)}},
                            {QStringLiteral("adlinktype"), 1}, {QStringLiteral("adlink"), base + QStringLiteral("/web/promo.html")},
                            {QStringLiteral("adstartdate"), now + kDayMs}, {QStringLiteral("adenddate"), kEnd},
                            {QStringLiteral("adupdate"), kUpdate}});
    // Opens the studio; the fields it does not need are null.
    list.append(QJsonObject{{QStringLiteral("adid"), 103}, {QStringLiteral("adtype"), 2},
                            {QStringLiteral("adconlist"), QJsonArray{picture(bannerPicture)}},
                            {QStringLiteral("adlinktype"), 4}, {QStringLiteral("adlink"), QJsonValue::Null},
                            {QStringLiteral("adltype"), QJsonValue::Null}, {QStringLiteral("adstartdate"), kStart},
                            {QStringLiteral("adenddate"), kEnd}, {QStringLiteral("adupdate"), QJsonValue::Null}});
    return QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("eday_max"), kDailyMax}};
}
