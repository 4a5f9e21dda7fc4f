/*
 * Sends signed commands to a running server and checks the replies, the request log and, for
 * simultaneous logins, the user rows in the SQLite catalogue. The fixture starts a server without
 * switches; the SMS test and the login test start their own, because they need some. Replies come
 * back through client.command(), data() takes out their data object, and linesFor() finds what was
 * logged for a command. A login sets client.uid, which ties later commands to that user, so tests
 * about a user's number or tones log in or bind a number first.
 */
#include "tests/server/ServerClient.h"

#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include <sqlite3.h>

using test::RingServerProcess;
using test::ServerClient;

namespace {

// The Chinese literals are UTF-8 bytes; read as Latin-1, each byte would become a character of its
// own and neither searches nor comparisons would fit.
QString str(const char* s)
{
    return QString::fromUtf8(s);
}

class RingServerCommands : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorOutput().toStdString(); }

    // A reply without a data object gives an empty one, on which value() is undefined and toInt()
    // is 0. A missing field thus shows up as a failed check and not as a crash.
    QJsonObject data(const ServerClient::Reply& reply) { return reply.json().value(QStringLiteral("data")).toObject(); }
    // Field 2 of a log line, counted from zero between tabs, is the command's name. The lines keep
    // the order of the log, so a caller can skip those it counted earlier with mid().
    QStringList linesFor(const QString& target)
    {
        QStringList out;
        for (const QString& line : server.requestLog()) {
            if (line.section(QLatin1Char('\t'), 2, 2) == target)
                out << line;
        }
        return out;
    }

    RingServerProcess server;
    ServerClient client{server};
};

} // namespace

TEST_F(RingServerCommands, SignedCommandsSucceedAndListsPage)
{
    const QJsonObject login = client.login(QStringLiteral("push-token-1"));
    EXPECT_EQ(login.value(QStringLiteral("code")).toInt(), 1);
    EXPECT_GT(client.uid, 0);
    // isDouble() holds for a JSON number of either sort, whole or not, but fails if the number is
    // sent as a string.
    EXPECT_TRUE(login.value(QStringLiteral("timespan")).isDouble());
    EXPECT_EQ(login.value(QStringLiteral("hash")).toString().size(), 32);
    // The same token logs the same user in again.
    const qint64 first = client.uid;
    client.login(QStringLiteral("push-token-1"));
    EXPECT_EQ(client.uid, first);

    // The start argument is a row offset and not a page number: with 20 records, 0 gives the first
    // twenty rows and 20 the next twenty.
    auto page = [&](int start) {
        return data(client.command(QStringLiteral("get_toplist"), {{QStringLiteral("toptype"), QStringLiteral("1")},
                                                                  {QStringLiteral("objtype"), QStringLiteral("1")},
                                                                  {QStringLiteral("superiorid"), QStringLiteral("-1")},
                                                                  {QStringLiteral("start"), QString::number(start)},
                                                                  {QStringLiteral("records"), QStringLiteral("20")}}));
    };
    const QJsonObject p0 = page(0);
    const QJsonObject p1 = page(20);
    const qint64 total = p0.value(QStringLiteral("total_count")).toInteger();
    const QJsonArray rows0 = p0.value(QStringLiteral("list")).toArray();
    const QJsonArray rows1 = p1.value(QStringLiteral("list")).toArray();
    ASSERT_EQ(rows0.size(), 20);
    ASSERT_EQ(rows1.size(), 20);
    // A category holds more than three pages.
    EXPECT_GT(total, 60);
    // Different first rows show that the offset was used; a server that ignored it would send the
    // same twenty rows twice.
    EXPECT_NE(rows0.first().toObject().value(QStringLiteral("objid")), rows1.first().toObject().value(QStringLiteral("objid")));
    const QJsonObject tone = rows0.first().toObject();
    EXPECT_EQ(tone.value(QStringLiteral("type")).toInt(), 2);
    EXPECT_FALSE(tone.value(QStringLiteral("name")).toString().isEmpty());
    EXPECT_FALSE(tone.value(QStringLiteral("artname")).toString().isEmpty());
    // Newest first.
    EXPECT_GE(tone.value(QStringLiteral("addtime")).toInteger(), rows0.last().toObject().value(QStringLiteral("addtime")).toInteger());
}

