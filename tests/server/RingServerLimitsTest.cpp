#include "tests/server/ServerClient.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using test::RingServerProcess;
using test::ServerClient;

namespace {

class RingServerLimits : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorOutput().toStdString(); }

    RingServerProcess server;
    ServerClient client{server};
};

} // namespace

// A command carries a score of arguments: many more are refused at once,
// with the reason in the log, and never compared pair by pair; a hundred
// more than the client ever sends are still served.
TEST_F(RingServerLimits, ManyShortArgumentsAreAnsweredQuickly)
{
    QByteArray many;
    for (int i = 0; i < 87381; ++i)
        many += (i ? "&k" : "k") + QByteArray::number(i).rightJustified(5, '0') + "=v" + QByteArray::number(i % 100);
    ASSERT_GT(many.size(), 900 * 1024);
    ServerClient::Args extra{{QStringLiteral("ringid"), QStringLiteral("1003")}};
    for (int i = 0; i < 120; ++i)
        extra.append({QStringLiteral("extra%1").arg(i, 3, 10, QLatin1Char('0')), QString::number(i)});
    const struct {
        const char* name;
        QByteArray body;
        int code;
        QString result;
    } cases[] = {
        {"87,381 arguments", many, -1, QStringLiteral("refused: too many arguments")},
        {"a signed command with 120 more arguments", client.signedQuery(QStringLiteral("get_ringinfo"), extra), 1,
         QStringLiteral("code=1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        const ServerClient::Reply reply = client.post(server.commandUrl(), c.body, "application/x-www-form-urlencoded");
        const qint64 elapsed = timer.elapsed();
        EXPECT_EQ(reply.json().value(QStringLiteral("code")).toInt(), c.code) << reply.body.left(200).constData();
        EXPECT_LT(elapsed, 3000) << "ms to answer";
        const QString last = server.requestLog().value(server.requestLog().size() - 1);
        EXPECT_TRUE(last.section(QLatin1Char('\t'), 4).startsWith(c.result)) << last.right(300).toStdString();
    }
}
