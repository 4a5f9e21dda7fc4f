/*
 * Drives DownUtil and DownList through real HTTP transfers and checks the notices, toasts, track
 * status and files they leave. Most transfers run against the ringserver of DownloadsFixture,
 * whose faults slow, cut or spoil replies; RawHttpServer supplies fixed responses for further
 * failure cases. Tests start a transfer and then wait on a condition with a time limit, because
 * results arrive after the starting call returns. Later tests cover the saved list, a process
 * killed in mid-transfer, and the file names made from tone names. The killed process is this same
 * program, run again with a filter that selects one disabled test.
 */
#include "tests/playback/DownloadsFixture.h"
#include "tests/playback/RawHttpServer.h"

#include "platform/Delivery.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "tests/support/EndsWithTestProgram.h"
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

namespace {

// Keeps the downloader's own reports.
class ReportRecorder : public DownUtilDelegate
{
public:
    void downUtilDataDownloadStared() override { ++started; }
    void downUtilDataDownloadFinished() override { ++finished; }
    void downUtilDataDownloadFailed(const QString& message) override { failures << message; }
    void downUtilDataReceiveingData_total(double received, double total) override
    {
        progress << qMakePair(received, total);
    }
    int started = 0;
    int finished = 0;
    QStringList failures;
    QList<QPair<double, double>> progress;
};

} // namespace

using DownloadTest = DownloadsFixture;

TEST_F(DownloadTest, FileIsWhatTheServerSentAndProgressComesInWholeKilobytes)
{
    setFault(QStringLiteral("throttle"), QStringLiteral("200000"));
    const QString url = audioUrl(1003);
    // The reference bytes come from a plain GET of the same address, so the test does not depend
    // on what the server generates for a tone.
    const QByteArray expected = httpGet(url).second;
    ASSERT_GT(expected.size(), 4096);

    ReportRecorder reports;
    DownUtil::instance()->setDelegate(&reports);
    const TrackInfoPtr track = toneWithDownload(1003, url);
    DownUtil::instance()->doStartDownload(track);
    // Waiting for either outcome lets a failed download end the wait at once and show its message
    // below, instead of running into the time limit.
    ASSERT_TRUE(test::waitUntil([&] { return reports.finished + reports.failures.size() > 0; }, 30000));

    EXPECT_TRUE(reports.failures.isEmpty()) << reports.failures.join(u',').toStdString();
    EXPECT_EQ(reports.started, 1);
    EXPECT_EQ(readFile(DownUtil::getTrkFilePath(track)), expected);
    ASSERT_GT(reports.progress.size(), 1);
    // Starting below zero lets a first report of 0 kilobytes pass the ordering check.
    double last = -1;
    for (const auto& [received, total] : reports.progress) {
        EXPECT_EQ(received, std::floor(received));
        // The division is on integers and comes before the conversion, so the total is rounded
        // down: 5000 bytes would be reported as 4.
        EXPECT_EQ(total, double(expected.size() / 1024));
        EXPECT_GE(received, last);
        last = received;
    }
    EXPECT_EQ(last, double(expected.size() / 1024));
}

