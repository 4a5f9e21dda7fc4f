/*
 * Converts recommendation records between the JSON maps of a reply and RecommendInfo objects,
 * using the same key names in both directions.
 */
#include "catalogue/RecommendInfo.h"

#include "core/RecordValue.h"

// rUuid and IMG have no key here and keep the values they had; returning the object lets the call
// be chained.
RecommendInfo& RecommendInfo::initByJson(const QVariantMap& dict)
{
    RecordValue::readInt32(dict, QStringLiteral("objid"), rID);
    RecordValue::readText(dict, QStringLiteral("name"), rName);
    RecordValue::readText(dict, QStringLiteral("text"), rSynopsis);
    RecordValue::readText(dict, QStringLiteral("picpath"), rPicpath);
    RecordValue::readText(dict, QStringLiteral("url"), rUrl);
    RecordValue::readInt32(dict, QStringLiteral("urltype"), urlType);
    RecordValue::readInt32(dict, QStringLiteral("position"), position);
    RecordValue::readInt32(dict, QStringLiteral("type"), rType);
    return *this;
}

QList<RecommendInfoPtr> RecommendInfo::getListAppJson(const QVariant& list)
{
    return RecordValue::readList<RecommendInfo>(list, nullptr, [](RecommendInfo& r, const QVariantMap& d) {
        r.initByJson(d);
    });
}

// The three numbers are written even when 0, texts only when filled, so a default record gives
// exactly objid, type and position, each 0.
QVariantMap RecommendInfo::toJson() const
{
    QVariantMap out{
        {QStringLiteral("objid"), rID},
        {QStringLiteral("type"), rType},
        {QStringLiteral("position"), position},
    };
    if (!rName.isEmpty())
        out.insert(QStringLiteral("name"), rName);
    if (!rSynopsis.isEmpty())
        out.insert(QStringLiteral("text"), rSynopsis);
    if (!rPicpath.isEmpty())
        out.insert(QStringLiteral("picpath"), rPicpath);
    if (!rUrl.isEmpty())
        out.insert(QStringLiteral("url"), rUrl);
    return out;
}
