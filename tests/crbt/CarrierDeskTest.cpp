/*
 * Checks the server's carrier behaviour directly, sending signed commands through ServerClient and
 * reading the JSON answers without the client's CRBTManager. Each test gets its own server process
 * from SetUp() and then logs in or binds a number, because the carrier and its limits follow from
 * the number. Uploading takes three steps: ask for an address, post the file there, then register
 * the returned address, which yields the tone's id. The tests read the list back after such steps
 * to compare what was answered with what was stored.
 */
#include "tests/server/ServerClient.h"

#include "core/UserSPInfo.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcCT.h"
#include "crbt/SPProcCUCCShangHai.h"
#include "crbt/SPProcGeneral.h"

#include <typeinfo>

#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

// The stand-in server as the user's carrier: numbering, limits, carriers.
class CarrierDeskTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorOutput().toStdString(); }

    // A reply without a data object gives an empty one, from which toInt() reads 0 and toString()
    // an empty string, so a failed command shows up as a mismatch in the caller's check.
    static QJsonObject data(const test::ServerClient::Reply& reply)
    {
        return reply.json().value(QStringLiteral("data")).toObject();
    }

    // A client whose user has verified the number.
    std::unique_ptr<test::ServerClient> verified(const QString& mobile)
    {
        // Device code and token are both derived from the number, so clients for different numbers
        // are different users on the same server. The check is EXPECT because a fatal ASSERT
        // cannot be used in a function that returns a value.
        auto client = std::make_unique<test::ServerClient>(server);
        client->usercode = QStringLiteral("device-") + mobile;
        EXPECT_TRUE(client->bindNumber(mobile, QStringLiteral("token-") + mobile)) << mobile.toStdString();
        return client;
    }

    // Covers the first two upload steps and returns the stored file's address. The boundary named
    // in the content type has to match the one multipart() writes into the body, or the server
    // cannot split the parts.
    QString uploadedFile(test::ServerClient& client)
    {
        const QJsonObject address = data(client.command(QStringLiteral("get_uploadurl"), {{QStringLiteral("filename"), QStringLiteral("take.wav")}}));
        const auto posted = client.post(address.value(QStringLiteral("url")).toString(),
                                        test::ServerClient::multipart(address.value(QStringLiteral("policy")).toString().toLatin1(),
                                                                      address.value(QStringLiteral("signature")).toString().toLatin1(),
                                                                      QStringLiteral("take.wav"), QByteArray(1000, 'x')),
                                        "multipart/form-data; boundary=ChimLortingUploadBoundary");
        return posted.json().value(QStringLiteral("url")).toString();
    }

    // The number n goes into both backring and the title, so registrations of one and the same
    // file can still be told apart.
    test::ServerClient::Args registration(const QString& url, const QString& usetype, int n)
    {
        return {{QStringLiteral("url"), url},          {QStringLiteral("backring"), QString::number(n)},
                {QStringLiteral("title"), QStringLiteral("作品%1").arg(n)}, {QStringLiteral("usetype"), usetype},
                {QStringLiteral("objid"), QStringLiteral("1")}, {QStringLiteral("playtime"), QStringLiteral("20")}};
    }

    // Sends a registration of each address at once; the ids answered.
    QList<qint64> registerAtOnce(test::ServerClient& client, const QStringList& urls, const QString& usetype)
    {
        // Declared before the replies so that it outlives them: they are its children and must be
        // gone before it is destroyed.
        QNetworkAccessManager net;
        std::vector<std::unique_ptr<QNetworkReply>> replies;
        // All requests are queued before any answer is awaited, which is what makes them overlap.
        // The query is already signed and percent-encoded, so fromEncoded() takes it as it is
        // instead of encoding it a second time.
        for (int i = 0; i < urls.size(); ++i)
            replies.emplace_back(net.get(QNetworkRequest(QUrl::fromEncoded(
                server.commandUrl().toLatin1() + '?' + client.signedQuery(QStringLiteral("upload_userring"), registration(urls.at(i), usetype, i))))));
        // One limit covers the whole batch. Qt by default sends only a handful of HTTP/1 requests
        // to a host in parallel and queues the rest, so the last replies wait for the first.
        EXPECT_TRUE(test::waitUntil([&] {
            return std::all_of(replies.begin(), replies.end(), [](const auto& r) { return r->isFinished(); });
        }, 60000));
        // Ids come back in the order of the addresses, not in the order of arrival, since the
        // replies are read in the order they were queued.
        QList<qint64> ids;
        for (const auto& reply : replies) {
            const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
            EXPECT_EQ(json.value(QStringLiteral("code")).toInt(), 1);
            // toInteger() is needed because these ids exceed 32 bits; toInt() would fall back to 0
            // for them.
            ids << json.value(QStringLiteral("data")).toObject().value(QStringLiteral("userringid")).toInteger();
        }
        return ids;
    }

    QJsonArray list(test::ServerClient& client)
    {
        return data(client.command(QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("2")}}))
            .value(QStringLiteral("list"))
            .toArray();
    }

    test::RingServerProcess server;
};