TEST_F(DownloadTest, ObserversFollowASingleDownloadToTheEnd)
{
    setFault(QStringLiteral("throttle"), QStringLiteral("200000"));
    const QString url = audioUrl(1004);
    const qint64 size = httpGet(url).second.size();
    DownListRecorder page;
    DownList::instance()->addDelegate_forMode(&page, QStringLiteral("page-1"));
    const TrackInfoPtr track = toneWithDownload(1004, url);

    DownList::instance()->doAddDownItem(track);
    // The status has already changed when the call returns, but the observer has heard nothing
    // yet; its first notice comes during the wait.
    EXPECT_EQ(track->downloadStatus, TrackInfo::DownLoading);
    EXPECT_TRUE(page.states.isEmpty());
    ASSERT_TRUE(waitForStatus(track, {TrackInfo::DownFinished, TrackInfo::DownFailed}));

    EXPECT_EQ(track->downloadStatus, TrackInfo::DownFinished);
    EXPECT_EQ(qint64(track->trkSize), size);
    EXPECT_TRUE(DownList::instance()->isDownload(track));
    // The least that can pass is a start, one progress notice and the finish.
    ASSERT_GE(page.states.size(), 3);
    EXPECT_EQ(page.states.first().first, TrackInfo::DownLoading); // started
    EXPECT_EQ(page.states.last().first, TrackInfo::DownFinished);
    float previous = 0;
    // The first and last notices are left out, so the loop sees only those between start and
    // finish. Their progress may repeat but must not fall.
    for (int i = 1; i + 1 < page.states.size(); ++i) {
        EXPECT_EQ(page.states[i].first, TrackInfo::DownLoading);
        EXPECT_GE(page.states[i].second, previous);
        previous = page.states[i].second;
    }
    // Full progress is announced while the status is still DownLoading, before the finishing
    // notice.
    EXPECT_FLOAT_EQ(previous, 1.0f);
    EXPECT_EQ(plat::UserDefaults::stringValue(Global::kShowHelpViewKey), QStringLiteral("1"));
}

TEST_F(DownloadTest, AnObserverThatLeavesDuringANoticeDoesNotStopTheOthers)
{
    DownListRecorder first, second;
    // The observer removes itself from inside its own notice, while the second one still has to be
    // told. It must get that single notice and no more.
    first.onChange = [] { DownList::instance()->removeDelegateForMode(QStringLiteral("first")); };
    DownList::instance()->addDelegate_forMode(&first, QStringLiteral("first"));
    DownList::instance()->addDelegate_forMode(&second, QStringLiteral("second"));
    const TrackInfoPtr track = toneWithDownload(1005, audioUrl(1005));
    DownList::instance()->doAddDownItem(track);
    ASSERT_TRUE(waitForStatus(track, {TrackInfo::DownFinished, TrackInfo::DownFailed}));
    EXPECT_EQ(first.states.size(), 1);
    EXPECT_GE(second.states.size(), 2);
    EXPECT_EQ(second.states.last().first, TrackInfo::DownFinished);
}

// Every notice reaches an observer that is an object through the delivery,
// which runs it as the step of the page the observer belongs to.
TEST_F(DownloadTest, ObserversHearThroughTheDeliveryToTheirObject)
{
    // Being a QObject as well as a delegate gives the observer an identity that the hook below can
    // compare with the target of each delivery.
    struct ObjectObserver : QObject, DownListRecorder
    {
    };
    ObjectObserver page;
    QObject* delivering = nullptr;
    plat::Delivery::setHook([&](QObject* to, const plat::Delivery::Call& call) {
        // The previous target is put back after the call, so a delivery nested in another does not
        // leave the wrong target behind for the rest of the outer one.
        QObject* const outer = std::exchange(delivering, to);
        call();
        delivering = outer;
    });
    // The hook refers to local variables, so it must be removed before they go. The guard does
    // this on an early return from an ASSERT too.
    const auto unhook = qScopeGuard([] { plat::Delivery::setHook({}); });
    int outside = 0;
    // Counts the notices that arrive while the hook is not delivering to this page.
    page.onChange = [&] { outside += delivering == &page ? 0 : 1; };
    DownList::instance()->addDelegate_forMode(&page, QStringLiteral("page"));
    const TrackInfoPtr track = toneWithDownload(1006, audioUrl(1006));
    DownList::instance()->doAddDownItem(track);
    ASSERT_TRUE(waitForStatus(track, {TrackInfo::DownFinished, TrackInfo::DownFailed}));
    ASSERT_FALSE(page.states.isEmpty());
    EXPECT_EQ(page.states.last().first, TrackInfo::DownFinished);
    EXPECT_EQ(outside, 0) << "of " << page.states.size() << " notices";
}

