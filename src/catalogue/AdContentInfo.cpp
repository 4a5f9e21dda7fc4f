/*
 * Reads and writes the content items of an advertisement and holds their pictures. A picture
 * starts as a file path and is decoded at the first request, into a state that copies of the item
 * share.
 */
#include "catalogue/AdContentInfo.h"

void AdContentInfo::initByJson(const QVariantMap& json)
{
    adcontype = qint32(json.value(QStringLiteral("adcontype")).toLongLong());
    adcontent = json.value(QStringLiteral("adcontent")).toString();
    adbtype = json.value(QStringLiteral("adbtype")).toString();
}

QImage AdContentInfo::img() const
{
    if (!m_picture)
        return {};
    if (!m_picture->read) {
        // Set before decoding and whatever the outcome, so a file that cannot be decoded is not
        // read again at each call.
        m_picture->read = true;
        m_picture->image = QImage(m_picture->path);
    }
    return m_picture->image;
}

void AdContentInfo::setImgFile(const QString& path)
{
    // A new state instead of a change to the old one: copies made earlier keep their own picture.
    m_picture = std::make_shared<Picture>();
    m_picture->path = path;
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
    // Anything but an array, a missing value included, gives an empty list.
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
