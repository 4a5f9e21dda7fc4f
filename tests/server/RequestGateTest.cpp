/*
 * Checks that a test can stop chosen requests inside the server and let them go again. hold()
 * names a command or the start of a path, held() counts the requests waiting under that name, and
 * release() frees them. A hold has to be set before the request is sent, and the count awaited
 * before the reply is judged, since the request may not have arrived until then. The tests cover
 * single requests, as many as the server has threads, and a server stopped with one still waiting.
 */
#include "tests/server/ServerClient.h"

#include "server/RingServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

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
        // Asks for the body as it is; left to itself, QNetworkAccessManager asks for compression
        // and unpacks the reply.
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

// The hold may be just the beginning of what is sent: "/audio/1003." catches /audio/1003.mp3, and
// "/uploads/" catches /uploads/none, which is a 404 once released.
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
    // One request is waiting at this point, yet an unused name counts zero: the count goes by
    // name.
    EXPECT_EQ(server.held(QStringLiteral("other")), 0);
    // What the hold does not name is answered meanwhile.
    EXPECT_EQ(client.command(QStringLiteral("get_crbt_list")).status, 200);
    EXPECT_EQ(client.get(server.baseUrl() + QStringLiteral("/web/help.html")).status, 200);

    ASSERT_TRUE(server.release(hold));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 30000));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), GetParam().status);
    EXPECT_EQ(server.held(hold), 0);
}

// GoogleTest allows only letters, digits and underscores in these names, so the paths cannot
// serve. The names go by position and must follow the order of the values.
INSTANTIATE_TEST_SUITE_P(Gate, RequestGateHolds,
                         ::testing::Values(Held{"get_partlist", "get_partlist", 200}, Held{"/uploads/", "/uploads/none", 404},
                                           Held{"/audio/1003.", "/audio/1003.mp3", 200}),
                         [](const auto& info) { return std::string(info.index == 0 ? "command" : info.index == 1 ? "missingFile" : "audio"); });

// A hold that catches as many requests as the server has threads for them
// still lets other requests through, its own release among them.
TEST_F(RequestGate, AHoldCatchingAsManyRequestsAsTheServerHasThreadsIsReleased)
{
    const QString hold = QStringLiteral("get_ringinfo");
    ASSERT_TRUE(server.hold(hold));
    // Written by hand for plain sockets, because a QNetworkAccessManager would open only six
    // connections to the host at a time.
    const QByteArray request = "GET " + QUrl(server.commandUrl()).path().toLatin1() + '?'
        + client.signedQuery(hold, {{QStringLiteral("ringid"), QStringLiteral("1001")}})
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // Read from the server's own constant, so the test keeps up when the number of threads
    // changes.
    constexpr int kCaught = ::RingServer::kRequestThreads;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    // Each request goes whole as soon as its connection is taken, as a
    // client's does.
    for (int i = 0; i < kCaught; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket& socket = *sockets.back();
        socket.connectToHost(server.host(), quint16(server.port()));
        ASSERT_TRUE(socket.waitForConnected(30000)) << i;
        socket.write(request);
        ASSERT_TRUE(socket.waitForBytesWritten(30000)) << i;
    }
    ASSERT_TRUE(waitUntil([&] { return server.held(hold) == kCaught; }, 60000));
    EXPECT_EQ(client.command(QStringLiteral("get_crbt_list")).status, 200);

    ASSERT_TRUE(server.release(hold));
    std::vector<QByteArray> answers(sockets.size());
    // Runs repeatedly inside waitUntil. It appends what has arrived and stops at the first socket
    // without a complete header, leaving the later sockets for another pass; the answers therefore
    // live outside the lambda.
    auto answered = [&] {
        for (size_t i = 0; i < sockets.size(); ++i) {
            answers[i] += sockets[i]->readAll();
            if (!answers[i].contains("\r\n\r\n"))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(answered, 60000));
    for (const QByteArray& answer : answers)
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(100).toStdString();
    EXPECT_EQ(server.held(hold), 0);
}

TEST_F(RequestGate, AStopLetsEveryHeldRequestGo)
{
    ASSERT_TRUE(server.hold(QStringLiteral("get_partlist")));
    std::unique_ptr<QNetworkReply> reply(sendCommand(QStringLiteral("get_partlist")));
    ASSERT_TRUE(waitUntil([&] { return server.held(QStringLiteral("get_partlist")) == 1; }, 30000));
    ::kill(pid_t(server.processId()), SIGTERM);
    EXPECT_EQ(server.waitForExit(), 0);
    // Only the end of the request is asked for, not its status: it must not be left hanging when
    // the server goes.
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 30000));
}

} // namespace