// A refused file is dropped on its response, while the error Qt reports
// for it is on its way: stopping the reply then must not make Qt report a
// second error. Whether the error comes first is up to the network thread,
// so the refusal is repeated.
TEST_F(DownloadTest, ARefusedFileIsStoppedWithoutASecondError)
{
    const test::LogCapture log;
    auto secondErrors = [] {
        return test::LogCapture::lines().filter(QStringLiteral("this method must only be called once")).size();
    };
    // Only lines added after this point count, so the final check compares with this number and
    // not with zero.
    const qsizetype before = secondErrors();
    ReportRecorder reports;
    DownUtil::instance()->setDelegate(&reports);
    const TrackInfoPtr track = toneWithDownload(1013, server->baseUrl() + QStringLiteral("/audio/99999.mp3"));
    constexpr int kTries = 500;
    for (int i = 1; i <= kTries; ++i) {
        DownUtil::instance()->doStartDownload(track);
        // Each start must add exactly one failure before the next start begins.
        ASSERT_TRUE(test::waitUntil([&] { return reports.failures.size() == i; }, 30000));
    }
    // The last stop has run too.
    DownUtil::instance()->doStartDownload(toneWithDownload(1010, audioUrl(1010)));
    // A failure count above kTries means that this last, valid download failed; the wait then ends
    // early and the next check reports it.
    ASSERT_TRUE(test::waitUntil([&] { return reports.finished == 1 || reports.failures.size() > kTries; }, 30000));
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(secondErrors(), before);
}

// One row of the table below. A non-null fault selects the ringserver and uses faultValue; a null
// fault selects the raw server and uses rawResponse. The message is the one toast the user must
// see.
struct FailureCase
{
    const char* name;
    const char* fault;        // a ringserver fault, or nullptr for the raw server
    const char* faultValue;
    const char* rawResponse;  // what the raw server answers
    const char* message;
};

// TEST_P needs GetParam, which DownloadsFixture lacks because it derives only from the plain Test
// class.
class DownloadFailureTest : public DownloadsFixture, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(DownloadFailureTest, FailsWithTheTextAndLeavesNoFile)
{
    const FailureCase& c = GetParam();
    // Declared outside the branch so that the raw server lives until the end of the test, while
    // the download still needs it.
    std::unique_ptr<RawHttpServer> raw;
    QString url = audioUrl(1006);
    if (c.fault) {
        setFault(QString::fromLatin1(c.fault), QString::fromLatin1(c.faultValue));
    } else {
        raw = std::make_unique<RawHttpServer>(QByteArray(c.rawResponse));
        url = raw->url(QStringLiteral("/tone.mp3"));
    }
    DownListRecorder page;
    DownList::instance()->addDelegate_forMode(&page, QStringLiteral("page"));
    const TrackInfoPtr track = toneWithDownload(1006, url);
    DownList::instance()->doAddDownItem(track);
    ASSERT_TRUE(waitForStatus(track, {TrackInfo::DownFinished, TrackInfo::DownFailed}));

