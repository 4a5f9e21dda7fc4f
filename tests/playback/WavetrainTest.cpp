/*
 * Plays generated tones from the local test server through a real streamer into a null audio
 * device, and checks state, progress and error code. The server's request log shows what the
 * streamer asked for, which is how resuming, starting over and giving up are told apart. Several
 * tests hold an answer at a byte count, wait until the client has read that far, and then release
 * it, so that a drop or a change falls at a known moment. The streamer works on its own thread, so
 * the tests poll with a time limit.
 */
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioStreamParser.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "playback/URLConnWavetrain.h"
#include "playback/Wavetrain.h"
#include "playback/WavetrainCacheFile.h"
#include "playback/ZetURLConnPool.h"
#include "tests/playback/TestAudioServer.h"
#include "tests/playback/TestTones.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WavetrainTest : public ::testing::Test
{
protected:
    // Runs once per suite, so the clips are encoded once and shared. RefusedAnswerTest is a suite
    // of its own and inherits this, so it runs again there.
    static void SetUpTestSuite()
    {
        qputenv("RC_AUDIO_DEVICE", "null");
        s_mp3 = test::mp3Tone(3.0);
        // This clip is long enough for a seek to 15 s. It is empty if encoding failed, which the
        // seek test checks for itself.
        s_m4a = test::m4aTone(20.0);
    }

    void SetUp() override
    {
        plat::Paths::setHome(m_home.path());
        // Real time, so that polling sees the progress of the last moments.
        plat::NullAudioSink::setDefaultSpeed(1);
        ASSERT_FALSE(s_mp3.isEmpty());
    }

    void TearDown() override
    {
        // Speed and home are settings of the whole process, so they are put back for the suites
        // that follow.
        plat::NullAudioSink::setDefaultSpeed(-1);
        plat::Paths::setHome({});
    }

    TestAudioServer::Route audio(const QByteArray& body)
    {
        TestAudioServer::Route route;
        route.body = body;
        return route;
    }

    // Waits for the streamer's thread to end; the highest progress seen.
    double playToEnd(Wavetrain& streamer, int timeoutMs = 20000)
    {
        // The maximum is kept, so it does not matter if progress falls back when playing ends. A
        // timeout is not reported here: the caller sees it in the state or in a progress that is
        // too low.
        double seen = 0;
        test::waitUntil(
            [&] {
                seen = std::max(seen, streamer.progress());
                return streamer.state() == Wavetrain::StateIdle;
            },
            timeoutMs);
        return seen;
    }

    // Whether the streamer's connection has read this much of the answer.
    // Qt sends a request again by itself when its connection closes while it
    // still counts the request as waiting for its answer, which it can after
    // reading the answer's start as the request went out. Body bytes that
    // come after that mark the answer as being read: a drop held until the
    // streamer read this far is the streamer's to handle, and every request
    // the server sees is the streamer's own.
    bool hasRead(const Wavetrain& streamer, qint64 bytes)
    {
        return test::waitUntil([&] {
            // Both the cache file and its connection can be null at this point, which counts as
            // nothing read yet.
            const auto cache = streamer.cacheFile();
            const auto conn = cache ? cache->urlConn() : nullptr;
            return conn != nullptr && conn->bufferLength() >= bytes;
        });
    }

    // All the ranges asked for on path, for failure messages.
    std::string rangesAskedFor(const QString& path) const
    {
        // A request without a range shows as "[] ", so a resumed download reads like "[]
        // [bytes=5000-23999] ".
        std::string ranges;
        for (const auto& request : m_server.requests(path))
            ranges += "[" + request.range.toStdString() + "] ";
        return ranges;
    }

    static QByteArray s_mp3;
    static QByteArray s_m4a;
    QTemporaryDir m_home;
    // A new server for each test means an empty request log, zero byte counts and holds that are
    // not yet released. As a fixture member it outlives the streamers, which are locals of the
    // test bodies.
    TestAudioServer m_server;
};

QByteArray WavetrainTest::s_mp3;
QByteArray WavetrainTest::s_m4a;

