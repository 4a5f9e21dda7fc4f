#include "AdContentInfo.h"

void AdContentInfo::initByJson(const QVariantMap& json)
{
    adcontype = qint32(json.value(QStringLiteral("adcontype")).toLongLong());
    adcontent = json.value(QStringLiteral("adcontent")).toString();
    adbtype = json.value(QStringLiteral("adbtype")).toString();
}

QVariantMap AdContentInfo::toJson() const
{
    QVariantMap json;
    if (!adcontent.isEmpty())
        json.insert(QStringLiteral("adcontent"), adcontent);
    json.insert(QStringLiteral("adcontype"), adcontype);
    return json;
}

QList<AdContentInfo> AdContentInfo::getListByJson(const QVariant& array)
{
    QList<AdContentInfo> list;
    if (array.typeId() != QMetaType::QVariantList)
        return list;
    for (const QVariant& element : array.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        AdContentInfo item;
        item.initByJson(element.toMap());
        list << item;
    }
    return list;
}

QVariantList AdContentInfo::getListToJson(const QList<AdContentInfo>& list)
{
    QVariantList array;
    for (const AdContentInfo& item : list)
        array << item.toJson();
    return array;
}
