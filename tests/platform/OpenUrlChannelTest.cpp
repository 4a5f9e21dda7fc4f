#include "platform/Clock.h"
#include "platform/OpenUrlChannel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
    const QByteArray name = QFile::encodeName(OpenUrlChannel::serverName());
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    *length = socklen_t(sizeof address);
    return address;
}

// A child process, optionally of another user, that sends one message to the
// channel; exits 0 when the channel answered "ok" (and says it was opened),
// 1 when it refused, 2 when it could not connect.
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

// The socket's folder as the channel makes it, unless a program left it there.
bool makeSocketFolder()
{
    return mkdir(QFile::encodeName(OpenUrlChannel::socketFolder()).constData(), 0700) == 0 || errno == EEXIST;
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
    void TearDown() override
    {
        OpenUrlChannel::instance()->close();
        plat::Clock::setManual(false);
    }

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
    auto* channel = OpenUrlChannel::instance();
    ASSERT_TRUE(makeSocketFolder());
    QLocalServer other;
    ASSERT_TRUE(other.listen(OpenUrlChannel::serverName()));
    EXPECT_FALSE(channel->listen());
    EXPECT_TRUE(channel->errorString().contains(OpenUrlChannel::serverName())) << channel->errorString().toStdString();
}

// A program that ended without removing its socket left its name behind:
// the next one takes it over.
TEST_F(Channel, TakesOverANameLeftByAListenerThatEnded)
{
    auto* channel = OpenUrlChannel::instance();
    ASSERT_TRUE(makeSocketFolder());
    socklen_t length = 0;
    const sockaddr_un address = channelAddress(&length);
    const int left = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(left, reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(left, 1), 0);
    close(left);
    ASSERT_TRUE(QFile::exists(OpenUrlChannel::serverName()));

    ASSERT_TRUE(channel->listen()) << channel->errorString().toStdString();
    QSignalSpy opened(channel, &OpenUrlChannel::urlOpened);
    auto sent = std::async(std::launch::async, [] { return OpenUrlChannel::sendToRunning(QStringLiteral("gtdiy://x"), {}); });
    ASSERT_TRUE(test::waitUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(sent.get(), OpenUrlChannel::HandOver::Taken);
    EXPECT_TRUE(test::waitUntil([&] { return opened.count() == 1; }));
}

// The socket's folder goes with the last program that listened in it; one
// still listening there keeps it.
TEST_F(Channel, TheSocketsFolderGoesWithTheLastListener)
{
    QTemporaryDir runtime;
    const QByteArray runtimePath = QFile::encodeName(runtime.path());
    const test::ScopedVariable variable("XDG_RUNTIME_DIR", &runtimePath);
    const QString folder = OpenUrlChannel::socketFolder();
    auto* channel = OpenUrlChannel::instance();
    ASSERT_TRUE(channel->listen()) << channel->errorString().toStdString();
    QLocalServer other;
    ASSERT_TRUE(other.listen(folder + QStringLiteral("/another-data-folder")));
    channel->close();
    EXPECT_FALSE(QFileInfo::exists(OpenUrlChannel::serverName()));
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "the other program's socket lost its folder";

    other.close();
    ASSERT_TRUE(channel->listen()) << channel->errorString().toStdString();
    channel->close();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder stays after the last listener";
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

// A connection that never finishes its message, having said nothing or only
// part of it, holds a descriptor of the program's: it is closed within 30 s.
TEST_F(Channel, AnIdleConnectionIsClosedWithin30Seconds)
{
    plat::Clock::setManual(true);
    auto* channel = OpenUrlChannel::instance();
    ASSERT_TRUE(channel->listen());
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (const QByteArray& said : {QByteArray(), QByteArray(R"({"url":"gtdiy://open?act)")}) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(OpenUrlChannel::serverName());
        ASSERT_TRUE(idle.back()->waitForConnected(30000));
        idle.back()->write(said);
        idle.back()->flush();
    }
    // Connections are taken in the order they came: once a later one is
    // answered, the idle ones are the channel's.
    auto sent = std::async(std::launch::async, [] { return OpenUrlChannel::sendToRunning(QStringLiteral("gtdiy://x"), {}); });
    ASSERT_TRUE(test::waitUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(sent.get(), OpenUrlChannel::HandOver::Taken);

    plat::Clock::advance(30000);
    for (const auto& socket : idle)
        EXPECT_TRUE(test::waitUntil([&] { return socket->state() == QLocalSocket::UnconnectedState; }));
}

// Under a limit of 256 descriptors, 256 idle connections take every one the
// listening process has left; the listener keeps its name, and once they are
// closed a URL handed over is taken.
TEST_F(Channel, KeepsListeningWhenItsDescriptorsRunOut)
{
    constexpr int kDescriptors = 256;
    const test::LogCapture log;
    auto* channel = OpenUrlChannel::instance();
    ASSERT_TRUE(channel->listen());
    QSignalSpy opened(channel, &OpenUrlChannel::urlOpened);
    auto handOver = [] {
        auto sent = std::async(std::launch::async,
                               [] { return OpenUrlChannel::sendToRunning(QStringLiteral("gtdiy://x"), {}); });
        EXPECT_TRUE(test::waitUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return sent.get();
    };
    // A URL taken as usual first: the sanitizers' build checks a call through
    // a type it meets for the first time by making a pipe, which it cannot do
    // once the descriptors have run out.
    ASSERT_EQ(handOver(), OpenUrlChannel::HandOver::Taken);
    socklen_t length = 0;
    const sockaddr_un address = channelAddress(&length);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    int connected[2]; // the child says it has made its connections
    int done[2];      // and closes them once told
    ASSERT_EQ(pipe(connected), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        int made = 0;
        for (int i = 0; i < kDescriptors; ++i) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            made += fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        }
        (void)!write(connected[1], &made, sizeof made);
        char byte = 0;
        (void)!read(done[0], &byte, 1);
        _exit(0);
    }
    close(connected[1]);
    close(done[0]);
    const rlimit lowered{kDescriptors, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    struct Restore
    {
        rlimit limit;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{before};

    pollfd said{connected[0], POLLIN, 0};
    ASSERT_TRUE(test::waitUntil([&] { return poll(&said, 1, 0) == 1; }));
    int made = 0;
    ASSERT_EQ(read(connected[0], &made, sizeof made), ssize_t(sizeof made));
    EXPECT_EQ(made, kDescriptors);
    EXPECT_TRUE(test::waitUntil([&] { return test::LogCapture::lines().join(u'\n').contains("could not accept"); }));

    (void)!write(done[1], "d", 1);
    EXPECT_EQ(waitForChild(pid), 0);
    close(connected[0]);
    close(done[1]);
    EXPECT_EQ(handOver(), OpenUrlChannel::HandOver::Taken);
    EXPECT_TRUE(test::waitUntil([&] { return opened.count() == 2; }));
}

// The socket's folder must be the user's own and open to them alone, else
// another user could take the socket's name: any other is refused, and left
// as it is.
TEST_F(Channel, ASocketFolderNotTheUsersOwnIsRefused)
{
    QTemporaryDir runtime;
    const QByteArray runtimePath = QFile::encodeName(runtime.path());
    const test::ScopedVariable variable("XDG_RUNTIME_DIR", &runtimePath);
    const QString folder = OpenUrlChannel::socketFolder();
    ASSERT_EQ(QFileInfo(folder).path(), runtime.path());
    const QByteArray path = QFile::encodeName(folder);
    const QByteArray linked = path + "-linked";
    struct Case
    {
        const char* what;
        mode_t mode;
        uid_t owner;
        bool link; // the folder is a link to one that is the user's own
        const char* why; // follows the folder's name in the message
    };
    const Case cases[] = {
        {"open to others", 0755, geteuid(), false, " has mode 0755, not 0700"},
        {"writable by the group", 0770, geteuid(), false, " has mode 0770, not 0700"},
        {"another user's", 0700, kOtherUser, false, " belongs to another user"},
        {"a link", 0700, geteuid(), true, " is a symbolic link"},
    };
    auto* channel = OpenUrlChannel::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root gives a folder to another user.
        if (c.owner != geteuid() && geteuid() != 0)
            continue;
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QDir(QFile::decodeName(linked)).removeRecursively();
        const QByteArray made = c.link ? linked : path;
        ASSERT_EQ(mkdir(made.constData(), 0700), 0);
        ASSERT_EQ(chmod(made.constData(), c.mode), 0);
        ASSERT_EQ(chown(made.constData(), c.owner, c.owner), 0);
        if (c.link) {
            ASSERT_EQ(symlink(linked.constData(), path.constData()), 0);
        }

        EXPECT_FALSE(channel->listen());
        EXPECT_TRUE(channel->errorString().contains(folder + QLatin1String(c.why)))
            << channel->errorString().toStdString();
        channel->close();
        struct stat info{};
        ASSERT_EQ(lstat(made.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_FALSE(QFile::exists(OpenUrlChannel::serverName()));
    }
    // A folder that is not there is made the user's own, and used.
    QFile::remove(folder);
    QDir(folder).removeRecursively();
    ASSERT_TRUE(channel->listen()) << channel->errorString().toStdString();
    struct stat info{};
    ASSERT_EQ(lstat(path.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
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
    // Another user cannot even reach the socket's folder.
    for (const Case c : {Case{false, 0, 1}, Case{true, 2, 1}}) {
        SCOPED_TRACE(c.otherUser ? "another user" : "the same user");
        EXPECT_EQ(waitForChild(sendFromChild(c.otherUser, message)), c.exitCode);
        EXPECT_TRUE(test::waitUntil([&] { return opened.count() == c.opened; }));
    }
}

// Another user who made the socket's folder first and listens in it is sent
// nothing.
TEST_F(Channel, SendsNothingToAListenerOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to start a process of another user";
    // A shared temporary folder, as /tmp is.
    QTemporaryDir runtime;
    ASSERT_EQ(chmod(QFile::encodeName(runtime.path()).constData(), 01777), 0);
    const QByteArray runtimePath = QFile::encodeName(runtime.path());
    const test::ScopedVariable variable("XDG_RUNTIME_DIR", &runtimePath);
    const QByteArray folder = QFile::encodeName(OpenUrlChannel::socketFolder());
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
        if (mkdir(folder.constData(), 0700) != 0 || fd < 0
            || bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0)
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
    // Nor does this user's program listen in it.
    EXPECT_FALSE(OpenUrlChannel::instance()->listen());
}
