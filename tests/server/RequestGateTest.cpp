#include "tests/server/ServerClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using test::RingServerProcess;
using test::ServerClient;
using test::waitUntil;

namespace {

// A test holds a request before its reply, sees it waiting, and lets it go.
class RequestGate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({QStringLiteral("--test-control")})) << server.errorOutput().toStdString();
    }

    QNetworkReply* send(const QByteArray& url)
    {
        QNetworkRequest request(QUrl::fromEncoded(url));
        request.setRawHeader("Accept-Encoding", "identity");
        return net.get(request);
    }
    QNetworkReply* sendCommand(const QString& service)
    {
        return send(server.commandUrl().toLatin1() + '?' + client.signedQuery(service, {}));
    }

    RingServerProcess server;
    ServerClient client{server};
    QNetworkAccessManager net;
};

struct Held
{
    const char* hold;
    const char* sent; // a command, or a path when it starts with "/"
    int status;
};

class RequestGateHolds : public RequestGate, public ::testing::WithParamInterface<Held>
{
};

TEST_P(RequestGateHolds, TheNamedRequestWaitsUntilReleasedAndOthersPass)
{
    const QString hold = QString::fromLatin1(GetParam().hold);
    const QString sent = QString::fromLatin1(GetParam().sent);
    ASSERT_TRUE(server.hold(hold));
    std::unique_ptr<QNetworkReply> reply(sent.startsWith(u'/') ? send((server.baseUrl() + sent).toLatin1())
                                                                : sendCommand(sent));
    ASSERT_TRUE(waitUntil([&] { return server.held(hold) == 1; }, 30000));
    EXPECT_FALSE(reply->isFinished());
    EXPECT_EQ(server.held(QStringLiteral("other")), 0);
    // What the hold does not name is answered meanwhile.
    EXPECT_EQ(client.command(QStringLiteral("get_crbt_list")).status, 200);
    EXPECT_EQ(client.get(server.baseUrl() + QStringLiteral("/web/help.html")).status, 200);

    ASSERT_TRUE(server.release(hold));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 30000));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), GetParam().status);
    EXPECT_EQ(server.held(hold), 0);
}

INSTANTIATE_TEST_SUITE_P(Gate, RequestGateHolds,
                         ::testing::Values(Held{"get_partlist", "get_partlist", 200}, Held{"/uploads/", "/uploads/none", 404},
                                           Held{"/audio/1003.", "/audio/1003.mp3", 200}),
                         [](const auto& info) { return std::string(info.index == 0 ? "command" : info.index == 1 ? "missingFile" : "audio"); });

TEST_F(RequestGate, AStopLetsEveryHeldRequestGo)
{
    ASSERT_TRUE(server.hold(QStringLiteral("get_partlist")));
    std::unique_ptr<QNetworkReply> reply(sendCommand(QStringLiteral("get_partlist")));
    ASSERT_TRUE(waitUntil([&] { return server.held(QStringLiteral("get_partlist")) == 1; }, 30000));
    ::kill(pid_t(server.processId()), SIGTERM);
    EXPECT_EQ(server.waitForExit(), 0);
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 30000));
}

} // namespace