TEST_F(RingServerCommands, RefusesBadSignaturesAndLogsThem)
{
    // This query is not sent as it is. It is the pattern for four of the bad ones below, and its
    // hash is the one that must not turn up in the log.
    const QByteArray good = client.signedQuery(QStringLiteral("get_toplist"), {{QStringLiteral("records"), QStringLiteral("20")}});
    struct Case
    {
        const char* name;
        QByteArray query;
    };
    // The six skipped characters are "&hash=" itself. mid() then takes the rest of the query, so
    // this relies on the hash being its last argument.
    const QByteArray hash = good.mid(good.indexOf("&hash=") + 6);
    // A copy, because replace() changes the array in place and the cases below still need the
    // unchanged query. The hash in the copy goes on fitting records=20.
    QByteArray tampered = good;
    tampered.replace("records=20", "records=21");
    // Each case spoils one thing and leaves the rest as a client would send it. The wrong hash has
    // 32 characters, the length that the log test further down searches for, so it differs in
    // value and not in form.
    const Case cases[] = {
        {"wrong key", client.signedQuery(QStringLiteral("get_toplist"), {}, QStringLiteral("not-the-key"))},
        {"wrong hash", good.left(good.indexOf("&hash=")) + "&hash=" + QByteArray(32, 'A')},
        {"no hash", good.left(good.indexOf("&hash="))},
        {"value changed after signing", tampered},
        {"other client", QByteArray(good).replace("appid=10000001", "appid=10000002")},
    };
    // Lines logged so far are counted first, so that only those added by the cases are examined
    // and their number can be compared with the number of cases.
    const int before = linesFor(QStringLiteral("get_toplist")).size();
    for (const Case& c : cases) {
        const ServerClient::Reply reply = client.getRaw(server.commandUrl().toLatin1() + '?' + c.query);
        // A refusal travels inside an ordinary 200 reply; the code in the JSON tells it from a
        // success, not the HTTP status.
        EXPECT_EQ(reply.status, 200) << c.name;
        // The default of 1 makes a missing or non-numeric code fail this check; with toInt()'s
        // usual default of 0 it would pass as a refusal.
        EXPECT_NE(reply.json().value(QStringLiteral("code")).toInt(1), 1) << c.name;
        EXPECT_FALSE(reply.json().value(QStringLiteral("msg")).toString().isEmpty()) << c.name;
    }
    const QStringList lines = linesFor(QStringLiteral("get_toplist"));
    ASSERT_EQ(lines.size() - before, int(std::size(cases)));
    for (const QString& line : lines.mid(before)) {
        EXPECT_TRUE(line.section(QLatin1Char('\t'), 4).startsWith(QLatin1String("refused"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(hash))) << line.toStdString();
    }
}

TEST_F(RingServerCommands, EscapedValuesVerifyAndSearchFindsChineseNames)
{
    const QJsonArray found = data(client.command(QStringLiteral("search_content"),
                                                 {{QStringLiteral("key"), str("夏日")},
                                                  {QStringLiteral("keytype"), QStringLiteral("1")},
                                                  {QStringLiteral("restype"), QStringLiteral("21")},
                                                  {QStringLiteral("start"), QStringLiteral("0")},
                                                  {QStringLiteral("records"), QStringLiteral("20")}}))
                                 .value(QStringLiteral("list"))
                                 .toArray();
    ASSERT_FALSE(found.isEmpty());
    for (const auto& row : found)
        EXPECT_TRUE(row.toObject().value(QStringLiteral("name")).toString().contains(str("夏日")));

    // Reserved characters and LIKE wildcards are plain text: signed fine, nothing found.
    const ServerClient::Reply odd = client.command(QStringLiteral("search_content"),
                                                   {{QStringLiteral("key"), QStringLiteral("%_&=+ /?#'")},
                                                    {QStringLiteral("restype"), QStringLiteral("21")}});
    EXPECT_EQ(odd.json().value(QStringLiteral("code")).toInt(), 1);
    // The default of -1 keeps a missing total_count from passing as a count of zero.
    EXPECT_EQ(data(odd).value(QStringLiteral("total_count")).toInt(-1), 0);
}

TEST_F(RingServerCommands, EveryCommandAnswersAWellFormedReply)
{
    client.login(QStringLiteral("push-token-2"));
    struct Case
    {
        const char* command;
        ServerClient::Args args;
        // True asks for code 1 and false for some other code, so the exact refusal code is left
        // open here.
        bool success;
    };
    // The rows run in this order against one server and one user, so a row meets the state its
    // predecessors left: open_crbt comes before set_user_crbt, and tone 1008 is set before
    // del_crbt_setting takes its caller off. The rows marked false, such as a mobile of 12 or a
    // command that does not exist, must still answer with the complete reply shape.
    const Case cases[] = {
        {"check_in", {{"ver", "1.0"}, {"token", ""}, {"time1", "2014-01-01 10:00:00"}, {"time2", ""}, {"mobile", ""}, {"sysinfo", "zh-Hans"}}, true},
        {"get_partlist", {{"superiorid", "-1"}, {"level", "-1"}, {"type", "1"}, {"childobjtype", "2"}, {"sptype", "-1"}, {"purview", "-1"}, {"start", "0"}, {"records", "-1"}, {"version", "3"}}, true},
        {"get_toplist", {{"toptype", "3"}, {"objtype", "1"}, {"superiorid", "1"}, {"start", "0"}, {"records", "20"}}, true},
        {"get_ringinfo", {{"ringid", "1001"}}, true},
        {"get_uploadurl", {{"filename", "take.wav"}}, true},
        {"upload_userring", {{"url", "http://elsewhere/x.wav"}, {"backring", "1"}, {"title", "t"}, {"usetype", "1"}}, false},
        {"setting_user_crbt", {{"ringid", "1008"}, {"type", "1"}, {"caller", ""}, {"isdefault", "1"}}, true},
        {"get_play", {{"ringid", "1001"}, {"filetype", "1"}, {"type", "1"}, {"source", "1"}}, true},
        {"get_listen", {{"ringid", "1001"}, {"filetype", "2"}, {"type", "1"}, {"source", "1"}}, true},
        {"get_recommend", {{"position", "4,5"}, {"logowidth", "320"}, {"logohigh", "130"}}, true},
        {"search_content", {{"key", "林"}, {"keytype", "1"}, {"restype", "23"}, {"start", "0"}, {"records", "20"}}, true},
        {"get_message", {{"datetime", ""}, {"objtype", "2"}, {"objid", "0"}}, true},
        {"send_vcode", {{"mobile", "12"}}, false},
        {"feedback", {{"content", "很好用"}, {"ver", "1.0|7.0|iPhone 5|"}}, true},
        {"user_binding", {{"info", "13800138000"}, {"type", "1"}, {"operating", "1"}, {"code", "000000"}}, false},
        {"get_user_crbt_state", {}, true},
        {"open_crbt", {{"type", "1"}, {"pwd", ""}, {"version", "3"}}, true},
        {"set_user_crbt", {{"caller", "13900000000"}, {"callername", "张三"}, {"ringid", "1008"}, {"idtype", "1"}, {"mode", "1"}, {"issyn", "1"}, {"issms", "0"}}, true},
        {"get_crbt_list", {{"type", "1"}}, true},
        {"del_crbt_setting", {{"ringid", "1008"}, {"caller", "-1"}, {"issyn", "1"}}, true},
        {"get_crbt_spinfo", {}, true},
        {"record_point_upload", {{"machine", "iPhone"}, {"ver", "1.0"}, {"point", "1"}}, true},
        {"get_fileurllist", {{"ringid", "1001"}, {"source", "1"}, {"type", "1"}, {"downtype", "3"}}, true},
        {"getphonebyimsi", {{"imsi", "460001234567890"}, {"unikey", ""}, {"type", "1"}, {"isbind", "0"}}, false},
        {"get_adlist", {{"wide", "320"}, {"high", "480"}}, true},
        {"act_getlist", {{"logohight", "110"}, {"logowide", "320"}, {"start", "0"}, {"records", "-1"}}, true},
        {"act_getworkslist", {{"order", "0"}, {"search_relation", "1"}, {"search_actid", "1"}, {"search_status", "2"}, {"start", "0"}, {"records", "20"}}, true},
        {"act_info", {{"actid", "1"}}, true},
        {"act_delwork", {{"workid", "1"}}, false},
        {"get_information", {{"code", "-1"}}, true},
        {"set_user_spread", {{"phone", "13900000001"}}, true},
        {"login", {{"type", "1"}, {"user", ""}, {"password", ""}, {"token", "push-token-2"}, {"autoregister", "1"}}, true},
        {"no_such_command", {}, false},
    };
    for (const Case& c : cases) {
        const ServerClient::Reply reply = client.command(str(c.command), c.args);
        // Fatal, unlike most checks below: without a proper reply the checks on its JSON would
        // only repeat the same failure.
        ASSERT_EQ(reply.status, 200) << c.command;
        const QJsonObject json = reply.json();
        ASSERT_TRUE(json.value(QStringLiteral("code")).isDouble()) << c.command;
        EXPECT_TRUE(json.value(QStringLiteral("msg")).isString()) << c.command;
        // Asked of refusals too, so a client can read data without first looking at the code.
        EXPECT_TRUE(json.value(QStringLiteral("data")).isObject()) << c.command;
        EXPECT_EQ(json.value(QStringLiteral("code")).toInt() == 1, c.success) << c.command << " " << reply.body.constData();
        const QJsonValue list = json.value(QStringLiteral("data")).toObject().value(QStringLiteral("list"));
        // A reply may do without a list, but one that is present must be an array. A list sent as
        // null fails here, because null is not undefined.
        EXPECT_TRUE(list.isUndefined() || list.isArray()) << c.command;
    }
}

TEST_F(RingServerCommands, RepliesCarryTheFieldsTheClientReads)
{
    client.login(QStringLiteral("push-token-3"));
    const QJsonObject info = data(client.command(QStringLiteral("get_information"), {{QStringLiteral("code"), QStringLiteral("-1")}}));
    const QJsonArray texts = info.value(QStringLiteral("list")).toArray();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().toObject().contains(QStringLiteral("code")));
    EXPECT_TRUE(texts.first().toObject().contains(QStringLiteral("content")));

    const QJsonObject state = data(client.command(QStringLiteral("get_user_crbt_state")));
    // isBool() turns down 0 and 1 sent as numbers. The type matters here; the values are followed
    // in the SMS test.
    EXPECT_TRUE(state.value(QStringLiteral("iscrbt")).isBool());
    EXPECT_TRUE(state.value(QStringLiteral("isdiy")).isBool());

    const QJsonArray urls = data(client.command(QStringLiteral("get_fileurllist"), {{QStringLiteral("ringid"), QStringLiteral("1004")},
                                                                                   {QStringLiteral("source"), QStringLiteral("1")},
                                                                                   {QStringLiteral("type"), QStringLiteral("1")},
                                                                                   {QStringLiteral("downtype"), QStringLiteral("3")}}))
                                .value(QStringLiteral("list"))
                                .toArray();
    QList<int> types;
    for (const auto& entry : urls) {
        const QJsonObject url = entry.toObject();
        types << url.value(QStringLiteral("type")).toInt();
        // The address must begin with this server's own base URL, which ties it to the process
        // under test and not to a fixed host.
        EXPECT_TRUE(url.value(QStringLiteral("url")).toString().startsWith(server.baseUrl()));
        EXPECT_TRUE(url.contains(QStringLiteral("endtime")));
        EXPECT_TRUE(url.contains(QStringLiteral("downloadBety")));
    }
    // Compares order and number as well as content: exactly three addresses, with the types rising
    // from 1 to 3.
    EXPECT_EQ(types, (QList<int>{1, 2, 3}));

    const QJsonObject checkIn = data(client.command(QStringLiteral("check_in"), {{QStringLiteral("token"), QString()}}));
    // The flag has to be there, while the address must be missing altogether; an empty one would
    // fail the next check.
    EXPECT_TRUE(checkIn.contains(QStringLiteral("isupdate")));
    EXPECT_FALSE(checkIn.contains(QStringLiteral("updateaddress")));

    const QJsonArray columns = data(client.command(QStringLiteral("get_partlist"), {{QStringLiteral("superiorid"), QStringLiteral("-1")},
                                                                                   {QStringLiteral("type"), QStringLiteral("1")},
                                                                                   {QStringLiteral("childobjtype"), QStringLiteral("4")},
                                                                                   {QStringLiteral("records"), QStringLiteral("-1")}}))
                                   .value(QStringLiteral("list"))
                                   .toArray();
    // Fatal because first() may not be called on an empty array.
    ASSERT_FALSE(columns.isEmpty());
    const QJsonObject column = columns.first().toObject();
    EXPECT_EQ(column.value(QStringLiteral("type")).toInt(), 1);
    // A column opens the ring list of its part.
    const QJsonObject inColumn = data(client.command(QStringLiteral("get_toplist"),
                                                     {{QStringLiteral("toptype"), QStringLiteral("3")},
                                                      {QStringLiteral("objtype"), QStringLiteral("3")},
                                                      {QStringLiteral("superiorid"), QString::number(column.value(QStringLiteral("partid")).toInteger())},
                                                      {QStringLiteral("start"), QStringLiteral("0")},
                                                      {QStringLiteral("records"), QStringLiteral("20")}}));
    ASSERT_GT(inColumn.value(QStringLiteral("total_count")).toInt(), 0);
    EXPECT_EQ(inColumn.value(QStringLiteral("list")).toArray().first().toObject().value(QStringLiteral("type")).toInt(), 4);
}

