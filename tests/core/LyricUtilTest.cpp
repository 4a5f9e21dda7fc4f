/*
 * Checks how timed lyric text becomes a map of lines plus a sorted list of time keys, and how
 * LyricUtil fetches, caches and delivers it. The fixture reports the network as unreachable, so
 * GetLyric can answer only from the cache file or with nothing. Tests play the server by passing a
 * reply straight to CMDCallback_data_cmd, which answers the receiver before it returns. GetLyric
 * answers later through the event loop, so it has to be waited for.
 */
#include "core/LyricUtil.h"

#include "core/setUtil.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSupport.h"

#include "platform/PropertyList.h"
#include "platform/Reachability.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Each answer overwrites the one before, so the fields show the latest and the counter shows how
// many came.
struct Receiver : CMDDelegate
{
    int answers = 0;
    QVariantMap lyrics;
    QStringList times;
    QString text;

    void Cache_GetLyric_lyricAry_timeAry_lyricTxt(LyricUtil*, const QVariantMap& l, const QStringList& t,
                                                  const QString& x) override
    {
        ++answers;
        lyrics = l;
        times = t;
        text = x;
    }
};

// Wraps a time value the way the server does. The objid 42 matches the track id set by the
// fixture.
QVariantMap reply(const QVariant& time)
{
    return {{"code", 1}, {"list", QVariantList{QVariantMap{{"time", time}, {"objid", "42"}}}}};
}

} // namespace

TEST(LyricParse, TimeKeysAndTheirOrder)
{
    const QVariantList parsed = LyricUtil::lyricParase(
        "[ti:song][00:12.50][01:02.00]同一句\r\n[00:05.00]first line[02:00.00]later\n[00:05.00]replaced\n[10:00.25]end");
    const QVariantMap lyrics = parsed.value(0).toMap();
    const QStringList times = parsed.value(1).toStringList();
    // A key is minutes times 60 plus seconds, with two decimals, padded with spaces to six
    // characters: [01:02.00] gives " 62.00" and [10:00.25] gives "600.25". The padding makes text
    // order equal time order, since a space sorts before any digit. Unpadded, "120.00" would come
    // before "5.00". The [ti:song] tag yields no key, and two tags in front of one text yield two.
    EXPECT_EQ(times, (QStringList{"  5.00", " 12.50", " 62.00", "120.00", "600.25"}));
    EXPECT_EQ(lyrics.value(" 12.50").toString(), QStringLiteral("同一句"));
    EXPECT_EQ(lyrics.value(" 62.00").toString(), QStringLiteral("同一句"));
    EXPECT_EQ(lyrics.value("  5.00").toString(), QStringLiteral("replaced")); // a later line wins
    EXPECT_EQ(lyrics.value("120.00").toString(), QStringLiteral("later"));
    EXPECT_EQ(lyrics.value("600.25").toString(), QStringLiteral("end"));
    for (const QString& key : times)
        EXPECT_EQ(key.size(), 6);

    EXPECT_TRUE(LyricUtil::lyricParase("no tags at all").value(1).toStringList().isEmpty());
}

class LyricFetch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Started before the status is reported, so that setUtil is watching when it changes.
        network.checkNetWork();
        plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::NotReachable);
        track->trkID = 42;
    }

    test::TempHome home;
    setUtil network;
    TrackInfoPtr track = std::make_shared<TrackInfo>();
};

TEST_F(LyricFetch, ShortOrNullTimeAnswersNothingAndIsNotCached)
{
    Receiver receiver;
    std::unique_ptr<LyricUtil> loader(LyricUtil::init(&receiver));
    loader->GetLyric(track); // offline, nothing cached: an empty answer
    ASSERT_TRUE(test::waitUntil([&] { return receiver.answers == 1; }));
    EXPECT_TRUE(receiver.times.isEmpty());

    // Null, a text of 19 characters and a number are all refused. The next test's 28 characters
    // are accepted.
    for (const QVariant& time : {QVariant::fromValue(nullptr), QVariant("[00:01.00]too short"), QVariant(12)}) {
        loader->CMDCallback_data_cmd(nullptr, reply(time), "A.S.3");
        EXPECT_TRUE(receiver.lyrics.isEmpty());
        EXPECT_TRUE(receiver.times.isEmpty());
    }
    loader->CMDCallback_data_cmd(nullptr, QVariant(QVariantList{}), "A.S.3"); // not a dictionary
    // One offline answer, three from the loop and one for the list: bad input still gets exactly
    // one answer each time.
    EXPECT_EQ(receiver.answers, 5);
    EXPECT_FALSE(QFile::exists(LyricUtil::cacheFilePath(42)));
}

TEST_F(LyricFetch, NetworkReplyIsCachedAndServesTheNextFetch)
{
    const QString lrc = "[00:01.00]one[00:03.50]three";
    Receiver receiver;
    std::unique_ptr<LyricUtil> loader(LyricUtil::init(&receiver));
    loader->GetLyric(track);
    ASSERT_TRUE(test::waitUntil([&] { return receiver.answers == 1; }));
    loader->CMDCallback_data_cmd(nullptr, reply(lrc), "A.S.3");
    EXPECT_EQ(receiver.times, (QStringList{"  1.00", "  3.50"}));
    EXPECT_EQ(receiver.text, QStringLiteral(""));
    // The cache holds the whole reply as received, not the parsed lines, so a cached fetch goes
    // through the parser again.
    EXPECT_EQ(plat::PropertyList::readFile(LyricUtil::cacheFilePath(42)).toMap(), reply(lrc));

    // Still offline: only the cache file can answer.
    Receiver again;
    std::unique_ptr<LyricUtil> second(LyricUtil::init(&again));
    second->GetLyric(track);
    EXPECT_EQ(again.answers, 0); // after the call has returned
    ASSERT_TRUE(test::waitUntil([&] { return again.answers == 1; }));
    EXPECT_EQ(again.times, (QStringList{"  1.00", "  3.50"}));
    EXPECT_EQ(again.lyrics.value("  3.50").toString(), QStringLiteral("three"));
}

TEST_F(LyricFetch, DamagedCacheFileIsAMiss)
{
    QFile file(LyricUtil::cacheFilePath(42));
    // The home is new, so the cache directory has to be made before the file can be opened.
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("garbage");
    file.close();
    Receiver receiver;
    std::unique_ptr<LyricUtil> loader(LyricUtil::init(&receiver));
    loader->GetLyric(track);
    ASSERT_TRUE(test::waitUntil([&] { return receiver.answers == 1; }));
    EXPECT_TRUE(receiver.times.isEmpty());
    // The unreadable file is removed as well as ignored, which leaves the place free for a good
    // reply.
    EXPECT_FALSE(file.exists());
}
