#pragma once

#include "catalogue/AdContentInfo.h"

#include <QList>
#include <QString>
#include <QVariant>

// One advertisement of the get_adlist reply. adtype: 1 pop-up, 2 banner,
// 3 DIY background. Dates are milliseconds since 1970.
class MarketingInfo
{
public:
    qint32 adid = 0;
    qint32 adtype = 0;
    QList<AdContentInfo> adContentList;
    qint32 adlinktype = 0;
    QString adlink;
    double adstartdate = 0;
    double adenddate = 0;
    double adupdate = 0;
    bool isValid = false;
    qint32 adltype = 0;

    void initByJson(const QVariantMap& json);
    QVariantMap toJson() const;

    // One record per object of the array; other elements are skipped.
    static QList<MarketingInfo> getListJson(const QVariant& array);
};
