/*
 * Converts advertisements between JSON and records, handing their content items on to
 * AdContentInfo. Two helpers read numbers and dates so that missing values become 0. Whether an
 * advertisement is currently valid is not part of the JSON; MarketingManager works it out from the
 * dates.
 */
#include "catalogue/MarketingInfo.h"

namespace {

qint32 integer(const QVariantMap& json, const char* key)
{
    return qint32(json.value(QLatin1String(key)).toLongLong());
}

// A null (or missing) date leaves 0.
double date(const QVariantMap& json, const char* key)
{
    const QVariant value = json.value(QLatin1String(key));
    if (!value.isValid() || value.isNull())
        return 0;
    // Kept as a double because milliseconds since 1970, such as 1700000000000, do not fit in 32
    // bits, while a double holds them exactly.
    return value.toDouble();
}

} // namespace

void MarketingInfo::initByJson(const QVariantMap& json)
{
    adid = integer(json, "adid");
    adtype = integer(json, "adtype");
    adContentList = AdContentInfo::getListByJson(json.value(QStringLiteral("adconlist")));
    adlinktype = integer(json, "adlinktype");
    adlink = json.value(QStringLiteral("adlink")).toString();
    adstartdate = date(json, "adstartdate");
    adenddate = date(json, "adenddate");
    adupdate = date(json, "adupdate");
    adltype = integer(json, "adltype");
}

QVariantMap MarketingInfo::toJson() const
{
    QVariantMap json;
    json.insert(QStringLiteral("adid"), adid);
    json.insert(QStringLiteral("adtype"), adtype);
    if (!adContentList.isEmpty())
        json.insert(QStringLiteral("adconlist"), AdContentInfo::getListToJson(adContentList));
    json.insert(QStringLiteral("adlinktype"), adlinktype);
    // Tests for null, not for empty: a link that came as an empty text is written back, a missing
    // one is left out.
    if (!adlink.isNull())
        json.insert(QStringLiteral("adlink"), adlink);
    json.insert(QStringLiteral("adstartdate"), adstartdate);
    json.insert(QStringLiteral("adenddate"), adenddate);
    json.insert(QStringLiteral("adupdate"), adupdate);
    json.insert(QStringLiteral("adltype"), adltype);
    return json;
}

QList<MarketingInfo> MarketingInfo::getListJson(const QVariant& array)
{
    QList<MarketingInfo> list;
    // Anything but an array gives an empty list, so callers can pass a value that may be missing.
    if (array.typeId() != QMetaType::QVariantList)
        return list;
    for (const QVariant& element : array.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        MarketingInfo info;
        info.initByJson(element.toMap());
        list << info;
    }
    return list;
}
