#include "tests/server/ServerClient.h"

#include "platform/SqlDatabase.h"
#include "server/CarrierDesk.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <functional>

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
    QJsonObject registration(const QString& url, const QString& title, const QString& usetype = QStringLiteral("1"),
                             const QString& objid = QStringLiteral("1"), const QString& backring = QStringLiteral("0"))
    {
        return client.post(server.commandUrl(),
                           client.signedQuery(QStringLiteral("upload_userring"), {{QStringLiteral("url"), url},
                                                                                  {QStringLiteral("backring"), backring},
                                                                                  {QStringLiteral("title"), title},
                                                                                  {QStringLiteral("usetype"), usetype},
                                                                                  {QStringLiteral("objid"), objid},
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

    // The background tone a DIY work keeps.
    QString backgroundOf(qint64 ringid)
    {
        const auto db = plat::SqlDatabase::open(server.dataDir() + QStringLiteral("/catalogue.sqlite"));
        QList<QVariantMap> rows;
        EXPECT_TRUE(db && db->exec(QStringLiteral("SELECT sourceid FROM user_crbt WHERE ringid = ?"), {ringid}, &rows));
        return rows.value(0).value(QStringLiteral("sourceid")).toString();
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
// upload answered on this server (a work, or a work and its listening copy);
// anything else is refused and nothing is stored.
TEST_F(CarrierRegistration, ARegistrationNamesOnlyTheUsersOwnUploads)
{
    start();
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
    const QString padding(200 * 1024, QLatin1Char('a'));
    const QString port = QString::number(server.port());

    // Each case names a fresh upload of the user's, by its address and by its path.
    using Address = std::function<QString(const QString& own, const QString& path)>;
    const struct
    {
        const char* name;
        Address url;
        bool taken;
    } cases[] = {
        {"own upload", [](const QString& own, const QString&) { return own; }, true},
        {"own work and its listening copy",
         [&](const QString& own, const QString&) { return own + QLatin1Char('|') + client.upload(QStringLiteral("own.mp3"), "ID3-own"); },
         true},
        {"own upload at localhost", [&](const QString&, const QString& path) { return QStringLiteral("http://localhost:") + port + path; },
         true},
        {"no upload made", [&](const QString&, const QString&) { return server.baseUrl() + QStringLiteral("/uploads/1700000000000_00001_take.wav"); },
         false},
        {"another user's upload", [&](const QString&, const QString&) { return theirs; }, false},
        {"own upload beside another user's", [&](const QString& own, const QString&) { return own + QLatin1Char('|') + theirs; }, false},
        {"a greeting naming the user", [&](const QString&, const QString&) { return greeting; }, false},
        {"own upload at another host", [](const QString&, const QString& path) { return QStringLiteral("http://elsewhere.example:9") + path; },
         false},
        {"own upload at another host on this port",
         [&](const QString&, const QString& path) { return QStringLiteral("http://elsewhere.example:") + port + path; }, false},
        {"own upload at another port", [](const QString&, const QString& path) { return QStringLiteral("http://127.0.0.1:1") + path; },
         false},
        {"own upload at the default port", [](const QString&, const QString& path) { return QStringLiteral("http://127.0.0.1") + path; },
         false},
        {"own upload by another scheme",
         [&](const QString&, const QString& path) { return QStringLiteral("https://127.0.0.1:") + port + path; }, false},
        {"own upload behind a user name",
         [&](const QString&, const QString& path) { return QStringLiteral("http://me@127.0.0.1:") + port + path; }, false},
        {"own upload with a query", [](const QString& own, const QString&) { return own + QStringLiteral("?x=1"); }, false},
        {"own name after an encoded separator",
         [&](const QString&, const QString& path) { return server.baseUrl() + path.section(QLatin1Char('/'), 0, 1) + QStringLiteral("%2F") + path.section(QLatin1Char('/'), 2); },
         false},
        {"200 kB host", [&](const QString&, const QString& path) { return QStringLiteral("http://") + padding + path; }, false},
        {"200 kB query", [&](const QString& own, const QString&) { return own + QStringLiteral("?") + padding; }, false},
        {"200 kB of the own address", [](const QString& own, const QString&) { return QStringList(3000, own).join(QLatin1Char('|')); }, false},
        {"own name in another path", [&](const QString&, const QString& path) { return server.baseUrl() + QStringLiteral("/audio") + path; },
         false},
        {"own name without its address", [](const QString&, const QString& path) { return path; }, false},
    };
    for (const auto& c : cases) {
        for (const QString& usetype : {QStringLiteral("1"), QStringLiteral("2")}) {
            SCOPED_TRACE(std::string(c.name) + ", usetype " + usetype.toStdString());
            const QString own = client.upload(QStringLiteral("own.wav"), "RIFF-own");
            ASSERT_FALSE(own.isEmpty());
            const QString url = c.url(own, QUrl(own).path());
            const QMap<QString, qint64> before = registrationRows();
            const QJsonObject reply = registration(url, QStringLiteral("作品"), usetype);
            if (c.taken) {
                EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), 1) << reply.value(QStringLiteral("msg")).toString().toStdString();
                EXPECT_GT(reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger(), 0);
                continue;
            }
            EXPECT_NE(reply.value(QStringLiteral("code")).toInt(), 1) << url.left(200).toStdString();
            EXPECT_EQ(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("文件地址无效"));
            EXPECT_EQ(registrationRows(), before);
        }
    }
}

// The server's own addresses are its loopback names, on its port or a
// forward's: a registration naming whatever host the request's Host header
// names is refused and stores nothing, while the user's upload named at the
// server is taken the same way.
TEST_F(CarrierRegistration, ARegistrationNamingAForgedHostIsRefused)
{
    start();
    const QString port = QString::number(server.port());
    const QString forged[] = {
        QStringLiteral("elsewhere.example"),
        QStringLiteral("elsewhere.example:9"),
        QStringLiteral("elsewhere.example:") + port,
        QStringLiteral("localhost.elsewhere.example:") + port,
        QStringLiteral("127.0.0.1.elsewhere.example:") + port,
        QStringLiteral("127.0.0.2:") + port,
        QStringLiteral("127.1:") + port,
        QStringLiteral("2130706433:") + port,
        QStringLiteral("0.0.0.0:") + port,
        QStringLiteral("192.168.1.20:") + port,
    };
    const QByteArray commands = server.commandUrl().toLatin1() + '?';
    for (const QString& host : forged) {
        for (const QString& usetype : {QStringLiteral("1"), QStringLiteral("2")}) {
            SCOPED_TRACE(host.toStdString() + ", usetype " + usetype.toStdString());
            const QList<QPair<QByteArray, QByteArray>> headers{{"Host", host.toLatin1()}};
            const QString own = client.upload(QStringLiteral("own.wav"), "RIFF-own");
            ASSERT_FALSE(own.isEmpty());
            auto registerAt = [&](const QString& url) {
                return client.getRaw(commands + client.signedQuery(QStringLiteral("upload_userring"),
                                                                   {{QStringLiteral("url"), url},
                                                                    {QStringLiteral("backring"), QStringLiteral("0")},
                                                                    {QStringLiteral("title"), QStringLiteral("作品")},
                                                                    {QStringLiteral("usetype"), usetype},
                                                                    {QStringLiteral("objid"), QStringLiteral("1")},
                                                                    {QStringLiteral("playtime"), QStringLiteral("20")}}),
                                     headers)
                    .json();
            };
            const QMap<QString, qint64> before = registrationRows();
            const QJsonObject refused = registerAt(QStringLiteral("http://") + host + QUrl(own).path());
            EXPECT_NE(refused.value(QStringLiteral("code")).toInt(), 1);
            EXPECT_EQ(refused.value(QStringLiteral("msg")).toString(), QStringLiteral("文件地址无效"));
            EXPECT_EQ(registrationRows(), before);
            const QJsonObject taken = registerAt(own);
            EXPECT_EQ(taken.value(QStringLiteral("code")).toInt(), 1) << taken.value(QStringLiteral("msg")).toString().toStdString();
        }
    }
}

// Reached through another port (a port forward), the server hands out
// addresses on that port, takes them back in a registration sent the same
// way and answers the work's files there; the forwarded address is no
// address of the server's own port.
TEST_F(CarrierRegistration, AnUploadThroughAForwardedPortIsRegisteredThroughIt)
{
    start();
    const QByteArray forwarded = QStringLiteral("127.0.0.1:%1").arg(server.port() + 1).toLatin1();
    const QList<QPair<QByteArray, QByteArray>> viaForward{{"Host", forwarded}};
    const QByteArray commands = server.commandUrl().toLatin1() + '?';
    const QJsonObject address = data(client.getRaw(
        commands + client.signedQuery(QStringLiteral("get_uploadurl"), {{QStringLiteral("filename"), QStringLiteral("take.wav")}}),
        viaForward));
    ASSERT_EQ(address.value(QStringLiteral("url")).toString(), QStringLiteral("http://") + forwarded + QStringLiteral("/upload"));
    const QString url = client.post(server.baseUrl() + QStringLiteral("/upload"),
                                    ServerClient::multipart(address.value(QStringLiteral("policy")).toString().toLatin1(),
                                                            address.value(QStringLiteral("signature")).toString().toLatin1(),
                                                            QStringLiteral("take.wav"), "RIFF-forwarded"),
                                    "multipart/form-data; boundary=ChimLortingUploadBoundary", viaForward)
                            .json().value(QStringLiteral("url")).toString();
    ASSERT_TRUE(url.startsWith(QStringLiteral("http://") + forwarded + QStringLiteral("/uploads/"))) << url.toStdString();

    const ServerClient::Args work{{QStringLiteral("url"), url},        {QStringLiteral("backring"), QStringLiteral("0")},
                                  {QStringLiteral("title"), QStringLiteral("转发的作品")}, {QStringLiteral("usetype"), QStringLiteral("1")},
                                  {QStringLiteral("playtime"), QStringLiteral("20")}};
    const QMap<QString, qint64> before = registrationRows();
    EXPECT_EQ(client.command(QStringLiteral("upload_userring"), work).json().value(QStringLiteral("msg")).toString(),
              QStringLiteral("文件地址无效"));
    EXPECT_EQ(registrationRows(), before);
    const QJsonObject reply = client.getRaw(commands + client.signedQuery(QStringLiteral("upload_userring"), work), viaForward).json();
    ASSERT_EQ(reply.value(QStringLiteral("code")).toInt(), 1) << reply.value(QStringLiteral("msg")).toString().toStdString();
    const qint64 ringid = reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();

    const QJsonArray files = data(client.getRaw(commands + client.signedQuery(QStringLiteral("get_fileurllist"),
                                                                              {{QStringLiteral("ringid"), QString::number(ringid)},
                                                                               {QStringLiteral("source"), QStringLiteral("2")}}),
                                                viaForward))
                                 .value(QStringLiteral("list")).toArray();
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(files.first().toObject().value(QStringLiteral("url")).toString(), url);
    EXPECT_EQ(client.get(server.baseUrl() + QUrl(url).path()).body, "RIFF-forwarded");
}

// A work's files are answered on the address the server has now, whatever
// port it had when the work was registered; a data folder of an earlier
// version, whose rows hold whole addresses, is answered the same way, and an
// address that names no upload of the server stays as it was.
TEST_F(CarrierRegistration, AWorksFilesAreAnsweredOnTheServersOwnAddressAfterItMoves)
{
    start();
    const QString work = client.upload(QStringLiteral("work.m4r"), "M4R-work");
    const QString copy = client.upload(QStringLiteral("work.mp3"), "ID3-work");
    const QString diy = client.upload(QStringLiteral("diy.wav"), "RIFF-diy");
    const QJsonObject entered = registration(work + QLatin1Char('|') + copy, QStringLiteral("参赛新作"), QStringLiteral("2"));
    ASSERT_EQ(entered.value(QStringLiteral("code")).toInt(), 1);
    const qint64 workid = entered.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();
    const qint64 ringid = newWork(QStringLiteral("我的作品"));
    ASSERT_GT(ringid, 0);
    ASSERT_GT(workid, 0);
    const QString workName = QUrl(work).fileName();
    const QString copyName = QUrl(copy).fileName();
    const QString oldBase = server.baseUrl();

    // How each row holds its files before the restart.
    const struct
    {
        const char* name;
        QString workUrl; // empty: as the registration stored it
        QString toneUrl;
        bool answeredHere;
    } cases[] = {
        {"as registered", QString(), QString(), true},
        {"whole addresses of an earlier version", oldBase + QStringLiteral("/uploads/") + workName + QLatin1Char('|') + oldBase
             + QStringLiteral("/uploads/") + copyName,
         diy, true},
        {"addresses an earlier version took with an encoded path",
         oldBase + QStringLiteral("/uploads%2F") + workName + QLatin1Char('|') + oldBase + QStringLiteral("/%75ploads/") + copyName,
         oldBase + QStringLiteral("/uploads%2f") + QUrl(diy).fileName(), true},
        {"addresses elsewhere", QStringLiteral("http://cdn.example/w.m4r|http://cdn.example/w.mp3"), QStringLiteral("http://cdn.example/t.wav"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.stop();
        if (!c.workUrl.isEmpty()) {
            const auto db = plat::SqlDatabase::open(server.dataDir() + QStringLiteral("/catalogue.sqlite"));
            ASSERT_TRUE(db);
            ASSERT_TRUE(db->exec(QStringLiteral("UPDATE works SET url = ? WHERE workid = ?"), {c.workUrl, workid}));
            ASSERT_TRUE(db->exec(QStringLiteral("UPDATE user_crbt SET url = ? WHERE ringid = ?"), {c.toneUrl, ringid}));
        }
        ASSERT_TRUE(server.restart());
        // Asked by another of its names, the server's address differs from
        // the one the work was registered on, whether or not the port moved.
        const QString here = QStringLiteral("http://localhost:%1").arg(server.port());
        const QByteArray commands = (here + QUrl(server.commandUrl()).path() + QLatin1Char('?')).toLatin1();
        auto files = [&](const QString& ringid, const QString& source) {
            return data(client.getRaw(commands + client.signedQuery(QStringLiteral("get_fileurllist"),
                                                                    {{QStringLiteral("ringid"), ringid}, {QStringLiteral("source"), source}})))
                .value(QStringLiteral("list")).toArray();
        };

        const QJsonArray works = data(client.command(QStringLiteral("act_getworkslist"), {{QStringLiteral("search_actid"), QStringLiteral("1")},
                                                                                          {QStringLiteral("search_name"), QStringLiteral("参赛新作")}}))
                                     .value(QStringLiteral("list")).toArray();
        ASSERT_EQ(works.size(), 1);
        const QString playid = QString::number(works.first().toObject().value(QStringLiteral("playid")).toInteger());
        const QJsonArray workFiles = files(playid, QStringLiteral("3"));
        const QJsonArray toneFiles = files(QString::number(ringid), QStringLiteral("2"));
        ASSERT_GE(workFiles.size(), 2);
        ASSERT_GE(toneFiles.size(), 2);
        const QString preview = workFiles.at(0).toObject().value(QStringLiteral("url")).toString();
        const QString download = workFiles.at(1).toObject().value(QStringLiteral("url")).toString();
        const QString tone = toneFiles.at(0).toObject().value(QStringLiteral("url")).toString();
        if (!c.answeredHere) {
            EXPECT_EQ(preview, QStringLiteral("http://cdn.example/w.mp3"));
            EXPECT_EQ(download, QStringLiteral("http://cdn.example/w.m4r"));
            EXPECT_EQ(tone, QStringLiteral("http://cdn.example/t.wav"));
            continue;
        }
        EXPECT_EQ(preview, here + QStringLiteral("/uploads/") + copyName);
        EXPECT_EQ(download, here + QStringLiteral("/uploads/") + workName);
        EXPECT_TRUE(tone.startsWith(here + QStringLiteral("/uploads/"))) << tone.toStdString();
        EXPECT_EQ(client.get(preview).body, "ID3-work");
        EXPECT_EQ(client.get(download).body, "M4R-work");
        EXPECT_EQ(client.get(tone).body, c.toneUrl.isEmpty() ? QByteArray("RIFF-我的作品") : QByteArray("RIFF-diy"));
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

// The twenty works waiting aside bound what the user's uploads put there:
// works a newly verified number's places leave no room for wait aside too,
// nothing is deleted, and the next uploads are taken; a refusal counts every
// work that waits.
struct NumberCase
{
    const char* name;
    const char* firstNumber; // verified before the works are made; none: unverified
    int works;
    const char* number; // verified afterwards
    int listed;         // then
    int aside;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class CarrierNewNumber : public CarrierRegistration, public ::testing::WithParamInterface<NumberCase>
{
};

TEST_P(CarrierNewNumber, WorksItsPlacesLeaveAsideDoNotStopTheNextUploads)
{
    const NumberCase& c = GetParam();
    const QString token = QStringLiteral("token-numbers");
    ASSERT_TRUE(server.start()) << server.errorOutput().toStdString();
    client.login(token);
    if (*c.firstNumber) {
        ASSERT_TRUE(client.bindNumber(QString::fromLatin1(c.firstNumber), token));
    }
    const QString url = client.upload(QStringLiteral("take.wav"), "RIFF-take");
    for (int i = 0; i < c.works; ++i)
        ASSERT_EQ(registration(url, QStringLiteral("作品%1").arg(i + 1)).value(QStringLiteral("code")).toInt(), 1) << i;
    library(); // the carrier settles the reviews first
    const qint64 rows = registrationRows().value(QStringLiteral("user_crbt"));

    ASSERT_TRUE(client.bindNumber(QString::fromLatin1(c.number), token));
    const QMap<qint64, bool> listed = library();
    EXPECT_EQ(listed.size(), c.listed);
    QMap<QString, qint64> before = registrationRows();
    EXPECT_EQ(before.value(QStringLiteral("user_crbt")), rows) << "nothing deleted";
    EXPECT_EQ(before.value(QStringLiteral("carrier_aside")), c.aside);

    QList<qint64> uploaded;
    for (int i = 0; i < CarrierDesk::kMaxAside; ++i) {
        const QJsonObject reply = registration(url, QStringLiteral("新号码后的作品%1").arg(i + 1));
        ASSERT_EQ(reply.value(QStringLiteral("code")).toInt(), 1) << i << ": " << reply.value(QStringLiteral("msg")).toString().toStdString();
        uploaded << reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();
    }
    library();
    before = registrationRows();
    const QJsonObject refused = registration(url, QStringLiteral("再多一首"));
    EXPECT_NE(refused.value(QStringLiteral("code")).toInt(), 1);
    EXPECT_EQ(refused.value(QStringLiteral("msg")).toString(),
              QStringLiteral("已有%1首DIY彩铃等待设置，请先设置或删除后再上传").arg(c.aside + CarrierDesk::kMaxAside));
    EXPECT_EQ(registrationRows(), before);
    EXPECT_EQ(library(), listed);

    ASSERT_EQ(remove(uploaded.first()), 1);
    EXPECT_EQ(registration(url, QStringLiteral("再多一首")).value(QStringLiteral("code")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, CarrierNewNumber,
    // The first carrier has ten personal places, five for DIY tones; the second five, one for DIY tones.
    ::testing::Values(NumberCase{"FiftyUnverifiedWorksThenANumber", "", 50, "13800138000", 5, 45},
                      NumberCase{"TwentyAsideThenANumberOfAnotherCarrier", "13800138000", 25, "13000000000", 1, 24}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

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

// A registration names its background tone by number: anything else is
// refused and nothing of it is stored.
TEST_F(CarrierRegistration, TheBackgroundToneIsANumber)
{
    start();
    const struct
    {
        const char* name;
        QString backring;
        bool taken;
        const char* kept = nullptr; // as the work keeps it
    } cases[] = {
        {"none chosen", QStringLiteral("-1999"), true, "-1999"},
        {"a catalogue tone", QStringLiteral("1203"), true, "1203"},
        {"beyond 32 bits", QStringLiteral("5000000000"), true, "5000000000"},
        {"minus zero", QStringLiteral("-0"), true, "0"},
        {"leading zeros", QStringLiteral("0001203"), true, "1203"},
        {"leading zeros of a negative", QStringLiteral("-007"), true, "-7"},
        {"nineteen digits, most of them zeros", QStringLiteral("0000000000000001203"), true, "1203"},
        {"10 MB of digits", QString(10 << 20, QLatin1Char('7')), false},
        {"beyond 64 bits", QStringLiteral("18446744073709551616"), false},
        {"a name", QStringLiteral("背景音乐"), false},
        {"a number and more", QStringLiteral("12abc"), false},
        {"a number in a notation", QStringLiteral("1e3"), false},
        {"empty", QString(), false},
    };
    for (const auto& c : cases) {
        for (const QString& usetype : {QStringLiteral("1"), QStringLiteral("2")}) {
            SCOPED_TRACE(std::string(c.name) + ", usetype " + usetype.toStdString());
            const QString url = client.upload(QStringLiteral("take.wav"), "RIFF-take");
            ASSERT_FALSE(url.isEmpty());
            const QMap<QString, qint64> before = registrationRows();
            const QJsonObject reply = registration(url, QStringLiteral("作品"), usetype, QStringLiteral("1"), c.backring);
            if (c.taken) {
                EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), 1) << reply.value(QStringLiteral("msg")).toString().toStdString();
                if (usetype == QLatin1String("1")) {
                    EXPECT_EQ(backgroundOf(reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger()),
                              QString::fromLatin1(c.kept));
                }
                continue;
            }
            EXPECT_NE(reply.value(QStringLiteral("code")).toInt(), 1);
            EXPECT_EQ(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("背景音乐无效"));
            EXPECT_EQ(registrationRows(), before);
        }
    }
}

// A user without a verified number, whose carrier announced no limits, keeps
// at most fifty works: the next is refused with a message saying why and
// nothing of it is stored; a deleted one makes room.
TEST_F(CarrierRegistration, AnUnverifiedUserKeepsFiftyWorksAtMost)
{
    ASSERT_TRUE(server.start()) << server.errorOutput().toStdString();
    client.login(QStringLiteral("token-unverified"));
    const QString url = client.upload(QStringLiteral("take.wav"), "RIFF-take");
    ASSERT_FALSE(url.isEmpty());
    QList<qint64> works;
    for (int i = 0; i < 50; ++i) {
        const QJsonObject reply = registration(url, QStringLiteral("作品%1").arg(i + 1));
        ASSERT_EQ(reply.value(QStringLiteral("code")).toInt(), 1) << i;
        works << reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();
    }
    library(); // the carrier settles the reviews first
    const QMap<QString, qint64> before = registrationRows();
    const QJsonObject refused = registration(url, QStringLiteral("第五十一首"));
    EXPECT_NE(refused.value(QStringLiteral("code")).toInt(), 1);
    EXPECT_EQ(refused.value(QStringLiteral("msg")).toString(), QStringLiteral("未验证手机号码最多保存50首DIY彩铃，请先验证手机号码或删除后再上传"));
    EXPECT_EQ(registrationRows(), before);
    EXPECT_EQ(library().size(), 50);

    ASSERT_EQ(remove(works.first()), 1);
    EXPECT_EQ(registration(url, QStringLiteral("第五十一首")).value(QStringLiteral("code")).toInt(), 1);
}

// A user who made works without a verified number and then verifies one
// keeps a library within the carrier's places: nothing is deleted, the
// works beyond them wait aside, the one callers hear and the earliest stay
// listed, and one waiting is set once a place is freed.
TEST_F(CarrierRegistration, AUserWhoVerifiesANumberLaterKeepsALibraryWithinTheCarriersPlaces)
{
    ASSERT_TRUE(server.start()) << server.errorOutput().toStdString();
    client.login(QStringLiteral("token-later"));
    QList<qint64> works;
    for (int i = 0; i < 12; ++i)
        works << newWork(QStringLiteral("未验证时的作品%1").arg(i + 1));
    ASSERT_EQ(set(works.last(), 2).value(QStringLiteral("res")).toInt(), 1);
    ASSERT_EQ(library().size(), 12);
    const qint64 rows = registrationRows().value(QStringLiteral("user_crbt"));

    // A number of the carrier with ten personal places, five of them for DIY tones.
    ASSERT_TRUE(client.bindNumber(QStringLiteral("13800138000"), QStringLiteral("token-later")));
    const QList<qint64> kept{works.at(0), works.at(1), works.at(2), works.at(3), works.last()};
    EXPECT_EQ(library().keys(), kept);
    const QMap<QString, qint64> after = registrationRows();
    EXPECT_EQ(after.value(QStringLiteral("user_crbt")), rows);
    EXPECT_EQ(after.value(QStringLiteral("carrier_aside")), 7);

    EXPECT_EQ(set(works.at(4), 2).value(QStringLiteral("resmsg")).toString(), QStringLiteral("DIY彩铃库已满"));
    ASSERT_EQ(remove(works.first()), 1);
    EXPECT_EQ(set(works.at(4), 2).value(QStringLiteral("res")).toInt(), 1);
    const QMap<qint64, bool> listed = library();
    EXPECT_TRUE(listed.contains(works.at(4)));
    EXPECT_EQ(diyCount(listed), 5);
}

// An upload is one work of an activity: registering its files there again,
// alone or beside others, is refused and stores nothing; another activity
// takes them, and so does the same one once the work is deleted.
TEST_F(CarrierRegistration, AnUploadIsOneWorkOfAnActivity)
{
    start();
    const QString work = client.upload(QStringLiteral("a.m4r"), "M4R-a");
    const QString copy = client.upload(QStringLiteral("a.mp3"), "ID3-a");
    const QString another = client.upload(QStringLiteral("b.m4r"), "M4R-b");
    const QJsonObject entered = registration(work + QLatin1Char('|') + copy, QStringLiteral("参赛作品"), QStringLiteral("2"));
    ASSERT_EQ(entered.value(QStringLiteral("code")).toInt(), 1);
    const qint64 workid = entered.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();

    const struct
    {
        const char* name;
        QString url;
    } again[] = {
        {"the same files", work + QLatin1Char('|') + copy},
        {"the work alone", work},
        {"its listening copy beside another work", another + QLatin1Char('|') + copy},
    };
    for (const auto& c : again) {
        SCOPED_TRACE(c.name);
        const QMap<QString, qint64> before = registrationRows();
        const QJsonObject reply = registration(c.url, QStringLiteral("再次参赛"), QStringLiteral("2"));
        EXPECT_NE(reply.value(QStringLiteral("code")).toInt(), 1);
        EXPECT_EQ(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("该作品已参加此活动"));
        EXPECT_EQ(registrationRows(), before);
    }

    EXPECT_EQ(registration(work + QLatin1Char('|') + copy, QStringLiteral("参赛作品"), QStringLiteral("2"), QStringLiteral("3"))
                  .value(QStringLiteral("code")).toInt(),
              1);
    ASSERT_EQ(client.command(QStringLiteral("act_delwork"), {{QStringLiteral("workid"), QString::number(workid)}}).json()
                  .value(QStringLiteral("code")).toInt(),
              1);
    EXPECT_EQ(registration(work + QLatin1Char('|') + copy, QStringLiteral("参赛作品"), QStringLiteral("2")).value(QStringLiteral("code")).toInt(), 1);
}

// A work for an activity that is not open is refused, and nothing of it is
// stored, not even a number spent.
TEST_F(CarrierRegistration, AWorkForAnActivityNotOpenIsRefusedAndLeavesNothing)
{
    start();
    for (const QString& objid : {QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("99")}) {
        SCOPED_TRACE("activity " + objid.toStdString());
        const QString url = client.upload(QStringLiteral("take.wav"), "RIFF-take");
        ASSERT_FALSE(url.isEmpty());
        const QMap<QString, qint64> before = registrationRows();
        const QJsonObject reply = registration(url, QStringLiteral("作品"), QStringLiteral("2"), objid);
        EXPECT_NE(reply.value(QStringLiteral("code")).toInt(), 1);
        EXPECT_EQ(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("活动不存在或已结束"));
        EXPECT_EQ(registrationRows(), before);
    }
}

} // namespace
