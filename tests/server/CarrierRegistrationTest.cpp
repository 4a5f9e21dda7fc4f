#include "tests/server/ServerClient.h"

#include "platform/SqlDatabase.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using test::RingServerProcess;
using test::ServerClient;

namespace {

// A work's registration at the stand-in carrier: what it may name, where it
// waits while the library has no place for it, and how it is set.
class CarrierRegistration : public ::testing::Test
{
protected:
    // The user verified a number of the carrier with ten personal places.
    void start(const QStringList& args = {})
    {
        ASSERT_TRUE(server.start(args)) << server.errorOutput().toStdString();
        ASSERT_TRUE(client.bindNumber(QStringLiteral("13800138000"), QStringLiteral("token-owner")));
    }

    static QJsonObject data(const ServerClient::Reply& reply) { return reply.json().value(QStringLiteral("data")).toObject(); }

    // Sent as a form, which carries addresses longer than a request line does.
    QJsonObject registration(const QString& url, const QString& title, const QString& usetype = QStringLiteral("1"))
    {
        return client.post(server.commandUrl(),
                           client.signedQuery(QStringLiteral("upload_userring"), {{QStringLiteral("url"), url},
                                                                                  {QStringLiteral("backring"), QStringLiteral("0")},
                                                                                  {QStringLiteral("title"), title},
                                                                                  {QStringLiteral("usetype"), usetype},
                                                                                  {QStringLiteral("objid"), QStringLiteral("1")},
                                                                                  {QStringLiteral("playtime"), QStringLiteral("20")}}),
                           "application/x-www-form-urlencoded")
            .json();
    }

    // A new upload registered as a DIY work; its id (0 when refused).
    qint64 newWork(const QString& title)
    {
        const QString url = client.upload(QStringLiteral("take.wav"), "RIFF-" + title.toUtf8());
        const QJsonObject reply = registration(url, title);
        EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), 1) << reply.value(QStringLiteral("msg")).toString().toStdString();
        return reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();
    }

    // The setting's answer: res and resmsg.
    QJsonObject set(qint64 ringid, int idtype)
    {
        return data(client.command(QStringLiteral("set_user_crbt"), {{QStringLiteral("caller"), QString()},
                                                                     {QStringLiteral("callername"), QString()},
                                                                     {QStringLiteral("ringid"), QString::number(ringid)},
                                                                     {QStringLiteral("idtype"), QString::number(idtype)},
                                                                     {QStringLiteral("mode"), QStringLiteral("1")},
                                                                     {QStringLiteral("issyn"), QStringLiteral("1")}}));
    }

    int remove(qint64 ringid)
    {
        return data(client.command(QStringLiteral("del_crbt_setting"), {{QStringLiteral("ringid"), QString::number(ringid)},
                                                                        {QStringLiteral("caller"), QStringLiteral("-2")},
                                                                        {QStringLiteral("issyn"), QStringLiteral("1")}}))
            .value(QStringLiteral("res")).toInt();
    }

    // The library as listed: each tone's id and whether it is a DIY tone.
    QMap<qint64, bool> library()
    {
        QMap<qint64, bool> tones;
        for (const QJsonValue& row : data(client.command(QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("2")}}))
                                         .value(QStringLiteral("list")).toArray())
            tones.insert(row.toObject().value(QStringLiteral("objid")).toInteger(), row.toObject().value(QStringLiteral("isdiy")).toInt() == 1);
        return tones;
    }

    static int diyCount(const QMap<qint64, bool>& tones) { return int(std::count(tones.begin(), tones.end(), true)); }

    // The rows of each table a registration writes.
    QMap<QString, qint64> registrationRows()
    {
        const auto db = plat::SqlDatabase::open(server.dataDir() + QStringLiteral("/catalogue.sqlite"));
        QMap<QString, qint64> counts;
        for (const QString& table : {QStringLiteral("user_crbt"), QStringLiteral("works"), QStringLiteral("carrier_ids"),
                                    QStringLiteral("carrier_aside"), QStringLiteral("carrier_pending")}) {
            QList<QVariantMap> rows;
            EXPECT_TRUE(db && db->exec(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table, {}, &rows) && rows.size() == 1);
            counts.insert(table, rows.value(0).value(QStringLiteral("n")).toLongLong());
        }
        return counts;
    }

    RingServerProcess server;
    ServerClient client{server};
};

