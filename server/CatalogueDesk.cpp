/*
 * Turns catalogue queries into the JSON objects that the command handler sends as a reply's data.
 * The list and search methods read their paging and filters from the command, build one WHERE
 * clause with its bound values, and use that pair for both the page and the total, so that the two
 * describe the same set. The rows then pass through toneJson or columnJson, which fix the key
 * names and value types; getRecommend builds its rows in place and has no paging. The catalogue
 * reference is the only state, so an object can be made for a single call.
 */
#include "server/CatalogueDesk.h"

#include "server/Catalogue.h"
#include "server/CommandQuery.h"
#include "server/Desk.h"

#include <QJsonArray>

#include <algorithm>

using namespace desk;

namespace {

// total is the number of matches before paging, not the length of list, so a client can tell
// whether more pages follow.
QJsonObject listData(const QJsonArray& list, qint64 total)
{
    return QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("total_count"), total}};
}

// The setup category's object type from the client's child object type (2-4).
int objtypeOfChild(int childobjtype)
{
    // Child type 3 gives object type 2. Anything outside 2-4 gives -1, which the queries below
    // read as "no filter".
    return childobjtype >= 2 && childobjtype <= 4 ? childobjtype - 1 : -1;
}

} // namespace

// Expects a full row of the tones table: a column left out of the SELECT would not fail here but
// read as 0 or an empty text.
QJsonObject CatalogueDesk::toneJson(const QVariantMap& tone, const QString& base)
{
    const qint64 id = tone.value(QStringLiteral("id")).toLongLong();
    const qint64 seconds = tone.value(QStringLiteral("seconds")).toLongLong();
    const int objtype = tone.value(QStringLiteral("objtype")).toInt();
    // 64 kbit/s files: 8,000 bytes a second.
    const QString kilobytes = QString::number(seconds * 8000 / 1024);
    // A tone of 30 seconds gives 30 * 8000 / 1024 = 234 kilobytes, rounded down, and the same
    // figure goes out for both formats. The type is objtype + 1, the reverse of objtypeOfChild.
    // Sizes, play times and the two counters are sent as strings, ids and flags as numbers.
    return QJsonObject{
        {QStringLiteral("objid"), id},
        {QStringLiteral("name"), tone.value(QStringLiteral("name")).toString()},
        {QStringLiteral("artname"), tone.value(QStringLiteral("singer")).toString()},
        {QStringLiteral("synopsis"), tone.value(QStringLiteral("synopsis")).toString()},
        {QStringLiteral("picpath"), base + QStringLiteral("/img/tone-%1.png").arg(id)},
        {QStringLiteral("type"), objtype + 1},
        {QStringLiteral("partid"), tone.value(QStringLiteral("column_id")).toLongLong()},
        {QStringLiteral("isnew"), tone.value(QStringLiteral("isnew")).toInt()},
        {QStringLiteral("ispay"), 0},
        {QStringLiteral("purview"), 0},
        {QStringLiteral("sptype"), 0},
        {QStringLiteral("goodid"), 0},
        {QStringLiteral("hot"), tone.value(QStringLiteral("hot")).toInt()},
        {QStringLiteral("crbtprice"), objtype == 3 ? 200 : 0},
        {QStringLiteral("addtime"), tone.value(QStringLiteral("addtime")).toLongLong()},
        {QStringLiteral("ringdownnum"), QString::number(tone.value(QStringLiteral("downloads")).toLongLong())},
        {QStringLiteral("ringtestnum"), QString::number(tone.value(QStringLiteral("listens")).toLongLong())},
        {QStringLiteral("ringm4rsize"), kilobytes},
        {QStringLiteral("ringmp3size"), kilobytes},
        {QStringLiteral("m4rplaytime"), QString::number(seconds)},
        {QStringLiteral("mp3playtime"), QString::number(seconds)},
        {QStringLiteral("ringsource"), QStringLiteral("demo")},
    };
}

QJsonObject CatalogueDesk::columnJson(const QVariantMap& column, const QString& base)
{
    const qint64 id = column.value(QStringLiteral("id")).toLongLong();
    // The id goes out as both objid and partid. Type 1 tells a column from a tone in the mixed
    // list of getToplist, where tones of objtype 1 to 3 have the types 2 to 4.
    return QJsonObject{
        {QStringLiteral("objid"), id},
        {QStringLiteral("partid"), id},
        {QStringLiteral("name"), column.value(QStringLiteral("name")).toString()},
        {QStringLiteral("synopsis"), column.value(QStringLiteral("synopsis")).toString()},
        {QStringLiteral("picpath"), base + QStringLiteral("/img/column-%1.png").arg(id)},
        {QStringLiteral("type"), 1},
        {QStringLiteral("isnew"), 0},
        {QStringLiteral("ispay"), 0},
        {QStringLiteral("purview"), 0},
    };
}

