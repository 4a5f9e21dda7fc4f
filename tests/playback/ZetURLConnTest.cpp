/*
 * Checks how a connection reads its response headers and how the pool runs connections against a
 * local test server. The header tests pass name and value pairs straight to
 * proccessHTTPResponseHeaders and read the public fields, so they need no server or pool. The pool
 * tests set their routes first, hand FetchConn objects to a pool, and wait with test::waitUntil
 * until the server has seen the requests or the connections have finished. Results are read from
 * both ends: the requests logged by the server and the finished and error flags of each
 * connection.
 */
#include "playback/ZetURLConn.h"
#include "playback/ZetURLConnPool.h"
#include "tests/playback/TestAudioServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One Content-Range value and the three numbers expected from it; -1 stands for a position or
// length that was not taken from the header.
struct RangeCase
{
    const char* name;
    const char* header;
    qint64 first;
    qint64 last;
    qint64 instance;
};

class ContentRangeTest : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(ContentRangeTest, ParsesAsFarAsTheValueAllows)
{
    ZetURLConn conn;
    conn.proccessHTTPResponseHeaders({{"Content-Range", GetParam().header}});
    EXPECT_EQ(conn.ContentRangeFirstBytePos, GetParam().first);
    EXPECT_EQ(conn.ContentRangeLastBytePos, GetParam().last);
    EXPECT_EQ(conn.ContentRangeInstanceLength, GetParam().instance);
}

