/*
 * Runs the picture loader against small local HTTP servers and checks what it answers and what it
 * leaves in the cache folder. A loader is made by init() with a receiver or none, given an
 * address, and answers through the receiver's callback, either within the call or later from the
 * event loop; so most tests wait with waitUntil(). The server's request counts tell a cached
 * answer from a downloaded one. The fixture forces the network status, and one test switches it to
 * offline. The crop test needs neither server nor home, and the last test ends its home while a
 * download is still open.
 */
#include "core/ImageUtil.h"

#include "core/CMDHelper.h"
#include "core/setUtil.h"
#include "tests/core/StubServer.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSupport.h"

#include "platform/Network.h"
#include "platform/Reachability.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Serves fixed bodies by path over HTTP/1.0 and counts the requests. A
// path in `cutAt` gets the first bytes of its body only, chunked, under a
// Content-Length of the whole: a well-formed answer Qt ends without an error.
class PictureServer : public QObject
{
public:
    // A path without an entry here is answered with 404 and an empty body.
    QMap<QByteArray, QByteArray> bodies;
    // The number of body bytes to send. The path also needs its whole body in `bodies`, since the
    // Content-Length is taken from there.
    QMap<QByteArray, qsizetype> cutAt;
    QMap<QByteArray, int> hits;

    PictureServer()
    {
        // Port 0 lets the system pick a free port, which url() then reads back from the server.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // With the socket as the context object, the connection goes away together with
                // the socket.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }

private:
    void serve(QTcpSocket* socket)
    {
        // A request may arrive in several pieces, so the bytes are collected per socket until the
        // blank line that ends the headers.
        QByteArray& buffer = m_pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The path is the second word of the request line: "GET /pic.png HTTP/1.1" gives
        // "/pic.png".
        const QByteArray path = buffer.split(' ').value(1);
        // `buffer` refers into this map and is dead after the removal, so the path has to be
        // copied out first.
        m_pending.remove(socket);
        ++hits[path];
        const QByteArray body = bodies.value(path);
        const QByteArray status = bodies.contains(path) ? "200 OK" : "404 Not Found";
        if (cutAt.contains(path)) {
            // The chunk is framed correctly, with its size in hexadecimal and a closing chunk of
            // zero. For a body of 300 bytes cut at 200, the header says 300 and the chunk size is
            // "c8", so only the Content-Length gives the loss away.
            const QByteArray part = body.left(cutAt.value(path));
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                          QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        socket->write("HTTP/1.0 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        // Data still waiting is sent before the socket closes, so the body is not lost.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_pending;
};

// Records the last answer and counts them all, so a test can tell no answer, one answer and a
// repeated one apart. An answer without a picture arrives as a null image and still counts.
struct Receiver : CMDDelegate
{
    int answers = 0;
    QImage image;
    qint64 key = 0;
    int index = 0;

    void Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey, int arrIndex) override
    {
        ++answers;
        image = img;
        key = itemKey;
        index = arrIndex;
        // Ends the loader from inside its own callback. A cancelled loader is deleted later by the
        // event loop, so the receiver must not keep the pointer.
        loader->cancelConnection();
    }
};

QByteArray png(const QSize& size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that is missing or can't be opened reads as empty bytes, which fails a comparison with a
// real body.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ImageUtilLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Width and height differ, so a size with the two swapped would be noticed.
        server.bodies["/pic.png"] = png(QSize(4, 3), Qt::green);
        server.bodies["/page.html"] = "<html>not found</html>";
        network.checkNetWork();
        // Makes the outcome independent of the network of the machine the tests run on.
        plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::ReachableViaWiFi);
    }

    // Being the first member, the home is made before the server and the network object and
    // destroyed after them.
    test::TempHome home;
    setUtil network;
    PictureServer server;
};

} // namespace

TEST_F(ImageUtilLoader, CachesTheDownloadedBytesUnderTheAddressDigest)
{
    const QString address = server.url("/pic.png");
    const QString cacheFile = ImageUtil::cacheFilePath(address);
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    // The name ends in .jpg whatever the picture's format; the body stored under it here is a PNG.
    EXPECT_EQ(cacheFile, CMDHelper::cacheFolder() + "/App-" + digest + ".jpg");

    Receiver first;
    // The key 77 and index 3 are handed back with the answer, which lets one receiver tell several
    // loaders apart.
    ImageUtil::init(&first)->GetImage_itemKey_arrIndex(address, 77, 3);
    ASSERT_TRUE(test::waitUntil([&] { return first.answers == 1; }));
    EXPECT_EQ(first.image.size(), QSize(4, 3));
    EXPECT_EQ(first.key, 77);
    EXPECT_EQ(first.index, 3);
    EXPECT_EQ(fileBytes(cacheFile), server.bodies["/pic.png"]); // the bytes unchanged

    // The second time comes from the cache, after the call has returned.
    Receiver second;
    ImageUtil::init(&second)->GetImage_itemKey_arrIndex(address, 1, 0);
    EXPECT_EQ(second.answers, 0);
    ASSERT_TRUE(test::waitUntil([&] { return second.answers == 1; }));
    EXPECT_EQ(second.image.size(), QSize(4, 3));
    // Still one request after two answers, so the second picture was not downloaded.
    EXPECT_EQ(server.hits["/pic.png"], 1);
    EXPECT_EQ(ImageUtil::getImageOnCacheWithPicUrl(address).size(), QSize(4, 3));
}

