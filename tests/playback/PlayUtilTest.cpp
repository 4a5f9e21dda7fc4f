/*
 * Follows the player from the start of a tone to its end: previews streamed from the test server,
 * lookups cancelled halfway, repeated tries after bad answers, and playing from cached or
 * downloaded files. Sound goes to a null device, and the tests run the event loop until the
 * listening page has recorded the event they wait for. The player is static state and is reset
 * around each test. The server is shared, so requests are counted from a mark taken at set-up. The
 * last test covers only the registry of delegates.
 */
#include "tests/playback/DownloadsFixture.h"

#include "platform/audio/NullAudioSink.h"
#include "playback/DelegateDictionary.h"
#include "playback/PlayUtil.h"
#include "playback/TrackUrlManager.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A list page listening to the player.
class PlayerRecorder : public PlayerDelegate
{
public:
    void OnPlay(const TrackInfoPtr&) override { events << QStringLiteral("play"); }
    void OnEnd(const TrackInfoPtr&) override { events << QStringLiteral("end"); }
    void OnPlayFinished(const TrackInfoPtr&) override { events << QStringLiteral("finished"); }
    void OnPlayFail(const TrackInfoPtr&) override { events << QStringLiteral("fail"); }
    void OnUpdateProgress_currentValue(double duration, double current) override
    {
        progress << qMakePair(duration, current);
    }
    QStringList events;
    QList<QPair<double, double>> progress;
};

class PlayUtilTest : public DownloadsFixture
{
public:
    void SetUp() override
    {
        DownloadsFixture::SetUp();
        qputenv("RC_AUDIO_DEVICE", "null");
        // The default speed is static and one test changes it to 1, which is real time, so it is
        // set anew for each test.
        plat::NullAudioSink::setDefaultSpeed(0);
        PlayUtil::resetForTesting();
        PlayUtil::addDelegate_forMode(&page, QStringLiteral("page"));
        logBase = server->requestLog().size();
    }
    void TearDown() override
    {
        // The player is reset first, while the page and what the base fixture provides are still
        // there.
        PlayUtil::resetForTesting();
        DownloadsFixture::TearDown();
    }

    // Requests of this test only: the server serves the whole suite.
    int requestsFor(const QString& path) const
    {
        // Drops the entries logged before this test, then counts those that contain the path
        // anywhere. A shorter path therefore matches more: "/audio/1025" also counts
        // "/audio/1025.mp3".
        return int(server->requestLog().mid(logBase).filter(path).size());
    }

    static TrackInfoPtr tone(qint64 id)
    {
        auto track = std::make_shared<TrackInfo>();
        track->trkID = id;
        track->trkName = QStringLiteral("试听");
        return track;
    }

    PlayerRecorder page;
    qsizetype logBase = 0;
};

} // namespace

TEST_F(PlayUtilTest, APreviewStreamsToItsEndThroughTheNullDevice)
{
    const TrackInfoPtr track = tone(1020);
    PlayUtil::play_url_data(track);
    // The start is reported inside the call itself, before the address lookup is answered and
    // before any event is processed.
    EXPECT_EQ(page.events, QStringList{QStringLiteral("play")});
    EXPECT_TRUE(PlayUtil::isLookupPending());
    ASSERT_TRUE(test::waitUntil([&] { return page.events.size() > 1; }, 60000));

    EXPECT_EQ(page.events, (QStringList{QStringLiteral("play"), QStringLiteral("finished")}));
    // Reaching the end keeps both the streamer and the track. Only stop() drops them, and only
    // then is "end" reported.
    EXPECT_TRUE(PlayUtil::hasStreamer());
    EXPECT_EQ(PlayUtil::getTrack(), track);
    EXPECT_EQ(requestsFor(QStringLiteral("/audio/1020.mp3")), 1);
    // Notices of the run that arrive after its end tell of no second end.
    QCoreApplication::processEvents();
    EXPECT_EQ(page.events.size(), 2);
    PlayUtil::stop();
    EXPECT_EQ(page.events.last(), QStringLiteral("end"));
    EXPECT_EQ(PlayUtil::getTrackID(), -1);
    EXPECT_FALSE(PlayUtil::hasStreamer());
}