TEST_F(RingServerCommands, BindingByCodeVerifiesTheNumberAndOpensTheService)
{
    client.login(QStringLiteral("push-token-4"));
    // Taken before the binding for comparison: res is 1003 here and must be 1 at the end of the
    // test, after the number is bound.
    EXPECT_EQ(data(client.command(QStringLiteral("get_crbt_spinfo"))).value(QStringLiteral("res")).toInt(), 1003);

    const QString mobile = QStringLiteral("13800138000");
    ASSERT_EQ(client.command(QStringLiteral("send_vcode"), {{QStringLiteral("mobile"), mobile}}).json().value(QStringLiteral("code")).toInt(), 1);
    // The code that goes to the phone is read from the server's outbox file. It is opened only
    // after send_vcode has answered, and in the server's data directory, so texts of other runs
    // cannot be in it.
    QFile outbox(server.dataDir() + QStringLiteral("/sms-outbox.jsonl"));
    ASSERT_TRUE(outbox.open(QIODevice::ReadOnly));
    const QString sms = QString::fromUtf8(outbox.readAll());
    // match() finds the first code in the file, which is the right one because this test asks for
    // a single text. Without a match the capture is empty and the size check below stops the test.
    const QString code = QRegularExpression(QStringLiteral("验证码是(\\d{6})")).match(sms).captured(1);
    ASSERT_EQ(code.size(), 6);

    auto bind = [&](const QString& typed) {
        return client.command(QStringLiteral("user_binding"), {{QStringLiteral("info"), mobile},
                                                               {QStringLiteral("type"), QStringLiteral("1")},
                                                               {QStringLiteral("operating"), QStringLiteral("1")},
                                                               {QStringLiteral("code"), typed}})
            .json()
            .value(QStringLiteral("code"))
            .toInt();
    };
    // Chooses a code that is sure to be wrong: 000000, or 111111 if 000000 happens to be the real
    // one. The failed try must not use up the real code, which is accepted right after it.
    EXPECT_NE(bind(code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000")), 1);
    EXPECT_EQ(bind(code), 1);
    EXPECT_NE(bind(code), 1); // a code is used once

    // The number is read back through another login with the same token, which shows that the
    // binding was stored with the user and not just acknowledged.
    const QJsonObject user = client.login(QStringLiteral("push-token-4")).value(QStringLiteral("data")).toObject();
    EXPECT_EQ(user.value(QStringLiteral("istruemobile")).toInt(), 1);
    EXPECT_EQ(user.value(QStringLiteral("mobile")).toString(), mobile);
    const QJsonObject sp = data(client.command(QStringLiteral("get_crbt_spinfo")));
    EXPECT_EQ(sp.value(QStringLiteral("res")).toInt(), 1);
    EXPECT_EQ(sp.value(QStringLiteral("spcode")).toInt(), 1);
    EXPECT_TRUE(sp.value(QStringLiteral("openCrbtOption")).isObject());
}

TEST_F(RingServerCommands, RingBackTonesAreSetListedAndDeleted)
{
    client.login(QStringLiteral("push-token-5"));
    // Asks the server again at each call, so a check sees the state after the latest command and
    // not a kept copy.
    auto list = [&] { return data(client.command(QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("1")}})).value(QStringLiteral("list")).toArray(); };
    EXPECT_TRUE(list().isEmpty());
    // Two callers separated by a comma are set in one command, with their names in the same order.
    // The list must then hold one row for the tone, not one per caller.
    const QJsonObject set = data(client.command(QStringLiteral("set_user_crbt"), {{QStringLiteral("caller"), QStringLiteral("13900000000,13900000001")},
                                                                                 {QStringLiteral("callername"), str("张三,李四")},
                                                                                 {QStringLiteral("ringid"), QStringLiteral("1008")},
                                                                                 {QStringLiteral("idtype"), QStringLiteral("1")},
                                                                                 {QStringLiteral("mode"), QStringLiteral("1")},
                                                                                 {QStringLiteral("issyn"), QStringLiteral("1")}}));
    EXPECT_EQ(set.value(QStringLiteral("res")).toInt(), 1);
    QJsonArray rows = list();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("objid")).toInteger(), 1008);
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("caller")).toString(), QStringLiteral("13900000000,13900000001"));
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("diystate")).toInt(), 2);

    // Caller -1 takes the callers off but leaves the tone in the list, with an empty caller. The
    // value -2 further down removes the tone itself.
    client.command(QStringLiteral("del_crbt_setting"), {{QStringLiteral("ringid"), QStringLiteral("1008")}, {QStringLiteral("caller"), QStringLiteral("-1")}});
    rows = list();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().toObject().value(QStringLiteral("caller")).toString().isEmpty());
    client.command(QStringLiteral("del_crbt_setting"), {{QStringLiteral("ringid"), QStringLiteral("1008")}, {QStringLiteral("caller"), QStringLiteral("-2")}});
    EXPECT_TRUE(list().isEmpty());
}