TEST_F(CarrierDeskTest, ConcurrentUploadsAreAllStoredUnderIdsNeverGivenTwice)
{
    test::ServerClient client(server);
    client.login(QStringLiteral("token-uploads"));
    const QString url = uploadedFile(client);
    ASSERT_TRUE(url.contains(QStringLiteral("/uploads/"))) << url.toStdString();

    // All fifty registrations name the same file, so every one must still become a tone of its
    // own.
    const QList<qint64> ids = registerAtOnce(client, QStringList(50, url), QStringLiteral("1"));
    // A set drops repeated ids, so a size of 50 means that none was given twice.
    EXPECT_EQ(QSet<qint64>(ids.begin(), ids.end()).size(), 50);
    QSet<qint64> listed;
    for (const QJsonValue& tone : list(client))
        listed << tone.toObject().value(QStringLiteral("objid")).toInteger();
    // Comparing whole sets catches both a registration that was answered but not stored and a
    // stored tone whose id was never answered.
    EXPECT_EQ(listed, QSet<qint64>(ids.begin(), ids.end()));
    for (const qint64 id : ids)
        EXPECT_GT(id, qint64(std::numeric_limits<qint32>::max()));

    // After deleting the newest, a new upload gets a new id and is stored.
    const qint64 newest = *std::max_element(ids.begin(), ids.end());
    // Here the caller value -2 removes the tone itself. The test stops if that fails, because the
    // checks below assume a free id and 49 tones.
    ASSERT_EQ(data(client.command(QStringLiteral("del_crbt_setting"), {{QStringLiteral("ringid"), QString::number(newest)},
                                                                       {QStringLiteral("caller"), QStringLiteral("-2")},
                                                                       {QStringLiteral("issyn"), QStringLiteral("1")}}))
                  .value(QStringLiteral("res")).toInt(), 1);
    const qint64 next = data(client.command(QStringLiteral("upload_userring"), registration(url, QStringLiteral("1"), 99)))
                            .value(QStringLiteral("userringid")).toInteger();
    EXPECT_FALSE(ids.contains(next));
    bool stored = false;
    for (const QJsonValue& tone : list(client))
        stored = stored || tone.toObject().value(QStringLiteral("objid")).toInteger() == next;
    EXPECT_TRUE(stored);
    // 50 registered, one deleted and one added make 50 again.
    EXPECT_EQ(list(client).size(), 50);

    // Works of an activity likewise, each an upload of its own.
    QStringList entries;
    // Works get a separate file each, unlike the tones above. The files are posted one after
    // another; only the registrations overlap.
    for (int i = 0; i < 30; ++i)
        entries << uploadedFile(client);
    const QList<qint64> works = registerAtOnce(client, entries, QStringLiteral("2"));
    EXPECT_EQ(QSet<qint64>(works.begin(), works.end()).size(), 30);
    // A work can be set as a ring-back tone by its identifier.
    const QJsonObject set = data(client.command(QStringLiteral("set_user_crbt"), {{QStringLiteral("caller"), QString()},
                                                                                 {QStringLiteral("callername"), QString()},
                                                                                 {QStringLiteral("ringid"), QString::number(works.first())},
                                                                                 {QStringLiteral("idtype"), QStringLiteral("3")},
                                                                                 {QStringLiteral("mode"), QStringLiteral("1")},
                                                                                 {QStringLiteral("issyn"), QStringLiteral("1")}}));
    // The work is addressed with idtype 3 and must then be listed under the same id with
    // sourcetype 3, which the loop below looks for.
    EXPECT_EQ(set.value(QStringLiteral("res")).toInt(), 1);
    bool listedWork = false;
    for (const QJsonValue& tone : list(client))
        listedWork = listedWork || (tone.toObject().value(QStringLiteral("objid")).toInteger() == works.first()
                                    && tone.toObject().value(QStringLiteral("sourcetype")).toInt() == 3);
    EXPECT_TRUE(listedWork);
}