TEST_F(PlayUtilTest, ProgressIsReportedWhilePlaying)
{
    // In real time the tone plays for many seconds: the progress comes long before its end.
    plat::NullAudioSink::setDefaultSpeed(1);
    PlayUtil::play_url_data(tone(1022));
    ASSERT_TRUE(test::waitUntil([&] { return page.progress.size() > 2; }, 60000));
    for (const auto& [duration, current] : page.progress) {
        // Together the two bounds also rule out a report with a duration of zero.
        EXPECT_GE(current, 0.001);
        EXPECT_LE(current, duration);
    }
    EXPECT_EQ(page.events, QStringList{QStringLiteral("play")});
    PlayUtil::stop();
}

TEST_F(PlayUtilTest, StoppingAPreviewDuringItsLookupStartsNothingLater)
{
    const TrackInfoPtr track = tone(1021);
    PlayUtil::play_url_data(track);
    ASSERT_TRUE(PlayUtil::isLookupPending());
    PlayUtil::stop();
    EXPECT_FALSE(PlayUtil::isLookupPending());

    // Another client's lookup of the same tone comes back: by then the
    // cancelled one would have too.
    TrackUrlManager other;
    QObject target;
    bool answered = false;
    // A separate record with the same id: the answer is stored in this one, so the list of
    // addresses in the stopped track stays empty unless its own lookup went on.
    auto probe = tone(1021);
    other.doGetTrackUrl_target_action_type(probe, plat::Action(&target, [&] { answered = true; }),
                                           TrackUrlManager::RequestPlay);
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    QCoreApplication::processEvents();

    EXPECT_FALSE(PlayUtil::hasStreamer());
    EXPECT_TRUE(track->arrayTrackFileUrl.isEmpty());
    EXPECT_EQ(requestsFor(QStringLiteral("/audio/1021.mp3")), 0);
    EXPECT_EQ(page.events, (QStringList{QStringLiteral("play"), QStringLiteral("end")}));
}

TEST_F(PlayUtilTest, StartingAnotherPreviewCancelsTheFirstLookup)
{
    const TrackInfoPtr first = tone(1022);
    const TrackInfoPtr second = tone(1023);
    PlayUtil::play_url_data(first);
    // No event is processed between the two calls, so the first lookup is still unanswered when
    // the second one starts.
    PlayUtil::play_url_data(second);
    ASSERT_TRUE(test::waitUntil([&] { return page.events.contains(QStringLiteral("finished")); }, 60000));
    EXPECT_TRUE(first->arrayTrackFileUrl.isEmpty());
    EXPECT_EQ(requestsFor(QStringLiteral("/audio/1022.mp3")), 0);
    EXPECT_EQ(requestsFor(QStringLiteral("/audio/1023.mp3")), 1);
}

TEST_F(PlayUtilTest, AnAnswerThatIsNoAudioGivesUpAfterFiveTriesWithANotice)
{
    struct Case { const char* fault; qint64 id; };
    for (const Case& c : {Case{"html-404", 1024}, Case{"wrong-content-type", 1025}}) {
        SCOPED_TRACE(c.fault);
        // The fault stays on through all the tries and is switched off at the end of the round,
        // because the server goes on serving other tests.
        setFault(QString::fromLatin1(c.fault), QStringLiteral("1"));
        // Without this the second round would find the notice of the first and stop waiting at
        // once.
        toasts.notices.clear();
        PlayUtil::play_url_data(tone(c.id));
        ASSERT_TRUE(test::waitUntil([&] { return toasts.notices.contains(QStringLiteral("歌曲播放失败")); }, 60000));
        // Five requests in all, the first try included.
        EXPECT_EQ(requestsFor(QStringLiteral("/audio/%1.mp3").arg(c.id)), 5);
        PlayUtil::stop();
        setFault(QString::fromLatin1(c.fault), QStringLiteral("0"));
    }
}

TEST_F(PlayUtilTest, APersonalRingBackToneIsFetchedOnceAndThenPlaysFromItsCache)
{
    const QString url = audioUrl(1024);
    auto track = toneWithDownload(1024, url);
    track->arrayTrackFileUrl = {fileUrl(url, 1)};
    track->isPersonalCRBT = true;
    const QString cache = PlayUtil::getCrbtCacheFilePath(track);
    ASSERT_FALSE(cache.isEmpty());

    PlayUtil::play_url_data(track);
    ASSERT_TRUE(test::waitUntil([&] { return page.events.contains(QStringLiteral("finished")); }, 60000));
    EXPECT_FALSE(page.events.contains(QStringLiteral("fail")));
    EXPECT_EQ(readFile(cache), httpGet(url).second);
    // Counted after httpGet(), whose own request for the file may be in the log too. A count taken
    // earlier could differ from the one after the second run even if the player fetched nothing.
    const int fetched = requestsFor(QStringLiteral("/audio/1024.mp3"));
    EXPECT_GE(fetched, 1);

    PlayUtil::stop();
    // Removes the first "finished", or the wait below would end before the second run has played.
    page.events.clear();
    PlayUtil::play_url_data(track);
    EXPECT_TRUE(PlayUtil::hasFilePlayer());
    ASSERT_TRUE(test::waitUntil([&] { return page.events.contains(QStringLiteral("finished")); }, 60000));
    EXPECT_EQ(requestsFor(QStringLiteral("/audio/1024.mp3")), fetched);
    EXPECT_EQ(toasts.loadingShown, 1); // only the fetch buffered
}