// The library never holds more than its places: a DIY work that finds no DIY
// place or no personal place waits aside, unlisted, and is set only once the
// user has freed both; then it is the default tone.
struct PlaceCase
{
    const char* name;
    int diymax;
    int catalogueTones; // set before the work is made
    int diyTones;
    // The setting's refusal first, then after each deletion (a catalogue
    // tone 'c' or a DIY tone 'd') the refusal it still meets, "" once set.
    QList<QPair<char, const char*>> steps;
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class CarrierPlaces : public CarrierRegistration, public ::testing::WithParamInterface<PlaceCase>
{
};

TEST_P(CarrierPlaces, AWorkWithoutAPlaceWaitsAsideAndIsSetOnceBothPlacesAreFree)
{
    const PlaceCase& c = GetParam();
    start({QStringLiteral("--diymax"), QString::number(c.diymax)});
    QList<qint64> catalogue;
    for (qint64 ringid = 1000; ringid < 1000 + c.catalogueTones; ++ringid) {
        ASSERT_EQ(set(ringid, 1).value(QStringLiteral("res")).toInt(), 1);
        catalogue << ringid;
    }
    QList<qint64> diy;
    for (int i = 0; i < c.diyTones; ++i)
        diy << newWork(QStringLiteral("早先的作品%1").arg(i + 1));
    const QMap<qint64, bool> before = library();
    ASSERT_EQ(before.size(), c.catalogueTones + c.diyTones);

    const qint64 work = newWork(QStringLiteral("新作品"));
    ASSERT_GT(work, 0);
    EXPECT_EQ(library(), before) << "the work waits aside, unlisted";

    for (const auto& [freed, refusal] : c.steps) {
        SCOPED_TRACE(freed ? std::string(1, freed) : std::string("before any deletion"));
        if (freed) {
            ASSERT_EQ(remove(freed == 'c' ? catalogue.takeLast() : diy.takeLast()), 1);
        }
        const QMap<qint64, bool> listed = library();
        const QJsonObject answer = set(work, 2);
        if (*refusal) {
            EXPECT_EQ(answer.value(QStringLiteral("res")).toInt(), 1004);
            EXPECT_EQ(answer.value(QStringLiteral("resmsg")).toString(), QString::fromUtf8(refusal));
            EXPECT_EQ(library(), listed) << "nothing changed";
            continue;
        }
        EXPECT_EQ(answer.value(QStringLiteral("res")).toInt(), 1) << answer.value(QStringLiteral("resmsg")).toString().toStdString();
        const QMap<qint64, bool> after = library();
        EXPECT_TRUE(after.value(work));
        EXPECT_EQ(after.size(), listed.size() + 1);
        EXPECT_LE(after.size(), 10);
        EXPECT_LE(diyCount(after), c.diymax);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, CarrierPlaces,
    ::testing::Values(PlaceCase{"PersonalFullOneDiyPlaceFree", 1, 10, 0, {{0, "个人彩铃库已满"}, {'c', ""}}},
                      PlaceCase{"PersonalFullDiyPlacesFree", 5, 8, 2, {{0, "个人彩铃库已满"}, {'c', ""}}},
                      PlaceCase{"DiyFullPersonalFree", 1, 3, 1, {{0, "DIY彩铃库已满"}, {'d', ""}}},
                      PlaceCase{"BothFull", 1, 9, 1, {{0, "DIY彩铃库已满"}, {'c', "DIY彩铃库已满"}, {'d', ""}}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// A registration names uploads the same user made, each by the address its
// upload answered (a work, or a work and its listening copy); anything else
// is refused and nothing is stored.
TEST_F(CarrierRegistration, ARegistrationNamesOnlyTheUsersOwnUploads)
{
    start();
    const QString own = client.upload(QStringLiteral("own.wav"), "RIFF-own");
    const QString copy = client.upload(QStringLiteral("own.mp3"), "ID3-own");
    ASSERT_FALSE(own.isEmpty());
    ASSERT_FALSE(copy.isEmpty());
    ServerClient other(server);
    other.usercode = QStringLiteral("other-device");
    other.login(QStringLiteral("token-other"));
    const QString theirs = other.upload(QStringLiteral("theirs.wav"), "RIFF-theirs");
    ASSERT_FALSE(theirs.isEmpty());
    const QString greeting =
        client.post(server.baseUrl() + QStringLiteral("/weixinclient/fileupload.htm?type=glimtone&uid=%1&data=x").arg(client.uid),
                    ServerClient::multipart({}, {}, QStringLiteral("g.m4r"), "greeting"),
                    "multipart/form-data; boundary=ChimLortingUploadBoundary")
            .json().value(QStringLiteral("data")).toObject().value(QStringLiteral("url")).toString();
    ASSERT_FALSE(greeting.isEmpty());
    const QString ownPath = QUrl(own).path();
    const QString padding(200 * 1024, QLatin1Char('a'));

    const struct
    {
        const char* name;
        QString url;
        bool taken;
    } cases[] = {
        {"own upload", own, true},
        {"own work and its listening copy", own + QLatin1Char('|') + copy, true},
        {"no upload made", server.baseUrl() + QStringLiteral("/uploads/1700000000000_00001_take.wav"), false},
        {"another user's upload", theirs, false},
        {"own upload beside another user's", own + QLatin1Char('|') + theirs, false},
        {"a greeting naming the user", greeting, false},
        {"200 kB host", QStringLiteral("http://") + padding + ownPath, false},
        {"200 kB query", own + QStringLiteral("?") + padding, false},
        {"200 kB of the own address", QStringList(3000, own).join(QLatin1Char('|')), false},
        {"own name in another path", server.baseUrl() + QStringLiteral("/audio") + ownPath, false},
        {"own name without its address", ownPath, false},
    };
    for (const auto& c : cases) {
        for (const QString& usetype : {QStringLiteral("1"), QStringLiteral("2")}) {
            SCOPED_TRACE(std::string(c.name) + ", usetype " + usetype.toStdString());
            const QMap<QString, qint64> before = registrationRows();
            const QJsonObject reply = registration(c.url, QStringLiteral("作品"), usetype);
            if (c.taken) {
                EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), 1) << reply.value(QStringLiteral("msg")).toString().toStdString();
                EXPECT_GT(reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger(), 0);
                continue;
            }
            EXPECT_NE(reply.value(QStringLiteral("code")).toInt(), 1);
            EXPECT_EQ(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("文件地址无效"));
            EXPECT_EQ(registrationRows(), before);
        }
    }
}

// At most twenty works of a user wait aside: the next is refused with a
// message saying why, and nothing of it is stored; a freed one makes room.
TEST_F(CarrierRegistration, TwentyWorksWaitAsideAtMost)
{
    start({QStringLiteral("--diymax"), QStringLiteral("1")});
    const qint64 placed = newWork(QStringLiteral("占位作品"));
    ASSERT_EQ(library().keys(), QList<qint64>{placed});
    const QString url = client.upload(QStringLiteral("take.wav"), "RIFF-aside");
    QList<qint64> aside;
    for (int i = 0; i < 20; ++i) {
        const QJsonObject reply = registration(url, QStringLiteral("等待的作品%1").arg(i + 1));
        ASSERT_EQ(reply.value(QStringLiteral("code")).toInt(), 1) << i;
        aside << reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();
    }
    library(); // the carrier settles the reviews first
    const QMap<QString, qint64> before = registrationRows();
    const QJsonObject refused = registration(url, QStringLiteral("第二十一首"));
    EXPECT_NE(refused.value(QStringLiteral("code")).toInt(), 1);
    EXPECT_EQ(refused.value(QStringLiteral("msg")).toString(), QStringLiteral("已有20首DIY彩铃等待设置，请先设置或删除后再上传"));
    EXPECT_EQ(registrationRows(), before);
    EXPECT_EQ(library().keys(), QList<qint64>{placed});

    // An activity's works do not wait for a place.
    EXPECT_EQ(registration(url, QStringLiteral("活动作品"), QStringLiteral("2")).value(QStringLiteral("code")).toInt(), 1);
    ASSERT_EQ(remove(aside.first()), 1);
    EXPECT_EQ(registration(url, QStringLiteral("第二十一首")).value(QStringLiteral("code")).toInt(), 1);
}

// A work waiting aside belongs to its draft: deleting it withdraws it, even
// from a carrier that keeps the tones of its library, and afterwards the
// carrier says clearly that it no longer knows it, to a setting and to a
// deletion alike.
TEST_F(CarrierRegistration, AWorkWaitingAsideIsWithdrawnByItsDeletionAndThenUnknown)
{
    start({QStringLiteral("--diymax"), QStringLiteral("1"), QStringLiteral("--keep-deleted"), QStringLiteral("1")});
    const qint64 placed = newWork(QStringLiteral("占位作品"));
    const qint64 waiting = newWork(QStringLiteral("等待的作品"));
    ASSERT_EQ(library().keys(), QList<qint64>{placed});
    const QMap<QString, qint64> before = registrationRows();
    ASSERT_EQ(before.value(QStringLiteral("carrier_aside")), 1);

    ASSERT_EQ(remove(waiting), 1);
    const QMap<QString, qint64> after = registrationRows();
    EXPECT_EQ(after.value(QStringLiteral("carrier_aside")), 0);
    EXPECT_EQ(after.value(QStringLiteral("user_crbt")), before.value(QStringLiteral("user_crbt")) - 1);

    const QJsonObject setting = set(waiting, 2);
    EXPECT_EQ(setting.value(QStringLiteral("res")).toInt(), 1007);
    EXPECT_EQ(setting.value(QStringLiteral("resmsg")).toString(), QStringLiteral("彩铃不存在"));
    EXPECT_EQ(remove(waiting), 1007);
    EXPECT_EQ(registrationRows(), after);

    // A tone of the library stays with this carrier, as before.
    ASSERT_EQ(remove(placed), 1);
    EXPECT_EQ(library().keys(), QList<qint64>{placed});
}

// A data folder the earlier version wrote, whose uploads name no maker,
// opens and serves: its tones are listed and played, its waiting work can
// be set, and new uploads register. Its uploads are nobody's to register again.
TEST_F(CarrierRegistration, AnEarlierDataFolderOpensAndServes)
{
    start({QStringLiteral("--diymax"), QStringLiteral("1")});
    const qint64 listed = newWork(QStringLiteral("早先的作品"));
    const qint64 waiting = newWork(QStringLiteral("等待的作品"));
    const QString address = data(client.command(QStringLiteral("get_fileurllist"), {{QStringLiteral("ringid"), QString::number(listed)},
                                                                                    {QStringLiteral("source"), QStringLiteral("2")}}))
                                .value(QStringLiteral("list")).toArray().first().toObject().value(QStringLiteral("url")).toString();
    const QByteArray bytes = client.get(address).body;
    ASSERT_EQ(bytes, "RIFF-早先的作品");
    server.stop();
    {
        // The uploads table as the earlier version made and filled it.
        const auto db = plat::SqlDatabase::open(server.dataDir() + QStringLiteral("/catalogue.sqlite"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execScript(QStringLiteral(
            "CREATE TABLE earlier (id INTEGER PRIMARY KEY, name TEXT, original TEXT, size INTEGER, uid INTEGER, time INTEGER);"
            "INSERT INTO earlier (id, name, original, size, time) SELECT id, name, original, size, time FROM uploads;"
            "DROP TABLE uploads;"
            "ALTER TABLE earlier RENAME TO uploads;")));
    }
    ASSERT_TRUE(server.restart({QStringLiteral("--diymax"), QStringLiteral("1")}));

    EXPECT_EQ(library().keys(), QList<qint64>{listed});
    // The server answers on another port now.
    const QString moved = server.baseUrl() + QUrl(address).path();
    EXPECT_EQ(client.get(moved).body, bytes);
    EXPECT_EQ(registration(moved, QStringLiteral("再次登记")).value(QStringLiteral("msg")).toString(), QStringLiteral("文件地址无效"));
    ASSERT_EQ(remove(listed), 1);
    EXPECT_EQ(set(waiting, 2).value(QStringLiteral("res")).toInt(), 1);
    const qint64 fresh = newWork(QStringLiteral("新作品"));
    EXPECT_GT(fresh, 0);
    EXPECT_EQ(library().keys(), QList<qint64>{waiting});
}

} // namespace