    EXPECT_EQ(track->downloadStatus, TrackInfo::DownFailed);
    // Comparing the whole list also proves that the failure was told once, not just that the text
    // appeared.
    EXPECT_EQ(toasts.notices, QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(page.states.last().first, TrackInfo::DownFailed);
    EXPECT_FALSE(QFileInfo::exists(DownUtil::getTrkFilePath(track)));
    // Nor any temporary file of the transfer.
    EXPECT_EQ(QDir(Global::getDocumentFile()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_FALSE(DownList::instance()->isDownload(track));
}

// A 200 reply is not enough to succeed. NoLength fails for want of a Content-Length, and
// PartialWithoutResume because a 206 came although the download did not resume anything.
// TypeWithParameter shows that audio/mpeg followed by a charset is not accepted as audio/mpeg; it
// gets the same text as WrongContentType. The function at the end names the tests, so each name
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, DownloadFailureTest,
    ::testing::Values(
        FailureCase{"WrongContentType", "wrong-content-type", "1", nullptr, "文件不存在"},
        FailureCase{"DroppedMidBody", "drop-after", "3000", nullptr, "文件下载失败"},
        FailureCase{"NotFoundPage", "html-404", "1", nullptr, "文件下载失败"},
        FailureCase{"NoLength", nullptr, nullptr,
                    "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: close\r\n\r\nsome audio bytes",
                    "文件下载失败"},
        FailureCase{"ServerError", nullptr, nullptr,
                    "HTTP/1.1 500 Internal Server Error\r\nContent-Type: audio/mpeg\r\nContent-Length: 5\r\n"
                    "Connection: close\r\n\r\nerror",
                    "文件下载失败"},
        FailureCase{"PartialWithoutResume", nullptr, nullptr,
                    "HTTP/1.1 206 Partial Content\r\nContent-Type: audio/mpeg\r\nContent-Range: bytes 0-4/10\r\n"
                    "Content-Length: 5\r\nConnection: close\r\n\r\nabcde",
                    "文件下载失败"},
        FailureCase{"TypeWithParameter", nullptr, nullptr,
                    "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg; charset=utf-8\r\nContent-Length: 5\r\n"
                    "Connection: close\r\n\r\nabcde",
                    "文件不存在"}),
    [](const auto& info) { return std::string(info.param.name); });

// The server has no address for the tone: the download fails, and the one
// waiting hears so; the user is told once, by the address lookup.
TEST_F(DownloadTest, AToneWithoutAddressFailsAndIsToldOnce)
{
    DownListRecorder page;
    DownList::instance()->addDelegate_forMode(&page, QStringLiteral("page"));
    // Built by hand because toneWithDownload would fill in an address; with arrayTrackFileUrl left
    // empty the address has to be looked up.
    auto track = std::make_shared<TrackInfo>();
    track->trkID = 99999;
    track->trkName = QStringLiteral("unknown");
    DownList::instance()->doAddDownItem(track);
    ASSERT_TRUE(waitForStatus(track, {TrackInfo::DownFinished, TrackInfo::DownFailed}));
    EXPECT_EQ(track->downloadStatus, TrackInfo::DownFailed);
    ASSERT_FALSE(page.states.isEmpty());
    EXPECT_EQ(page.states.last().first, TrackInfo::DownFailed);
    // The text belongs to the failed lookup. A second toast from the failed download would make
    // the lists differ.
    EXPECT_EQ(toasts.notices, QStringList{QStringLiteral("数据获取失败")});
    EXPECT_FALSE(DownList::instance()->isDownload(track));
}

TEST_F(DownloadTest, ASecondStartCancelsTheFirstTransfer)
{
    // The first transfer is slowed so that it is still running when the second starts; the
    // throttle is lifted before the second so that this one ends quickly.
    setFault(QStringLiteral("throttle"), QStringLiteral("20000"));
    ReportRecorder reports;
    DownUtil::instance()->setDelegate(&reports);
    const TrackInfoPtr first = toneWithDownload(1007, audioUrl(1007));
    DownUtil::instance()->doStartDownload(first);
    // Progress proves that the first transfer is receiving data, so the second start interrupts a
    // live one.
    ASSERT_TRUE(test::waitUntil([&] { return !reports.progress.isEmpty(); }, 30000));
    setFault(QStringLiteral("throttle"), QStringLiteral("0"));
    const TrackInfoPtr second = toneWithDownload(1008, audioUrl(1008));
    DownUtil::instance()->doStartDownload(second);
    // A failure reported for the cancelled transfer would end this wait early with finished still
    // at 0, so the check below also shows that cancelling is silent.
    ASSERT_TRUE(test::waitUntil([&] { return reports.finished + reports.failures.size() > 0; }, 30000));
    EXPECT_EQ(reports.finished, 1);
    EXPECT_FALSE(QFileInfo::exists(DownUtil::getTrkFilePath(first)));
    EXPECT_EQ(readFile(DownUtil::getTrkFilePath(second)), httpGet(audioUrl(1008)).second);
}

TEST_F(DownloadTest, ATransferCutShortKeepsTheToneThatWasThere)
{
    setFault(QStringLiteral("drop-after"), QStringLiteral("3000"));
    ReportRecorder reports;
    DownUtil::instance()->setDelegate(&reports);
    const TrackInfoPtr track = toneWithDownload(1009, audioUrl(1009));
    // The earlier tone lies at the very path the download would write to, so its survival shows
    // that the target is not touched until a transfer is complete.
    QFile old(DownUtil::getTrkFilePath(track));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the tone from before");
    old.close();

    DownUtil::instance()->doStartDownload(track);
    ASSERT_TRUE(test::waitUntil([&] { return reports.finished + reports.failures.size() > 0; }, 30000));
    EXPECT_EQ(reports.failures, QStringList{QStringLiteral("文件下载失败")});
    EXPECT_EQ(readFile(DownUtil::getTrkFilePath(track)), "the tone from before");
    // The old tone must be the only file, so the broken transfer has left no partial file beside
    // it, hidden ones included.
    EXPECT_EQ(QDir(Global::getDocumentFile()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(old).fileName()});
}

namespace {

// The environment variables through which the parent test hands the child its home folder and the
// address.
const char* const kChildHome = "RC_DOWNLOAD_CHILD_HOME";
const char* const kChildUrl = "RC_DOWNLOAD_CHILD_URL";

// Hidden files are listed too, so a temporary file whose name starts with a dot is counted.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// Run only as a child of the test below: a program that starts with the
// given home and, when given an address, downloads from it until killed.
TEST(DownloadChild, DISABLED_StartAndDownload)
{
    // The home has to be set before DownList is first used. With an empty address that first use
    // is all the child does, and the parent then expects the leftover to be gone.
    plat::Paths::setHome(QString::fromLocal8Bit(qgetenv(kChildHome)));
    DownList::instance();
    const QString url = QString::fromLocal8Bit(qgetenv(kChildUrl));
    if (url.isEmpty())
        return;
    // This test has no fixture, so it repeats the network preparation that DownloadsFixture::SetUp
    // does.
    plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::ReachableViaWiFi);
    setUtil network;
    network.checkNetWork();
    network.setTarget_onActon(&network, [] {});
    DownUtil::instance()->doStartDownload(DownloadsFixture::toneWithDownload(1014, url));
    // The condition is never true: the call only keeps events running for the transfer. The limit
    // of 120000 ms ends the child if nobody kills it.
    test::waitUntil([] { return false; }, 120000);
}

TEST_F(DownloadTest, AKilledTransferLeavesNoToneAndItsLeftoverGoesAtTheNextStart)
{
    // Slow enough that the parent can see the partial file and kill the child before the transfer
    // is complete.
    setFault(QStringLiteral("throttle"), QStringLiteral("4000"));
    const TrackInfoPtr track = toneWithDownload(1014, audioUrl(1014));
    const QString folder = Global::getDocumentFile();
    // Starts this program again on the same home, so parent and child look at the same download
    // folder. The address is set even when empty, which replaces a value inherited from the
    // environment.
    auto runChild = [&](QProcess& child, const QString& url) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildHome, home->path());
        env.insert(kChildUrl, url);
        child.setProcessEnvironment(env);
        test::endsWithTestProgram(child);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=DownloadChild.DISABLED_StartAndDownload"});
    };