TEST_F(PlayUtilTest, ADownloadedToneIsPlayedFromItsFile)
{
    const TrackInfoPtr track = toneWithDownload(1025, audioUrl(1025));
    DownList::instance()->doAddDownItem(track);
    // A failed download ends the wait as well, so the test does not sit through the whole timeout;
    // the checks below then show the failure.
    ASSERT_TRUE(waitForStatus(track, {TrackInfo::DownFinished, TrackInfo::DownFailed}));
    const int before = requestsFor(QStringLiteral("/audio/1025"));

    PlayUtil::play_url_data(track);
    EXPECT_TRUE(PlayUtil::hasFilePlayer());
    EXPECT_EQ(PlayUtil::instance()->cacheFileName(), DownUtil::getTrkFilePath(track));
    ASSERT_TRUE(test::waitUntil([&] { return page.events.contains(QStringLiteral("finished")); }, 60000));
    EXPECT_EQ(requestsFor(QStringLiteral("/audio/1025")), before);
}

TEST_F(PlayUtilTest, AMissingLocalFileStopsWithANotice)
{
    PlayUtil::playFile(home->path() + QStringLiteral("/gone.m4r"));
    // The notice is there as soon as the call returns, so no waiting is needed.
    EXPECT_EQ(toasts.notices, QStringList{QStringLiteral("播放失败")});
    EXPECT_EQ(PlayUtil::getTrackID(), -1);
    EXPECT_FALSE(PlayUtil::hasFilePlayer());
}

TEST_F(PlayUtilTest, SmallCachedFilesCountAsAbsent)
{
    const QString folder = Global::getDocumentFile();
    // The limit is 50 * 1024 = 51200 bytes and the file must be larger: exactly 51200 still counts
    // as absent, one byte more counts.
    for (const auto& [size, counts] : QList<QPair<int, bool>>{{51200, false}, {51201, true}}) {
        const QString name = QStringLiteral("c%1.m4r").arg(size);
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'a'));
        file.close();
        EXPECT_EQ(!PlayUtil::getCachePath_fileName(PlayUtil::Documents, name).isEmpty(), counts) << size;
    }
    EXPECT_TRUE(PlayUtil::getCachePath_fileName(PlayUtil::Documents, QStringLiteral("../../x")).isEmpty());
}

TEST(DelegateDictionaryTest, KeysKeepTheirPlaceAndEntriesMayLeaveDuringAWalk)
{
    DelegateDictionary registry;
    PlayerRecorder a, b, c;
    registry.setObject_forKey(&a, QStringLiteral("one"));
    registry.setObject_forKey(&b, QStringLiteral("two"));
    registry.setObject_forKey(&c, QStringLiteral("one")); // replaces a in first place
    QList<PlayerDelegate*> order;
    // "one" was set again and kept its first place, so c is visited first. That visit removes
    // "two" before its turn, and b is never called. Had "one" moved to the end, b would have come
    // first.
    registry.forEach<PlayerDelegate>([&](PlayerDelegate* d) {
        order << d;
        registry.removeObjectForKey(QStringLiteral("two"));
    });
    EXPECT_EQ(order, (QList<PlayerDelegate*>{&c}));
    registry.removeObjectForKey(QStringLiteral("absent"));
    EXPECT_EQ(registry.count(), 1);
    {
        // Destroyed at the end of the block while still registered. The next walk must pass over
        // the dead entry and visit only c.
        PlayerRecorder gone;
        registry.setObject_forKey(&gone, QStringLiteral("three"));
    }
    order.clear();
    registry.forEach<PlayerDelegate>([&](PlayerDelegate* d) { order << d; });
    EXPECT_EQ(order, (QList<PlayerDelegate*>{&c}));
}
