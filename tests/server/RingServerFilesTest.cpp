/*
 * Runs the server as a separate process and talks to it over HTTP, checking how it serves pages,
 * tones and stored files and what it keeps of an upload. Each test gets a fresh fixture, so it has
 * its own server, started before the test body, and a client tied to that server. A reply is
 * rarely judged alone: tests also read the request log, look into the server's data folder, and
 * open its catalogue database beside the running server. Some tests also write there, planting
 * empty files or a trigger, and then watch how the server answers. Steps within a test build on
 * each other, since options set and files stored stay in place until the test ends.
 */
#include "tests/server/ServerClient.h"

#include "platform/SqlDatabase.h"
#include "platform/audio/AudioProbe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>

using test::RingServerProcess;
using test::ServerClient;

namespace {

class RingServerFiles : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a server that
    // did not start. The server's error output goes into the message because it says why the start
    // failed.
    void SetUp() override
    {
        ASSERT_TRUE(server.start({QStringLiteral("--test-control")})) << server.errorOutput().toStdString();
    }

    // The name is read as Latin-1 and put into the address unescaped, so pass plain file names
    // such as 1003.mp3.
    QString audio(const char* name) const { return server.baseUrl() + QStringLiteral("/audio/") + QString::fromLatin1(name); }
    // Takes name=value pairs joined by &, sent as they stand. Only status 200 counts as success,
    // so a refused option gives false. A setting stays in force until a later call changes it,
    // which is why callers switch the last fault off in the same query that sets the next one.
    bool setFault(const QString& query) { return client.get(server.baseUrl() + QStringLiteral("/_test/options?") + query).status == 200; }
    // A reply without a data object gives an empty object rather than an error. Values read from
    // it are then empty strings or zeros, so a failed command shows up in the checks that follow
    // the call.
    QJsonObject data(const ServerClient::Reply& reply) { return reply.json().value(QStringLiteral("data")).toObject(); }

    // Must stay declared above the client: members are built in this order and destroyed in
    // reverse, and the client is constructed from the server.
    RingServerProcess server;
    ServerClient client{server};
};

// The boundary named here has to be the one that separates the parts in the body, or the server
// finds no parts. The last test writes it into its bodies by hand, so change both together.
const QByteArray kUploadType = "multipart/form-data; boundary=ChimLortingUploadBoundary";

// Reads the day and month names in the C locale, so the result does not depend on the machine's
// language. GMT is matched as plain text and the time is taken as local time, which does for
// checking that a date is valid or comparing two dates read the same way. Text of another form
// gives an invalid date.
QDateTime parseHttpDate(const QByteArray& text)
{
    return QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

} // namespace

// The pages the demo messages, activities and advertisements link read as
// what links them, in Chinese; a page of another name is a plain Chinese
// page. None shows its file name as its text.
TEST_F(RingServerFiles, WebPagesShowChineseTextThatFitsWhatLinksThem)
{
    // The name serves twice: it is the page's address without .html, and the text that must not
    // show on the page in upper or lower case.
    const struct {
        const char* name;
        const char* says;
    } pages[] = {
        {"tips", "专属来电铃声"}, {"activity", "铃声达人招募"}, {"guide", "铃声下载指南"}, {"promo", "热门彩铃"},
        {"spring", "春季铃声征集"}, {"notice", "欢迎使用铃声客户端"}, {"app", "铃声"}, {"hello", "铃声客户端"},
    };
    // Tags are cut out before the text is searched, so a page name inside a tag, such as in a
    // link's address, does not count as shown. Text between tags stays, a title's included.
    static const QRegularExpression kTags(QStringLiteral("<[^>]*>"));
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const ServerClient::Reply reply = client.get(server.baseUrl() + QStringLiteral("/web/%1.html").arg(QLatin1String(page.name)));
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.header("Content-Type").contains("charset=utf-8")) << reply.header("Content-Type").constData();
        const QString text = QString::fromUtf8(reply.body).remove(kTags);
        EXPECT_TRUE(text.contains(QString::fromUtf8(page.says))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(page.name), Qt::CaseInsensitive)) << text.toStdString();
    }
}