// The DIY library's limit holds when a tone is set, where the client offers
// to give one up: a work uploaded with every place taken waits aside.
TEST_F(RingServerCommands, ADiyWorkUploadedToAFullLibraryWaitsAsideUntilSetInAFreedPlace)
{
    // The number's carrier has five DIY places.
    ASSERT_TRUE(client.bindNumber(QStringLiteral("13800138000"), QStringLiteral("push-token-7")));
    // One uploaded file serves for all the works in this test: upload_userring may name the same
    // address again and still makes a work with an id of its own.
    const QString take = client.upload(QStringLiteral("take.wav"), "RIFF-take");
    ASSERT_FALSE(take.isEmpty());
    auto upload = [&](const QString& title) {
        return client.command(QStringLiteral("upload_userring"), {{QStringLiteral("url"), take},
                                                                  {QStringLiteral("backring"), QStringLiteral("0")},
                                                                  {QStringLiteral("title"), title},
                                                                  {QStringLiteral("usetype"), QStringLiteral("1")},
                                                                  {QStringLiteral("playtime"), QStringLiteral("20")}})
            .json();
    };
    // An uploaded work is set by its userringid with idtype 2, whereas the catalogue tone 1008 in
    // the test above goes with idtype 1.
    auto set = [&](qint64 ringid, const QString& caller) {
        return data(client.command(QStringLiteral("set_user_crbt"), {{QStringLiteral("caller"), caller},
                                                                     {QStringLiteral("callername"), QString()},
                                                                     {QStringLiteral("ringid"), QString::number(ringid)},
                                                                     {QStringLiteral("idtype"), QStringLiteral("2")},
                                                                     {QStringLiteral("mode"), QStringLiteral("1")},
                                                                     {QStringLiteral("issyn"), QStringLiteral("1")}}));
    };
    // The library as listed: each tone's id and callers.
    auto library = [&] {
        // A QMap keeps its keys sorted and holds a key once. That lets keys() be compared with a
        // sorted list of ids, and fewer tones than rows means that an id was listed twice.
        QMap<qint64, QString> tones;
        const QJsonArray rows = data(client.command(QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("2")}}))
                                    .value(QStringLiteral("list")).toArray();
        for (const QJsonValue& row : rows) {
            EXPECT_EQ(row.toObject().value(QStringLiteral("isdiy")).toInt(), 1);
            tones.insert(row.toObject().value(QStringLiteral("objid")).toInteger(), row.toObject().value(QStringLiteral("caller")).toString());
        }
        EXPECT_EQ(tones.size(), rows.size()) << "a tone listed twice";
        return tones;
    };
    QList<qint64> placed;
    for (int i = 0; i < 5; ++i) {
        const QJsonObject reply = upload(QStringLiteral("作品%1").arg(i));
        ASSERT_EQ(reply.value(QStringLiteral("code")).toInt(), 1);
        placed << reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();
    }
    // keys() is in rising order while placed is in upload order, so this also asks that later
    // works get higher ids.
    ASSERT_EQ(library().keys(), placed);

    const QJsonObject sixth = upload(QStringLiteral("新作品"));
    ASSERT_EQ(sixth.value(QStringLiteral("code")).toInt(), 1) << sixth.value(QStringLiteral("msg")).toString().toStdString();
    // The work gets its id although the library is full. The client needs it to set the work
    // later, since the list does not show it.
    const qint64 work = sixth.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();
    EXPECT_FALSE(placed.contains(work));
    EXPECT_EQ(library().keys(), placed) << "kept aside, out of the list";

    // Set while every place is taken: refused, and still aside.
    const QJsonObject refused = set(work, QString());
    // The refusal is in the res field of the data object, which is what set() returns; the outer
    // code is not looked at here.
    EXPECT_EQ(refused.value(QStringLiteral("res")).toInt(), 1004);
    EXPECT_EQ(refused.value(QStringLiteral("resmsg")).toString(), QStringLiteral("DIY彩铃库已满"));
    EXPECT_EQ(library().keys(), placed);

    // The replacement: the chosen tone deleted, then the work set in its place.
    ASSERT_EQ(data(client.command(QStringLiteral("del_crbt_setting"), {{QStringLiteral("ringid"), QString::number(placed.at(2))},
                                                                       {QStringLiteral("caller"), QStringLiteral("-2")},
                                                                       {QStringLiteral("issyn"), QStringLiteral("1")}}))
                  .value(QStringLiteral("res")).toInt(), 1);
    EXPECT_EQ(set(work, QString()).value(QStringLiteral("res")).toInt(), 1);
    const QMap<qint64, QString> after = library();
    QList<qint64> expected = placed;
    // With ids 1 to 5 placed and 6 as the new work, the replacement gives 1, 2, 6, 4, 5. Sorting
    // turns that into 1, 2, 4, 5, 6, the order in which keys() lists them.
    expected.replace(2, work);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after.keys(), expected);
    // The work was set with an empty caller, and the list shows that as caller 0.
    EXPECT_EQ(after.value(work), QStringLiteral("0")) << "the default tone";

    // The next work waits aside again; set for a caller in a freed place, it
    // is that caller's tone.
    const qint64 next = upload(QStringLiteral("又一作品")).value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();
    ASSERT_GT(next, 0);
    // Compares callers as well as ids, so it also shows that the upload changed no tone already in
    // its place.
    EXPECT_EQ(library(), after);
    client.command(QStringLiteral("del_crbt_setting"), {{QStringLiteral("ringid"), QString::number(placed.at(0))},
                                                        {QStringLiteral("caller"), QStringLiteral("-2")},
                                                        {QStringLiteral("issyn"), QStringLiteral("1")}});
    EXPECT_EQ(set(next, QStringLiteral("13900000000")).value(QStringLiteral("res")).toInt(), 1);
    // Five again, not six: the work took the freed place and the limit still holds.
    EXPECT_EQ(library().size(), 5);
    EXPECT_EQ(library().value(next), QStringLiteral("13900000000"));
}

