#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class Catalogue;
class CommandQuery;

// The activity commands of the stand-in server: the activities
// (act_getlist), their works by hottest or newest, searchable by name and
// author's number (act_getworkslist), an activity's rules (act_info) and the
// deletion of the user's own work (act_delwork). Each answers the whole
// reply; works are uploaded through the carrier desk's upload_userring.
class ActivityDesk
{
public:
    explicit ActivityDesk(Catalogue& db) : m_db(db) {}

    QJsonObject actGetlist(const CommandQuery& q, const QString& base);
    QJsonObject actGetworkslist(const CommandQuery& q);
    QJsonObject actInfo(const CommandQuery& q, const QString& base);
    QJsonObject actDelwork(const CommandQuery& q, const QVariantMap& user);

private:
    Catalogue& m_db;
};