TEST_F(ImageUtilLoader, ABodyThatIsNoPictureIsNeverCached)
{
    const QString address = server.url("/page.html");
    // The QPointer turns null when the loader is deleted, which is the only sign of the end when
    // there is no receiver.
    QPointer<ImageUtil> loader = ImageUtil::init(nullptr);
    loader->GetImage_itemKey_arrIndex(address, 0, 0);
    // Without a receiver the loader releases itself once the download ended.
    ASSERT_TRUE(test::waitUntil([&] { return loader.isNull(); }));
    // Shows that the page really was fetched, so the missing cache file means it was turned down.
    EXPECT_EQ(server.hits["/page.html"], 1);
    EXPECT_FALSE(QFile::exists(ImageUtil::cacheFilePath(address)));
}

TEST_F(ImageUtilLoader, APictureCutShortOfItsContentLengthAnswersNoneAndIsNeverCached)
{
    // A JPEG cut short still decodes, its missing part grey.
    QImage noise(64, 64, QImage::Format_RGB32);
    // The varied pixels give the encoder plenty of picture data for the cut to fall into. The
    // colour values stay within a byte: 63 * 4 is 252.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "JPG", 95));
    const qsizetype cut = jpeg.size() * 2 / 3;
    // Makes sure the cut bytes still decode here. Otherwise the null image below could come from a
    // failed decode and would say nothing about the length check.
    ASSERT_FALSE(QImage::fromData(jpeg.left(cut), "JPG").isNull());
    server.bodies["/cut.jpg"] = jpeg;
    server.cutAt["/cut.jpg"] = cut;

    const QString address = server.url("/cut.jpg");
    Receiver receiver;
    ImageUtil::init(&receiver)->GetImage_itemKey_arrIndex(address, 9, 0);
    ASSERT_TRUE(test::waitUntil([&] { return receiver.answers == 1; }));
    EXPECT_TRUE(receiver.image.isNull());
    // One request only: the short answer is not followed by another try.
    EXPECT_EQ(server.hits["/cut.jpg"], 1);
    EXPECT_FALSE(QFile::exists(ImageUtil::cacheFilePath(address)));
}

TEST_F(ImageUtilLoader, ADamagedCacheFileAnswersNoneAndIsDeleted)
{
    const QString address = server.url("/pic.png");
    QFile file(ImageUtil::cacheFilePath(address));
    QDir().mkpath(CMDHelper::cacheFolder());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Starts with the GIF signature but holds no picture, so looking at the first bytes alone
    // would not find the damage.
    file.write("GIF89a broken");
    file.close();

    Receiver receiver;
    ImageUtil::init(&receiver)->GetImage_itemKey_arrIndex(address, 5, 0);
    ASSERT_TRUE(test::waitUntil([&] { return receiver.answers == 1; }));
    EXPECT_TRUE(receiver.image.isNull());
    EXPECT_FALSE(file.exists());
    // The damaged file is not replaced by a download within the same call; the receiver gets a
    // null image instead.
    EXPECT_EQ(server.hits["/pic.png"], 0);
}

TEST_F(ImageUtilLoader, OfflineAndNonHttpAddressesAnswerAtOnce)
{
    const QString cached = server.url("/pic.png");
    QDir().mkpath(CMDHelper::cacheFolder());
    QFile file(ImageUtil::cacheFilePath(cached));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(server.bodies["/pic.png"]);
    file.close();
    plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::NotReachable);

    // None of the three has a cache file: the first is plain http and needs the network, the
    // second is https, and the third has no scheme.
    for (const QString& address : {server.url("/other.png"), QString("https://127.0.0.1/pic.png"),
                                   QString("no_such_picture.png")}) {
        // This receiver lives for one pass of the loop, which works only because the answer comes
        // before the call returns.
        Receiver receiver;
        ImageUtil::init(&receiver)->GetImage_itemKey_arrIndex(address, 0, 0);
        EXPECT_EQ(receiver.answers, 1) << address.toStdString(); // within the call
        EXPECT_TRUE(receiver.image.isNull());
    }
    Receiver fromCache;
    ImageUtil::init(&fromCache)->GetImage_itemKey_arrIndex(cached, 0, 0);
    // The cached picture is still delivered while offline, but later, from the event loop, as in
    // the online case.
    ASSERT_TRUE(test::waitUntil([&] { return fromCache.answers == 1; }));
    EXPECT_FALSE(fromCache.image.isNull());
    EXPECT_TRUE(server.hits.isEmpty());
}

