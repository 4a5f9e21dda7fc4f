/*
 * Drives the recording studio from sign-in to a ring-back tone set on the server, with touches
 * sent through the window as a finger would. The fixture owns the running program and a folder for
 * the generated voice feed. Its helpers are steps that build on each other: start, pick a
 * background, wait until it is loaded, record two takes, convert. Two kinds of time are at work:
 * app.advance moves the program clock that recording and listening follow, while waitUntil lets
 * real time pass for requests and the conversion.
 */
#include "../contacts/PageSteps.h"

#include "AppScenario.h"
#include "Dialogs.h"
#include "DownList.h"
#include "Global.h"
#include "LibHomeController.h"
#include "LocalRecordManager.h"
#include "MainViewController.h"
#include "PageRegistry.h"
#include "PageRingDIY.h"
#include "PropertyList.h"
#include "PushService.h"
#include "RenderToPng.h"
#include "RingListController.h"
#include "RingSystemData.h"
#include "RingSystemKit.h"
#include "RootViewController.h"
#include "SelMusicViewController.h"
#include "StudioFixtures.h"
#include "TestSupport.h"
#include "UIMaskView.h"
#include "UploadAlertView.h"
#include "UserDefaults.h"
#include "UserInfo.h"
#include "XRSegmentControl.h"
#include "ZETCellMenu.h"
#include "audio/MediaPlayer.h"
#include "platform/Paths.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using test::AppScenario;
using test::waitUntil;

