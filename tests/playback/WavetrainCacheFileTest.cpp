/*
 * Checks the cache file that keeps a partly downloaded track as a row of finished and missing
 * segments. Most tests write known bytes at chosen positions and then look at the segments, the
 * sizes and what can be read back. The others cover naming, error counting and addresses that get
 * no cache file. Each test has its own temporary home directory, so nothing carries over from one
 * to the next.
 */
#include "platform/Paths.h"
#include "playback/WavetrainCacheFile.h"
#include "playback/ZetKit.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The values run 3, 10, 17 and so on, repeating after 256 bytes, so data stored at a wrong offset
// shows up in a comparison unless it is off by a multiple of 256.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

class WavetrainCacheFileTest : public ::testing::Test
{
protected:
    void SetUp() override { plat::Paths::setHome(m_home.path()); }
    void TearDown() override { plat::Paths::setHome({}); }

    std::shared_ptr<WavetrainCacheFile> file(qint64 size)
    {
        auto f = WavetrainCacheFile::cacheFileWithURL(QUrl(QStringLiteral("http://127.0.0.1:1/a.mp3?x=1&hash=abc")));
        f->setFileSize(size);
        return f;
    }

    QTemporaryDir m_home;
};

TEST_F(WavetrainCacheFileTest, PartialWriteSplitsAndFullWriteFillsOnlyWhatIsMissing)
{
    auto f = file(1000);
    const QByteArray body = pattern(1000);
    // The write splits the one missing segment of 1000 into a finished 0-399 and a missing
    // 400-999.
    EXPECT_EQ(f->writeData_InPosition(body.left(400), 0), 400);
    auto segments = f->segments();
    ASSERT_EQ(segments.size(), 2);
    EXPECT_TRUE(segments[0]->isFinished());
    EXPECT_EQ(segments[1]->offset(), 400);
    EXPECT_EQ(segments[1]->length(), 600);
    EXPECT_FALSE(segments[1]->isFinished());
    EXPECT_EQ(f->currentSize(), 400);
    EXPECT_FALSE(f->isFinished());

    // The first 400 bytes are offered a second time, yet the size must end at 1000 and not at
    // 1400.
    f->writeData_InPosition(body, 0);
    EXPECT_TRUE(f->isFinished());
    EXPECT_EQ(f->currentSize(), 1000);
    EXPECT_EQ(f->dataWithPosition_Length(0, 1000), body);
}

TEST_F(WavetrainCacheFileTest, WriteInsideMissingSegmentKeepsHeadAndTailMissing)
{
    auto f = file(1000);
    const QByteArray body = pattern(1000);
    // Bytes 300-499 cut the file in three: 0-299 missing, 300-499 finished, 500-999 missing.
    f->writeData_InPosition(body.mid(300, 200), 300);
    const auto segments = f->segments();
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments[0]->offset(), 0);
    EXPECT_FALSE(segments[0]->isFinished());
    EXPECT_EQ(segments[1]->offset(), 300);
    EXPECT_TRUE(segments[1]->isFinished());
    EXPECT_EQ(segments[2]->offset(), 500);
    EXPECT_EQ(segments[2]->length(), 500);
    EXPECT_EQ(f->dataWithPosition_Length(300, 200), body.mid(300, 200));
}

TEST_F(WavetrainCacheFileTest, ReadStopsAtTheFirstMissingByte)
{
    auto f = file(1000);
    const QByteArray body = pattern(1000);
    f->writeData_InPosition(body.left(400), 0);
    // Bytes 0-399 are there, so a read of 500 from 300 gives just 100. A start in a gap or below
    // zero gives nothing.
    EXPECT_EQ(f->dataWithPosition_Length(300, 500), body.mid(300, 100));
    EXPECT_TRUE(f->dataWithPosition_Length(500, 10).isEmpty());
    EXPECT_TRUE(f->dataWithPosition_Length(-1, 10).isEmpty());
}

TEST_F(WavetrainCacheFileTest, NextMissingSegmentWrapsToTheFirstOne)
{
    auto f = file(1000);
    const QByteArray body = pattern(1000);
    f->writeData_InPosition(body.mid(400, 600), 400);
    // 400-999 is finished, so nothing is missing after 700 and the search wraps round to the
    // segment at 0. A position beyond the size gives null.
    auto next = f->searchNextUnfinishedSegmentFromPosition(700);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->offset(), 0);
    EXPECT_FALSE(f->searchNextUnfinishedSegmentFromPosition(1001));
}

TEST_F(WavetrainCacheFileTest, RemainingSizeAndInitialisation)
{
    auto f = file(0);
    EXPECT_FALSE(f->isInitialized());
    EXPECT_EQ(f->remainDataSize(0), 0);
    f->setFileSize(1000);
    EXPECT_EQ(f->remainDataSize(1000), 0);
    EXPECT_EQ(f->remainDataSize(250), 750);
}

TEST_F(WavetrainCacheFileTest, AddressesDifferingAfterHashShareOneName)
{
    // The name is the upper-case MD5 of the address without "&hash=" and what follows it, so a and
    // b share a file while c, with another id, does not.
    auto a = WavetrainCacheFile::cacheFileWithURL(QUrl(QStringLiteral("http://h/r.mp3?id=1&hash=aaa")));
    auto b = WavetrainCacheFile::cacheFileWithURL(QUrl(QStringLiteral("http://h/r.mp3?id=1&hash=bbb")));
    auto c = WavetrainCacheFile::cacheFileWithURL(QUrl(QStringLiteral("http://h/r.mp3?id=2&hash=aaa")));
    EXPECT_EQ(a->cacheName(), b->cacheName());
    EXPECT_NE(a->cacheName(), c->cacheName());
    EXPECT_EQ(a->cacheName(), ZetKit::getMD5(QStringLiteral("http://h/r.mp3?id=1")));
    EXPECT_EQ(a->cacheName().size(), 32);
    EXPECT_EQ(a->cacheName(), a->cacheName().toUpper());
}

TEST_F(WavetrainCacheFileTest, GivesUpAtTheFifthErrorInARowAndCallsBackEveryTime)
{
    auto f = file(1000);
    QObject target;
    int calls = 0;
    for (int i = 1; i <= 5; ++i) {
        f->setDownFinishAction(&target, [&](const std::shared_ptr<void>&) { ++calls; });
        // Setting StateGivenUp counts as one error. The first four fall back to idle, to be tried
        // again, and the fifth stays.
        f->setState(WavetrainCacheFile::StateGivenUp);
        EXPECT_EQ(f->state(), i < 5 ? WavetrainCacheFile::StateIdle : WavetrainCacheFile::StateGivenUp);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 5);
    f->resetError();
    EXPECT_EQ(f->errorCount(), 0);
    EXPECT_EQ(f->state(), WavetrainCacheFile::StateIdle);
}

TEST_F(WavetrainCacheFileTest, MusicLibraryAndUnreadableLocalFilesGiveNoCacheFile)
{
    EXPECT_FALSE(WavetrainCacheFile::cacheFileWithURL(QUrl(QStringLiteral("ipod-library://item/item.mp3?id=1"))));
    EXPECT_FALSE(WavetrainCacheFile::cacheFileWithURL(QUrl::fromLocalFile(m_home.filePath(QStringLiteral("none.mp3")))));
}

} // namespace
