/*
 * Answers the activity commands straight from the activities and works tables, with no state kept
 * between calls. The two listing methods turn rows into JSON and answer a list with its total
 * count; the works listing first builds one WHERE text and a matching list of bound values, which
 * the page query and the count query share. Link paths are completed against the base address
 * passed in by the caller. Deleting needs the logged-in user's row and tells a database failure
 * from a work that was not found.
 */
#include "server/ActivityDesk.h"

#include "server/Catalogue.h"
#include "server/CommandHandler.h"
#include "server/CommandQuery.h"
#include "server/Desk.h"

#include <QJsonArray>

#include <algorithm>

using namespace desk;

QJsonObject ActivityDesk::actGetlist(const CommandQuery& q, const QString& base)
{
    Q_UNUSED(q);
    QJsonArray list;
    for (const QVariantMap& row : m_db.rows(QStringLiteral("SELECT * FROM activities ORDER BY status, actid"))) {
        const qint64 actid = row.value(QStringLiteral("actid")).toLongLong();
        const QVariant url = row.value(QStringLiteral("url"));
        // A link of type 2 is an address; type 3 carries a special action text.
        const int type = row.value(QStringLiteral("type")).toInt();
        // A null url stays JSON null, while an empty one is sent as text. Only type 2 goes through
        // absolute(); the other types are sent as stored.
        list.append(QJsonObject{
            {QStringLiteral("actid"), actid},
            {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
            {QStringLiteral("logopath"), base + QStringLiteral("/img/act-%1.png").arg(actid)},
            {QStringLiteral("status"), row.value(QStringLiteral("status")).toInt()},
            {QStringLiteral("type"), type},
            {QStringLiteral("url"), url.isNull() ? QJsonValue() : QJsonValue(type == 2 ? absolute(base, url.toString()) : url.toString())},
            {QStringLiteral("btype"), row.value(QStringLiteral("btype")).toInt()},
        });
    }
    return ok(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("total_count"), list.size()}});
}

