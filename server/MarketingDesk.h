#pragma once

#include <QJsonObject>
#include <QString>

class Catalogue;

// The advertisement list (get_adlist): the demo catalogue's pop-up, banner
// and DIY background, plus one that has ended, one that has not begun and
// one with empty (null) fields, so clients see each case. Answers the
// reply's "data" object.
class MarketingDesk
{
public:
    explicit MarketingDesk(Catalogue& db) : m_db(db) {}

    QJsonObject getAdlist(const QString& base, qint64 nowMs);

    static constexpr int kDailyMax = 2;

private:
    Catalogue& m_db;
};