TEST_F(WavetrainTest, PlaysWhileTheFileArrivesAndEndsCleanly)
{
    auto route = audio(s_mp3);
    // Half the file stays back until release(), so reaching StatePlaying before that proves that
    // playing does not wait for the whole file.
    route.holdAfter = s_mp3.size() / 2;
    m_server.setRoute(QStringLiteral("/tone.mp3"), route);
    Wavetrain streamer(m_server.url(QStringLiteral("/tone.mp3")));
    int notifications = 0;
    QObject observer;
    plat::NotificationCenter::defaultCenter()->addObserver(
        &observer, Wavetrain::WTStatusChangedNotification, &streamer, [&](const plat::Notification&) { ++notifications; });
    streamer.start();

    ASSERT_TRUE(test::waitUntil([&] { return streamer.state() == Wavetrain::StatePlaying; }));
    EXPECT_LT(m_server.bytesSent(QStringLiteral("/tone.mp3")), s_mp3.size());
    m_server.release();

    const double progress = playToEnd(streamer);
    EXPECT_EQ(streamer.state(), Wavetrain::StateIdle);
    EXPECT_EQ(streamer.errorCode(), 0);
    EXPECT_NEAR(progress, 3.0, 0.3);
    const auto requests = m_server.requests(QStringLiteral("/tone.mp3"));
    // A single request without a range shows that the file came in one go, with no retry.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].range.isEmpty());
    EXPECT_EQ(requests[0].acceptEncoding, "identity");
    // Lets notifications that are still queued reach the observer before they are counted.
    QCoreApplication::processEvents();
    EXPECT_GT(notifications, 3);
}

TEST_F(WavetrainTest, DroppedConnectionResumesWithOneRangeRequestForTheRest)
{
    auto route = audio(s_mp3);
    route.dropAfter = 5000;
    route.dropTimes = 1;
    // The hold lies before the drop: the server sends 4000 bytes and waits, then after release()
    // sends 1000 more and cuts the connection at 5000.
    route.holdAfter = 4000;
    m_server.setRoute(QStringLiteral("/drop.mp3"), route);
    Wavetrain streamer(m_server.url(QStringLiteral("/drop.mp3")));
    streamer.start();
    ASSERT_TRUE(hasRead(streamer, 4000));
    m_server.release();
    const double progress = playToEnd(streamer);

    EXPECT_EQ(streamer.errorCode(), 0);
    EXPECT_NEAR(progress, 3.0, 0.3);
    const auto requests = m_server.requests(QStringLiteral("/drop.mp3"));
    const std::string ranges = rangesAskedFor(QStringLiteral("/drop.mp3"));
    ASSERT_EQ(requests.size(), 2) << ranges;
    EXPECT_TRUE(requests[0].range.isEmpty()) << ranges;
    // Bytes 0-4999 were kept, so the second request starts at 5000 and ends at the last byte of
    // the file.
    EXPECT_EQ(requests[1].range, "bytes=5000-" + QByteArray::number(s_mp3.size() - 1)) << ranges;
}

struct RefusedCase
{
    // Becomes the last part of the test's name through the generator given to
    // INSTANTIATE_TEST_SUITE_P, so it may hold only characters that are valid there.
    const char* name;
    int status;
    const char* contentType;
};

class RefusedAnswerTest : public WavetrainTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// An HTML page with status 200 has to be refused for its content type alone, while the other case
// is a plain 404. Either way the streamer asks five times and then ends with error code 1.
TEST_P(RefusedAnswerTest, GivesUpAfterFiveTriesWithANetworkError)
{
    auto route = audio("<html><body>sorry</body></html>");
    route.status = GetParam().status;
    route.contentType = GetParam().contentType;
    m_server.setRoute(QStringLiteral("/bad"), route);
    Wavetrain streamer(m_server.url(QStringLiteral("/bad")));
    streamer.start();
    playToEnd(streamer);

    EXPECT_EQ(streamer.state(), Wavetrain::StateIdle);
    EXPECT_EQ(streamer.errorCode(), 1);
    EXPECT_EQ(m_server.requests(QStringLiteral("/bad")).size(), 5);
}

