/*
 * Fills a UserInfo from the server's dictionary, writes its basic fields back and completes stored
 * page texts with the user's data. Three small readers turn a missing or unusable value into a
 * null text, 0 or false, so a repeated initByJson overwrites the fields it reads instead of
 * merging. The image and the page texts are outside that read and keep their contents.
 */
#include "core/UserInfo.h"

#include "core/Global.h"
#include "core/RecordValue.h"

namespace {

QString text(const QVariantMap& dict, const char* key)
{
    // The null fallback matters to toJson, which leaves out null texts.
    return RecordValue::toText(dict.value(QString::fromLatin1(key))).value_or(QString());
}

int int32(const QVariantMap& dict, const char* key)
{
    return RecordValue::toInt32(dict.value(QString::fromLatin1(key))).value_or(0);
}

bool flag(const QVariantMap& dict, const char* key)
{
    return RecordValue::toBool(dict.value(QString::fromLatin1(key))).value_or(false);
}

} // namespace

UserInfo& UserInfo::initByJson(const QVariantMap& dict)
{
    m_uid = text(dict, "uid");
    m_username = text(dict, "username");
    m_nickname = text(dict, "nickname");
    m_picpath = text(dict, "picpath");
    m_mobile = text(dict, "mobile");
    m_email = text(dict, "email");
    m_type = int32(dict, "type");
    m_istruemobile = int32(dict, "istruemobile");
    m_isblacklist = int32(dict, "isblacklist");
    // Dropped first, so a reply without a usable "spinfo" does not keep the former one. A new
    // object is made each time; holders of the old pointer keep the old data.
    m_spinfo.reset();
    const QVariant sp = dict.value(QStringLiteral("spinfo"));
    if (RecordValue::has(dict, QStringLiteral("spinfo")) && sp.typeId() == QMetaType::QVariantMap) {
        m_spinfo = std::make_shared<UserSPInfo>();
        m_spinfo->initByJson(sp.toMap());
    }
    m_iscrbt = flag(dict, "iscrbt");
    m_isdiy = flag(dict, "isdiy");
    return *this;
}

QList<std::shared_ptr<UserInfo>> UserInfo::getListJson(const QVariantList& list)
{
    QList<std::shared_ptr<UserInfo>> users;
    for (const QVariant& element : list) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        auto user = std::make_shared<UserInfo>();
        user->initByJson(element.toMap());
        users.append(user);
    }
    return users;
}

QVariantMap UserInfo::toJson() const
{
    QVariantMap dict;
    // Unlike the other texts, the uid is written even when it is null.
    dict.insert(QStringLiteral("uid"), m_uid.isNull() ? QStringLiteral("") : m_uid);
    const std::pair<const char*, const QString*> texts[] = {
        {"username", &m_username}, {"nickname", &m_nickname}, {"picpath", &m_picpath},
        {"mobile", &m_mobile},     {"email", &m_email},
    };
    for (const auto& [key, value] : texts)
        if (!value->isNull())
            dict.insert(QString::fromLatin1(key), *value);
    dict.insert(QStringLiteral("type"), m_type);
    dict.insert(QStringLiteral("isblacklist"), m_isblacklist);
    // Written as a bool although the field is an int: 2 goes out as true.
    dict.insert(QStringLiteral("istruemobile"), m_istruemobile != 0);
    dict.insert(QStringLiteral("iscrbt"), m_iscrbt);
    dict.insert(QStringLiteral("isdiy"), m_isdiy);
    return dict;
}

QString UserInfo::getPageDescWith(const QString& code) const
{
    if (code.isNull())
        return {};
    const QVariant stored = m_dicAllDescription.value(code);
    // A missing code gives an invalid variant, which ends here too.
    if (stored.typeId() != QMetaType::QString)
        return {};
    QString page = stored.toString();
    page.replace(QStringLiteral("%@$appname%@$"), Global::displayName());
    // A null mobile still removes the placeholder from the page.
    page.replace(QStringLiteral("%@$phone%@$"), m_mobile.isNull() ? QStringLiteral("") : m_mobile);
    return page;
}
