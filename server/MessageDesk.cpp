/*
 * Fills the messages table with demo rows and answers each user's inbox from it. An inbox row
 * links a user to a message and records when it was delivered; the first request creates these
 * rows for all messages present then. Later requests select by delivery time, using the time that
 * the previous reply gave the client. The option messageReply can replace the normal reply with a
 * malformed one.
 */
#include "server/MessageDesk.h"

#include "server/Catalogue.h"
#include "server/CommandHandler.h"
#include "server/CommandQuery.h"
#include "server/Desk.h"
#include "server/ServerOptions.h"

#include <QDateTime>
#include <QJsonArray>

using namespace desk;

// Inserts the eleven messages three times, 33 rows in all. It does not look for existing rows, so
// a second call adds them again.
void MessageDesk::fillDemo(Catalogue& db, qint64 nowSecs)
{
    // Columns of the demo catalogue: 1 流行金曲, 3 影视原声, 6 短信提示音, 9 热门彩铃, 11 节日祝福.
    struct DemoMessage { const char* title; const char* content; const char* address; int type; int btype; };
    static const DemoMessage kDemoMessages[] = {
        {"新歌上架", "[流行金曲]", "1", 1, 0},
        {"系统公告", "欢迎使用铃声客户端", "/web/notice.html", 3, 0},
        {"影视金曲来了", "本周新增[影视原声]，快来挑选", "3", 1, 0},
        {"短信铃声更新", "[短信提示音]新增多首清脆提示", "6", 2, 0},
        {"彩铃推荐", "大家都在用的[热门彩铃]", "9", 1, 0},
        {"节日将至", "送上[节日祝福]彩铃", "11", 1, 0},
        {"新增栏目", "新栏目上线啦", "1", 1, 0},
        {"铃声小贴士", "如何设置专属来电铃声", "/web/tips.html", 3, 0},
        {"活动预告", "铃声达人招募即将开始，详情见网页", "/web/activity.html", 3, 1},
        {"下载指南", "铃声下载指南", "/web/guide.html", 3, 1},
        {"问卷调查", "请帮助我们做得更好", "", 3, 0},
    };
    // Messages lie one hour apart from three days before nowSecs. The last one, n = 32, is 40
    // hours old, so none is dated in the future.
    const qint64 base = (nowSecs - 3 * 86400) * 1000;
    int n = 0;
    for (int round = 0; round < 3; ++round) {
        for (const DemoMessage& s : kDemoMessages) {
            // The rounds differ only in title and time: the first has the plain title, the next
            // two end in （2） and （3）.
            const QString suffix = round == 0 ? QString() : QStringLiteral("（%1）").arg(round + 1);
            db.exec(QStringLiteral("INSERT INTO messages (title, content, time, address, type, btype) VALUES (?, ?, ?, ?, ?, ?)"),
                    {QString::fromUtf8(s.title) + suffix, QString::fromUtf8(s.content), base + qint64(n) * 3600 * 1000,
                     QString::fromUtf8(s.address), s.type, s.btype});
            ++n;
        }
    }
}

QJsonObject MessageDesk::getMessage(const CommandQuery& q, const QString& base, const QVariantMap& user)
{
    if (user.isEmpty())
        return notLoggedIn();
    const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
    // Read once, as both the delivery stamp and the time answered. The query below asks for
    // delivered > since, so a client sending this time back does not get the same messages twice.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 since = toLong(q.value(QStringLiteral("datetime")), 0);
    // While the messages table is empty the inbox stays empty too, and this step runs again on the
    // next call.
    if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM inbox WHERE uid = ?"), {uid}) == 0) {
        // An inbox not stored would have the client ask after this call's time and never see its messages.
        if (m_db.exec(QStringLiteral("INSERT INTO inbox (uid, objid, delivered) SELECT ?, objid, ? FROM messages"), {uid, now}) < 0)
            return failed(QStringLiteral("消息获取失败，请稍后再试"));
        since = 0; // the first call brings the whole inbox
    }
    // The inbox is already stored at this point, so a spoiled first reply does not lose the
    // messages: a later call with the old datetime still finds them.
    switch (m_options.messageReply) {
    case NullData:
        // Written out by hand because ok() takes an object and cannot carry a null "data".
        return QJsonObject{{QStringLiteral("code"), CommandHandler::kOk}, {QStringLiteral("msg"), QStringLiteral("成功")},
                           {QStringLiteral("data"), QJsonValue::Null}};
    case WrongTypes:
        return ok(QJsonObject{{QStringLiteral("list"), QJsonObject{{QStringLiteral("objid"), 1}}},
                              {QStringLiteral("time"), QJsonArray{QStringLiteral("1")}}});
    default:
        break;
    }
    QJsonArray list;
    const QList<QVariantMap> rows = m_db.rows(
        QStringLiteral("SELECT m.* FROM inbox i JOIN messages m ON m.objid = i.objid"
                       " WHERE i.uid = ? AND i.delivered > ? ORDER BY m.time DESC"),
        {uid, since});
    for (const QVariantMap& row : rows) {
        // A path such as "/web/tips.html" gets base in front; a column number such as "3" goes out
        // as it is.
        const QString address = row.value(QStringLiteral("address")).toString();
        list.append(QJsonObject{
            {QStringLiteral("objid"), row.value(QStringLiteral("objid")).toLongLong()},
            {QStringLiteral("title"), row.value(QStringLiteral("title")).toString()},
            {QStringLiteral("content"), row.value(QStringLiteral("content")).toString()},
            {QStringLiteral("time"), row.value(QStringLiteral("time")).toLongLong()},
            {QStringLiteral("address"), absolute(base, address)},
            {QStringLiteral("type"), row.value(QStringLiteral("type")).toInt()},
            {QStringLiteral("btype"), row.value(QStringLiteral("btype")).toInt()},
            {QStringLiteral("isNew"), true},
            {QStringLiteral("hasRead"), false},
        });
    }
    return ok(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("time"), QString::number(now)}});
}