TEST_F(RingServerCommands, AUserIsOnlyReachableFromItsOwnDevice)
{
    client.login(QStringLiteral("push-token-6"));
    // Shows first that the uid works from its own device; without this, the refusals below could
    // have another cause.
    ASSERT_EQ(client.command(QStringLiteral("get_user_crbt_state")).json().value(QStringLiteral("code")).toInt(), 1);
    ServerClient other(server);
    other.usercode = QStringLiteral("another-device");
    // Takes over the first user's uid but keeps its own usercode. The commands are signed as
    // usual, so the mismatch between device and uid is what must be refused.
    other.uid = client.uid;
    EXPECT_NE(other.command(QStringLiteral("get_user_crbt_state")).json().value(QStringLiteral("code")).toInt(), 1);
    EXPECT_NE(other.command(QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("1")}}).json().value(QStringLiteral("code")).toInt(), 1);
}

TEST_F(RingServerCommands, TheLogKeepsNoSecrets)
{
    // The secrets in this test are spelled so unusually that finding one in the log can only come
    // from these calls.
    const QString token = QStringLiteral("TOKEN-abcdef-123456");
    client.login(token);
    client.command(QStringLiteral("login"), {{QStringLiteral("type"), QStringLiteral("2")},
                                             {QStringLiteral("user"), QStringLiteral("someone")},
                                             {QStringLiteral("password"), QStringLiteral("PASSWORD-zyx987")},
                                             {QStringLiteral("autoregister"), QStringLiteral("1")}});
    // This command need not succeed, and its reply is ignored. What counts is that a code passes
    // through the logging, on a refusal as on a success.
    client.command(QStringLiteral("user_binding"), {{QStringLiteral("info"), QStringLiteral("13800138000")},
                                                    {QStringLiteral("code"), QStringLiteral("424242")}});
    client.command(QStringLiteral("open_crbt"), {{QStringLiteral("type"), QStringLiteral("1")},
                                                 {QStringLiteral("pwd"), QStringLiteral("PWD-5150")}});
    // The policy and the signature are made by the server and sent back to it with the upload, so
    // they are secrets that the test learns only while running.
    const QJsonObject upload = data(client.command(QStringLiteral("get_uploadurl"), {{QStringLiteral("filename"), QStringLiteral("a.wav")}}));
    const QByteArray policy = upload.value(QStringLiteral("policy")).toString().toLatin1();
    const QByteArray signature = upload.value(QStringLiteral("signature")).toString().toLatin1();
    client.post(upload.value(QStringLiteral("url")).toString(),
                ServerClient::multipart(policy, signature, QStringLiteral("a.wav"), "RIFF"),
                "multipart/form-data; boundary=ChimLortingUploadBoundary");

    const QString log = server.requestLog().join(QLatin1Char('\n'));
    // Shows that the login and the upload were logged at all. An empty log would hold no secrets
    // either, and the loop below would then prove nothing.
    ASSERT_TRUE(log.contains(QLatin1String("\tlogin\t")));
    ASSERT_TRUE(log.contains(QLatin1String("\t/upload\t")));
    const QStringList secrets{token, QStringLiteral("PASSWORD-zyx987"), QStringLiteral("424242"), QStringLiteral("PWD-5150"),
                              server.signKey(), QString::fromLatin1(policy), QString::fromLatin1(signature)};
    for (const QString& secret : secrets)
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
    // Looks for a hash of 32 upper-case hex digits from whichever request, not just for one known
    // value.
    EXPECT_FALSE(log.contains(QRegularExpression(QStringLiteral("hash=[0-9A-F]{32}"))));
    // Arguments that are not secret stay readable for tests.
    EXPECT_TRUE(log.contains(QLatin1String("user=someone")));
}

