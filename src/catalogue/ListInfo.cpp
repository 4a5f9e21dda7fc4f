/*
 * Turns catalogue entries from JSON maps into shared records and back. Reading fills the fields
 * one by one under the server's key names, which differ from the field names. Writing takes the
 * numbers through the header's accessors and adds the texts afterwards.
 */
#include "catalogue/ListInfo.h"

#include "core/RecordValue.h"

ListInfo& ListInfo::initByJson(const QVariantMap& dict)
{
    RecordValue::readInt32(dict, QStringLiteral("id"), listID);
    RecordValue::readText(dict, QStringLiteral("name"), listName);
    RecordValue::readText(dict, QStringLiteral("synopsis"), listSynopsis);
    RecordValue::readText(dict, QStringLiteral("picpath"), listPicpath);
    RecordValue::readInt32(dict, QStringLiteral("type"), listType);
    RecordValue::readInt32(dict, QStringLiteral("cid"), listCid);
    RecordValue::readBool(dict, QStringLiteral("isnew"), listIsnew);
    RecordValue::readInt32(dict, QStringLiteral("goodsid"), listGoodsid);
    // The key says length, the field duration; toJson writes it under the same key.
    RecordValue::readInt32(dict, QStringLiteral("trklength"), listTrackDuration);
    RecordValue::readReal(dict, QStringLiteral("price"), listPrice);
    RecordValue::readText(dict, QStringLiteral("spid"), spid);
    RecordValue::readText(dict, QStringLiteral("artname"), artName);
    return *this;
}

QList<ListInfoPtr> ListInfo::getListAppJson(const QVariant& list)
{
    return RecordValue::readList<ListInfo>(list, nullptr, [](ListInfo& r, const QVariantMap& d) { r.initByJson(d); });
}

QVariantMap ListInfo::toJson() const
{
    // Numbers and the flag are written even when they are 0 or false. The price goes through its
    // accessor, which cuts the fraction: 2.5 is read as 2.5 but written as 2.
    QVariantMap out{
        {QStringLiteral("id"), list_ID()},
        {QStringLiteral("type"), list_Type()},
        {QStringLiteral("cid"), list_Cid()},
        {QStringLiteral("isnew"), list_Isnew()},
        {QStringLiteral("goodsid"), list_Goodsid()},
        {QStringLiteral("trklength"), list_TrackDuration()},
        {QStringLiteral("price"), list_Price()},
    };
    // Texts are gathered as pairs so that one loop can leave out the empty ones; an entry without
    // an artist gets no artname key, not an empty one.
    const QList<QPair<QString, QString>> texts{{QStringLiteral("name"), listName},
                                               {QStringLiteral("synopsis"), listSynopsis},
                                               {QStringLiteral("spid"), spid},
                                               {QStringLiteral("artname"), artName},
                                               {QStringLiteral("picpath"), listPicpath}};
    for (const auto& [key, value] : texts)
        if (!value.isEmpty())
            out.insert(key, value);
    return out;
}