// Each filter adds a condition and its bound values together, because the placeholders are filled
// by position. An empty parameter adds no condition, so a request without filters lists all works.
QJsonObject ActivityDesk::actGetworkslist(const CommandQuery& q)
{
    const auto [start, records] = paging(q);
    QStringList conditions;
    QVariantList binds;
    const QString actid = q.value(QStringLiteral("search_actid"));
    if (!actid.isEmpty()) {
        conditions << QStringLiteral("w.actid = ?");
        binds << toLong(actid);
    }
    const QString actname = q.value(QStringLiteral("search_actname"));
    const bool byText = q.value(QStringLiteral("search_relation")) == QLatin1String("3");
    // With relation "3" the activity name is not a filter of its own here; it joins the OR group
    // below.
    if (!actname.isEmpty() && !byText) {
        conditions << QStringLiteral("a.name LIKE ? ESCAPE '\\'");
        binds << likePattern(actname);
    }
    if (q.value(QStringLiteral("search_status")) == QLatin1String("2"))
        conditions << QStringLiteral("w.status = 2");
    // Relation "3": the text matches the author's number or the work's name,
    // and from the second page on also the activity's name.
    const QString phone = q.value(QStringLiteral("search_phone"));
    const QString name = q.value(QStringLiteral("search_name"));
    // The group needs both the number and the name. If one is empty, the else branch applies the
    // other as a separate condition, with the number matched exactly and not by pattern.
    if (byText && !phone.isEmpty() && !name.isEmpty()) {
        QString match = QStringLiteral("w.phone LIKE ? ESCAPE '\\' OR w.name LIKE ? ESCAPE '\\'");
        binds << likePattern(phone) << likePattern(name);
        if (!actname.isEmpty()) {
            match += QStringLiteral(" OR a.name LIKE ? ESCAPE '\\'");
            binds << likePattern(actname);
        }
        // The brackets keep the OR terms together: AND binds tighter in SQL, so without them a
        // status or activity filter would apply to only one of the terms.
        conditions << QLatin1Char('(') + match + QLatin1Char(')');
    } else {
        if (!phone.isEmpty()) {
            conditions << QStringLiteral("w.phone = ?");
            binds << phone;
        }
        if (!name.isEmpty()) {
            conditions << QStringLiteral("w.name LIKE ? ESCAPE '\\'");
            binds << likePattern(name);
        }
    }
    // The LEFT JOIN keeps works whose activity row is absent; their actname is then empty and
    // their actstatus 0.
    const QString where = QStringLiteral(" FROM works w LEFT JOIN activities a ON a.actid = w.actid")
        + (conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")));
    // Only order 0 sorts by setnum. The workid at the end breaks ties, so that rows with equal
    // values keep one order from page to page.
    const QString order = toLong(q.value(QStringLiteral("order")), -1) == 0 ? QStringLiteral(" ORDER BY w.setnum DESC, w.workid")
                                                                           : QStringLiteral(" ORDER BY w.updatetime DESC, w.workid DESC");
    QJsonArray list;
    // LIMIT and OFFSET come last in the text, so their values are appended in that order, to a
    // copy: binds itself stays fit for the count below.
    for (const QVariantMap& row : m_db.rows(QStringLiteral("SELECT w.*, a.name AS actname, a.status AS actstatus") + where + order
                                                + QStringLiteral(" LIMIT ? OFFSET ?"),
                                            binds + QVariantList{records, start})) {
        list.append(QJsonObject{
            {QStringLiteral("workid"), row.value(QStringLiteral("workid")).toLongLong()},
            {QStringLiteral("playid"), row.value(QStringLiteral("playid")).toLongLong()},
            {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
            {QStringLiteral("phone"), row.value(QStringLiteral("phone")).toString()},
            {QStringLiteral("setnum"), row.value(QStringLiteral("setnum")).toInt()},
            {QStringLiteral("actid"), row.value(QStringLiteral("actid")).toLongLong()},
            {QStringLiteral("actname"), row.value(QStringLiteral("actname")).toString()},
            {QStringLiteral("status"), row.value(QStringLiteral("status")).toInt()},
            {QStringLiteral("actstatus"), row.value(QStringLiteral("actstatus")).toInt()},
            {QStringLiteral("updatetime"), row.value(QStringLiteral("updatetime")).toLongLong()},
        });
    }
    // Counts all matches of the same conditions, not just this page.
    return ok(QJsonObject{{QStringLiteral("list"), list},
                          {QStringLiteral("total_count"), m_db.count(QStringLiteral("SELECT COUNT(*)") + where, binds)}});
}

QJsonObject ActivityDesk::actInfo(const CommandQuery& q, const QString& base)
{
    const QVariantMap row = m_db.row(QStringLiteral("SELECT * FROM activities WHERE actid = ?"),
                                     {toLong(q.value(QStringLiteral("actid")))});
    if (row.isEmpty())
        return failed(QStringLiteral("活动不存在"));
    const int contype = row.value(QStringLiteral("contype")).toInt();
    const QString content = row.value(QStringLiteral("content")).toString();
    // Types 2 to 4 hold an address to complete against base; for other types the content is sent
    // unchanged.
    return ok(QJsonObject{{QStringLiteral("contype"), contype},
                          {QStringLiteral("content"), contype >= 2 && contype <= 4 ? absolute(base, content) : content}});
}

QJsonObject ActivityDesk::actDelwork(const CommandQuery& q, const QVariantMap& user)
{
    if (user.isEmpty())
        return failed(QStringLiteral("请先登录"), CommandHandler::kNotLoggedIn);
    // The uid in the condition limits the deletion to the user's own works. Another user's work
    // therefore removes 0 rows and is answered like one that does not exist, while a negative
    // result means the statement failed.
    const qint64 removed = m_db.exec(QStringLiteral("DELETE FROM works WHERE workid = ? AND uid = ?"),
                                     {toLong(q.value(QStringLiteral("workid"))), user.value(QStringLiteral("uid"))});
    if (removed < 0)
        return failed(QStringLiteral("删除失败，请稍后再试"));
    if (removed == 0)
        return failed(QStringLiteral("作品不存在"));
    return ok({}, QStringLiteral("删除成功"));
}