TEST_F(ImageUtilLoader, CancelledLoaderNeverAnswers)
{
    Receiver receiver;
    QPointer<ImageUtil> loader = ImageUtil::init(&receiver);
    loader->GetImage_itemKey_arrIndex(server.url("/pic.png"), 0, 0);
    loader->cancelConnection();

    // A later loader of the same address is answered; the cancelled one never.
    Receiver later;
    ImageUtil::init(&later)->GetImage_itemKey_arrIndex(server.url("/pic.png"), 0, 0);
    // The later loader's answer marks the time by which the cancelled one, started earlier for the
    // same address, would have been expected to answer.
    ASSERT_TRUE(test::waitUntil([&] { return later.answers == 1; }));
    EXPECT_EQ(receiver.answers, 0);
    // The loader is removed by a deferred delete. Sending those events by hand makes the check
    // below independent of when an event loop would get to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(loader.isNull());
}

TEST(ImageCrop, TakesTheCentredPartOfTheTargetProportions)
{
    // The expected part is the largest centred rectangle with the target's proportions. For
    // 640x480 and a square target it is 480 wide and starts at (640 - 480) / 2 = 80; for 300x900
    // it starts at y = (900 - 300) / 2 = 300. At 200x100 to 100x50 the proportions already match
    // and nothing is cut.
    struct Case {
        QSize source;
        QSize target;
        QRect centre; // the part of the source that must survive
    } cases[] = {
        {QSize(640, 480), QSize(100, 100), QRect(80, 0, 480, 480)},
        {QSize(300, 900), QSize(120, 120), QRect(0, 300, 300, 300)},
        {QSize(200, 100), QSize(100, 50), QRect(0, 0, 200, 100)},
    };
    for (const Case& c : cases) {
        QImage source(c.source, QImage::Format_RGB32);
        source.fill(Qt::red);
        // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
        // loops.
        for (int y = c.centre.top(); y <= c.centre.bottom(); ++y)
            for (int x = c.centre.left(); x <= c.centre.right(); ++x)
                source.setPixelColor(x, y, Qt::green);
        const QImage result = ImageUtil::captureImage_size(source, c.target);
        ASSERT_EQ(result.size(), c.target);
        // The surroundings are red, so a crop that is off centre or too large brings red into a
        // corner. The limit of 200 leaves room for slight blending when scaling.
        for (QPoint p : {QPoint(0, 0), QPoint(c.target.width() - 1, c.target.height() - 1),
                         QPoint(0, c.target.height() - 1), QPoint(c.target.width() / 2, c.target.height() / 2)})
            EXPECT_GT(result.pixelColor(p).green(), 200) << c.source.width() << "x" << c.source.height();
    }
    EXPECT_TRUE(ImageUtil::captureImage_size(QImage(), QSize(10, 10)).isNull());
}

// A page that goes leaves its picture coming, to be stored when it comes. A
// test's program ends with its home: the picture must not be stored in the
// home that went.
TEST(ImageUtilTestHome, APictureStillComingWhenATestsHomeGoesIsNotStoredThere)
{
    StubServer server;
    // The true in the response keeps the request open until answerHeld() is called.
    server.setHandler([](const StubServer::Request&) { return StubServer::Response{200, {}, true}; });
    // Held in an optional so that the home can be ended in the middle of the test.
    auto home = std::make_optional<test::TempHome>();
    // Copied now, because the path is still needed after the home object is gone.
    const QString gone = home->path();
    const QString url = QStringLiteral("http://127.0.0.1:%1/pic.png").arg(server.port());
    const QString stored = ImageUtil::cacheFilePath(url);
    ASSERT_TRUE(stored.startsWith(gone));
    ImageUtil::init(nullptr)->GetImage_itemKey_arrIndex(url, 0, 0);
    // The request must have reached the server before the home goes, or there would be no picture
    // on its way.
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));

    home.reset();
    server.answerHeld({200, png(QSize(4, 4), Qt::blue)});
    // Once no transfer is running, a picture still taken would have been stored.
    ASSERT_TRUE(test::waitUntil([] {
        const auto replies = plat::Network::manager()->findChildren<QNetworkReply*>();
        // An empty list passes too, so a reply that has already been deleted counts as ended.
        return std::all_of(replies.cbegin(), replies.cend(), [](const QNetworkReply* r) { return r->isFinished(); });
    }));
    EXPECT_FALSE(QFileInfo::exists(stored));
    EXPECT_FALSE(QFileInfo::exists(gone)) << "the home that went is not made again";
    // Clears up in case a failed check means the folder was made again; otherwise there is nothing
    // to remove.
    QDir(gone).removeRecursively();
}
