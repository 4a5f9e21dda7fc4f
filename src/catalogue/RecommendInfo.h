#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class RecommendInfo;
using RecommendInfoPtr = std::shared_ptr<RecommendInfo>;

// One recommendation of a get_recommend reply: a carousel slide, a hot
// search tag or a recommended application.
class RecommendInfo
{
public:
    qint32 rID = 0;
    QString rName;
    QString rSynopsis;
    QString rPicpath;
    QString rUrl;
    qint32 urlType = 0;
    QString rUuid;
    qint32 position = 0;
    QImage IMG;
    qint32 rType = 0;

    RecommendInfo& initByJson(const QVariantMap& dict);
    // One record per object element; other elements and a value that is not
    // an array are skipped.
    static QList<RecommendInfoPtr> getListAppJson(const QVariant& list);
    QVariantMap toJson() const;
};