INSTANTIATE_TEST_SUITE_P(Answers, RefusedAnswerTest,
                         ::testing::Values(RefusedCase{"html", 200, "text/html"},
                                           RefusedCase{"missing", 404, "text/html"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WavetrainTest, ChangedLastModifiedStartsTheFileOver)
{
    // The first answer waits before the drop until the file has changed:
    // the streamer asks again on its own soon after a drop.
    auto route = audio(s_mp3);
    route.dropAfter = 4000;
    route.dropTimes = 1;
    route.holdAfter = 3000;
    m_server.setRoute(QStringLiteral("/changed.mp3"), route);
    Wavetrain streamer(m_server.url(QStringLiteral("/changed.mp3")));
    streamer.start();
    ASSERT_TRUE(hasRead(streamer, 3000));
    // Has to come after the first answer's header went out with the old date and before the
    // release that leads to the drop. The second request then meets the new date.
    m_server.setLastModified(QStringLiteral("/changed.mp3"), "Thu, 22 Oct 2015 07:28:00 GMT");
    m_server.release();
    playToEnd(streamer);

    EXPECT_EQ(streamer.errorCode(), 0);
    const auto requests = m_server.requests(QStringLiteral("/changed.mp3"));
    const std::string ranges = rangesAskedFor(QStringLiteral("/changed.mp3"));
    // The first answer breaks off at 4000, the second request asks for the rest and finds a
    // changed file, and the third fetches everything again without a range.
    ASSERT_EQ(requests.size(), 3) << ranges;
    EXPECT_TRUE(requests[0].range.isEmpty()) << ranges;
    EXPECT_EQ(requests[1].range, "bytes=4000-" + QByteArray::number(s_mp3.size() - 1)) << ranges;
    EXPECT_TRUE(requests[2].range.isEmpty()) << ranges; // the whole file again
}

// The same change as in the test before, seen from the cache file without a streamer, so each
// attempt is started by hand and its effect can be checked in between.
TEST_F(WavetrainTest, ChangedLastModifiedEmptiesTheCacheFile)
{
    auto route = audio(s_mp3);
    route.dropAfter = 4000;
    route.dropTimes = 1;
    m_server.setRoute(QStringLiteral("/reset.mp3"), route);
    auto cache = WavetrainCacheFile::cacheFileWithURL(m_server.url(QStringLiteral("/reset.mp3")));
    cache->startWorkWithPosition_isRestart(0, true);
    // Waits for the drop to be counted as an error and for the work to end before the file is
    // started again. The 4000 bytes received so far stay in it.
    ASSERT_TRUE(test::waitUntil([&] { return cache->state() == WavetrainCacheFile::StateIdle && !cache->isWorkExecuting() && cache->errorCount() == 1; }));
    EXPECT_EQ(cache->currentSize(), 4000);
    m_server.setLastModified(QStringLiteral("/reset.mp3"), "Thu, 22 Oct 2015 07:28:00 GMT");
    cache->startWorkWithPosition_isRestart(0, false);
    // The changed date counts as the second error and empties the file: no size, no segments and
    // no date are left of the old version.
    ASSERT_TRUE(test::waitUntil([&] { return cache->errorCount() == 2; }));
    EXPECT_FALSE(cache->isInitialized());
    EXPECT_TRUE(cache->segments().isEmpty());
    EXPECT_FALSE(cache->lastModified().isValid());
    // The one drop is used up and the file is empty, so this attempt brings in the whole body
    // under the new date.
    cache->startWorkWithPosition_isRestart(0, false);
    ASSERT_TRUE(test::waitUntil([&] { return cache->isFinished(); }));
    EXPECT_EQ(cache->dataWithPosition_Length(0, s_mp3.size()), s_mp3);
}

TEST_F(WavetrainTest, WholeFileAnswerToARangeRequestFillsTheMissingPart)
{
    auto route = audio(s_mp3);
    route.dropAfter = 6000;
    route.dropTimes = 1;
    route.holdAfter = 5000;
    // The second request still carries a range, but the server answers it with 200 and the body
    // from byte 0.
    route.ignoreRange = true;
    m_server.setRoute(QStringLiteral("/norange.mp3"), route);
    Wavetrain streamer(m_server.url(QStringLiteral("/norange.mp3")));
    streamer.start();
    ASSERT_TRUE(hasRead(streamer, 5000));
    m_server.release();
    const double progress = playToEnd(streamer);

    EXPECT_EQ(streamer.errorCode(), 0);
    EXPECT_NEAR(progress, 3.0, 0.3);
    const auto requests = m_server.requests(QStringLiteral("/norange.mp3"));
    const std::string ranges = rangesAskedFor(QStringLiteral("/norange.mp3"));
    ASSERT_EQ(requests.size(), 2) << ranges;
    EXPECT_FALSE(requests[1].range.isEmpty()) << ranges;
    // 6000 bytes before the drop plus one complete body prove that the second answer really was
    // the whole file. For a clip of 24000 bytes that makes 30000.
    EXPECT_EQ(m_server.bytesSent(QStringLiteral("/norange.mp3")), 6000 + s_mp3.size()) << ranges;
}

TEST_F(WavetrainTest, SeekMovesTheProgressThere)
{
    ASSERT_FALSE(s_m4a.isEmpty());
    plat::NullAudioSink::setDefaultSpeed(1);
    auto route = audio(s_m4a);
    route.contentType = "audio/mp4";
    m_server.setRoute(QStringLiteral("/tone.m4a"), route);
    Wavetrain streamer(m_server.url(QStringLiteral("/tone.m4a")));
    streamer.start();
    ASSERT_TRUE(test::waitUntil([&] { return streamer.state() == Wavetrain::StatePlaying; }));
    EXPECT_NEAR(streamer.duration(), 20.0, 2.5); // estimated from the first packets
    // Playing has just begun, so a progress of 15 s further down cannot have been there before the
    // seek.
    EXPECT_LT(streamer.progress(), 2.0);

    // Played in real time, 15 s are out of reach of the wait: only the seek
    // gets there.
    // Past the requested time, so the queue really plays from there.
    streamer.seekToTime(15.0);
    ASSERT_TRUE(test::waitUntil([&] { return streamer.progress() >= 15.2; }));
    // The upper bound catches a seek that lands too far on. Together with the wait above it puts
    // progress between 15.2 and 16 s.
    EXPECT_LT(streamer.progress(), 16.0);
    EXPECT_EQ(streamer.state(), Wavetrain::StatePlaying);
    streamer.stop();
    EXPECT_EQ(streamer.state(), Wavetrain::StateIdle);
    EXPECT_EQ(streamer.errorCode(), 0);
}

TEST_F(WavetrainTest, LocalFilePlaysThroughTheAssetReader)
{
    const QString path = m_home.filePath(QStringLiteral("local.mp3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(s_mp3);
    // Closing writes out the buffered bytes, so the streamer finds the complete file when it opens
    // the path.
    file.close();
    Wavetrain streamer(QUrl::fromLocalFile(path));
    ASSERT_TRUE(streamer.cacheFile());
    EXPECT_EQ(streamer.cacheFile()->urlType(), WavetrainCacheFile::UrlTypeAsset);
    streamer.start();
    const double progress = playToEnd(streamer);
    EXPECT_EQ(streamer.errorCode(), 0);
    EXPECT_NEAR(progress, 3.0, 0.3);
}

TEST_F(WavetrainTest, StopWhileLoadingStartsNothingLater)
{
    // Five slow downloads fill the shared pool, so the stream's download waits.
    TestAudioServer::Route held = audio(QByteArray(5000, 'x'));
    // Each path gets its own copy of the route, so all five downloads stop after 10 bytes and keep
    // their place in the pool.
    held.holdAfter = 10;
    auto pool = ZetURLConnPool::sharedPool();
    std::vector<std::shared_ptr<WavetrainCacheFile>> blockers;
    for (int i = 0; i < 5; ++i) {
        const QString path = QStringLiteral("/block%1").arg(i);
        m_server.setRoute(path, held);
        blockers.push_back(WavetrainCacheFile::cacheFileWithURL(m_server.url(path)));
        blockers.back()->startWorkWithPosition_isRestart(0, true);
    }
    // The stream may start only when all five requests have reached the server, or it could take a
    // place in the pool before one of them.
    ASSERT_TRUE(test::waitUntil([&] {
        int seen = 0;
        for (int i = 0; i < 5; ++i)
            seen += int(m_server.requests(QStringLiteral("/block%1").arg(i)).size());
        return seen == 5;
    }));
    m_server.setRoute(QStringLiteral("/late.mp3"), audio(s_mp3));
    Wavetrain streamer(m_server.url(QStringLiteral("/late.mp3")));
    streamer.start();
    // The count includes the download that is still waiting: five blockers and the stream's own
    // make six.
    ASSERT_TRUE(test::waitUntil([&] { return pool->runningCount() == 6; }));
    EXPECT_TRUE(streamer.isWaiting());

    streamer.stop();
    EXPECT_EQ(streamer.state(), Wavetrain::StateIdle);
    EXPECT_EQ(streamer.stopReason(), Wavetrain::StopUser);
    m_server.release();
    // Once released, the blockers finish and free their places. A count of zero means the stopped
    // stream's download has gone too, and the empty request log shows that it never reached the
    // server.
    ASSERT_TRUE(test::waitUntil([&] { return pool->runningCount() == 0; }));
    EXPECT_TRUE(m_server.requests(QStringLiteral("/late.mp3")).isEmpty());
    for (const auto& b : blockers)
        EXPECT_TRUE(b->isFinished());
}

TEST_F(WavetrainTest, InterruptionPausesAndResumesOnlyWhatItPaused)
{
    plat::NullAudioSink::setDefaultSpeed(1);
    m_server.setRoute(QStringLiteral("/int.mp3"), audio(s_mp3));
    Wavetrain playing(m_server.url(QStringLiteral("/int.mp3")));
    playing.start();
    ASSERT_TRUE(test::waitUntil([&] { return playing.state() == Wavetrain::StatePlaying; }));

    // The state is checked with no wait in between, so the streamer has to pause and resume before
    // fireInterruption() returns.
    plat::AudioSession::instance()->fireInterruption(true);
    EXPECT_EQ(playing.state(), Wavetrain::StatePaused);
    plat::AudioSession::instance()->fireInterruption(false);
    EXPECT_EQ(playing.state(), Wavetrain::StatePlaying);

    playing.pause(); // the user's pause survives an interruption
    plat::AudioSession::instance()->fireInterruption(true);
    plat::AudioSession::instance()->fireInterruption(false);
    // The end of an interruption must not start a stream that was already paused when the
    // interruption began.
    EXPECT_EQ(playing.state(), Wavetrain::StatePaused);
    playing.stop();
    EXPECT_EQ(playing.state(), Wavetrain::StateIdle);
}

TEST(WavetrainTables, HintsAndErrorTexts)
{
    using P = plat::AudioStreamParser;
    // Extensions map to a type hint for the parser. The unknown "ogg" and the upper-case "MP3"
    // both give adts, while an empty extension gives 0, meaning no hint.
    EXPECT_EQ(Wavetrain::hintForFileExtension(QStringLiteral("m4r")), P::typeCode("m4af"));
    EXPECT_EQ(Wavetrain::hintForFileExtension(QStringLiteral("wma")), P::typeCode("MPG3"));
    EXPECT_EQ(Wavetrain::hintForFileExtension(QStringLiteral("ogg")), P::typeCode("adts"));
    EXPECT_EQ(Wavetrain::hintForFileExtension(QStringLiteral("MP3")), P::typeCode("adts"));
    EXPECT_EQ(Wavetrain::hintForFileExtension(QString()), 0u);
    EXPECT_EQ(Wavetrain::stringForErrorCode(7), QStringLiteral("No audio data found."));
    EXPECT_EQ(Wavetrain::stringForErrorCode(22), QStringLiteral("Audio playback failed"));
}

} // namespace
