/*
 * Holds a user's data behind plain getters and setters, with initByJson and toJson as the way in
 * and out. The object has no locking and sends no change signal, so code that shares a record sees
 * new values when it next asks for them. The page texts arrive through setDicAllDescription, which
 * has to be called before getPageDescWith can find one.
 */
#pragma once

#include "core/UserSPInfo.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

// The logged-in user as the server describes it. Shared: the same record
// object is held by Global and the pages.
class UserInfo
{
public:
    // Returns this same object, so the call can be chained.
    UserInfo& initByJson(const QVariantMap& dict);
    // Elements that are not dictionaries are skipped, so the result can be shorter than the list.
    static QList<std::shared_ptr<UserInfo>> getListJson(const QVariantList& list);
    // Leaves out the image, spinfo and the page texts; reading the result back does not restore
    // them.
    QVariantMap toJson() const;
    // The server's page text under code with the placeholders filled in;
    // null when there is none.
    QString getPageDescWith(const QString& code) const;

    QString uid() const { return m_uid; }
    void setUid(const QString& v) { m_uid = v; }
    QString username() const { return m_username; }
    void setUsername(const QString& v) { m_username = v; }
    QString nickname() const { return m_nickname; }
    void setNickname(const QString& v) { m_nickname = v; }
    QString picpath() const { return m_picpath; }
    void setPicpath(const QString& v) { m_picpath = v; }
    QString mobile() const { return m_mobile; }
    void setMobile(const QString& v) { m_mobile = v; }
    QString email() const { return m_email; }
    void setEmail(const QString& v) { m_email = v; }
    int type() const { return m_type; }
    void setType(int v) { m_type = v; }
    QImage IMG() const { return m_IMG; }
    void setIMG(const QImage& v) { m_IMG = v; }
    int istruemobile() const { return m_istruemobile; }
    void setIstruemobile(int v) { m_istruemobile = v; }
    // Null until a read finds a "spinfo" dictionary or a setter supplies one, so check before use.
    // The object is shared, and changes made through the pointer show in this record.
    std::shared_ptr<UserSPInfo> spinfo() const { return m_spinfo; }
    void setSpinfo(const std::shared_ptr<UserSPInfo>& v) { m_spinfo = v; }
    bool iscrbt() const { return m_iscrbt; }
    void setIscrbt(bool v) { m_iscrbt = v; }
    bool isdiy() const { return m_isdiy; }
    void setIsdiy(bool v) { m_isdiy = v; }
    int isblacklist() const { return m_isblacklist; }
    void setIsblacklist(int v) { m_isblacklist = v; }
    // Returns a copy; to change a text, pass the edited map to the setter.
    QVariantMap dicAllDescription() const { return m_dicAllDescription; }
    void setDicAllDescription(const QVariantMap& v) { m_dicAllDescription = v; }

private:
    QString m_uid;
    QString m_username;
    QString m_nickname;
    QString m_picpath;
    QString m_mobile;
    QString m_email;
    int m_type = 0;
    QImage m_IMG;
    int m_istruemobile = 0;
    std::shared_ptr<UserSPInfo> m_spinfo;
    bool m_iscrbt = false;
    bool m_isdiy = false;
    int m_isblacklist = 0;
    QVariantMap m_dicAllDescription;
};
