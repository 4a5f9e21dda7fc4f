/*
 * Starts a server process for a test and drives its get_message command over HTTP, checking what
 * an inbox reply holds and how a test option can spoil it. The helpers share one server:
 * setReply() switches the form of the replies that follow, and messages() returns the parsed JSON
 * that the tests pick apart. A test logs in first, because messages() sends the client's uid. The
 * time field of one reply serves as the since value of the next call.
 */
#include "tests/server/ServerClient.h"

#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

using test::RingServerProcess;
using test::ServerClient;

namespace {

class MessageDesk : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start({QStringLiteral("--test-control")})) << server.errorOutput().toStdString(); }

    QJsonObject messages(ServerClient& who, const QString& since)
    {
        return who.command(QStringLiteral("get_message"), {{QStringLiteral("datetime"), since},
                                                           {QStringLiteral("objtype"), QStringLiteral("2")},
                                                           {QStringLiteral("objid"), QString::number(who.uid)}})
            .json();
    }
    // True only for a 200 answer; an unknown kind such as bogus gives false, which the last test
    // relies on.
    bool setReply(const QString& kind)
    {
        return client.get(server.baseUrl() + QStringLiteral("/_test/options?message-reply=") + kind).status == 200;
    }

    RingServerProcess server;
    ServerClient client{server};
};

} // namespace

TEST_F(MessageDesk, EachUserGetsTheDemoInboxOnceThenOnlyWhatCameAfter)
{
    client.login(QStringLiteral("push-token-m1"));
    const QJsonObject first = messages(client, QStringLiteral("99999999999999")).value(QStringLiteral("data")).toObject();
    const QJsonArray list = first.value(QStringLiteral("list")).toArray();
    ASSERT_GE(list.size(), 30) << "the first call brings the whole inbox, whatever the date";
    QSet<QPair<int, int>> kinds;
    int bracketed = 0;
    // Starting at the largest qint64 lets the first message pass the order check whatever its
    // time. Equal times pass as well.
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const QJsonValue& v : list) {
        const QJsonObject m = v.toObject();
        kinds.insert({m.value(QStringLiteral("type")).toInt(), m.value(QStringLiteral("btype")).toInt()});
        if (m.value(QStringLiteral("content")).toString().contains(QLatin1Char('[')))
            ++bracketed;
        // A double holds whole numbers exactly up to 2^53, so a time of fourteen digits, the
        // length of the date passed above, survives the conversion.
        const qint64 time = qint64(m.value(QStringLiteral("time")).toDouble());
        EXPECT_LE(time, previous) << "newest first";
        previous = time;
        if (m.value(QStringLiteral("type")).toInt() == 3 && !m.value(QStringLiteral("address")).toString().isEmpty()) {
            EXPECT_TRUE(m.value(QStringLiteral("address")).toString().startsWith(server.baseUrl()));
        }
    }
    // Further kinds may occur, but these four pairs of type and btype must each turn up at least
    // once.
    for (const QPair<int, int>& kind : {QPair<int, int>{1, 0}, {2, 0}, {3, 0}, {3, 1}})
        EXPECT_TRUE(kinds.contains(kind)) << kind.first << "/" << kind.second;
    EXPECT_GE(bracketed, 5);
    const QString next = first.value(QStringLiteral("time")).toString();
    ASSERT_FALSE(next.isEmpty());
    EXPECT_TRUE(messages(client, next).value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray().isEmpty());

    // Another user has an inbox of their own.
    ServerClient other{server};
    other.usercode = QStringLiteral("device-0002");
    other.login(QStringLiteral("push-token-m2"));
    // The since value comes from the first user's reply, yet the full count arrives: the first
    // call is judged by user, not by date.
    EXPECT_EQ(messages(other, next).value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray().size(),
              list.size());
    // Without a user: refused.
    ServerClient stranger{server};
    stranger.usercode = QString();
    EXPECT_EQ(messages(stranger, QStringLiteral("0")).value(QStringLiteral("code")).toInt(), 2);
}

TEST_F(MessageDesk, TheReplyCanBeSpoiledForTests)
{
    client.login(QStringLiteral("push-token-m3"));
    ASSERT_TRUE(setReply(QStringLiteral("null")));
    EXPECT_TRUE(messages(client, QStringLiteral("0")).value(QStringLiteral("data")).isNull());
    ASSERT_TRUE(setReply(QStringLiteral("wrong-types")));
    const QJsonObject data = messages(client, QStringLiteral("0")).value(QStringLiteral("data")).toObject();
    EXPECT_FALSE(data.value(QStringLiteral("list")).isArray());
    EXPECT_FALSE(data.value(QStringLiteral("time")).isString());
    EXPECT_FALSE(setReply(QStringLiteral("bogus")));
    ASSERT_TRUE(setReply(QStringLiteral("normal")));
    EXPECT_TRUE(messages(client, QStringLiteral("0")).value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).isArray());
}