QJsonObject CatalogueDesk::getPartlist(const CommandQuery& q, const QString& base)
{
    const auto [start, records] = paging(q);
    const int type = int(toLong(q.value(QStringLiteral("type"))));
    // The tests below ask for a value above 0, so the fallback -1 and an explicit 0 both mean that
    // no parent column was named.
    const qint64 superiorid = toLong(q.value(QStringLiteral("superiorid")), -1);
    const int objtype = objtypeOfChild(int(toLong(q.value(QStringLiteral("childobjtype")), -1)));
    QJsonArray list;
    qint64 total = 0;
    if (type == 1) {
        // The columns under a column, or the top columns of a setup category.
        const QString where = superiorid > 0 ? QStringLiteral(" FROM columns WHERE parent_id = ?")
                                             : QStringLiteral(" FROM columns WHERE parent_id = 0 AND (? = -1 OR objtype = ?)");
        // The category clause has two placeholders for one value: the first switches the filter
        // off at -1, the second compares. So objtype is bound twice but superiorid once, and this
        // choice must follow the one made for the clause.
        const QVariantList binds = superiorid > 0 ? QVariantList{superiorid} : QVariantList{objtype, objtype};
        total = m_db.count(QStringLiteral("SELECT COUNT(*)") + where, binds);
        // Values are bound by position, so the limit and the offset have to come after those of
        // the WHERE clause.
        for (const QVariantMap& row : m_db.rows(QStringLiteral("SELECT *") + where + QStringLiteral(" ORDER BY sort LIMIT ? OFFSET ?"),
                                                binds + QVariantList{records, start}))
            list.append(columnJson(row, base));
    } else {
        // The tones of a column (or of a whole category).
        const QString where = superiorid > 0 ? QStringLiteral(" FROM tones WHERE column_id = ?")
                                             : QStringLiteral(" FROM tones WHERE (? = -1 OR objtype = ?)");
        const QVariantList binds = superiorid > 0 ? QVariantList{superiorid} : QVariantList{objtype, objtype};
        total = m_db.count(QStringLiteral("SELECT COUNT(*)") + where, binds);
        // Tones of equal rank need the id as a second key: without a fixed order one could show up
        // on two pages, or on none.
        for (const QVariantMap& row : m_db.rows(QStringLiteral("SELECT *") + where + QStringLiteral(" ORDER BY rank, id LIMIT ? OFFSET ?"),
                                                binds + QVariantList{records, start}))
            list.append(toneJson(row, base));
    }
    return listData(list, total);
}

QJsonObject CatalogueDesk::getToplist(const CommandQuery& q, const QString& base)
{
    const auto [start, records] = paging(q);
    const QString toptype = q.value(QStringLiteral("toptype"));
    const qint64 objtype = toLong(q.value(QStringLiteral("objtype")), -1);
    const qint64 superiorid = toLong(q.value(QStringLiteral("superiorid")), -1);
    QJsonArray list;
    // A column lists its sub-columns first, then its tones.
    qint64 subCount = 0;
    // start counts through one sequence, the sub-columns followed by the tones. These two become
    // the part of the page that falls on the tones.
    qint64 toneStart = start;
    qint64 toneRecords = records;
    if (superiorid > 0) {
        // All sub-columns are loaded, not just a page of them, because their number is needed for
        // the tones' offset and for the total.
        const QList<QVariantMap> subs = m_db.rows(
            QStringLiteral("SELECT * FROM columns WHERE parent_id = ? ORDER BY sort"), {superiorid});
        subCount = subs.size();
        for (qint64 i = start; i < subCount && list.size() < records; ++i)
            list.append(columnJson(subs.at(i), base));
        // With 3 sub-columns and pages of 10, start 0 gives 3 columns and tones 0-6; start 10
        // gives no column and tones from 10 - 3 = 7 on. A start inside the columns makes the
        // difference negative, hence the floor of 0.
        toneStart = std::max<qint64>(0, start - subCount);
        toneRecords = records - list.size();
    }
    const QString where = superiorid > 0 ? QStringLiteral(" FROM tones WHERE column_id = ?")
                                         : QStringLiteral(" FROM tones WHERE (? = -1 OR objtype = ?)");
    const QVariantList binds = superiorid > 0 ? QVariantList{superiorid} : QVariantList{objtype, objtype};
    // The request's toptype only selects one of these fixed texts and never enters the SQL itself;
    // an unknown value keeps the rank order. Each order ends with the id to settle ties.
    QString order = QStringLiteral(" ORDER BY rank, id");
    if (toptype == QLatin1String("1"))
        order = QStringLiteral(" ORDER BY addtime DESC, id DESC");
    else if (toptype == QLatin1String("2"))
        order = QStringLiteral(" ORDER BY downloads DESC, id");
    // When sub-columns have filled the page, nothing is left to fetch and the query is skipped.
    if (toneRecords > 0)
        for (const QVariantMap& row : m_db.rows(QStringLiteral("SELECT *") + where + order + QStringLiteral(" LIMIT ? OFFSET ?"),
                                                binds + QVariantList{toneRecords, toneStart}))
            list.append(toneJson(row, base));
    // Counts the same sequence that start runs through; subCount stays 0 when no column was named.
    return listData(list, subCount + m_db.count(QStringLiteral("SELECT COUNT(*)") + where, binds));
}

