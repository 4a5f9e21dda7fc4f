/*
 * Drives the whole ring studio page as a user would, on a manual clock and with a WAVE file in
 * place of the microphone. A test loads a background or none, presses the page's button handlers,
 * advances the clock past the start delay and the take, and then checks phase, tracks, labels and
 * drawings. The deeper tests go further down the same path, reading the mixed samples or waiting
 * for the encoded work. Fades and encoding are waited for with test::waitUntil and not by
 * advancing the clock.
 */
#include "tests/studio/StudioFixtures.h"
#include "tests/support/TempHome.h"

#include "core/Global.h"
#include "crbt/pages/UCColorRingLocalCell.h"
#include "playback/DownList.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/MixReader.h"
#include "platform/Clock.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "studio/pages/PageRingDIY.h"
#include "studio/pages/UIMaskView.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using plat::Clock;
using plat::MediaTime;

namespace {

// The level disc's colour.
bool isDisc(const QColor& c)
{
    // Ranges leave room for small differences in drawing. Red below 40 together with blue above 90
    // rules out black, white and any grey.
    return c.red() < 40 && c.green() > 50 && c.green() < 100 && c.blue() > 90 && c.blue() < 130;
}

// The studio alone on a fresh home, recording a constant ±12000 feed.
class StudioPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the page is built, so that whatever it schedules from the start already runs
        // on the manual clock.
        Clock::setManual(true);
        const QString feed = files.filePath(QStringLiteral("voice.wav"));
        studiotest::writeWav(feed, studiotest::stereo(44100 * 30, [](qint64 i) { return int16_t(i % 2 ? 12000 : -12000); }));
        // The recorder finds its input through this variable, so it must be set before a take
        // starts. One test below changes it between takes.
        qputenv("RC_RECORDER_FEED", feed.toUtf8());
        Global::setSetupCategory(3);
        page = std::make_unique<PageRingDIY>();
        page->view();
        page->viewDidAppear(false);
    }
    void TearDown() override
    {
        // The page goes first, while the feed variable and the manual clock it was using are still
        // in place.
        page.reset();
        qunsetenv("RC_RECORDER_FEED");
        Clock::setManual(false);
    }

    // A silent song of that length, as the phone's library holds one.
    TrackInfoPtr sliceOf(double songSeconds, int start)
    {
        // The length is part of the file name, so songs of different lengths in one test do not
        // overwrite each other.
        const QString song = files.filePath(QStringLiteral("song%1.wav").arg(songSeconds));
        // The song is pure silence, so anything loud found in the mix must come from a take.
        studiotest::writeWav(song, std::vector<int16_t>(size_t(songSeconds * 44100) * 2, 0));
        auto trk = std::make_shared<TrackInfo>();
        trk->trkID = PageRingDIY::kLibrarySliceID;
        trk->trkName = QStringLiteral("歌");
        trk->url = song;
        // The slice asked for is 40 s long whatever the song's length, so a 5 s song gets a slice
        // that runs past its end.
        page->Callback_doLoadTrack_startTime_endTime(trk, MediaTime::make(start, 1), MediaTime::make(start + 40, 1));
        return trk;
    }

    // The mix as samples, and where its first loud sample after `from` seconds lies.
    static double loudAfter(const std::shared_ptr<AudioMixer>& mixer, double from)
    {
        plat::MixReader reader(mixer->avPlayerItem());
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a double.
        EXPECT_TRUE(reader.start(0));
        std::vector<int16_t> block(4096 * 2);
        qint64 frame = 0;
        qint64 n = 0;
        while ((n = reader.read(block.data(), 4096)) > 0) {
            // i counts within the block and frame across the whole mix, so the time found is right
            // in later blocks too. The left channel is enough, as the feed is the same in both.
            for (qint64 i = 0; i < n; ++i, ++frame)
                if (frame >= qint64(from * 44100) && std::abs(block[size_t(2 * i)]) > 1000)
                    return double(frame) / 44100;
        }
        // No loud sample after that point gives -1, which cannot be mistaken for a position.
        return -1;
    }

    // Declared before the page so that it is created first and destroyed last, as members are
    // destroyed in reverse order.
    test::TempHome home;
    QTemporaryDir files;
    std::unique_ptr<PageRingDIY> page;
};