namespace {

// Must stay equal to the constant of the same name in AppScenario.cpp, since the server knows its
// verified demo user by this token.
const QString kVerifiedUserPushToken = QStringLiteral("0d5e7a11c3b94f28a6e0d9b7c5f3a1e24b6d8f0a2c4e6b8d0f1a3c5e7b9d1f30");

// A file that cannot be opened reads as empty, so a missing work fails the header comparison in
// the test instead of stopping it here.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList takesOnDisk()
{
    return QDir(RingSystemKit::cachePathWithDirectory_File(RingSystemKit::kTmpRecordFolder, QString()))
        .entryList({QStringLiteral("RingRecord*.caf")}, QDir::Files, QDir::Name);
}

class StudioScenario : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The program ends first, so its pages are gone before the registry they came from is
        // reset.
        app.shutDown();
        PageRegistry::reset();
    }

    // The whole program, signed in, recording from a loud 440 Hz feed.
    void start(bool verified)
    {
        const QString feed = feeds.filePath(QStringLiteral("voice.wav"));
        // The index divided by 44100 is the time in seconds, so the feed lasts 60 s, well beyond
        // the roughly 5 s that the takes and their pause need. A peak of 12000 out of 32767 is
        // loud but does not clip.
        studiotest::writeWav(feed, studiotest::stereo(44100 * 60, [](qint64 i) {
                                 return int16_t(std::lround(12000 * std::sin(2 * M_PI * 440.0 * double(i) / 44100)));
                             }));
        // Profile values are only collected here and take effect inside launch, so this has to
        // come before it.
        app.setProfileValue(QStringLiteral("recorderFeed"), feed);
        if (verified) {
            app.setProfileValue(QStringLiteral("pushToken"), kVerifiedUserPushToken);
            plat::UserDefaults::setValue(Global::kPushTokenKey,
                                         plat::PushService::description(QByteArray::fromHex(kVerifiedUserPushToken.toLatin1()))
                                             .mid(1)
                                             .chopped(1));
            // launch forgets cached values and keeps only the files, so the token has to be
            // written out now.
            plat::UserDefaults::synchronize();
        }
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("login")));
        ASSERT_TRUE(waitUntil([] { return Global::isLogined() && Global::getUserInfo(); }, 20000));
        if (verified)
            ASSERT_TRUE(waitUntil([] { return Global::getUserInfo()->spinfo() != nullptr; }, 20000));
        // A loading notice holds touches, so the first tap of a test would be lost while one
        // shows.
        ASSERT_TRUE(app.waitForNoLoading());
    }

    PageRingDIY* studio() { return qobject_cast<PageRingDIY*>(app.hub()->getRingDiyController()); }

    // Always scrolls, without animation, so that the offset is final when the tap point is worked
    // out. A row centred at 90 in the content with the offset at 60 is tapped at y = 30.
    void tapRow(plat::TableView* table, int row)
    {
        table->scrollToRowAtIndexPath({0, row}, plat::TableView::ScrollPosition::Top, false);
        const QRectF r = table->rectForRowAtIndexPath({0, row});
        app.tapAt(table, QPointF(150, (r.center() - table->contentOffset()).y()));
    }

    // The background picker's row pressed and its menu's "选择"; the track chosen.
    TrackInfoPtr pickServerBackground(PageRingDIY* s, int row)
    {
        app.tap(s->btnSelMusic);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
        SelMusicViewController* picker = s->musicPicker();
        // More than `row` entries must be there before trackAt(row) below; the list comes from the
        // server in real time.
        EXPECT_TRUE(waitUntil([&] { return picker->_listData.size() > row; }, 20000));
        EXPECT_EQ(picker->trackAt(0)->trkID, PageRingDIY::kNoBackgroundID) << "无背景音 comes first";
        test::renderToPng(app.window(), QStringLiteral("studio-background-picker"));
        const TrackInfoPtr chosen = picker->trackAt(row);
        // The entry without a background is chosen by the tap itself; the other rows open a menu
        // first.
        if (row == 0) {
            tapRow(picker->baseTableView, 0);
            return chosen;
        }
        tapRow(picker->baseTableView, row);
        ZETCellMenu* menu = picker->cellMenu();
        EXPECT_NE(menu, nullptr);
        plat::Button* pick = nullptr;
        // With no menu the list is empty and the loop is skipped, so the expectations report the
        // failure without a null access.
        for (plat::Button* b : menu ? menu->findChildren<plat::Button*>() : QList<plat::Button*>())
            if (b->isVisible() && b->title() == QStringLiteral("选择"))
                pick = b;
        EXPECT_NE(pick, nullptr);
        if (pick)
            app.tap(pick);
        return chosen;
    }

    // Waits until the studio holds the background loaded in phase 0.
    bool backgroundLoaded(PageRingDIY* s, qint64 trkID)
    {
        // The track id alone is not enough: the import view must be gone, the player must hold the
        // item and the studio must be back in its first phase, or the record tap would come too
        // early.
        return waitUntil(
            [&] {
                return s->_trk && s->_trk->trkID == trkID && s->viewImport->isHidden() && s->player()->hasItem()
                       && s->currentPhase == PageRingDIY::PhaseInitial;
            },
            30000);
    }

    // Two takes: from the start for firstMs, a pause of gapMs, then secondMs.
    void recordTwoTakes(PageRingDIY* s, int firstMs, int gapMs, int secondMs)
    {
        app.tap(s->btnBottomLeft);
        EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseRecording);
        app.advance(100);
        EXPECT_TRUE(s->isRecording());
        app.advance(firstMs);
        test::renderToPng(app.window(), QStringLiteral("studio-recording"));
        app.tap(s->btnRecord);
        EXPECT_FALSE(s->isRecording());
        EXPECT_EQ(s->recordTracks.size(), 1);
        // The pause counts: the second take is expected to lie this much later than the end of the
        // first.
        app.advance(gapMs);
        app.tap(s->btnRecord);
        app.advance(100);
        EXPECT_TRUE(s->isRecording());
        app.advance(secondMs);
        app.tap(s->btnStop);
        EXPECT_EQ(s->recordTracks.size(), 2);
        EXPECT_EQ(s->currentPhase, PageRingDIY::PhasePlayback);
    }

    // Finish: the conversion runs behind its dialog until the work is filed.
    bool finishAndConvert(PageRingDIY* s)
    {
        app.tap(s->btnBottomRight);
        // advance ends by running queued events, and a delay started by them only falls due in a
        // further call, hence two steps instead of one.
        app.advance(100);
        app.advance(100);
        EXPECT_TRUE(s->compressAlert());
        test::renderToPng(app.window(), QStringLiteral("studio-conversion-dialog"));
        return waitUntil([&] { return s->isCompressed && !s->compressAlert(); }, 60000);
    }

    AppScenario app;
    QTemporaryDir feeds;
};