QJsonObject CatalogueDesk::searchContent(const CommandQuery& q, const QString& base)
{
    const auto [start, records] = paging(q);
    // Trimmed before it is cut, so that leading spaces do not use up the 50 characters.
    const QString key = q.value(QStringLiteral("key")).trimmed().left(50);
    if (key.isEmpty())
        return listData({}, 0);
    const QString restype = q.value(QStringLiteral("restype"));
    // Any other restype gives -1 and searches all categories.
    const int objtype = restype == QLatin1String("21") ? 1 : restype == QLatin1String("22") ? 2 : restype == QLatin1String("23") ? 3 : -1;
    // keytype "1,2": by name and by singer.
    const QString where = QStringLiteral(" FROM tones WHERE (? = -1 OR objtype = ?) AND (name LIKE ? ESCAPE '\\'"
                                         " OR singer LIKE ? ESCAPE '\\')");
    // One value for each placeholder in order: the category twice, then the pattern for the name
    // and for the singer. The SQL reads the pattern with a backslash as its escape character, so
    // likePattern has to use the same one.
    const QVariantList binds{objtype, objtype, likePattern(key), likePattern(key)};
    QJsonArray list;
    for (const QVariantMap& row : m_db.rows(QStringLiteral("SELECT *") + where + QStringLiteral(" ORDER BY rank, id LIMIT ? OFFSET ?"),
                                            binds + QVariantList{records, start}))
        list.append(toneJson(row, base));
    return listData(list, m_db.count(QStringLiteral("SELECT COUNT(*)") + where, binds));
}

QJsonObject CatalogueDesk::getRecommend(const CommandQuery& q, const QString& base)
{
    QJsonArray list;
    // Slots are answered in the order asked for, so "3,1" lists slot 3 first, and a slot named
    // twice is listed twice. Empty parts are dropped, and after ten slots the rest is ignored.
    const QStringList positions = q.value(QStringLiteral("position")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& position : positions.mid(0, 10)) {
        for (const QVariantMap& row : m_db.rows(QStringLiteral("SELECT * FROM recommends WHERE position = ? ORDER BY id"),
                                                {toLong(position, -1)})) {
            const qint64 id = row.value(QStringLiteral("id")).toLongLong();
            list.append(QJsonObject{
                {QStringLiteral("objid"), id},
                {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                {QStringLiteral("text"), row.value(QStringLiteral("text")).toString()},
                {QStringLiteral("picpath"), base + QStringLiteral("/img/rec-%1.png").arg(id)},
                {QStringLiteral("url"), absolute(base, row.value(QStringLiteral("url")).toString())},
                {QStringLiteral("urltype"), row.value(QStringLiteral("urltype")).toInt()},
                {QStringLiteral("position"), row.value(QStringLiteral("position")).toInt()},
                {QStringLiteral("type"), row.value(QStringLiteral("type")).toInt()},
            });
        }
    }
    // Nothing is paged here, so the total is simply the number of rows listed.
    return listData(list, list.size());
}
