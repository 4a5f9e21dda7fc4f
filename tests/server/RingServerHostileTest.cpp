/*
 * Starts a server for each test and sends it awkward requests: odd Range headers, a large form
 * body, control characters, numbers outside the catalogue, uploads past a limit and connections
 * that stall. The base fixture launches the server in SetUp with whatever extraArgs returns, and a
 * derived fixture overrides that to set small upload limits. Tests judge the replies, and several
 * also read the server's data directory or request log, since a status alone does not show what
 * was stored or written. Within an upload test the order of requests matters, because accepted
 * sizes add up.
 */
#include "tests/server/ServerClient.h"

#include <QDir>
#include <QImage>
#include <QBuffer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using test::RingServerProcess;
using test::ServerClient;

namespace {

// GoogleTest builds a new fixture object for each test, so a server, its log and its upload counts
// are not carried from one test to the next.
class RingServerHostile : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test talks to a server that
    // did not start. The virtual call reaches a derived extraArgs because SetUp runs after
    // construction has finished.
    void SetUp() override { ASSERT_TRUE(server.start(extraArgs())) << server.errorOutput().toStdString(); }
    virtual QStringList extraArgs() const { return {}; }

    QString url(const QString& path) const { return server.baseUrl() + path; }
    // Posts an upload without a policy or signature and returns the JSON reply, whose "code" the
    // quota tests check. The uid goes into the query unescaped, so pass only text that is valid
    // there. The boundary in the content type has to match the one in the multipart body.
    QJsonObject greeting(const QString& uid, const QByteArray& bytes)
    {
        return client
            .post(url(QStringLiteral("/weixinclient/fileupload.htm?type=glimtone&uid=%1&data=x").arg(uid)),
                  ServerClient::multipart({}, {}, QStringLiteral("g.m4r"), bytes),
                  "multipart/form-data; boundary=ChimLortingUploadBoundary")
            .json();
    }
    // Counts regular files only; a directory that does not exist gives an empty list and so 0.
    int storedUploads() const { return int(QDir(server.dataDir() + QStringLiteral("/uploads")).entryList(QDir::Files).size()); }

    // Must stay declared before client, which is initialised from it: members are built in
    // declaration order and destroyed in reverse.
    RingServerProcess server;
    ServerClient client{server};
};

class RingServerSmallQuota : public RingServerHostile
{
protected:
    QStringList extraArgs() const override
    {
        // Sized for the 600-byte parts of the tests below: one part fits a user's 1000 bytes but
        // two (1200) do not, and three parts (1800) fit the total of 2000 but four (2400) do not.
        return {QStringLiteral("--upload-quota"), QStringLiteral("1000"), QStringLiteral("--upload-total"), QStringLiteral("2000")};
    }
};

