/*
 * Holds one catalogue entry as plain public fields, together with its conversion from and to JSON.
 * The accessors return the numeric fields as variants, the form in which toJson puts them into its
 * map.
 */
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// Declared ahead so that the pointer type exists for the list method inside the class.
class ListInfo;
using ListInfoPtr = std::shared_ptr<ListInfo>;

// One entry of a priced catalogue list.
class ListInfo
{
public:
    qint32 listID = 0;
    QString listName;
    QString listSynopsis;
    QString listPicpath;
    qint32 listType = 0;
    qint32 listCid = 0;
    bool listIsnew = false;
    qint32 listGoodsid = 0;
    qint32 listTrackDuration = 0;
    float listPrice = 0;
    QString spid;
    QString artName;
    // Neither read from nor written to JSON; a fresh record has a null image.
    QImage IMG;

    ListInfo& initByJson(const QVariantMap& dict);
    static QList<ListInfoPtr> getListAppJson(const QVariant& list);
    QVariantMap toJson() const;

    QVariant list_ID() const { return listID; }
    QVariant list_Type() const { return listType; }
    QVariant list_Cid() const { return listCid; }
    QVariant list_Isnew() const { return listIsnew; }
    QVariant list_Goodsid() const { return listGoodsid; }
    QVariant list_TrackDuration() const { return listTrackDuration; }
    // Written as a whole number, cut toward zero.
    QVariant list_Price() const { return qint32(listPrice); }
};