TEST_F(CarrierDeskTest, TheCarrierFollowsTheNumberAndEnforcesItsLimits)
{
    // One row per number: what the server should answer for it, then the processor class and
    // payment type the client should derive from that answer.
    struct Case
    {
        const char* mobile;
        int spcode;
        const char* area;
        int crbtmax, setnummax, diymax, isonlinetodiy, isdiy;
        int mode;
        // Held by reference because type_info cannot be copied; the objects that typeid yields
        // live until the program ends.
        const std::type_info& processor;
    };
    // The second row, for example, expects carrier 2 in area 0571 with at most five tones, ten
    // callers and one DIY place, handled by SPProcCT with payment type 2.
    const Case cases[] = {
        {"13822345678", 1, "0200", 10, 20, 5, 1, 1, 1, typeid(SPProcGeneral)},
        {"13077345678", 2, "0571", 5, 10, 1, 0, 1, 2, typeid(SPProcCT)},
        {"13311345678", 3, "0215", -1, -1, -1, 0, 0, 3, typeid(SPProcCUCCShangHai)},
    };
    for (const Case& c : cases) {
        auto client = verified(QString::fromLatin1(c.mobile));
        const QJsonObject sp = data(client->command(QStringLiteral("get_crbt_spinfo")));
        EXPECT_EQ(sp.value(QStringLiteral("res")).toInt(), 1) << c.mobile;
        EXPECT_EQ(sp.value(QStringLiteral("spcode")).toInt(), c.spcode) << c.mobile;
        EXPECT_EQ(sp.value(QStringLiteral("areacode")).toString(), QString::fromLatin1(c.area)) << c.mobile;
        EXPECT_EQ(sp.value(QStringLiteral("crbtmax")).toInt(), c.crbtmax) << c.mobile;
        EXPECT_EQ(sp.value(QStringLiteral("setnummax")).toInt(), c.setnummax) << c.mobile;
        EXPECT_EQ(sp.value(QStringLiteral("diymax")).toInt(), c.diymax) << c.mobile;
        EXPECT_EQ(sp.value(QStringLiteral("isonlinetodiy")).toInt(), c.isonlinetodiy) << c.mobile;
        EXPECT_EQ(sp.value(QStringLiteral("isdiy")).toInt(), c.isdiy) << c.mobile;
        // What the client makes of it.
        auto info = std::make_shared<UserSPInfo>();
        info->initByJson(sp.toVariantMap());
        // The processor is chosen from the server's real answer, so a field the client reads
        // differently from how the server writes it shows up here.
        const std::shared_ptr<SPProcGeneral> processor = SPProc::selectSPWithSPInfo(info);
        // typeid looks at the object's actual class, so the first row requires exactly
        // SPProcGeneral; a cast would accept its subclasses too.
        EXPECT_EQ(typeid(*processor), c.processor) << c.mobile;
        EXPECT_EQ(processor->paymentType(), c.mode) << c.mobile;
    }

    // Carrier 2: five tones, ten callers, one DIY place.
    auto client = verified(QStringLiteral("13012345678"));
    // Returns only the result code: 1 for success, another number for the refusal. An empty caller
    // makes the tone the default.
    auto set = [&](qint64 ringid, const QString& caller) {
        return data(client->command(QStringLiteral("set_user_crbt"), {{QStringLiteral("caller"), caller},
                                                                      {QStringLiteral("callername"), QString()},
                                                                      {QStringLiteral("ringid"), QString::number(ringid)},
                                                                      {QStringLiteral("idtype"), QStringLiteral("1")},
                                                                      {QStringLiteral("mode"), QStringLiteral("1")},
                                                                      {QStringLiteral("issyn"), QStringLiteral("1")}}))
            .value(QStringLiteral("res")).toInt();
    };
    // The numbers run from 13900001000 to 13900001010, one more than this carrier's limit of ten
    // callers.
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("1390000%1").arg(1000 + i);
    // All eleven are refused with 1009, while the first ten alone pass on the next line.
    EXPECT_EQ(set(1000, eleven.join(u',')), 1009);
    EXPECT_EQ(set(1000, eleven.mid(0, 10).join(u',')), 1);
    // Tones 1001 to 1004 join 1000 and fill the five places.
    for (qint64 id = 1001; id < 1005; ++id)
        EXPECT_EQ(set(id, QString()), 1);
    // The sixth tone is refused. This 1004 is a result code and has nothing to do with the tone
    // numbered 1004 that is deleted further down.
    EXPECT_EQ(set(1005, QString()), 1004);
    EXPECT_EQ(list(*client).size(), 5);
    // One caller hears one tone: the default moved to the last tone set.
    int defaults = 0;
    // The default is marked by the entry "0" among the callers. Splitting first matters, since
    // nearly every phone number contains the digit 0. Each true adds 1 to the sum.
    for (const QJsonValue& tone : list(*client))
        defaults += tone.toObject().value(QStringLiteral("caller")).toString().split(u',').contains(QStringLiteral("0"));
    EXPECT_EQ(defaults, 1);

    // Frees a place in the full list, 5 down to 4, so that the upload that follows can be stored.
    ASSERT_EQ(data(client->command(QStringLiteral("del_crbt_setting"), {{QStringLiteral("ringid"), QStringLiteral("1004")},
                                                                        {QStringLiteral("caller"), QStringLiteral("-2")},
                                                                        {QStringLiteral("issyn"), QStringLiteral("1")}}))
                  .value(QStringLiteral("res")).toInt(), 1);
    const QString url = uploadedFile(*client);
    EXPECT_EQ(client->command(QStringLiteral("upload_userring"), registration(url, QStringLiteral("1"), 1)).json().value(QStringLiteral("code")).toInt(), 1);
    // The one DIY place taken: a second work is taken but kept out of the library.
    const QJsonObject second = client->command(QStringLiteral("upload_userring"), registration(url, QStringLiteral("1"), 2)).json();
    EXPECT_EQ(second.value(QStringLiteral("code")).toInt(), 1);
    // Four tones plus the first work make five; the second work was answered with code 1 as well
    // but does not appear.
    EXPECT_EQ(list(*client).size(), 5);
}

