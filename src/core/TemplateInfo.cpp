#include "TemplateInfo.h"

#include "RecordValue.h"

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
    if (!displayName.isNull())
        dict.insert(QStringLiteral("displayName"), displayName);
    if (!iconPath.isNull())
        dict.insert(QStringLiteral("iconPath"), iconPath);
    return dict;
}

QList<TemplateInfoPtr> TemplateInfo::getListJson(const QVariant& list, QString* error)
{
    QList<TemplateInfoPtr> result;
    if (!list.isValid() || list.isNull())
        return result;
    if (list.metaType().id() != QMetaType::QVariantList) {
        if (error)
            *error = QStringLiteral("list is not an array");
        return result;
    }
    const QVariantList elements = list.toList();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (elements.at(i).metaType().id() != QMetaType::QVariantMap) {
            if (error)
                *error = QStringLiteral("element %1 is not a dictionary").arg(i);
            continue;
        }
        auto slot = std::make_shared<TemplateInfo>();
        slot->initByJson(elements.at(i).toMap());
        result.append(slot);
    }
    return result;
}