// The verified user is needed because the ring-back tone functions are open only to a user with a
// verified number.
TEST_F(StudioScenario, DiyTabRecordsTwoTakesOverAServerBackgroundAndUploadsTheRingBackTone)
{
    start(true);
    MainViewController* home = app.home();
    app.tap(home->btnDIY);
    PageRingDIY* s = studio();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(home->bodyContent(), s->view());
    EXPECT_EQ(PageRingDIY::diyMode(), PageRingDIY::CustomMode);
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("选择背景音"));
    // The first visit shows the help once; a tap closes it.
    ASSERT_TRUE(s->viewHelp->isVisible());
    test::renderToPng(app.window(), QStringLiteral("studio-help"));
    app.tap(s->viewHelp);
    EXPECT_FALSE(s->viewHelp->isVisible());
    test::renderToPng(app.window(), QStringLiteral("studio-before-recording"));

    const TrackInfoPtr background = pickServerBackground(s, 1);
    ASSERT_TRUE(background);
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3) << "the picker gives the category back";
    ASSERT_TRUE(backgroundLoaded(s, background->trkID));
    EXPECT_EQ(s->btnSelMusic->title(), background->trkName);

    recordTwoTakes(s, 2000, 1000, 1500);
    // Each take lies where it began in the background.
    EXPECT_NEAR(s->recordTracks.at(0)->targetStart().seconds(), 0.0, 0.01);
    // The clock moves 100 + 2000 + 1000 ms before the second take, so it begins at about 3.1 s,
    // inside the accepted 2.85 to 3.15 s.
    EXPECT_NEAR(s->recordTracks.at(1)->targetStart().seconds(), 3.0, 0.15);
    EXPECT_EQ(takesOnDisk().size(), 2);
    test::renderToPng(app.window(), QStringLiteral("studio-listening"));
    // Listening runs to the mix's end, then the take is done.
    app.advance(qint64(s->player()->duration().seconds() * 1000) + 100);
    // The extra 100 ms carry the clock past the end of the mix.
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseRecordDone);

    ASSERT_TRUE(finishAndConvert(s));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    EXPECT_TRUE(QFile::exists(work->targetFilePath));
    EXPECT_TRUE(work->targetFilePath.endsWith(QStringLiteral(".wav")));
    const QByteArray alaw = readAll(work->targetFilePath);
    EXPECT_EQ(alaw.left(4), QByteArray("RIFF"));
    // Bytes 4 to 7 hold the RIFF size, which varies, so the comparison leaves them out.
    EXPECT_EQ(alaw.mid(8, 8), QByteArray("WAVEfmt "));
    const auto probe = studiotest::ffprobe(work->targetFilePath);
    EXPECT_EQ(probe.value(QStringLiteral("codec_name")), QStringLiteral("pcm_alaw"));
    EXPECT_EQ(probe.value(QStringLiteral("sample_rate")), QStringLiteral("8000"));
    EXPECT_EQ(probe.value(QStringLiteral("channels")), QStringLiteral("1"));
    EXPECT_EQ(work->recording.left(2), QStringLiteral("0|"));

    EXPECT_EQ(steps::sheetEntries(), (QStringList{QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"),
                                                  QStringLiteral("取消")}));
    test::renderToPng(app.window(), QStringLiteral("studio-action-sheet"));
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为默认彩铃")));
    NormAlertView* confirm = steps::topAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->tag(), 100503);
    app.tap(confirm->btnDetermine);
    // The list first, then the upload; once it is active the tone is set.
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("get_crbt_list")));
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
    // A logged request only shows that the upload was sent; this flag shows that the studio has
    // taken it as done.
    EXPECT_TRUE(waitUntil([&] { return s->isUploaded; }, 30000));
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("set_user_crbt"), 1, 30000));
}

} // namespace