// The phone network's SMS: the carrier opens a function for the texts its
// route 5 names, sent from a number an account verified, and for no other.
TEST(RingServerSms, TheCarrierOpensAFunctionOnlyForItsOwnTextFromAVerifiedNumber)
{
    RingServerProcess server;
    // Both functions start closed, route 5 is chosen for each of them, and a carrier delay of 0
    // allows state() to be asked directly after a text.
    ASSERT_TRUE(server.start({QStringLiteral("--services-closed"), QStringLiteral("--crbt-route"), QStringLiteral("5"),
                              QStringLiteral("--diy-route"), QStringLiteral("5"), QStringLiteral("--carrier-delay"),
                              QStringLiteral("0")}))
        << server.errorOutput().toStdString();
    ServerClient client{server};
    client.login(QStringLiteral("0d5e7a11 c3b94f28 a6e0d9b7 c5f3a1e2 4b6d8f0a 2c4e6b8d 0f1a3c5e 7b9d1f30"));
    const QJsonObject sp = client.command(QStringLiteral("get_crbt_spinfo")).json().value(QStringLiteral("data")).toObject();
    const QJsonObject crbtRoute = sp.value(QStringLiteral("openCrbtOption")).toObject();
    const QJsonObject diyRoute = sp.value(QStringLiteral("openDiyOption")).toObject();
    // The table below uses this number and these texts, so they are first compared with what the
    // server announces. Otherwise a changed number would make the rows that expect nothing pass
    // for the wrong reason.
    ASSERT_EQ(crbtRoute.value(QStringLiteral("url")).toString(), QStringLiteral("10658000"));
    ASSERT_EQ(crbtRoute.value(QStringLiteral("value")).toString(), QStringLiteral("KTCL"));
    ASSERT_EQ(diyRoute.value(QStringLiteral("value")).toString(), QStringLiteral("KTDIY"));

    auto state = [&] {
        const QJsonObject d = client.command(QStringLiteral("get_user_crbt_state")).json().value(QStringLiteral("data")).toObject();
        return QPair<bool, bool>{d.value(QStringLiteral("iscrbt")).toBool(), d.value(QStringLiteral("isdiy")).toBool()};
    };
    struct Sms
    {
        QString from;
        QStringList to;
        QString body;
        // The state is that of the one user after this row and all rows before it, so a function
        // opened by an earlier text stays true.
        QPair<bool, bool> open; // iscrbt, isdiy afterwards
    };
    // The first four texts open nothing: wrong recipient, wrong body, a sender no account
    // verified, and no sender. The fifth is taken although the sender has +86 and spaces and the
    // body is in lower case with blanks around it. The sixth reaches the carrier as the second of
    // two recipients and opens the other function, while the first stays open.
    const QList<Sms> texts{
        {QStringLiteral("13900001234"), {QStringLiteral("10086")}, QStringLiteral("KTCL"), {false, false}},
        {QStringLiteral("13900001234"), {QStringLiteral("10658000")}, QStringLiteral("KTXX"), {false, false}},
        {QStringLiteral("13800000000"), {QStringLiteral("10658000")}, QStringLiteral("KTCL"), {false, false}},
        {QString(), {QStringLiteral("10658000")}, QStringLiteral("KTCL"), {false, false}},
        {QStringLiteral("+86 139 0000 1234"), {QStringLiteral("10658000")}, QStringLiteral(" ktcl "), {true, false}},
        {QStringLiteral("13900001234"), {QStringLiteral("13800000001"), QStringLiteral("10658000")},
         QStringLiteral("KTDIY"), {true, true}},
    };
    for (const Sms& sms : texts) {
        SCOPED_TRACE((sms.from + u' ' + sms.to.join(u',') + u' ' + sms.body).toStdString());
        const QJsonObject json{{QStringLiteral("from"), sms.from},
                               {QStringLiteral("to"), QJsonArray::fromStringList(sms.to)},
                               {QStringLiteral("body"), sms.body}};
        const ServerClient::Reply reply = client.post(server.baseUrl() + QStringLiteral("/sms"),
                                                      QJsonDocument(json).toJson(), "application/json");
        // A text that opens nothing is still answered with 200 and code 1, so only state() shows
        // whether the carrier acted on it.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.json().value(QStringLiteral("code")).toInt(), 1);
        EXPECT_EQ(state(), sms.open);
    }
}