// Fetches the whole file first and uses it as the measure: each partial reply must equal the
// matching slice of that body, with headers worked out from its size.
TEST_F(RingServerFiles, RangeRequestsGetTheRightBytesAndHeaders)
{
    const ServerClient::Reply whole = client.get(audio("1003.mp3"));
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");
    EXPECT_EQ(whole.header("Content-Type"), "audio/mpeg");
    EXPECT_TRUE(parseHttpDate(whole.header("Last-Modified")).isValid());
    const qint64 size = whole.body.size();
    // Keeps the fixed ranges below inside the file. In a shorter one, 100-199 or 5000- could pass
    // the end and the expected bytes would be wrong.
    ASSERT_GT(size, 10000);

    // Both ends are counted from 0 and included, as in Content-Range.
    struct Case
    {
        QByteArray range;
        qint64 first;
        qint64 last;
    };
    // For a file of 12000 bytes, bytes=-50 means the last 50, 11950 to 11999, and bytes=0-24000 is
    // cut to end at 11999 instead of being refused.
    const Case cases[] = {
        {"bytes=100-199", 100, 199},
        {"bytes=5000-", 5000, size - 1},
        {"bytes=-50", size - 50, size - 1},
        {"bytes=0-" + QByteArray::number(size * 2), 0, size - 1},
    };
    for (const Case& c : cases) {
        const ServerClient::Reply part = client.get(audio("1003.mp3"), {{"Range", c.range}});
        ASSERT_EQ(part.status, 206) << c.range.constData();
        // The length needs the added 1 because both ends belong to the range: 100 to 199 is 100
        // bytes.
        EXPECT_EQ(part.body, whole.body.mid(c.first, c.last - c.first + 1)) << c.range.constData();
        EXPECT_EQ(part.header("Content-Range"),
                  "bytes " + QByteArray::number(c.first) + '-' + QByteArray::number(c.last) + '/' + QByteArray::number(size));
        EXPECT_EQ(part.header("Accept-Ranges"), "bytes");
        EXPECT_EQ(part.header("Last-Modified"), whole.header("Last-Modified"));
    }
    // Asks from the position just past the last byte, the smallest start that cannot be met. The
    // 416 reply names the size alone, with a star in place of the range.
    const ServerClient::Reply beyond = client.get(audio("1003.mp3"), {{"Range", "bytes=" + QByteArray::number(size) + '-'}});
    EXPECT_EQ(beyond.status, 416);
    EXPECT_EQ(beyond.header("Content-Range"), "bytes */" + QByteArray::number(size));

    // Searches the whole log, as other requests have been made since the one for 100-199.
    EXPECT_TRUE(server.requestLog().join(QLatin1Char('\n')).contains(QStringLiteral("status=206 bytes=100-199/%1").arg(size)));
}