    QProcess downloading;
    runChild(downloading, audioUrl(1014));
    ASSERT_TRUE(test::waitUntil([&] {
        const QStringList files = filesIn(folder);
        // Waits for bytes on disk, not just for a file, so the kill lands in the middle of the
        // transfer. The size check comes first because first() must not be called on an empty
        // list.
        return files.size() == 1 && QFileInfo(folder + u'/' + files.first()).size() > 0;
    }, 60000)) << downloading.readAllStandardError().toStdString();
    downloading.kill();
    ASSERT_TRUE(downloading.waitForFinished(60000));
    EXPECT_FALSE(QFileInfo::exists(DownUtil::getTrkFilePath(track)));
    // Without a leftover here, the empty folder expected at the end would prove nothing.
    ASSERT_EQ(filesIn(folder).size(), 1); // what the kill cut short

    // The second child gets no address, so it starts, returns at once and must exit by itself.
    QProcess starting;
    runChild(starting, QString());
    ASSERT_TRUE(starting.waitForFinished(60000));
    EXPECT_EQ(starting.exitCode(), 0) << starting.readAllStandardOutput().toStdString();
    EXPECT_EQ(filesIn(folder), QStringList());
}

TEST_F(DownloadTest, ABatchStopsAtAFailedTrack)
{
    // The bad address sits in the middle, so the batch has one track to finish before the failure
    // and one that must not be reached after it.
    const QList<TrackInfoPtr> batch{toneWithDownload(1010, audioUrl(1010)),
                                    toneWithDownload(1011, server->baseUrl() + QStringLiteral("/audio/99999.mp3")),
                                    toneWithDownload(1012, audioUrl(1012))};
    DownListRecorder page;
    DownList::instance()->addDelegate_forMode(&page, QStringLiteral("page"));
    DownList::instance()->doDownItems(batch);
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.notices.isEmpty(); }, 30000));
    EXPECT_TRUE(DownUtil::isExists(batch[0]));
    EXPECT_FALSE(DownUtil::isExists(batch[2]));
    // The finished track has left the queue, while the failed one stays at its head with the rest
    // behind it.
    EXPECT_EQ(DownList::instance()->batchQueue().first(), batch[1]);
    EXPECT_TRUE(page.states.isEmpty());
    // A batch works apart from the download list: it sends the page no notices and leaves the
    // status of its tracks at 0, even for the one it fetched.
    for (const TrackInfoPtr& track : batch)
        EXPECT_EQ(track->downloadStatus, 0);
}

