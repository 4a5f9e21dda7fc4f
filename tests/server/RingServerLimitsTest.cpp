#include "tests/server/ServerClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using test::RingServerProcess;
using test::ServerClient;

namespace {

enum class Framing { Chunked, Length, ToClose };

// A request body as head + unit repeated count times + tail, sent in pieces
// so that tens of megabytes never sit in the test's memory at once.
struct Request
{
    QByteArray method;
    QByteArray path;
    QByteArray contentType;
    Framing framing = Framing::Chunked;
    QByteArray head;
    QByteArray unit;
    qint64 count = 0;
    QByteArray tail;

    qint64 size() const { return head.size() + unit.size() * count + tail.size(); }
};

struct Reply
{
    int status = 0;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

constexpr qint64 kMegabyte = 1 << 20;
const QByteArray kBoundary = "ChimLortingUploadBoundary";
const QByteArray kMultipart = "multipart/form-data; boundary=" + kBoundary;

// One blocking HTTP/1.1 connection: a body in any framing, and requests one
// after the other on the same connection.
class Connection
{
public:
    explicit Connection(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout{120, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() { ::close(m_fd); }

    // Sends the request and reads its reply; status 0 when none came.
    Reply exchange(const Request& r)
    {
        if (!m_connected)
            return {};
        bool sent = send(header(r, r.size())) && piece(r, r.head);
        const qint64 perBatch = std::max<qint64>(1, 64 * 1024 / std::max<qsizetype>(1, r.unit.size()));
        const QByteArray batch = r.unit.repeated(perBatch);
        for (qint64 left = r.count; sent && left > 0; left -= perBatch)
            sent = piece(r, left >= perBatch ? batch : r.unit.repeated(left));
        sent = sent && piece(r, r.tail) && (r.framing != Framing::Chunked || send("0\r\n\r\n"));
        if (r.framing == Framing::ToClose)
            ::shutdown(m_fd, SHUT_WR);
        return read();
    }

    // Sends the head and then units without end, until the server ends the
    // connection or guard bytes are out; the bytes sent, and whether the
    // server ended it.
    qint64 sendUntilClosed(const Request& r, qint64 stated, qint64 guard, bool* closed)
    {
        *closed = false;
        if (!m_connected || !send(header(r, stated)) || !piece(r, r.head))
            return 0;
        const QByteArray batch = r.unit.repeated(64 * 1024 / r.unit.size());
        qint64 sent = r.head.size();
        while (sent < guard) {
            if (!piece(r, batch)) {
                *closed = errno == EPIPE || errno == ECONNRESET;
                return sent;
            }
            sent += batch.size();
        }
        return sent;
    }

    // After a reply: whether the server ended the connection.
    bool closedByServer()
    {
        char byte = 0;
        const ssize_t n = ::recv(m_fd, &byte, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

private:
    static QByteArray header(const Request& r, qint64 stated)
    {
        QByteArray header = r.method + ' ' + r.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + r.contentType + "\r\n";
        if (r.framing == Framing::Chunked)
            header += "Transfer-Encoding: chunked\r\n";
        else if (r.framing == Framing::Length)
            header += "Content-Length: " + QByteArray::number(stated) + "\r\n";
        return header + "\r\n";
    }

    bool send(const QByteArray& bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    bool piece(const Request& r, const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return true;
        if (r.framing == Framing::Chunked)
            return send(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        return send(bytes);
    }

    Reply read()
    {
        Reply reply;
        qsizetype end = -1;
        while ((end = m_in.indexOf("\r\n\r\n")) < 0 && fill()) {
        }
        if (end < 0)
            return reply;
        const QByteArray head = m_in.left(end);
        m_in.remove(0, end + 4);
        static const QRegularExpression kStatus(QStringLiteral("^HTTP/1\\.1 (\\d{3})"));
        static const QRegularExpression kLength(QStringLiteral("\r\ncontent-length: *(\\d+)"),
                                                QRegularExpression::CaseInsensitiveOption);
        const qsizetype length = kLength.match(QString::fromLatin1(head)).captured(1).toLongLong();
        while (m_in.size() < length && fill()) {
        }
        reply.status = kStatus.match(QString::fromLatin1(head)).captured(1).toInt();
        reply.body = m_in.left(length);
        m_in.remove(0, length);
        return reply;
    }

    bool fill()
    {
        char buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0)
            m_in.append(buffer, n);
        return n > 0;
    }

    int m_fd = -1;
    bool m_connected = false;
    QByteArray m_in;
};

// Kilobytes of a process's status line ("VmRSS", "VmHWM").
qint64 memoryKb(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A multipart body with one file part of count units.
Request upload(const QByteArray& path, const QByteArray& unit, qint64 count)
{
    return {"POST",
            path,
            kMultipart,
            Framing::Chunked,
            "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"g.m4r\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n",
            unit,
            count,
            "\r\n--" + kBoundary + "--\r\n"};
}

const QByteArray kGreetingPath = "/weixinclient/fileupload.htm?type=glimtone&uid=5&data=x";

class RingServerLimits : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorOutput().toStdString(); }

    Request command(Framing framing, const QByteArray& head, const QByteArray& unit, qint64 count) const
    {
        return {"POST", server.commandUrl().mid(server.baseUrl().size()).toLatin1(), "application/x-www-form-urlencoded",
                framing, head, unit, count, {}};
    }

    RingServerProcess server;
    ServerClient client{server};
};

} // namespace

// Every body is held to the same 32 MB whatever its framing: chunked, with a
// length, or read to the end of the connection; a route or a path without
// one alike. The server refuses it without keeping it (its memory grows by
// far less than the body) and ends that connection rather than read the
// rest; a new one serves the next request of the same route normally. After
// a body within the limit the same connection goes on.
TEST_F(RingServerLimits, BodiesPastTheLimitAreRefusedWhateverTheirFraming)
{
    const qint64 units64MB = 64 * kMegabyte / 4;
    const QByteArray signedRinginfo = client.signedQuery(QStringLiteral("get_ringinfo"), {{QStringLiteral("ringid"), QStringLiteral("1003")}});
    const Request sms{"POST", "/sms", "application/json", Framing::Chunked, R"({"from":"13800000000","to":["10086"],"body":")",
                      "text", 4, "\"}"};
    const struct {
        const char* name;
        Request big;
        int status;
        Request next; // on the same connection; no method: none
        int nextStatus;
        int nextCode; // the JSON reply's "code"; 0: not JSON
    } cases[] = {
        {"command, chunked", command(Framing::Chunked, "headpic=", "AAAA", units64MB), 413,
         command(Framing::Chunked, signedRinginfo, {}, 0), 200, 1},
        {"command, with a length", command(Framing::Length, "headpic=", "AAAA", units64MB), 413,
         command(Framing::Chunked, signedRinginfo, {}, 0), 200, 1},
        {"command, to the end of the connection", command(Framing::ToClose, "headpic=", "AAAA", units64MB), 413, {}, 0, 0},
        {"command, 31 MB of short arguments", command(Framing::Length, {}, "a=1&", 31 * kMegabyte / 4), 200,
         command(Framing::Chunked, signedRinginfo, {}, 0), 200, 1},
        {"sms, chunked", {"POST", "/sms", "application/json", Framing::Chunked, R"({"body":")", "text", units64MB, "\"}"}, 413, sms,
         200, 1},
        {"upload, chunked", upload("/upload", "take", units64MB), 413, upload("/upload", "take", 100), 200, 403},
        {"greeting upload, chunked", upload(kGreetingPath, "take", units64MB), 413, upload(kGreetingPath, "take", 100), 200, 1},
        {"web page's form, chunked", {"POST", "/oauth/request_token", "application/x-www-form-urlencoded", Framing::Chunked, "a=",
                                      "xxxx", units64MB, {}},
         413, {"POST", "/oauth/request_token", "application/x-www-form-urlencoded", Framing::Chunked, "a=1", {}, 0, {}}, 401, 0},
        {"unknown path, chunked", {"POST", "/no/such/path", "text/plain", Framing::Chunked, {}, "xxxx", units64MB, {}}, 413,
         {"POST", "/no/such/path", "text/plain", Framing::Chunked, "x", {}, 0, {}}, 404, 0},
        {"PUT, chunked", {"PUT", "/upload", "text/plain", Framing::Chunked, {}, "xxxx", units64MB, {}}, 413, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a server of its own, so that the peak is this body's.
        ASSERT_TRUE(server.restart()) << server.errorOutput().toStdString();
        const qint64 pid = server.processId();
        const qint64 before = memoryKb(pid, "VmRSS");
        ASSERT_GT(before, 0);
        Connection connection(server.port());
        EXPECT_EQ(connection.exchange(c.big).status, c.status);
        const qint64 grown = memoryKb(pid, "VmHWM") - before;
        EXPECT_LT(grown, 300 * 1024) << "kB grown";
        if (c.status == 413) {
            EXPECT_TRUE(connection.closedByServer());
        }
        if (c.next.method.isEmpty())
            continue;
        Connection fresh(server.port());
        const Reply next = (c.status == 413 ? fresh : connection).exchange(c.next);
        EXPECT_EQ(next.status, c.nextStatus);
        if (c.nextCode != 0) {
            EXPECT_EQ(next.json().value(QStringLiteral("code")).toInt(), c.nextCode) << next.body.constData();
        }
    }
    // The greeting sent in pieces after its refused sibling was stored whole.
    const QStringList stored = QDir(server.dataDir() + QStringLiteral("/uploads")).entryList(QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(QFileInfo(server.dataDir() + QStringLiteral("/uploads/") + stored.value(0)).size(), 400);
}

// A multipart body counts every byte it brings, boundaries and part headers
// too, and holds a few parts at most: parts with nothing in them, or one
// part with megabytes of headers, are refused like any other body past the
// limit, the reply saying which limit it passed, and the server's memory
// grows by far less than what they would have kept.
TEST_F(RingServerLimits, MultipartBodiesCountEveryByteAndHoldFewParts)
{
    const QByteArray emptyPart = "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"\"\r\n\r\n\r\n";
    const QByteArray end = "--" + kBoundary + "--\r\n";
    const QByteArray filePart = "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"g.m4r\"\r\n";
    const QByteArray tooMany = "too many parts in the request body";
    const struct {
        const char* name;
        Request body;
        qint64 growthMb; // at most; a body kept up to the limit takes its 32 MB and the copies it grew through
        QByteArray says;
    } cases[] = {
        {"64 MB of empty parts", {"POST", "/upload", kMultipart, Framing::Chunked, {}, emptyPart, 64 * kMegabyte / emptyPart.size(), end},
         150, tooMany},
        {"greeting, 64 MB of empty parts",
         {"POST", kGreetingPath, kMultipart, Framing::Chunked, {}, emptyPart, 64 * kMegabyte / emptyPart.size(), end}, 150, tooMany},
        {"empty parts within the limit", {"POST", "/upload", kMultipart, Framing::Chunked, {}, emptyPart, 100000, end}, 150, tooMany},
        {"seventeen empty parts", {"POST", "/upload", kMultipart, Framing::Chunked, {}, emptyPart, 17, end}, 150, tooMany},
        {"a part with 40 MB of headers",
         {"POST", "/upload", kMultipart, Framing::Chunked, filePart, "X-Note: xxxxxxxxxxxxxxxxxxx\r\n", 40 * kMegabyte / 29,
          "\r\ntake\r\n" + end},
         300, "request body too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.restart()) << server.errorOutput().toStdString();
        const qint64 pid = server.processId();
        const qint64 before = memoryKb(pid, "VmRSS");
        ASSERT_GT(before, 0);
        Connection connection(server.port());
        const Reply reply = connection.exchange(c.body);
        EXPECT_EQ(reply.status, 413);
        EXPECT_EQ(reply.body, c.says);
        EXPECT_LT(memoryKb(pid, "VmHWM") - before, c.growthMb * 1024) << "kB grown";
    }
    EXPECT_TRUE(QDir(server.dataDir() + QStringLiteral("/uploads")).entryList(QDir::Files).isEmpty());
}

// A body that never ends is read only up to the limit: then the server
// answers and ends the connection, whether the body comes in chunks, with a
// length past the limit, or up to the end of the connection. What the
// sender got out before that is the limit and what the sockets buffer.
TEST_F(RingServerLimits, AnEndlessBodyIsCutAtTheLimit)
{
    const qint64 guard = 1024 * kMegabyte;
    const struct {
        const char* name;
        Request body;
        qint64 stated; // the length a Length framing states
    } cases[] = {
        {"chunked", command(Framing::Chunked, "headpic=", "AAAA", 0), 0},
        {"a length past the limit", command(Framing::Length, "headpic=", "AAAA", 0), 1000000 * kMegabyte},
        {"to the end of the connection", command(Framing::ToClose, "headpic=", "AAAA", 0), 0},
        {"upload, chunked", upload("/upload", "take", 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection(server.port());
        bool closed = false;
        const qint64 sent = connection.sendUntilClosed(c.body, c.stated, guard, &closed);
        EXPECT_TRUE(closed) << "errno " << errno;
        EXPECT_LT(sent, 96 * kMegabyte) << "bytes sent";
    }
    // The server goes on serving.
    EXPECT_EQ(client.command(QStringLiteral("get_ringinfo"), {{QStringLiteral("ringid"), QStringLiteral("1003")}}).status, 200);
}

// Large bodies give their memory back: after twenty of them, refused one
// after the other, the server is about as large as before.
TEST_F(RingServerLimits, LargeBodiesLeaveNoMemoryBehind)
{
    const qint64 pid = server.processId();
    ASSERT_GT(memoryKb(pid, "VmRSS"), 0);
    for (int i = 0; i < 20; ++i) {
        Connection connection(server.port());
        ASSERT_EQ(connection.exchange(command(Framing::Chunked, "headpic=", "AAAA", 64 * kMegabyte / 4)).status, 413) << i;
    }
    EXPECT_LT(memoryKb(pid, "VmRSS"), 500 * 1024) << "kB resident";
}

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

// One request makes one line of bounded length whatever it carries; where a
// field was cut, "…" says so.
TEST_F(RingServerLimits, ALogLineIsBoundedAndMarksItsCuts)
{
    const QByteArray longKey(4 * kMegabyte, 'k');
    QByteArray manyArguments = "service=get_ringinfo";
    for (int i = 0; i < 50000; ++i)
        manyArguments += "&a" + QByteArray::number(i) + "=1";
    const struct {
        const char* name;
        QByteArray body;
        int cutField; // 2: command, 3: arguments, 4: result
    } cases[] = {
        {"a long repeated key, quoted in the result", longKey + "=1&" + longKey + "=2", 4},
        {"a long key", "service=x&" + longKey + "=1", 3},
        {"a long value", "service=x&name=" + QByteArray(4 * kMegabyte, 'v'), 3},
        {"a long command name", "service=" + QByteArray(4 * kMegabyte, 's'), 2},
        {"many arguments", manyArguments, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = server.requestLog().size();
        EXPECT_EQ(client.post(server.commandUrl(), c.body, "application/x-www-form-urlencoded").status, 200);
        const QStringList lines = server.requestLog();
        ASSERT_EQ(lines.size(), before + 1);
        const QString line = lines.last();
        EXPECT_LT(line.size(), 32 * 1024);
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 5);
        EXPECT_TRUE(fields.at(c.cutField).contains(QStringLiteral("…"))) << fields.at(c.cutField).left(300).toStdString();
    }
}