TEST_F(StudioPage, TakesLandWhereTheyBeganOverASliceAndOverSilence)
{
    // A sliceStart of -1 means no background. firstMs is the length of the first take and gapMs
    // the pause before the second.
    const struct { const char* name; int sliceStart; int firstMs; int gapMs; } cases[] = {
        {"no background", -1, 1000, 2000},
        {"slice from 0", 0, 1500, 1000},
        {"slice from 30", 30, 1000, 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sliceStart < 0)
            page->bindDataByCustomDiy();
        else
            sliceOf(80, c.sliceStart);
        ASSERT_EQ(page->currentPhase, PageRingDIY::PhaseInitial);
        // This button starts the session and later ends it. Recording begins 100 ms after the
        // press, so the clock has to move before isRecording holds.
        page->btnBottomLeft_Click();
        Clock::advance(100);
        ASSERT_TRUE(page->isRecording());
        if (c.sliceStart >= 0) {
            // The song still stands at the slice's start after the 100 ms, so song and take begin
            // together when the delay is over.
            EXPECT_NEAR(page->player()->currentTime().seconds(), c.sliceStart, 0.01) << "the song plays from the slice";
        }
        Clock::advance(c.firstMs);
        // The record button toggles: this press ends the first take, and the one after the gap
        // starts the second.
        page->btnRecord_TouchDown();
        Clock::advance(c.gapMs);
        page->btnRecord_TouchDown();
        Clock::advance(100 + 1000);
        page->btnBottomLeft_Click();
        ASSERT_EQ(page->recordTracks.size(), 2);
        // The start delay does not count in the mix. With 1000 and 2000 ms the second take belongs
        // at 3.0 s, not at 3.1 s.
        const double second = (c.firstMs + c.gapMs) / 1000.0;
        EXPECT_NEAR(page->recordTracks.at(0)->targetStart().seconds(), 0.0, 1e-6);
        EXPECT_NEAR(page->recordTracks.at(1)->targetStart().seconds(), second, 1e-3);
        // Measured in the mixed samples: the first take at 0, the second where it began.
        EXPECT_NEAR(loudAfter(page->mixer(), 0), 0.0, 0.001);
        // The search starts 50 ms after the first take's end, so that its last samples are not
        // taken for the second take.
        EXPECT_NEAR(loudAfter(page->mixer(), c.firstMs / 1000.0 + 0.05), second, 0.001);
        // The record-time string holds each take's start and end in whole seconds.
        const int base = std::max(0, c.sliceStart);
        // Nothing separates a take's end from the next one's start. Ends include the slice's
        // offset and starts do not: for the slice from 30, the first take ends at 31, the second
        // starts at 3 (3.5 cut) and ends at 34 (34.5 cut), giving "0|313|34".
        EXPECT_EQ(page->_recordTimeSpace, QStringLiteral("0|%1%2|%3")
                                              .arg(base + c.firstMs / 1000)
                                              .arg(int(second))
                                              .arg(int(base + second + 1)));
        // One page serves all the cases, so the takes and the time string are cleared before the
        // next.
        page->refreshDIYController();
        page->_recordTimeSpace.clear();
    }
}