TEST_F(DownloadTest, SavedListHasItsFormAndRelaunchChecksTheFiles)
{
    const TrackInfoPtr track = toneWithDownload(1013, audioUrl(1013));
    DownList::instance()->doAddDownItem(track);
    ASSERT_TRUE(waitForStatus(track, {TrackInfo::DownFinished, TrackInfo::DownFailed}));
    ASSERT_EQ(track->downloadStatus, TrackInfo::DownFinished);
    ASSERT_TRUE(DownList::instance()->saveToDisk());

    const QVariantMap stored = plat::PropertyList::readFile(DownList::filePath()).toMap();
    // The index is stored as text, not as a number, so both the type and the value are checked.
    EXPECT_EQ(stored.value(QStringLiteral("currentIndex")).typeId(), QMetaType::QString);
    EXPECT_EQ(stored.value(QStringLiteral("currentIndex")).toString(), QStringLiteral("0"));
    const QVariantList list = stored.value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().toMap(), track->toRingJson());

    // Relaunch with the file in place, then without it.
    DownList::instance()->resetForTesting();
    // Clearing the singleton and loading again stands in for a new launch, since the instance
    // itself lives as long as the program.
    DownList::instance()->loadByDisk();
    ASSERT_EQ(DownList::instance()->getCurrentList().size(), 1);
    EXPECT_EQ(DownList::instance()->getTrackAtIndex(0)->downloadStatus, TrackInfo::DownFinished);
    // The stored index is 0 and the list has a track at 0, yet loading does not make it the
    // current track.
    EXPECT_FALSE(DownList::instance()->currentTrack());

    ASSERT_TRUE(QFile::remove(DownUtil::getTrkFilePath(track)));
    DownList::instance()->resetForTesting();
    DownList::instance()->loadByDisk();
    const TrackInfoPtr reloaded = DownList::instance()->getTrackAtID(1013);
    ASSERT_TRUE(reloaded);
    // A finished record whose file is gone comes back as paused with no progress, not as failed,
    // and is not dropped from the list.
    EXPECT_EQ(reloaded->downloadStatus, TrackInfo::DownPaused);
    EXPECT_EQ(reloaded->downloadProgress, 0.0f);
}

