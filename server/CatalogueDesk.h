#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class Catalogue;
class CommandQuery;

// The catalogue commands of the stand-in server: the category's columns
// (get_partlist), a list of tones by newest, hottest or rank with a
// column's sub-columns first (get_toplist), search by name and singer
// (search_content) and the recommendations of slots (get_recommend).
// Each answers the reply's "data" object.
class CatalogueDesk
{
public:
    explicit CatalogueDesk(Catalogue& db) : m_db(db) {}

    QJsonObject getPartlist(const CommandQuery& q, const QString& base);
    QJsonObject getToplist(const CommandQuery& q, const QString& base);
    QJsonObject searchContent(const CommandQuery& q, const QString& base);
    QJsonObject getRecommend(const CommandQuery& q, const QString& base);

    // One tone in the ring form; sizes are kilobytes.
    static QJsonObject toneJson(const QVariantMap& tone, const QString& base);
    // One column as a row of type 1.
    static QJsonObject columnJson(const QVariantMap& column, const QString& base);

private:
    Catalogue& m_db;
};