TEST_F(StudioPage, ASongShorterThanTheSliceEndsTheTakeAtItsOwnEnd)
{
    sliceOf(5, 0);
    page->btnBottomLeft_Click();
    Clock::advance(100);
    ASSERT_TRUE(page->isRecording());
    // At 4.8 s the song is still playing, so the take must not have ended early.
    Clock::advance(4800);
    EXPECT_EQ(page->currentPhase, PageRingDIY::PhaseRecording);
    // The song ends at 5 s; the next 40 ms tick sees it.
    Clock::advance(200 + PageRingDIY::kMonitorMs);
    EXPECT_EQ(page->currentPhase, PageRingDIY::PhaseRecordDone);
    EXPECT_FALSE(page->isRecording());
    ASSERT_EQ(page->recordTracks.size(), 1);
    // The tolerance of 0.05 s covers the one 40 ms tick by which the end may be noticed late.
    EXPECT_NEAR(page->recordTracks.first()->sourceDuration().seconds(), 5.0, 0.05);
}

TEST_F(StudioPage, LevelDiscFollowsTheInputPower)
{
    // The expected level is ((power + 160) / 160 - 0.8) / 0.2, limited to 0 to 1. For -24 that is
    // (0.85 - 0.8) / 0.2 = 0.25; -32 lands exactly on 0, and 6 is cut to 1.
    const struct { double power; double level; } cases[] = {
        {-16, 0.5}, {-40, 0}, {-32, 0}, {0, 1}, {6, 1}, {-24, 0.25},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PageRingDIY::levelForPower(c.power), c.level, 1e-9) << c.power;

    // The disc drawn: half the width at level 0, the whole at 1.
    UIMaskView disc(nullptr, QRectF(0, 0, 100, 200));
    disc.grab(); // the first draw shows the full disc
    const struct { float level; double diameter; } sizes[] = {{0, 50}, {0.5f, 75}, {1, 100}};
    for (const auto& s : sizes) {
        disc.setRate(s.level);
        const QImage image = disc.grab().toImage();
        int left = -1;
        // Walks the middle row from the left and stops at the first pixel in the disc's colour.
        for (int x = 0; x < image.width() && left < 0; ++x)
            if (isDisc(image.pixelColor(x, image.height() / 2)))
                left = x;
        // The grabbed image may have more pixels than the view has units, so the measured width is
        // scaled back to the view's 100.
        const double ratio = image.width() / 100.0;
        // The disc is centred, so the free space on the left is also on the right: a first pixel
        // at 25 means 100 - 2 * 25 = 50.
        EXPECT_NEAR((image.width() - 2 * left) / ratio, s.diameter, 2.0) << s.level;
        EXPECT_TRUE(isDisc(image.pixelColor(image.width() / 2, image.height() / 2))) << "centred vertically";
        // The view is 200 high and the disc at most 100 across, so it cannot reach the second row
        // from the top. A full-height bar would.
        EXPECT_FALSE(isDisc(image.pixelColor(image.width() / 2, 2))) << "round, not a bar";
    }
}

// The disc's diameter in the page's drawing, as a fraction of its width.
double drawnDiameter(UIMaskView* disc)
{
    const QImage image = disc->grab().toImage();
    int left = -1;
    for (int x = 0; x < image.width() && left < 0; ++x)
        if (isDisc(image.pixelColor(x, image.height() / 2)))
            left = x;
    // An image with no disc pixel counts as diameter 0, not as the full width that a left edge of
    // -1 would suggest.
    return left < 0 ? 0 : double(image.width() - 2 * left) / image.width();
}