TEST_F(DownloadTest, SavingARunningDownloadStoresItAsPaused)
{
    setFault(QStringLiteral("throttle"), QStringLiteral("20000"));
    const TrackInfoPtr track = toneWithDownload(1014, audioUrl(1014));
    DownList::instance()->doAddDownItem(track);
    // Some progress must have arrived, so that the save meets a transfer that is really running.
    ASSERT_TRUE(test::waitUntil([&] { return track->downloadProgress > 0; }, 30000));
    ASSERT_TRUE(DownList::instance()->saveToDisk());
    // Saving changes the live track as well, not just the stored record.
    EXPECT_EQ(track->downloadStatus, TrackInfo::DownPaused);
    const QVariantList list = plat::PropertyList::readFile(DownList::filePath()).toMap().value("list").toList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().toMap().value(QStringLiteral("downloadStatus")).toInt(), TrackInfo::DownPaused);
    DownList::instance()->clearAllDownTrks();
    EXPECT_TRUE(DownList::instance()->getCurrentList().isEmpty());
}

TEST_F(DownloadTest, AnUnreadableListIsKeptAsideAndTheListStartsEmpty)
{
    // The folder may not exist yet in a new home, and QFile does not create it when opening.
    QDir().mkpath(Global::getLocalFolder());
    QFile file(DownList::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The key has no value and no element is closed, so the property list cannot be parsed.
    file.write("<plist><dict><key>list</key>");
    file.close();
    DownList::instance()->loadByDisk();
    EXPECT_TRUE(DownList::instance()->getCurrentList().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(DownList::filePath() + QStringLiteral(".bad")));
}

TEST_F(DownloadTest, AFileOfAnotherSizeThanDownloadedCountsAsAbsentAndIsRemoved)
{
    auto track = std::make_shared<TrackInfo>();
    track->trkID = 77;
    track->trkName = QStringLiteral("短");
    track->trkSize = 300 * 1024;
    const QString path = DownUtil::getTrkFilePath(track);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is 100 bytes short of the recorded 307200, so it holds 307100 bytes.
    file.write(QByteArray(300 * 1024 - 100, 'x'));
    file.close();
    // Asking is enough to delete the file: the call answers false and removes the one whose size
    // does not match.
    EXPECT_FALSE(DownList::instance()->isDownload(track));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(DownloadTest, RelaunchTakesEachRecordsStatusFromItsFile)
{
    // The status is the one recorded before the check and expected the one after it; file says
    // whether the tone is put on disk.
    struct Row {
        const char* what;
        QString name;
        int status;
        bool file;
        int expected;
    };
    const QList<Row> rows{
        {"file there", QStringLiteral("有"), TrackInfo::DownPaused, true, TrackInfo::DownFinished},
        {"finished, file gone", QStringLiteral("无"), TrackInfo::DownFinished, false, TrackInfo::DownPaused},
        {"failed, no file", QStringLiteral("败"), TrackInfo::DownFailed, false, TrackInfo::DownFailed},
        // With its number, its file name is cut to the longest a name may be.
        {"long name, file there", QString(100, u'x'), TrackInfo::DownPaused, true, TrackInfo::DownFinished},
    };
    QList<TrackInfoPtr> records;
    QStringList partFiles;
    QDir().mkpath(DownUtil::progressFolder());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto track = std::make_shared<TrackInfo>();
        // The numbers have 19 digits, which lengthens the file names, and still fit a qint64,
        // whose largest value is 9223372036854775807.
        track->trkID = 9000000000000000000LL + i;
        track->trkName = rows[i].name;
        track->downloadStatus = rows[i].status;
        // A value halfway shows whether the check touched the progress: it either stays at 0.5 or
        // is reset to 0.
        track->downloadProgress = 0.5f;
        records << track;
        if (rows[i].file) {
            QFile file(DownUtil::getTrkFilePath(track));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Leftovers take the tone's own file name plus .td or .td.pgr, so they must be built
            // with the same naming function to be found.
            const QString stem = DownUtil::progressFolder() + u'/' + DownUtil::getDownFileName_isRing(track, true);
            for (const QString& part : {stem + QStringLiteral(".td"), stem + QStringLiteral(".td.pgr")}) {
                QFile leftover(part);
                ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
                partFiles << part;
            }
        }
    }
    DownUtil::removeTrackCache(records);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(records[i]->downloadStatus, rows[i].expected) << rows[i].what;
        // Only the record that claimed to be finished without a file loses its progress. A paused
        // record whose file is there becomes finished but keeps 0.5.
        EXPECT_EQ(records[i]->downloadProgress, rows[i].status == TrackInfo::DownFinished ? 0.0f : 0.5f) << rows[i].what;
    }
    for (const QString& part : std::as_const(partFiles))
        EXPECT_FALSE(QFileInfo::exists(part)) << qPrintable(part);
}