// A photo of a few hundred kilobytes: noise does not compress.
QByteArray photo()
{
    QImage image(400, 300, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on every run. 400 x 300 pixels with three random colour
    // bytes each come to 360000 bytes, which PNG can hardly shrink.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

// RFC 9110: a unit the server does not know, several ranges or a malformed
// header are ignored; numbers too long for any file are clamped; a 416 always
// says the size.
TEST_F(RingServerHostile, RangeHeadersFollowTheHttpRules)
{
    const QString file = url(QStringLiteral("/audio/1003.mp3"));
    const QByteArray whole = client.get(file).body;
    const qint64 size = whole.size();
    // The ranges below such as 20-29 and 5-6 must lie inside the file, or the cases would test
    // something else.
    ASSERT_GT(size, 1000);
    // Too large for a 64-bit integer, so a plain numeric conversion of it would fail or overflow.
    const QByteArray huge = "99999999999999999999999";
    // The last position is inclusive: a file of 5000 bytes gives "bytes 0-4999/5000".
    const QByteArray wholeRange = "bytes 0-" + QByteArray::number(size - 1) + '/' + QByteArray::number(size);
    const struct {
        QByteArray range;
        int status;
        QByteArray contentRange; // empty: none
        QByteArray body;
    } cases[] = {
        {"items=0-5", 200, {}, whole},
        {"bytes=0-1,5-6", 200, {}, whole},
        {"bytes=0-9, 20-29", 200, {}, whole},
        {"bytes=5-3", 200, {}, whole},
        {"bytes=abc", 200, {}, whole},
        {"bytes=", 200, {}, whole},
        {"bytes=0-" + huge, 206, wholeRange, whole},
        {"bytes=-" + huge, 206, wholeRange, whole},
        {"BYTES=0-9", 206, "bytes 0-9/" + QByteArray::number(size), whole.left(10)},
        {"bytes=" + huge + "-", 416, "bytes */" + QByteArray::number(size), {}},
        {"bytes=" + QByteArray::number(size) + "-", 416, "bytes */" + QByteArray::number(size), {}},
        {"bytes=-0", 416, "bytes */" + QByteArray::number(size), {}},
    };
    // The range is printed with each failure, as all cases share the same three checks.
    for (const auto& c : cases) {
        const ServerClient::Reply reply = client.get(file, {{"Range", c.range}});
        EXPECT_EQ(reply.status, c.status) << c.range.constData();
        EXPECT_EQ(reply.header("Content-Range"), c.contentRange) << c.range.constData();
        EXPECT_EQ(reply.body, c.body) << c.range.constData();
    }
}

// The profile form POST carries the picture in its body: a real photo passes.
TEST_F(RingServerHostile, FormPostTakesAPhotoSizedPicture)
{
    client.login(QStringLiteral("photographer"));
    const QByteArray picture = photo();
    ASSERT_GT(picture.size(), 200 * 1024);
    // The picture is appended after signedQuery has built its part, so it is not among the
    // parameters passed for signing. Percent-encoding is needed because Base64 can contain '+',
    // which a form decoder reads as a space.
    const QByteArray body = client.signedQuery(QStringLiteral("set_userinfo"),
                                               {{QStringLiteral("istruemobile"), QStringLiteral("0")},
                                                {QStringLiteral("nickname"), QStringLiteral("P")},
                                                {QStringLiteral("email"), QString()},
                                                {QStringLiteral("mobile"), QString()},
                                                {QStringLiteral("headtype"), QStringLiteral("21")},
                                                {QStringLiteral("picformat"), QStringLiteral("png")}})
        + "&headpic=" + QUrl::toPercentEncoding(QString::fromLatin1(picture.toBase64()));
    const ServerClient::Reply reply = client.post(server.commandUrl(), body, "application/x-www-form-urlencoded");
    ASSERT_EQ(reply.status, 200);
    ASSERT_EQ(reply.json().value(QStringLiteral("code")).toInt(), 1) << reply.body.left(200).constData();
    const QString picpath = reply.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("picpath")).toString();
    // Compares byte for byte, so the server has to serve the picture as it was sent, not encoded
    // anew.
    EXPECT_EQ(client.get(picpath).body, picture);
}

// Control characters from a request never make lines or fields of their own.
TEST_F(RingServerHostile, LoggedFieldsCannotForgeLines)
{
    // Only lines added after this point are judged, whatever the log already holds.
    const int before = int(server.requestLog().size());
    // Decoded, this holds a line feed, a carriage return and five tabs, laid out to look like a
    // second log entry.
    const QByteArray forged = "get_ringinfo%0A2020-01-01T00:00:00.000Z%09GET%09login%09%09code=1%0D%09x";
    client.getRaw(server.commandUrl().toLatin1() + "?service=" + forged + "&uid=1");
    const QStringList lines = server.requestLog();
    ASSERT_EQ(lines.size(), before + 1);
    for (const QString& line : lines.mid(before)) {
        // Four tabs separate five fields; a tab let through from the request would raise the
        // count.
        EXPECT_EQ(line.count(QLatin1Char('\t')), 4) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\r')));
    }
    EXPECT_TRUE(lines.at(before).contains(QStringLiteral("get_ringinfo\\u000a2020")));
}

// Unsigned requests make pictures only for what the catalogue shows.
TEST_F(RingServerHostile, PicturesOnlyForNumbersTheCatalogueUses)
{
    EXPECT_EQ(client.get(url(QStringLiteral("/img/tone-1003.png"))).status, 200);
    for (const char* path : {"/img/tone-999999.png", "/img/column-424242.png", "/img/ad-123456789.png", "/img/act-77777.png"})
        EXPECT_EQ(client.get(url(QString::fromLatin1(path))).status, 404) << path;
    // The exact list shows that the refused requests left no file behind, beyond answering 404.
    EXPECT_EQ(QDir(server.dataDir() + QStringLiteral("/img")).entryList(QDir::Files), QStringList{"tone-1003.png"});
}

// Each uid has a quota of unsigned uploads, and all of them a total.
TEST_F(RingServerSmallQuota, UnsignedUploadsAreBounded)
{
    const QByteArray part(600, 'g');
    EXPECT_EQ(greeting(QStringLiteral("7"), part).value(QStringLiteral("code")).toInt(), 1);
    EXPECT_EQ(greeting(QStringLiteral("7"), part).value(QStringLiteral("code")).toInt(), 413);
    EXPECT_EQ(greeting(QStringLiteral("8"), part).value(QStringLiteral("code")).toInt(), 1);
    // Accepted at 1800 bytes in total, which also shows that the refused upload above was not
    // counted: with it the sum would be 2400.
    EXPECT_EQ(greeting(QStringLiteral("not-a-number"), part).value(QStringLiteral("code")).toInt(), 1);
    EXPECT_EQ(greeting(QStringLiteral("0"), part).value(QStringLiteral("code")).toInt(), 413); // same uid as a bad one
    // This uid has stored nothing yet, so its own quota would allow 600 bytes; 1800 + 600 = 2400
    // exceeds the total.
    EXPECT_EQ(greeting(QStringLiteral("9"), part).value(QStringLiteral("code")).toInt(), 413); // the total
    EXPECT_EQ(storedUploads(), 3);
}

// Signed uploads count as well: against the user the policy was made for,
// and towards the total; one reusable policy stores no more than its quota.
TEST_F(RingServerSmallQuota, SignedUploadsAreBounded)
{
    const QByteArray part(600, 's');
    // Logs in and fetches an upload address at once, but leaves the upload to the returned
    // function, so one policy can be posted repeatedly.
    auto signedUpload = [&](const QString& token) {
        client.login(token);
        const QJsonObject address = client.command(QStringLiteral("get_uploadurl"), {{QStringLiteral("filename"), QStringLiteral("t.wav")}})
                                        .json()
                                        .value(QStringLiteral("data"))
                                        .toObject();
        // The address is captured by value because it is a local that is gone when the function is
        // called.
        return [this, address, part] {
            return client
                .post(address.value(QStringLiteral("url")).toString(),
                      ServerClient::multipart(address.value(QStringLiteral("policy")).toString().toLatin1(),
                                              address.value(QStringLiteral("signature")).toString().toLatin1(),
                                              QStringLiteral("t.wav"), part),
                      "multipart/form-data; boundary=ChimLortingUploadBoundary")
                .json()
                .value(QStringLiteral("code"))
                .toInt();
        };
    };
    const auto first = signedUpload(QStringLiteral("signed-1"));
    EXPECT_EQ(first(), 200);
    EXPECT_EQ(first(), 413); // the same policy again: past its user's quota
    EXPECT_EQ(signedUpload(QStringLiteral("signed-2"))(), 200);
    // An unsigned upload brings the shared total to 1800, so the next one fails although its user
    // is new.
    EXPECT_EQ(greeting(QStringLiteral("7"), part).value(QStringLiteral("code")).toInt(), 1);
    EXPECT_EQ(signedUpload(QStringLiteral("signed-3"))(), 413); // the total
    EXPECT_EQ(storedUploads(), 3);
}

// Connections that send nothing, or half a request, do not keep the others
// waiting: a request is answered while they are all still open.
TEST_F(RingServerHostile, SlowSendersDoNotHoldUpOthers)
{
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    // Even-numbered sockets stay silent; odd ones send headers without the blank line that would
    // end them, so 60 of each kind are left waiting.
    for (int i = 0; i < 120; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(server.host(), quint16(server.port()));
        ASSERT_TRUE(socket->waitForConnected(10000));
        if (i % 2)
            socket->write("GET /stat/1 HTTP/1.1\r\nHost: x\r\n");
        // waitForBytesWritten returns false when there is nothing to write, so silent sockets must
        // skip it.
        ASSERT_TRUE(!socket->bytesToWrite() || socket->waitForBytesWritten(10000));
        // The vector keeps the sockets alive until the test ends; destroying one would close its
        // connection.
        slow.push_back(std::move(socket));
    }
    const ServerClient::Reply reply = client.get(url(QStringLiteral("/web/hello.html")));
    EXPECT_EQ(reply.status, 200);
    int open = 0;
    for (const auto& socket : slow)
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    // Had the connections been dropped, the quick reply would not show that the server copes with
    // them open.
    EXPECT_EQ(open, int(slow.size()));
}