// Parsing keeps what it read before a missing dash, so "bytes 100/1000" gives 100, -1, -1. An open
// end is filled in from the length: "bytes 100-/1000" ends at 1000 - 1 = 999. A range that
// contradicts itself leaves all three at -1, including a start that was readable by itself, as in
// "bytes 200-100/1000". Positions count from 0, so 1000 is already past the end of 1000 bytes.
INSTANTIATE_TEST_SUITE_P(Values, ContentRangeTest,
                         ::testing::Values(RangeCase{"complete", "bytes 100-199/1000", 100, 199, 1000},
                                           RangeCase{"noDash", "bytes 100/1000", 100, -1, -1},
                                           RangeCase{"noLastByte", "bytes 100-/1000", 100, 999, 1000},
                                           RangeCase{"upperCase", "BYTES 0-0/1", 0, 0, 1},
                                           RangeCase{"unsatisfied", "bytes */1000", -1, -1, -1},
                                           // Positions no file has: refused as malformed.
                                           RangeCase{"endAtLargestNumber",
                                                     "bytes 9223372036854775807-9223372036854775807/9223372036854775807",
                                                     -1, -1, -1},
                                           RangeCase{"endlessWithoutLength", "bytes 0-9223372036854775807/*", -1, -1, -1},
                                           RangeCase{"endBeforeStart", "bytes 200-100/1000", -1, -1, -1},
                                           RangeCase{"endAtLength", "bytes 0-1000/1000", -1, -1, -1},
                                           RangeCase{"negativeStart", "bytes -5-10/20", -1, -1, -1},
                                           RangeCase{"negativeLength", "bytes 5-/-3", -1, -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZetURLConnHeaders, AcceptRangesMustBeExactlyBytesAndDatesParse)
{
    ZetURLConn conn;
    // The lower-case header name must match as well, since HTTP header names ignore case.
    conn.proccessHTTPResponseHeaders({{"accept-ranges", "none"}, {"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"},
                                      {"Content-Length", "1234"}});
    EXPECT_EQ(conn.AcceptRanges, 0);
    EXPECT_EQ(conn.ContentLength, 1234);
    EXPECT_EQ(conn.LastModified, QDateTime(QDate(2015, 10, 21), QTime(7, 28), Qt::UTC));
    // The same connection is used again: an unreadable date has to replace the valid one from the
    // first call, not leave it standing.
    conn.proccessHTTPResponseHeaders({{"Accept-Ranges", "bytes"}, {"Last-Modified", "not a date"}});
    EXPECT_EQ(conn.AcceptRanges, 1);
    EXPECT_FALSE(conn.LastModified.isValid());
}

TEST(ZetURLConnHeaders, ADatesZoneIsASignAndFourDigits)
{
    const QDateTime noon(QDate(2015, 10, 21), QTime(12, 0), Qt::UTC);
    struct Case
    {
        const char* zone;
        QDateTime expected; // invalid: refused
    };
    // A zone ahead of UTC is subtracted: 12:00 at +0800 is 04:00 UTC, and 12:00 at -0130 is 13:30
    // UTC. The refused zones have too many digits, 60 minutes, no sign, a letter among the digits,
    // or a second sign.
    const Case cases[] = {
        {"GMT", noon},
        {"+0800", noon.addSecs(-8 * 3600)},
        {"-0130", noon.addSecs(90 * 60)},
        {"GMT+08:00", noon.addSecs(-8 * 3600)},
        {"+822726", {}},      // overflowed the offset
        {"+2147483647", {}},
        {"+0860", {}},
        {"0800", {}},
        {"+08a0", {}},
        {"+-800", {}},
    };
    for (const Case& c : cases) {
        ZetURLConn conn;
        conn.proccessHTTPResponseHeaders(
            {{"Last-Modified", QByteArray("Wed, 21 Oct 2015 12:00:00 ") + c.zone}});
        // An invalid expected date equals an invalid result, so one comparison serves both the
        // accepted and the refused zones.
        EXPECT_EQ(conn.LastModified, c.expected) << c.zone;
    }
}

// A plain GET of one address, for the pool test.
class FetchConn : public ZetURLConn
{
public:
    explicit FetchConn(QUrl url) : m_url(std::move(url)) {}
    QUrl makeURL() override { return m_url; }

private:
    QUrl m_url;
};

TEST(ZetURLConnPoolTest, RunsAtMostFiveAtOnceAndTheSixthWhenOneEnds)
{
    TestAudioServer server;
    TestAudioServer::Route held;
    held.body = QByteArray(1000, 'x');
    held.contentType = "application/octet-stream";
    // Each held route has a 1000-byte body but stops after 10, which keeps its connection busy and
    // its place in the pool taken.
    held.holdAfter = 10;
    for (int i = 0; i < 5; ++i)
        server.setRoute(QStringLiteral("/held%1").arg(i), held);
    TestAudioServer::Route quick;
    quick.body = QByteArray(100, 'y');
    server.setRoute(QStringLiteral("/sixth"), quick);

    auto pool = ZetURLConnPool::initForPool();
    std::vector<std::shared_ptr<FetchConn>> conns;
    for (int i = 0; i < 5; ++i)
        conns.push_back(std::make_shared<FetchConn>(server.url(QStringLiteral("/held%1").arg(i))));
    conns.push_back(std::make_shared<FetchConn>(server.url(QStringLiteral("/sixth"))));
    for (const auto& c : conns)
        pool->addOperation(c);

    // Waiting for all five requests matters: checked earlier, the missing sixth request could just
    // mean that nothing had started yet.
    ASSERT_TRUE(test::waitUntil([&] {
        int seen = 0;
        for (int i = 0; i < 5; ++i)
            seen += int(server.requests(QStringLiteral("/held%1").arg(i)).size());
        return seen == 5;
    }));
    // The count includes the operation that is still waiting: six were added, yet the server has
    // seen five requests.
    EXPECT_EQ(pool->runningCount(), 6);
    EXPECT_TRUE(server.requests(QStringLiteral("/sixth")).isEmpty());

    // Cancelling one held connection frees the place that the sixth needs; the other four stay
    // held.
    conns[0]->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return conns[5]->isFinished(); }));
    EXPECT_EQ(server.requests(QStringLiteral("/sixth")).size(), 1);
    EXPECT_FALSE(conns[5]->isError());
    // "identity" asks for a body without compression, so the bytes received can be compared with
    // the announced length.
    EXPECT_EQ(server.requests(QStringLiteral("/sixth")).first().acceptEncoding, "identity");
    // There is no wait after this call, so cancelAll must leave even the held connections finished
    // by the time it returns.
    pool->cancelAll();
    for (const auto& c : conns)
        EXPECT_TRUE(c->isFinished());
}

TEST(ZetURLConnTest, ABodyShorterThanItsContentLengthIsAFailure)
{
    TestAudioServer server;
    TestAudioServer::Route route;
    route.body = QByteArray(1000, 'x');
    // Both routes have the same 1000-byte body and differ in this value alone: the one with 400
    // must end in an error, the one with 1000 must not.
    route.chunkedUntil = 400;
    server.setRoute(QStringLiteral("/short"), route);
    route.chunkedUntil = 1000;
    server.setRoute(QStringLiteral("/whole"), route);

    auto pool = ZetURLConnPool::initForPool();
    auto shortConn = std::make_shared<FetchConn>(server.url(QStringLiteral("/short")));
    auto wholeConn = std::make_shared<FetchConn>(server.url(QStringLiteral("/whole")));
    pool->addOperation(shortConn);
    pool->addOperation(wholeConn);
    // Both have to be finished before the error flags are read; an unfinished connection without
    // an error would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return shortConn->isFinished() && wholeConn->isFinished(); }));
    EXPECT_TRUE(shortConn->isError());
    EXPECT_FALSE(wholeConn->isError());
}

} // namespace
