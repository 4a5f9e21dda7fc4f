/*
 * Converts a slot to and from its dictionary form and reads whole lists of slots. getListJson runs
 * initByJson on a new record for each dictionary, and toJson writes the same four keys back.
 */
#include "core/TemplateInfo.h"

#include "core/RecordValue.h"

TemplateInfo& TemplateInfo::initByJson(const QVariantMap& dict)
{
    RecordValue::readInt32(dict, QStringLiteral("recordID"), recordID);
    RecordValue::readInt32(dict, QStringLiteral("tid"), tid);
    RecordValue::readText(dict, QStringLiteral("iconPath"), iconPath);
    RecordValue::readText(dict, QStringLiteral("displayName"), displayName);
    return *this;
}

QVariantMap TemplateInfo::toJson() const
{
    QVariantMap dict{{QStringLiteral("recordID"), recordID}, {QStringLiteral("tid"), tid}};
    // A null text is left out, but an empty one, as readText can deliver, is written and so
    // survives a round trip.
    if (!displayName.isNull())
        dict.insert(QStringLiteral("displayName"), displayName);
    if (!iconPath.isNull())
        dict.insert(QStringLiteral("iconPath"), iconPath);
    return dict;
}

QList<TemplateInfoPtr> TemplateInfo::getListJson(const QVariant& list, QString* error)
{
    return RecordValue::readList<TemplateInfo>(list, error,
                                               [](TemplateInfo& slot, const QVariantMap& dict) { slot.initByJson(dict); });
}
