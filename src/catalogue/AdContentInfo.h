#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

// One content item of an advertisement: a picture (adcontype 1) or a link
// (adcontype 3, adbtype "0" in-app browser, "1" system browser).
class AdContentInfo
{
public:
    qint32 adcontype = 0;
    QString adcontent;
    QString adweppage;
    QString adbtype;
    QImage img; // set when its picture was read from disk

    void initByJson(const QVariantMap& json);
    QVariantMap toJson() const;

    // One item per object of the array; other elements are skipped.
    static QList<AdContentInfo> getListByJson(const QVariant& array);
    static QVariantList getListToJson(const QList<AdContentInfo>& list);
};