// Logins of one new user sent at once make one user, and every one is
// answered with it: a new device's, without a push token or with one the
// server has not seen, and a new name's, registered by its first login.
struct NewUserCase
{
    // Also the last part of the test's name, so it may hold only letters, digits and underscores
    // and must differ from case to case.
    const char* label;
    // A beginning only, to which the round is added; empty means that the login carries no push
    // token.
    const char* token;
    const char* name; // empty: the device's own user
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same one as NewUserCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NewUserCase& c, std::ostream* os)
{
    *os << c.label;
}

class LoginsOfANewUser : public ::testing::TestWithParam<NewUserCase>
{
};

TEST_P(LoginsOfANewUser, SentAtOnceMakeOneUser)
{
    RingServerProcess server;
    // Writes wait for another program's write far longer than this test waits.
    ASSERT_TRUE(server.start({QStringLiteral("--test-control"), QStringLiteral("--busy-timeout"), QStringLiteral("3600")}))
        << server.errorOutput().toStdString();
    // The server's own database file, which the test opens twice in a round: once to keep the
    // server from writing, once to count the users.
    const QString catalogue = server.dataDir() + QStringLiteral("/catalogue.sqlite");
    // Each round a user the server has not seen: how far the lookups got
    // before the first write is the threads' own, so a few rounds see more.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ServerClient device(server);
        device.usercode = QStringLiteral("new-device-%1").arg(round);
        // The first character of an empty string is zero, so that case sends no token. Otherwise
        // the round is added: first-push-token-0 in round 0, first-push-token-1 in the next, so a
        // token is new each time.
        const QString token = *GetParam().token ? QStringLiteral("%1-%2").arg(QLatin1String(GetParam().token)).arg(round)
                                                : QString();
        const QString name = *GetParam().name ? QStringLiteral("%1%2").arg(QString::fromUtf8(GetParam().name)).arg(round)
                                              : QString();
        ServerClient::Args args = ServerClient::loginArgs(token);
        // Only the user is always replaced, by an empty name in the device cases. The password is
        // replaced only along with a real name and otherwise stays as loginArgs() gave it.
        for (auto& [key, value] : args) {
            if (key == QLatin1String("user"))
                value = name;
            else if (key == QLatin1String("password") && !name.isEmpty())
                value = QStringLiteral("secret-%1").arg(round);
        }
        // Set before any login is sent, since the first one could otherwise make the user before
        // the others arrive.
        ASSERT_TRUE(server.hold(QStringLiteral("login")));
        // Signed once and sent twenty times, so the logins are alike to the last byte and nothing
        // but their timing can lead to different users.
        const QByteArray url = server.commandUrl().toLatin1() + '?' + device.signedQuery(QStringLiteral("login"), args);

        // A manager each: one sends no more than six requests to a host at a time.
        constexpr int kLogins = 20;
        // Declared before the replies and therefore destroyed after them. A manager is the parent
        // of its replies and would delete them itself, so the unique_ptrs must have let go of them
        // by then.
        std::vector<std::unique_ptr<QNetworkAccessManager>> nets;
        std::vector<std::unique_ptr<QNetworkReply>> replies;
        for (int i = 0; i < kLogins; ++i) {
            nets.push_back(std::make_unique<QNetworkAccessManager>());
            replies.emplace_back(nets.back()->get(QNetworkRequest(QUrl::fromEncoded(url))));
        }
        // All of them in the server before any goes on, and the first to write
        // waiting for another program's write while the others look the user up.
        ASSERT_TRUE(test::waitUntil([&] { return server.held(QStringLiteral("login")) == kLogins; }, 60000));
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(catalogue).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would wait for
        // the first write and hold nobody up. Reading stays possible, so the logins can look for
        // the user while a write has to wait.
        ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        auto writesThatWaited = [&] { return device.get(server.baseUrl() + QStringLiteral("/_test/lock-waits")).body.toInt(); };
        // Read before the release and compared as a difference, because the count can already be
        // above zero from an earlier round.
        const int waitedBefore = writesThatWaited();
        ASSERT_TRUE(server.release(QStringLiteral("login")));
        // The result is kept and asserted only after the COMMIT and the close. An ASSERT here
        // would leave the test with the lock still held and the server's write waiting for it.
        const bool writeWaited = test::waitUntil([&] { return writesThatWaited() > waitedBefore; }, 60000);
        // Nothing was written in this transaction; ending it just gives up the lock, so that the
        // waiting write can go on.
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        ASSERT_TRUE(writeWaited);
        ASSERT_TRUE(test::waitUntil(
            [&] { return std::all_of(replies.begin(), replies.end(), [](const auto& r) { return r->isFinished(); }); }, 60000));

        // Twenty equal uids leave a single entry, so a size of 1 means that the logins were all
        // answered with one user. If a uid is missing from some replies, a 0 joins the set and the
        // size becomes 2.
        QSet<qint64> uids;
        for (const auto& reply : replies) {
            const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
            EXPECT_EQ(answer.value(QStringLiteral("code")).toInt(), 1) << QJsonDocument(answer).toJson().toStdString();
            uids.insert(answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("uid")).toInteger());
        }
        EXPECT_EQ(uids.size(), 1) << "answered with " << uids.size() << " uids";

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(catalogue).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        // Stays -1 if a step of the query fails, so a database error cannot be taken for a count.
        qint64 users = -1;
        // The device's users, and the name's wherever they signed in.
        const QByteArray usercode = device.usercode.toUtf8();
        const QByteArray username = name.toUtf8();
        // The conditions run from left to right and stop at the first failure, so nothing is bound
        // to a statement that was not prepared. A row matching both usercode and username is
        // counted once because of the OR.
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM users WHERE usercode = ? OR username = ?", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_bind_text(stmt, 1, usercode.constData(), int(usercode.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_bind_text(stmt, 2, username.constData(), int(username.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            users = sqlite3_column_int64(stmt, 0);
        // Does nothing on a null pointer, so it may run even when the statement could not be
        // prepared.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        EXPECT_EQ(users, 1);

        // One more login with the same arguments, now that the writes are over. It must find the
        // stored user and give the one uid collected above, not make another.
        const QJsonObject again = device.command(QStringLiteral("login"), args).json();
        EXPECT_EQ(QSet<qint64>{again.value(QStringLiteral("data")).toObject().value(QStringLiteral("uid")).toInteger()}, uids);
    }
}

// The prefix places these cases under RingServerCommands/ in the test names, so a filter of
// RingServerCommands* runs them together with the fixture's tests.
INSTANTIATE_TEST_SUITE_P(RingServerCommands, LoginsOfANewUser,
                         ::testing::Values(NewUserCase{"DeviceWithoutToken", "", ""},
                                           NewUserCase{"DeviceWithNewToken", "first-push-token", ""},
                                           NewUserCase{"NewName", "", "newcomer"}),
                         [](const auto& info) { return std::string(info.param.label); });