// Takes the length the catalogue gives for a tone and holds both encoded forms of it to that
// length.
TEST_F(RingServerFiles, GeneratedTonesProbeAsAacAndMp3OfTheirLength)
{
    const QJsonObject tone = data(client.command(QStringLiteral("get_ringinfo"), {{QStringLiteral("ringid"), QStringLiteral("1010")}}));
    // The play time comes as a string in seconds. A missing or unreadable value turns into 0 and
    // fails the lower bound next.
    const double seconds = tone.value(QStringLiteral("mp3playtime")).toString().toDouble();
    ASSERT_GE(seconds, 20.0);
    ASSERT_LE(seconds, 40.0);
    struct Case
    {
        const char* name;
        const char* codec;
        const char* type;
    };
    for (const Case& c : {Case{"1010.mp3", "mp3", "audio/mpeg"}, Case{"1010.m4a", "aac", "audio/aac"}}) {
        const ServerClient::Reply file = client.get(audio(c.name));
        ASSERT_EQ(file.status, 200) << c.name;
        EXPECT_EQ(file.header("Content-Type"), c.type);
        // The stored file is not looked up by the tone's number but by its extension, the part
        // after the first dot: 1010.mp3 gives *.mp3. This server has been asked for one tone only,
        // so exactly one file of each kind may be there.
        const QStringList files = QDir(server.dataDir() + QStringLiteral("/audio"))
                                      .entryList({QStringLiteral("*.") + QString::fromLatin1(c.name).section(QLatin1Char('.'), 1)}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << c.name;
        const QString cached = server.dataDir() + QStringLiteral("/audio/") + files.first();
        QFile stored(cached);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << c.name;
        // Shows that the served bytes and the stored file are the same, so what the probe finds in
        // the file holds for the reply too.
        EXPECT_EQ(stored.readAll(), file.body);
        const plat::AudioProbe::Info info = plat::AudioProbe::probe(cached);
        ASSERT_TRUE(info.ok) << info.error.toStdString();
        EXPECT_EQ(info.codec, QString::fromLatin1(c.codec));
        EXPECT_EQ(info.sampleRate, 22050);
        // Encoded audio comes in whole frames, so its length need not match to the sample. The
        // tolerance of 0.1 s is 2205 samples at 22050 Hz.
        EXPECT_NEAR(info.seconds, seconds, 0.1) << c.name;
    }
    EXPECT_EQ(client.get(audio("999999.mp3")).status, 404);
}

TEST_F(RingServerFiles, TonesOfOneTuneShareTheirAudio)
{
    // In the demo catalogue 1001 and 1009 are of one tune, 1002 of another.
    const ServerClient::Reply first = client.get(audio("1001.mp3"));
    const ServerClient::Reply sameTune = client.get(audio("1009.mp3"));
    const ServerClient::Reply otherTune = client.get(audio("1002.mp3"));
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(sameTune.status, 200);
    ASSERT_EQ(otherTune.status, 200);
    EXPECT_EQ(sameTune.body, first.body);
    EXPECT_NE(otherTune.body, first.body);
    // Three tones were fetched but two files are expected, one for each tune. Equal bodies alone
    // would not show this, as the server could have stored the same audio twice.
    EXPECT_EQ(QDir(server.dataDir() + QStringLiteral("/audio")).entryList({QStringLiteral("*.mp3")}, QDir::Files).size(), 2);
}

// Walks one server through its faults in turn, measuring each against a reply taken before any was
// set. Every step clears the fault before it, so a new step must do the same or its result mixes
// two faults.
TEST_F(RingServerFiles, FaultSwitchesChangeHowFilesAreServed)
{
    const ServerClient::Reply clean = client.get(audio("1005.m4a"));
    ASSERT_EQ(clean.status, 200);
    const QDateTime modified = parseHttpDate(clean.header("Last-Modified"));

    ASSERT_TRUE(setFault(QStringLiteral("ignore-range=1")));
    // Asks for 10 bytes; with ranges ignored the answer is a plain 200 with the full body and no
    // Content-Range.
    const ServerClient::Reply ignored = client.get(audio("1005.m4a"), {{"Range", "bytes=10-19"}});
    EXPECT_EQ(ignored.status, 200);
    EXPECT_EQ(ignored.body, clean.body);
    EXPECT_TRUE(ignored.header("Content-Range").isEmpty());
    ASSERT_TRUE(setFault(QStringLiteral("ignore-range=0&wrong-content-type=1")));
    EXPECT_TRUE(client.get(audio("1005.m4a")).header("Content-Type").startsWith("text/html"));
    ASSERT_TRUE(setFault(QStringLiteral("wrong-content-type=0&last-modified-shift=3600")));
    // The shift is in seconds, so 3600 moves the date one hour later than in the reply taken at
    // the start.
    EXPECT_EQ(parseHttpDate(client.get(audio("1005.m4a")).header("Last-Modified")), modified.addSecs(3600));
    ASSERT_TRUE(setFault(QStringLiteral("last-modified-shift=0&html-404=1&only=1005.m4a")));
    const ServerClient::Reply missing = client.get(audio("1005.m4a"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(missing.body.contains("<html>"));
    EXPECT_EQ(client.get(audio("1005.mp3")).status, 200); // "only" narrows the fault
    ASSERT_TRUE(setFault(QStringLiteral("html-404=0&only=&drop-after=1000")));
    // The body stops at the drop; whether the client also reports the closed
    // connection depends on when it sees the close, so only the bytes count.
    const ServerClient::Reply dropped = client.get(audio("1005.m4a"));
    EXPECT_LE(dropped.body.size(), 1000);
    // Needed beside the limit of 1000: were the file itself shorter than that, the check above
    // would pass with nothing cut off.
    EXPECT_LT(dropped.body.size(), clean.body.size());
    ASSERT_TRUE(setFault(QStringLiteral("drop-after=0&throttle=400000")));
    // Under the throttle the body must still arrive whole and unchanged.
    EXPECT_EQ(client.get(audio("1005.m4a")).body, clean.body);
    // An unknown option is refused, so a misspelt fault in a test fails at its setFault check
    // instead of leaving the server unchanged unnoticed.
    EXPECT_FALSE(setFault(QStringLiteral("no-such-fault=1")));
}

TEST_F(RingServerFiles, FaultsCanBeSetOnTheCommandLine)
{
    // The address is asked of the server again in each audio() call, so the requests below go to
    // the restarted server.
    ASSERT_TRUE(server.restart({QStringLiteral("--ignore-range"), QStringLiteral("--drop-after"), QStringLiteral("0")}));
    const ServerClient::Reply reply = client.get(audio("1001.mp3"), {{"Range", "bytes=0-9"}});
    EXPECT_EQ(reply.status, 200);
    // The range asks for 10 bytes, 0 to 9, so a longer body shows that it was ignored.
    EXPECT_GT(reply.body.size(), 10);
    // A process of its own, so the failed start leaves the fixture's server alone. The value is
    // not a number, and the server must refuse to start rather than run without the option.
    RingServerProcess bad;
    EXPECT_FALSE(bad.start({QStringLiteral("--throttle"), QStringLiteral("fast")}));
}

// Sends the same bytes under a wrong signature and then the right one. The order matters: the
// folder must still be empty after the first, and hold exactly one file after the second.
TEST_F(RingServerFiles, UploadsAreKeptByteForByteOnlyWithAValidSignature)
{
    client.login(QStringLiteral("uploader"));
    // Random values from 0 to 255 are very likely to include zeros, carriage returns and line
    // feeds, which a parser of multipart text could cut at or change.
    QByteArray bytes(20000, '\0');
    for (char& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    const QJsonObject address = data(client.command(QStringLiteral("get_uploadurl"), {{QStringLiteral("filename"), QStringLiteral("take.wav")}}));
    const QString url = address.value(QStringLiteral("url")).toString();
    const QByteArray policy = address.value(QStringLiteral("policy")).toString().toLatin1();
    const QByteArray signature = address.value(QStringLiteral("signature")).toString().toLatin1();
    const QByteArray type = "multipart/form-data; boundary=ChimLortingUploadBoundary";

    // Policy and bytes are the proper ones here, so the signature of 32 letters F is what has to
    // get this upload refused.
    const QJsonObject refused = client.post(url, ServerClient::multipart(policy, QByteArray(32, 'F'), QStringLiteral("take.wav"), bytes), type).json();
    EXPECT_NE(refused.value(QStringLiteral("code")).toInt(), 200);
    EXPECT_TRUE(QDir(server.dataDir() + QStringLiteral("/uploads")).isEmpty());

    // The ../ in the name must not lead out of the uploads folder. The address returned and the
    // single file found there show where it was kept.
    const QJsonObject stored = client.post(url, ServerClient::multipart(policy, signature, QStringLiteral("../take.wav"), bytes), type).json();
    ASSERT_EQ(stored.value(QStringLiteral("code")).toInt(), 200);
    const QString fileUrl = stored.value(QStringLiteral("url")).toString();
    ASSERT_TRUE(fileUrl.startsWith(server.baseUrl() + QStringLiteral("/uploads/")));
    EXPECT_EQ(client.get(fileUrl).body, bytes);
    const QStringList kept = QDir(server.dataDir() + QStringLiteral("/uploads")).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile file(server.dataDir() + QStringLiteral("/uploads/") + kept.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);

    // Registering the upload as a ring-back tone puts it in the user's list; the test carrier reviews at once.
    const QJsonObject ring = data(client.command(QStringLiteral("upload_userring"),
                                                 {{QStringLiteral("url"), fileUrl}, {QStringLiteral("backring"), QStringLiteral("77")},
                                                  {QStringLiteral("title"), QStringLiteral("my take")}, {QStringLiteral("usetype"), QStringLiteral("1")},
                                                  {QStringLiteral("playtime"), QStringLiteral("30")}}));
    // A missing or non-numeric id reads as 0, so the check for a positive number also catches a
    // failed registration.
    const qint64 ringid = ring.value(QStringLiteral("userringid")).toInteger();
    ASSERT_GT(ringid, 0);
    const QJsonArray list = data(client.command(QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("1")}}))
                                .value(QStringLiteral("list")).toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().toObject().value(QStringLiteral("objid")).toInteger(), ringid);
    EXPECT_EQ(list.first().toObject().value(QStringLiteral("diystate")).toInt(), 2);
    // Its file addresses lead to the uploaded bytes.
    const QJsonArray urls = data(client.command(QStringLiteral("get_fileurllist"), {{QStringLiteral("ringid"), QString::number(ringid)},
                                                                                   {QStringLiteral("source"), QStringLiteral("2")}}))
                                .value(QStringLiteral("list")).toArray();
    ASSERT_FALSE(urls.isEmpty());
    EXPECT_EQ(urls.first().toObject().value(QStringLiteral("url")).toString(), fileUrl);
}

// A long file name is shortened before its extension, which says how the
// stored file is served.
TEST_F(RingServerFiles, ALongUploadNameKeepsItsExtension)
{
    client.login(QStringLiteral("uploader"));
    // With an extension this makes 124 characters, over the limit of 100 checked below. The
    // Chinese name reaches 104, two characters repeated 50 times and .mp3. The name starting a.b.
    // shows that only the last dot begins the extension, and the one with no dot must stay without
    // an extension.
    const QString longName(120, QLatin1Char('n'));
    const struct
    {
        QString name;
        QString type;
    } cases[] = {
        {longName + QStringLiteral(".wav"), QStringLiteral("audio/wav")},
        {longName + QStringLiteral(".m4r"), QStringLiteral("audio/aac")},
        {QStringLiteral("作品").repeated(50) + QStringLiteral(".mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("a.b.") + longName + QStringLiteral(".mp3"), QStringLiteral("audio/mpeg")},
        {longName, QStringLiteral("application/octet-stream")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString url = client.upload(c.name, "bytes");
        ASSERT_FALSE(url.isEmpty());
        const QString stored = url.section(QLatin1Char('/'), -1);
        // Counts the whole last part of the address, so anything the server puts before the name
        // has to fit in the 100 as well.
        EXPECT_LE(stored.size(), 100);
        EXPECT_EQ(QFileInfo(stored).suffix(), QFileInfo(c.name).suffix());
        const ServerClient::Reply served = client.get(url);
        EXPECT_EQ(served.body, "bytes");
        EXPECT_EQ(served.header("Content-Type"), c.type.toLatin1());
    }
}

// Covers two ways of storing a file besides the signed upload: a greeting posted with no policy or
// signature, and a picture carried inside a command.
TEST_F(RingServerFiles, GreetingUploadAndProfilePictureAreKept)
{
    client.login(QStringLiteral("greeter"));
    const QJsonObject greeting = client.post(server.baseUrl() + QStringLiteral("/weixinclient/fileupload.htm?type=glimtone&uid=1&data=x"),
                                             ServerClient::multipart({}, {}, QStringLiteral("g.m4r"), "greeting-bytes"),
                                             "multipart/form-data; boundary=ChimLortingUploadBoundary")
                                     .json();
    // This address reports success as code 1, while the signed upload reports 200.
    EXPECT_EQ(greeting.value(QStringLiteral("code")).toInt(), 1);
    EXPECT_FALSE(greeting.value(QStringLiteral("data")).toObject().value(QStringLiteral("greetingid")).toString().isEmpty());

    // The profile form POST: signed body, then the picture in Base64 with line feeds, unsigned.
    const QByteArray picture(300, 'p');
    QByteArray base64 = picture.toBase64();
    // Breaks the text after every 76 characters. The step is 77 because each line feed put in
    // takes a place itself: feeds land at 76, 153, 230, 307 and 384, leaving 20 characters on the
    // last line.
    for (int i = 76; i < base64.size(); i += 77)
        base64.insert(i, '\n');
    // The nickname holds the form's own separators, so it comes back whole only if it is escaped
    // here and unescaped by the server. The picture is added after signing, which leaves it out of
    // the signature.
    const QByteArray body = client.signedQuery(QStringLiteral("set_userinfo"),
                                               {{QStringLiteral("istruemobile"), QStringLiteral("0")},
                                                {QStringLiteral("nickname"), QStringLiteral("A&B=C")},
                                                {QStringLiteral("email"), QString()},
                                                {QStringLiteral("mobile"), QString()},
                                                {QStringLiteral("headtype"), QStringLiteral("21")},
                                                {QStringLiteral("picformat"), QStringLiteral("png")}})
        + "&headpic=" + base64;
    const ServerClient::Reply reply = client.post(server.commandUrl(), body);
    ASSERT_EQ(reply.json().value(QStringLiteral("code")).toInt(), 1) << reply.body.constData();
    const QString picpath = data(reply).value(QStringLiteral("picpath")).toString();
    ASSERT_TRUE(picpath.startsWith(server.baseUrl()));
    EXPECT_EQ(client.get(picpath).body, picture);
    // Logs in again to read the nickname back from the server, not from the reply to the change.
    const QJsonObject user = client.login(QStringLiteral("greeter")).value(QStringLiteral("data")).toObject();
    EXPECT_EQ(user.value(QStringLiteral("nickname")).toString(), QStringLiteral("A&B=C"));
}

// An upload is its file and its row: when the row cannot be stored (here the
// catalogue refuses it), the client hears failure and no file stays behind.
TEST_F(RingServerFiles, AnUploadWhoseRowIsNotStoredAnswersFailureAndKeepsNoFile)
{
    {
        // The trigger is stored in the database file, so it also stops inserts made over the
        // server's own connection. The block lets go of the test's handle before the upload is
        // sent.
        const auto db = plat::SqlDatabase::open(server.dataDir() + QStringLiteral("/catalogue.sqlite"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec(QStringLiteral("CREATE TRIGGER refuse_uploads BEFORE INSERT ON uploads "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    const QJsonObject greeting = client.post(server.baseUrl() + QStringLiteral("/weixinclient/fileupload.htm?type=glimtone&uid=1&data=x"),
                                             ServerClient::multipart({}, {}, QStringLiteral("g.m4r"), "greeting-bytes"),
                                             "multipart/form-data; boundary=ChimLortingUploadBoundary")
                                     .json();
    EXPECT_EQ(greeting.value(QStringLiteral("code")).toInt(), 500);
    EXPECT_EQ(greeting.value(QStringLiteral("msg")).toString(), QStringLiteral("保存失败"));
    // Hidden files are listed too, so a leftover whose name starts with a dot would be found.
    EXPECT_TRUE(QDir(server.dataDir() + QStringLiteral("/uploads")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A stored file of no bytes, whatever folder it lies in, is answered at
// once: an empty body that says its length, and for a range 416, as an
// empty file has no byte to give. No request is left serving it, so the
// server ends at once on a quit signal.
TEST_F(RingServerFiles, EmptyFilesAreAnsweredAtOnce)
{
    // Stored audio is named after the tune, not the tone, so the tune of 1003 has to be read from
    // the catalogue before its file can be planted.
    QList<QVariantMap> rows;
    {
        const auto db = plat::SqlDatabase::open(server.dataDir() + QStringLiteral("/catalogue.sqlite"),
                                                plat::SqlDatabase::Mode::ReadOnly);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec(QStringLiteral("SELECT tune FROM tones WHERE id = 1003"), {}, &rows));
        ASSERT_EQ(rows.size(), 1);
    }
    const QString upload = QStringLiteral("uploads/1_00001_empty.wav");
    // In an empty file even position 0 lies past the end, so bytes=0- gets 416, and so does a
    // request for the last 5 bytes. A range that ends before it starts is no valid range, so the
    // file is served as if none had been asked for.
    const struct {
        QString file; // in the data folder
        QString path;
        QByteArray range; // empty: none
        int status;
        QByteArray contentRange; // empty: none
    } cases[] = {
        {upload, QStringLiteral("/uploads/1_00001_empty.wav"), {}, 200, {}},
        {QStringLiteral("heads/empty.png"), QStringLiteral("/heads/empty.png"), {}, 200, {}},
        {QStringLiteral("img/tone-1003.png"), QStringLiteral("/img/tone-1003.png"), {}, 200, {}},
        {QStringLiteral("audio/tune-%1.mp3").arg(rows.first().value(QStringLiteral("tune")).toLongLong()),
         QStringLiteral("/audio/1003.mp3"), {}, 200, {}},
        {upload, QStringLiteral("/uploads/1_00001_empty.wav"), "bytes=0-", 416, "bytes */0"},
        {upload, QStringLiteral("/uploads/1_00001_empty.wav"), "bytes=-5", 416, "bytes */0"},
        {upload, QStringLiteral("/uploads/1_00001_empty.wav"), "bytes=5-3", 200, {}}, // not a range: ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + ' ' + c.range.toStdString());
        const QString file = server.dataDir() + QLatin1Char('/') + c.file;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile empty(file);
        // Opening for writing alone empties a file that is already there, so this works whether or
        // not the server has stored something under that name.
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!c.range.isEmpty())
            headers.append({"Range", c.range});
        const ServerClient::Reply reply = client.get(server.baseUrl() + c.path, headers);
        ASSERT_EQ(reply.header("Content-Length"), QByteArray("0"));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_TRUE(reply.body.isEmpty());
        EXPECT_EQ(reply.header("Content-Range"), c.contentRange);
    }
    ::kill(pid_t(server.processId()), SIGTERM);
    // The server has to catch SIGTERM and finish by itself with code 0. A request still open at
    // that point would show in its error output, which is checked next.
    EXPECT_EQ(server.waitForExit(), 0);
    EXPECT_FALSE(server.errorOutput().contains(QStringLiteral("still in flight"))) << server.errorOutput().toStdString();
}

// An upload with an empty file is refused, signed or not, and leaves
// nothing behind: no file, no row.
TEST_F(RingServerFiles, AnEmptyUploadIsRefusedAndNothingIsKept)
{
    client.login(QStringLiteral("uploader"));
    const QJsonObject address = data(client.command(QStringLiteral("get_uploadurl"), {{QStringLiteral("filename"), QStringLiteral("take.wav")}}));
    // The two ways to upload a file, with the same checks for both. The policy and signature are
    // valid for the first, so the empty file is the only reason to refuse it.
    const struct {
        const char* name;
        QString url;
        QByteArray policy;
        QByteArray signature;
    } cases[] = {
        {"signed", address.value(QStringLiteral("url")).toString(), address.value(QStringLiteral("policy")).toString().toLatin1(),
         address.value(QStringLiteral("signature")).toString().toLatin1()},
        {"greeting", server.baseUrl() + QStringLiteral("/weixinclient/fileupload.htm?type=glimtone&uid=1&data=x"), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject reply = client.post(c.url, ServerClient::multipart(c.policy, c.signature, QStringLiteral("take.wav"), {}),
                                              kUploadType)
                                      .json();
        EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), 400);
        EXPECT_EQ(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("文件为空"));
        // Reads the last line of the log, so no other request may come between the upload and this
        // check.
        EXPECT_TRUE(server.requestLog().last().endsWith(QStringLiteral("\trefused: empty file"))) << server.requestLog().last().toStdString();
        EXPECT_TRUE(QDir(server.dataDir() + QStringLiteral("/uploads")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // Looked up after both uploads, so one count covers them. COUNT gives one row even for an
    // empty table, and the zero is in its value.
    const auto db = plat::SqlDatabase::open(server.dataDir() + QStringLiteral("/catalogue.sqlite"), plat::SqlDatabase::Mode::ReadOnly);
    ASSERT_TRUE(db);
    QList<QVariantMap> rows;
    ASSERT_TRUE(db->exec(QStringLiteral("SELECT COUNT(*) AS n FROM uploads"), {}, &rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("n")).toInt(), 0);
}

// The file part is found by its name, and its file name read whole, however
// its Content-Disposition quotes them and whatever other parameters it
// carries: a quoted string takes a backslash as an escape, a parameter
// without a value is passed over.
TEST_F(RingServerFiles, UploadPartsAreReadByTheirDispositionParameters)
{
    // Inside quotes a semicolon or equals sign belongs to the name, so a;b=c.wav is read whole,
    // and a backslash is dropped in favour of the character after it. The last case puts a
    // parameter without a value ahead of the boundary in the Content-Type header, which must be
    // passed over there as well.
    const struct {
        QByteArray contentType;
        QByteArray disposition;
        QString filename;
    } cases[] = {
        {kUploadType, R"(form-data; name="file"; filename="a.wav")", QStringLiteral("a.wav")},
        {kUploadType, R"(form-data; name=file; filename=a.wav)", QStringLiteral("a.wav")},
        {kUploadType, R"(form-data; foo; name="file"; filename="a.wav")", QStringLiteral("a.wav")},
        {kUploadType, R"(form-data; name="file"; size; filename="a.wav")", QStringLiteral("a.wav")},
        {kUploadType, R"(form-data; name="file"; filename="a\"b.wav")", QStringLiteral("a\"b.wav")},
        {kUploadType, R"(form-data; name="file"; filename="a\\b.wav")", QStringLiteral("a\\b.wav")},
        {kUploadType, R"(form-data; name="file"; filename="a;b=c.wav")", QStringLiteral("a;b=c.wav")},
        {"multipart/form-data; charset; boundary=ChimLortingUploadBoundary", R"(form-data; name="file"; filename="a.wav")",
         QStringLiteral("a.wav")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType.toStdString() + ", " + c.disposition.toStdString());
        // Written out by hand because the test needs its own Content-Disposition line. The empty
        // line ends the part's headers, and the line break before the closing boundary is not part
        // of the file.
        const QByteArray body = "--ChimLortingUploadBoundary\r\nContent-Disposition: " + c.disposition
            + "\r\nContent-Type: application/octet-stream\r\n\r\ngreeting-bytes\r\n--ChimLortingUploadBoundary--\r\n";
        const ServerClient::Reply reply =
            client.post(server.baseUrl() + QStringLiteral("/weixinclient/fileupload.htm?type=glimtone&uid=1&data=x"), body, c.contentType);
        EXPECT_EQ(reply.json().value(QStringLiteral("code")).toInt(), 1) << reply.body.constData();
        // The log holds the name percent-encoded with the star left as it is: a;b=c.wav appears as
        // a%3Bb%3Dc.wav. The size is the 14 bytes of greeting-bytes, and the & after it keeps a
        // longer number such as 140 from matching.
        const QString logged = QStringLiteral("\tfilename=%1&size=14&").arg(QString::fromLatin1(QUrl::toPercentEncoding(c.filename, "*")));
        EXPECT_TRUE(server.requestLog().last().contains(logged)) << server.requestLog().last().toStdString();
    }
}
