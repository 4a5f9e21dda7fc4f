/*
 * Reads a track's file addresses out of dictionaries, gives each an absolute expiry and later
 * answers whether that moment has passed. A list read hands one nowSecs to every element, so its
 * addresses are timed from the same clock reading. The expiry is fixed during the read;
 * isUrlExpire just compares it with the clock.
 */
#include "core/TrackFileUrl.h"

#include "core/RecordValue.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <cmath>

double TrackFileUrl::now()
{
    return double(plat::Clock::nowMs()) / 1000.0;
}

TrackFileUrl& TrackFileUrl::initJson(const QVariantMap& dict, double nowSecs)
{
    RecordValue::readText(dict, QStringLiteral("url"), url);
    RecordValue::readInt32(dict, QStringLiteral("endtime"), endtime);
    if (endtime >= 1) {
        // With nowSecs 1000.7 and endtime 60, the sum 1060.7 is cut to 1060. If the conversion
        // gives no value, ruletime becomes 0 and isUrlExpire answers true at a positive clock
        // time.
        const auto expiry = RecordValue::toInt32(std::trunc(nowSecs + endtime));
        ruletime = expiry.value_or(0);
    } else {
        ruletime = 0;
    }
    RecordValue::readInt32(dict, QStringLiteral("type"), type);
    RecordValue::readInt32(dict, QStringLiteral("downloadBety"), downloadBety);
    return *this;
}

QList<TrackFileUrlPtr> TrackFileUrl::getListByJson(const QVariant& list, double nowSecs)
{
    QList<TrackFileUrlPtr> result;
    if (list.metaType().id() != QMetaType::QVariantList)
        return result;
    for (const QVariant& element : list.toList()) {
        if (element.metaType().id() != QMetaType::QVariantMap)
            continue;
        auto address = std::make_shared<TrackFileUrl>();
        address->initJson(element.toMap(), nowSecs);
        result.append(address);
    }
    return result;
}

QVariantMap TrackFileUrl::toJson() const
{
    return {
        {QStringLiteral("url"), url},
        {QStringLiteral("endtime"), endtime},
        {QStringLiteral("ruletime"), ruletime},
        {QStringLiteral("type"), type},
        {QStringLiteral("downloadBety"), downloadBety},
    };
}

bool TrackFileUrl::isUrlExpire(double nowSecs) const
{
    // A negative endtime passes this test and is compared with a ruletime of 0.
    if (endtime == 0)
        return false;
    return nowSecs > double(ruletime);
}