TEST_F(CarrierDeskTest, AnOpeningRequestWithoutACodeOpensAfterTheCarrierDelay)
{
    // SetUp() has already started a server with default options, so it is stopped and started
    // again with a delay long enough for the request to stay open. The number is bound afterwards,
    // on the new process.
    server.stop();
    ASSERT_TRUE(server.start({QStringLiteral("--test-control"), QStringLiteral("--carrier-delay"), QStringLiteral("3600")}));
    auto client = verified(QStringLiteral("13812340000"));
    // Asks the server anew on each call, so the same expression can be checked before and after
    // the delay changes.
    auto state = [&] { return data(client->command(QStringLiteral("get_user_crbt_state"))); };
    EXPECT_FALSE(state().value(QStringLiteral("iscrbt")).toBool());
    const QJsonObject asked = data(client->command(QStringLiteral("open_crbt"), {{QStringLiteral("type"), QStringLiteral("1")},
                                                                                 {QStringLiteral("pwd"), QString()},
                                                                                 {QStringLiteral("version"), QStringLiteral("3")}}));
    // 2005 means the request was taken but is not yet in force, as the unchanged state on the next
    // line shows.
    EXPECT_EQ(asked.value(QStringLiteral("res")).toInt(), 2005);
    EXPECT_FALSE(state().value(QStringLiteral("iscrbt")).toBool());
    EXPECT_EQ(client->get(server.baseUrl() + QStringLiteral("/_test/options?carrier-delay=0")).status, 200);
    // No second request is sent: shortening the delay is enough to complete the one already
    // waiting.
    EXPECT_TRUE(state().value(QStringLiteral("iscrbt")).toBool());
    // Opening the ring-back tone service does not open the DIY service along with it.
    EXPECT_FALSE(state().value(QStringLiteral("isdiy")).toBool());
    // Another carrier's number is refused.
    EXPECT_EQ(data(client->command(QStringLiteral("open_crbt"), {{QStringLiteral("type"), QStringLiteral("1")},
                                                                 {QStringLiteral("pwd"), QStringLiteral("-1")},
                                                                 {QStringLiteral("userphone"), QStringLiteral("13312345678")}}))
                  .value(QStringLiteral("res")).toInt(),
              2007);
}
