/*
 * Fills a UserSPInfo from the server's map, field by field, under fixed keys. Plain numbers and
 * texts go through RecordValue, while the two nested route objects go through readOption, which
 * spreads each over three fields. Nothing is reset first, so reading into a used object merges the
 * new values over the old.
 */
#include "core/UserSPInfo.h"

#include "core/RecordValue.h"

namespace {

// A route object: "type" only when present and not null; "url" and "value"
// as they are, so an absent one clears the field.
void readOption(const QVariantMap& dict, const QString& key, int& type, QString& url, QString& value)
{
    // When the key is missing, null or not a map, all three fields keep their values.
    if (!RecordValue::has(dict, key) || dict.value(key).typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap option = dict.value(key).toMap();
    RecordValue::readInt32(option, QStringLiteral("type"), type);
    // For {"type": 2, "url": "x"} the type becomes 2, the url "x" and the value null.
    url = RecordValue::toText(option.value(QStringLiteral("url"))).value_or(QString());
    value = RecordValue::toText(option.value(QStringLiteral("value"))).value_or(QString());
}

} // namespace

UserSPInfo& UserSPInfo::initByJson(const QVariantMap& dict)
{
    RecordValue::readInt32(dict, QStringLiteral("res"), m_res);
    RecordValue::readInt32(dict, QStringLiteral("spcode"), m_spcode);
    RecordValue::readText(dict, QStringLiteral("areacode"), m_areacode);
    RecordValue::readInt32(dict, QStringLiteral("checkphonemode"), m_checkphonemode);
    RecordValue::readInt32(dict, QStringLiteral("isonline"), m_isonline);
    RecordValue::readInt32(dict, QStringLiteral("isothercrbt"), m_isothercrbt);
    // The number stored as the option is the nested "type".
    readOption(dict, QStringLiteral("openCrbtOption"), m_openCrbtOption, m_openCrbtUrl, m_openCrbtValue);
    RecordValue::readInt32(dict, QStringLiteral("crbtmax"), m_crbtmax);
    RecordValue::readInt32(dict, QStringLiteral("onsetcrbtmax"), m_onsetcrbtmax);
    RecordValue::readInt32(dict, QStringLiteral("setnummax"), m_setnummax);
    RecordValue::readInt32(dict, QStringLiteral("isdiy"), m_isdiy);
    readOption(dict, QStringLiteral("openDiyOption"), m_openDiyOption, m_openDiyUrl, m_openDiyValue);
    RecordValue::readInt32(dict, QStringLiteral("diymax"), m_diymax);
    RecordValue::readInt32(dict, QStringLiteral("isonlinetodiy"), m_isonlinetodiy);
    RecordValue::readText(dict, QStringLiteral("openCrbtMessage"), m_openCrbtMessage);
    RecordValue::readText(dict, QStringLiteral("openCrbtMessage2"), m_openCrbtMessage2);
    RecordValue::readText(dict, QStringLiteral("openDiyMessage"), m_openDiyMessage);
    // Returned so that calls can be chained.
    return *this;
}