TEST(DownloadNamesTest, NamesFromOutsideTextStayInsideTheDownloadFolder)
{
    test::TempHome home;
    const QString folder = Global::getDocumentFile();
    // Slashes and line breaks become underscores, so "../../evil" turns into ".._.._evil", whose
    // dots no longer climb. A name of only ".." is dropped, which leaves "_12.m4r".
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("夜曲"), QStringLiteral("夜曲_12.m4r")},
        {QStringLiteral("../../evil"), QStringLiteral(".._.._evil_12.m4r")},
        {QStringLiteral(".."), QStringLiteral("_12.m4r")},
        {QStringLiteral("a\nb/c"), QStringLiteral("a_b_c_12.m4r")},
    };
    for (const auto& [name, expected] : cases) {
        auto track = std::make_shared<TrackInfo>();
        track->trkID = 12;
        track->trkName = name;
        EXPECT_EQ(DownUtil::getDownFileName_isRing(track, true), expected);
        const QString path = DownUtil::getTrkFilePath(track);
        EXPECT_EQ(QFileInfo(path).path(), folder) << path.toStdString();
    }
}

TEST(DownloadNamesTest, ARecordingIsCopiedIntoItsRecordFolder)
{
    test::TempHome home;
    const QString source = home.path() + QStringLiteral("/take.caf");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new take");
    file.close();
    const QString target = Global::getDocumentFile() + QStringLiteral("/Record/7/录音.caf");
    QDir().mkpath(QFileInfo(target).path());
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old take is longer than the new one (16 bytes against 8), so a copy that did not replace
    // the whole file would show.
    old.write("old take, longer");
    old.close();

    EXPECT_EQ(DownUtil::doMoveRecordFile_newFileName_recordID(source, QStringLiteral("录音"), QStringLiteral("7")), target);
    EXPECT_EQ(DownloadsFixture::readFile(target), QByteArray("new take"));
    // Despite the method's name the source stays where it was.
    EXPECT_TRUE(QFileInfo::exists(source));
    // An absent source and a record number that would climb out of the Record folder both give an
    // empty path.
    EXPECT_TRUE(DownUtil::doMoveRecordFile_newFileName_recordID(home.path() + "/missing.caf", "x", "7").isEmpty());
    EXPECT_TRUE(DownUtil::doMoveRecordFile_newFileName_recordID(source, "x", "..").isEmpty());
}
