/*
 * Converts activities between the maps of the JSON data and shared records, singly and as lists.
 * The list methods apply the single-record ones to their elements.
 */
#include "catalogue/ActivityInfo.h"

#include "core/RecordValue.h"

using V = RecordValue;

ActivityInfo& ActivityInfo::initByJson(const QVariantMap& dict)
{
    V::readInt64(dict, QStringLiteral("actid"), actid);
    V::readText(dict, QStringLiteral("name"), name);
    V::readText(dict, QStringLiteral("logopath"), logopath);
    V::readInt32(dict, QStringLiteral("status"), status);
    V::readInt32(dict, QStringLiteral("type"), type);
    V::readText(dict, QStringLiteral("url"), url);
    V::readInt32(dict, QStringLiteral("btype"), bType);
    return *this;
}

QList<ActivityInfoPtr> ActivityInfo::getListByJson(const QVariant& list)
{
    return V::readList<ActivityInfo>(list, nullptr, [](ActivityInfo& a, const QVariantMap& d) { a.initByJson(d); });
}

QVariantMap ActivityInfo::toJson() const
{
    QVariantMap dict{{QStringLiteral("actid"), actid},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("type"), type}};
    // Empty texts are left out, so a reader sees a missing key where the record has no value.
    if (!name.isEmpty())
        dict.insert(QStringLiteral("name"), name);
    if (!logopath.isEmpty())
        dict.insert(QStringLiteral("logopath"), logopath);
    if (!url.isEmpty())
        dict.insert(QStringLiteral("url"), url);
    return dict;
}

QVariantList ActivityInfo::getListToJson(const QList<ActivityInfoPtr>& list)
{
    QVariantList out;
    // Null entries are skipped, so the result can be shorter than the list given.
    for (const ActivityInfoPtr& a : list)
        if (a)
            out.append(a->toJson());
    return out;
}

bool ActivityInfo::isPortalAction(const QString& text)
{
    // Exactly two parts are needed: 3|1 passes, while 3 alone has one part and 3|1| has three, the
    // last of them empty.
    const QStringList parts = text.split(QLatin1Char('|'));
    return parts.size() == 2 && parts.at(0) == QLatin1String("3") && parts.at(1) == QLatin1String("1");
}