TEST_F(StudioPage, TheDiscShowsTheRecordedFeedsLevel)
{
    // Constant ±amplitude feeds: their power in dBFS is 20·log10(amplitude / 32768).
    const struct { const char* name; int16_t amplitude; } feeds[] = {
        {"quiet", 300}, {"middle", 2000}, {"loud", 12000},
    };
    // The help shown at the first visit is closed, as a person would.
    page->btnCloseHelpClick();
    Clock::advance(200);
    QList<double> diameters;
    for (const auto& f : feeds) {
        SCOPED_TRACE(f.name);
        const QString feed = files.filePath(QStringLiteral("%1.wav").arg(QLatin1String(f.name)));
        ASSERT_TRUE(studiotest::writeWav(feed, studiotest::stereo(44100 * 10, [&](qint64 i) {
                                             return int16_t(i % 2 ? f.amplitude : -f.amplitude);
                                         })));
        // Replaced before each take, so that the recorder opens this round's feed.
        qputenv("RC_RECORDER_FEED", feed.toUtf8());
        page->bindDataByCustomDiy();
        page->btnBottomLeft_Click();
        Clock::advance(100 + 1000);
        ASSERT_TRUE(page->isRecording());
        const double power = 20 * std::log10(f.amplitude / 32768.0);
        // The same mapping as levelForPower, written out here as an independent check. Amplitude
        // 2000 is about -24.3 dB, which gives level 0.24, while 300 is about -40.8 dB and is cut
        // to 0.
        const double level = std::clamp(((power + 160) / 160 - 0.8) / 0.2, 0.0, 1.0);
        EXPECT_FALSE(page->levelDisc->isHidden());
        // rate() is the drawn share of the width and not the level: it runs from 0.5 at level 0 to
        // 1 at level 1.
        EXPECT_NEAR(page->levelDisc->rate(), 0.5 + 0.5 * level, 0.01);
        // Drawn: the first draw is the full disc; the next tick's is the level's.
        drawnDiameter(page->levelDisc);
        Clock::advance(PageRingDIY::kMonitorMs);
        diameters << drawnDiameter(page->levelDisc);
        EXPECT_NEAR(diameters.last(), 0.5 + 0.5 * level, 0.03);
        test::renderToPng(page->view(), QStringLiteral("studio-level-%1").arg(QLatin1String(f.name)));
        page->btnBottomLeft_Click();
        ASSERT_FALSE(page->isRecording());
    }
    // The order is checked as well, since the tolerances alone would not state that a louder feed
    // draws a larger disc.
    EXPECT_LT(diameters.at(0), diameters.at(1));
    EXPECT_LT(diameters.at(1), diameters.at(2));
}

// The help comes and goes with a 0.15 s fade; record again fades in over
// 0.2 s, while the bar takes no touches.
TEST_F(StudioPage, HelpAndRecordAgainFade)
{
    // With instant animations there would be no fade to observe, and the checks for a running one
    // would fail for the wrong reason.
    ASSERT_FALSE(plat::Animation::instant());
    page->btnHelpClick();
    ASSERT_FALSE(page->viewHelp->isHidden());
    EXPECT_TRUE(plat::Animation::isRunning(page->viewHelp, "alpha"));
    EXPECT_LT(page->viewHelp->alpha(), 1.0);
    ASSERT_TRUE(test::waitUntil([&] { return !plat::Animation::isRunning(page->viewHelp, "alpha"); }, 10000));
    EXPECT_EQ(page->viewHelp->alpha(), 1.0);
    QElapsedTimer fading;
    fading.start();
    page->btnCloseHelpClick();
    EXPECT_FALSE(page->viewHelp->isHidden()) << "still fading";
    ASSERT_TRUE(test::waitUntil([&] { return page->viewHelp->isHidden(); }, 10000));
    // Measured in real time, with 10 ms of leeway below the nominal 150 ms. The view is hidden
    // when the fade ends and not when it starts.
    EXPECT_GE(fading.elapsed(), 140);

    page->bindDataByCustomDiy();
    page->btnBottomLeft_Click();
    Clock::advance(100 + 1000);
    page->btnBottomLeft_Click();
    // A take without background that the user stops goes to playback. One that runs into the end
    // of its clip goes to PhaseRecordDone instead.
    ASSERT_EQ(page->currentPhase, PageRingDIY::PhasePlayback);
    EXPECT_FALSE(page->btnRecordRedo->isHidden());
    EXPECT_TRUE(plat::Animation::isRunning(page->btnRecordRedo, "alpha"));
    EXPECT_FALSE(page->viewControl->isUserInteractionEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !plat::Animation::isRunning(page->btnRecordRedo, "alpha"); }, 10000));
    // The bar must take touches again once the fade is over, or the page would stay locked.
    EXPECT_TRUE(page->viewControl->isUserInteractionEnabled());
    EXPECT_EQ(page->btnRecordRedo->alpha(), 1.0);
}

