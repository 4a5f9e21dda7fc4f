/*
 * Turns message dictionaries into shared records and back. initByJson is the one place where
 * fields are filled from a dictionary, whether that comes alone, in a list or element by element
 * from a store file, and toJson writes the same keys again. mTime is not written, because
 * initByJson derives it from mDateTime at each load.
 */
#include "account/MsgInfo.h"

#include "core/RecordValue.h"
#include "platform/PropertyList.h"

#include <cstdio>
#include <ctime>

void MsgInfo::initByJson(const QVariantMap& dict)
{
    RecordValue::readInt32(dict, QStringLiteral("objid"), mID);
    RecordValue::readText(dict, QStringLiteral("title"), mTitle);
    RecordValue::readText(dict, QStringLiteral("content"), mContent);
    RecordValue::readInt64(dict, QStringLiteral("time"), mDateTime);
    RecordValue::readText(dict, QStringLiteral("address"), mUrl);
    RecordValue::readInt32(dict, QStringLiteral("type"), mType);
    RecordValue::readBool(dict, QStringLiteral("isNew"), isNew);
    RecordValue::readBool(dict, QStringLiteral("hasRead"), hasRead);
    RecordValue::readInt32(dict, QStringLiteral("btype"), mBtype);
    // Has to come after "time" is read; code that changes mDateTime later must renew mTime itself.
    mTime = displayTime(mDateTime);
}

MsgInfoPtr MsgInfo::fromJson(const QVariantMap& dict)
{
    auto info = std::make_shared<MsgInfo>();
    info->initByJson(dict);
    return info;
}

namespace {

void readMessage(MsgInfo& info, const QVariantMap& dict)
{
    info.initByJson(dict);
}

} // namespace

QList<MsgInfoPtr> MsgInfo::getListJson(const QVariant& list)
{
    return RecordValue::readList<MsgInfo>(list, nullptr, readMessage);
}

QVariant MsgInfo::readStoreFile(const QString& path)
{
    // The result stays a QVariant, so the caller can tell a list from another kind of root before
    // it passes it to getListJson.
    return plat::PropertyList::readFile(path, QString(), [](QVariant&& element) {
        return RecordValue::readElement<MsgInfo>(std::move(element), readMessage);
    });
}

QVariantMap MsgInfo::toJson() const
{
    QVariantMap dict{
        {QStringLiteral("objid"), mID},
        {QStringLiteral("time"), mDateTime},
        {QStringLiteral("type"), mType},
        {QStringLiteral("isNew"), isNew},
        {QStringLiteral("hasRead"), hasRead},
        {QStringLiteral("btype"), mBtype},
    };
    // A text that has no value is left out.
    const auto text = [&dict](const QString& key, const QString& value) {
        // Tests for null, not empty: a text that is present but "" is still written.
        if (!value.isNull())
            dict.insert(key, value);
    };
    text(QStringLiteral("title"), mTitle);
    text(QStringLiteral("content"), mContent);
    text(QStringLiteral("address"), mUrl);
    return dict;
}

QString MsgInfo::displayTime(qint64 dateTime)
{
    // Negative times, before 1970, end here as well.
    if (dateTime <= 1)
        return QString();
    // The C library's local time, in the zone it last read: a QDateTime
    // reads the zone again at every conversion, which costs ten times more,
    // and a store of thousands of messages is read at every start.
    const time_t seconds = time_t(dateTime / 1000);
    tm local{};
    if (!localtime_r(&seconds, &local))
        return QString();
    char text[32];
    // tm_mon counts from 0, hence the + 1. A dateTime of 90061000 is 90061 seconds, one day, one
    // hour, one minute and one second after the epoch, so in a zone at UTC the text is "01-02
    // 01:01:01".
    std::snprintf(text, sizeof text, "%02d-%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return QString::fromLatin1(text);
}
