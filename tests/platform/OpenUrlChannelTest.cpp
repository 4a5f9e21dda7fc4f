#include "platform/OpenUrlChannel.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSupport.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using plat::OpenUrlChannel;

namespace {

constexpr uid_t kOtherUser = 65534;

// The channel's address, made before a fork: the child may only make system calls.
sockaddr_un channelAddress(socklen_t* length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = OpenUrlChannel::serverName().toUtf8();
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

// A child process, optionally of another user, that sends one message to the
// channel; exits 0 when the channel answered "ok" (and says it was opened),
// 1 when it refused.
pid_t sendFromChild(bool otherUser, const QByteArray& message)
{
    socklen_t length = 0;
    const sockaddr_un address = channelAddress(&length);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (otherUser && (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0))
        _exit(3);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0)
        _exit(2);
    // A refusing channel may have closed the connection already.
    if (send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size())
        _exit(1);
    char reply[3] = {};
    const ssize_t got = read(fd, reply, 3);
    if (got != 3 || std::memcmp(reply, "ok\n", 3) != 0)
        _exit(1);
    _exit(send(fd, "opened\n", 7, MSG_NOSIGNAL) == 7 ? 0 : 1);
}

int waitForChild(pid_t pid)
{
    int status = -1;
    const bool ended = test::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Channel : public ::testing::Test
{
protected:
    void TearDown() override { OpenUrlChannel::instance()->close(); }

    test::TempHome home;
};

} // namespace

TEST_F(Channel, HandsTheUrlOfAnotherProgramToTheListener)
{
    auto* channel = OpenUrlChannel::instance();
    ASSERT_TRUE(channel->listen());
    QSignalSpy opened(channel, &OpenUrlChannel::urlOpened);
    auto sent = std::async(std::launch::async, [] {
        return OpenUrlChannel::sendToRunning(QStringLiteral("gtdiy://open?action=diy"), QStringLiteral("com.example.a"));
    });
    ASSERT_TRUE(test::waitUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
    EXPECT_EQ(sent.get(), OpenUrlChannel::HandOver::Taken);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), QStringLiteral("gtdiy://open?action=diy"));
    EXPECT_EQ(opened.at(0).at(1).toString(), QStringLiteral("com.example.a"));

    // Closed, nothing takes the URL, and the name is free for the next program.
    channel->close();
    EXPECT_EQ(OpenUrlChannel::sendToRunning(QStringLiteral("gtdiy://x"), QString()), OpenUrlChannel::HandOver::NoListener);
    EXPECT_TRUE(channel->listen());
}

// A sender that stopped waiting has reported the URL not opened: the answer
// it did not take opens nothing, and the next URL is taken as usual.
TEST_F(Channel, AUrlWhoseSenderLeftWithoutTheAnswerIsNotOpened)
{
    auto* channel = OpenUrlChannel::instance();
    ASSERT_TRUE(channel->listen());
    QSignalSpy opened(channel, &OpenUrlChannel::urlOpened);
    // It reads the listener's "ok" only to know that it came, and leaves.
    auto left = std::async(std::launch::async, [] {
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(OpenUrlChannel::serverName());
        if (!socket.waitForConnected(30000))
            return QByteArray("not connected");
        socket.write(R"({"url":"gtdiy://late","sourceApp":"x"})" "\n");
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(30000))
                return QByteArray("no answer");
        return socket.readLine();
    });
    ASSERT_TRUE(test::waitUntil([&] { return left.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    ASSERT_EQ(left.get(), QByteArray("ok\n"));
    auto sent = std::async(std::launch::async, [] {
        return OpenUrlChannel::sendToRunning(QStringLiteral("gtdiy://next"), QStringLiteral("y"));
    });
    ASSERT_TRUE(test::waitUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(sent.get(), OpenUrlChannel::HandOver::Taken);
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), QStringLiteral("gtdiy://next"));
}

TEST_F(Channel, ANameHeldByAnotherListenerIsNotTaken)
{
    QLocalServer other;
    other.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(other.listen(OpenUrlChannel::serverName()));
    EXPECT_FALSE(OpenUrlChannel::instance()->listen());
}

TEST_F(Channel, TakesUrlsOnlyFromItsOwnUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to start a process of another user";
    auto* channel = OpenUrlChannel::instance();
    ASSERT_TRUE(channel->listen());
    QSignalSpy opened(channel, &OpenUrlChannel::urlOpened);
    const QByteArray message = R"({"url":"gtdiy://open?action=diy","sourceApp":"x"})" "\n";
    struct Case
    {
        bool otherUser;
        int exitCode;
        int opened;
    };
    for (const Case c : {Case{false, 0, 1}, Case{true, 1, 1}}) {
        SCOPED_TRACE(c.otherUser ? "another user" : "the same user");
        EXPECT_EQ(waitForChild(sendFromChild(c.otherUser, message)), c.exitCode);
        EXPECT_TRUE(test::waitUntil([&] { return opened.count() == c.opened; }));
    }
}

TEST_F(Channel, SendsNothingToAListenerOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to start a process of another user";
    socklen_t length = 0;
    const sockaddr_un address = channelAddress(&length);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // Another user's listener: exits 4 when its one caller sent anything.
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0)
            _exit(2);
        (void)!write(ready[1], "r", 1);
        const int peer = accept(fd, nullptr, nullptr);
        char buffer[256];
        _exit(peer < 0 ? 2 : read(peer, buffer, sizeof buffer) > 0 ? 4 : 0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(OpenUrlChannel::sendToRunning(QStringLiteral("gtdiy://secret"), QString()),
              OpenUrlChannel::HandOver::NoListener);
    EXPECT_EQ(waitForChild(pid), 0) << "the listener was sent the URL";
}