// The darkest grey drawn where the background bar's arrow lies (0 black, 255 white).
int arrowInk(PageRingDIY* page)
{
    const QImage bar = page->btnSelMusic->grab().toImage();
    const qreal ratio = bar.width() / page->btnSelMusic->width();
    // The arrow's frame is in the bar's own coordinates, so multiplying by the pixel ratio gives
    // its place in the grabbed image.
    const QRectF arrow = page->imgSelMusicEnter->frame();
    // Starts at white, so an empty frame reads as no ink at all.
    int darkest = 255;
    for (int y = int(arrow.top() * ratio); y < int(arrow.bottom() * ratio); ++y)
        for (int x = int(arrow.left() * ratio); x < int(arrow.right() * ratio); ++x)
            darkest = std::min(darkest, qGray(bar.pixel(x, y)));
    return darkest;
}

// The bar that chooses the background looks as it acts: off, its arrow
// fades with its title.
TEST_F(StudioPage, TheBackgroundBarsArrowFadesWhenTheBarIsOff)
{
    // The order matters: the first case is an enabled bar whose ink the disabled ones are compared
    // with, and the last shows that the arrow turns dark again. The bar is off while recording and
    // also when the page is not on its tab.
    const struct { const char* name; bool onTab; bool recording; bool enabled; } cases[] = {
        {"tab", true, false, true},
        {"tab-recording", true, true, false},
        {"pushed", false, false, false},
        {"tab-again", true, false, true},
    };
    page->btnCloseHelpClick();
    Clock::advance(200);
    // -1 means that no enabled bar has been measured yet; the disabled branch asserts against it
    // before comparing.
    int enabledInk = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->setIsFromBottom(c.onTab);
        page->bindDataByCustomDiy();
        if (c.recording) {
            page->btnBottomLeft_Click();
            Clock::advance(100);
            ASSERT_TRUE(page->isRecording());
        }
        ASSERT_FALSE(page->imgSelMusicEnter->isHidden());
        ASSERT_EQ(page->btnSelMusic->isEnabled(), c.enabled);
        const int ink = arrowInk(page.get());
        test::renderToPng(page->view(), QStringLiteral("studio-background-bar-%1").arg(QLatin1String(c.name)));
        if (c.enabled) {
            EXPECT_LT(ink, 128) << "a dark arrow";
            enabledInk = ink;
        } else {
            ASSERT_GE(enabledInk, 0);
            // Larger grey values are lighter, so faded means at least 61 steps above the enabled
            // arrow.
            EXPECT_GT(ink, enabledInk + 60) << "the arrow of a bar that is off is drawn faded";
        }
        if (c.recording) {
            page->btnBottomLeft_Click();
            ASSERT_FALSE(page->isRecording());
        }
    }
}

TEST_F(StudioPage, TimeDisplayCountsDownTheBackground)
{
    EXPECT_EQ(PageRingDIY::timeToString(95), QStringLiteral("01:35"));
    // Fractions are cut and not rounded: 83.7 s is 1 minute and 23 seconds.
    EXPECT_EQ(PageRingDIY::timeToString(83.7), QStringLiteral("01:23"));
    page->bindDataByCustomDiy();
    // Without a background the page still counts down a clip of 40 s.
    EXPECT_EQ(page->lblRemaining->text(), QStringLiteral("-00:40"));
    page->btnBottomLeft_Click();
    // 100 ms for the start, 10 s of recording, and one more tick so that the labels are refreshed
    // after the tenth second.
    Clock::advance(100 + 10000 + PageRingDIY::kMonitorMs);
    EXPECT_EQ(page->lblElapsed->text(), QStringLiteral("00:10"));
    EXPECT_EQ(page->lblRemaining->text(), QStringLiteral("-00:30"));
    // The clip's end ends the take.
    Clock::advance(30000 + 2 * PageRingDIY::kMonitorMs);
    EXPECT_EQ(page->currentPhase, PageRingDIY::PhaseRecordDone);
    // At zero the minus sign is gone.
    EXPECT_EQ(page->lblRemaining->text(), QStringLiteral("00:00"));
}

// A work over a background keeps the background's play times; over one that
// has none, it takes the converted file's, as a work without background does,
// and the drafts list shows its length rounded to the second.
TEST_F(StudioPage, EveryWorkHasItsLengthInTheDraftsList)
{
    struct Case
    {
        const char* what;
        qint64 id;            // 0: no background
        double fileSeconds;   // the background's file
        QString playTime;     // the background's, empty when it has none
        QString shown;        // the drafts list's length, empty: the file's
    };
    // The catalogue ring's file lasts 12 s but its play time says 75, so a shown 01:15 can only
    // come from the play time.
    const QList<Case> cases{
        {"a catalogue ring with play times", 77, 12, QStringLiteral("75"), QStringLiteral("01:15")},
        {"a library song", PageRingDIY::kLibrarySliceID, 80, QString(), QString()},
        {"a gtdiy track", 1, 27, QString(), QString()},
        {"no background", 0, 0, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.id == 0) {
            page->bindDataByCustomDiy();
        } else if (c.id == PageRingDIY::kLibrarySliceID) {
            sliceOf(c.fileSeconds, 20);
        } else {
            auto trk = std::make_shared<TrackInfo>();
            trk->trkID = c.id;
            trk->trkName = QStringLiteral("abc");
            trk->mp3playtime = trk->m4rplaytime = c.playTime;
            // The file is put where DownList looks for this track before bindData is called, so
            // the page finds it locally.
            const QString file = DownList::instance()->getTrackPath(trk);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
            ASSERT_TRUE(studiotest::writeWav(file, std::vector<int16_t>(size_t(c.fileSeconds * 44100) * 2, 0)));
            page->bindData(trk);
        }
        ASSERT_EQ(page->currentPhase, PageRingDIY::PhaseInitial);
        page->btnBottomLeft_Click();
        Clock::advance(100);
        ASSERT_TRUE(page->isRecording());
        Clock::advance(2000);
        page->btnBottomLeft_Click();
        ASSERT_EQ(page->recordTracks.size(), 1);
        page->btnBottomRight_Click();
        Clock::advance(100);
        Clock::advance(100);
        // Encoding does not follow the manual clock, so this waits up to 60 s for the page to set
        // isCompressed.
        ASSERT_TRUE(test::waitUntil([&] { return page->isCompressed; }, 60000));
        const TrackInfoPtr work = page->_curSelTrk;
        ASSERT_TRUE(work);
        EXPECT_EQ(work->mp3playtime, work->m4rplaytime);
        QString shown = c.shown;
        if (c.playTime.isEmpty()) {
            // The length is read from the finished file by ffprobe, so the page's own figure is
            // checked against an outside measurement.
            const double seconds = studiotest::ffprobe(work->targetFilePath).value(QStringLiteral("duration")).toDouble();
            ASSERT_GT(seconds, 1);
            EXPECT_NEAR(work->m4rplaytime.toDouble(), seconds, 0.05);
            // Rounded to the nearest second and split into minutes and seconds, so 75 would become
            // 01:15.
            const int whole = int(std::lround(work->m4rplaytime.toDouble()));
            shown = QString::asprintf("%02d:%02d", whole / 60, whole % 60);
        } else {
            EXPECT_EQ(work->m4rplaytime, c.playTime);
        }
        // The space after the length makes sure that nothing else is attached to it.
        EXPECT_TRUE(UCColorRingLocalCell::infoLine(*work).startsWith(QStringLiteral("时长 ") + shown + u' '))
            << UCColorRingLocalCell::infoLine(*work).toStdString();
        page->refreshDIYController();
        page->_recordTimeSpace.clear();
    }
}

} // namespace
