#include "tests/studio/StudioFixtures.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiTouch.h"

#include "catalogue/pages/UCTrackCell.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/MusicLibrary.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "studio/pages/CutMusicViewController.h"
#include "studio/pages/CutSlider.h"
#include "studio/pages/IPodMusicViewController.h"
#include "studio/pages/PageRingDIY.h"
#include "studio/pages/PageRingDIYDelegate.h"
#include "tests/support/RenderToPng.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using plat::Clock;
using plat::MediaTime;

namespace {

// Keeps what the cutter hands over.
struct SliceCatcher : PageRingDIYDelegate
{
    void Callback_doLoadTrack(const TrackInfoPtr& trk) override { track = trk; }
    void Callback_doLoadTrack_startTime_endTime(const TrackInfoPtr& trk, const MediaTime& s, const MediaTime& e) override
    {
        track = trk;
        start = s;
        end = e;
    }
    TrackInfoPtr track;
    MediaTime start;
    MediaTime end;
};

class CutterPage : public ::testing::Test
{
protected:
    void SetUp() override { Clock::setManual(true); }
    void TearDown() override
    {
        cutter.reset();
        Clock::setManual(false);
    }

    // The cutter on a quiet song of that length, shown as a window of its own.
    void open(double songSeconds)
    {
        const QString song = files.filePath(QStringLiteral("song%1.wav").arg(songSeconds));
        ASSERT_TRUE(studiotest::writeWav(song, studiotest::stereo(qint64(songSeconds * 44100), [](qint64 i) {
                                             return int16_t(i % 100 < 50 ? 300 : -300);
                                         })));
        const plat::MusicLibrary::Item item = plat::MusicLibrary::read(song);
        ASSERT_FALSE(item.path.isEmpty());
        cutter = std::make_unique<CutMusicViewController>();
        cutter->setMediaItem(item);
        cutter->bindPageRingDIYDelegate(&catcher);
        cutter->view()->show();
    }

    // A finger takes the thumb from where it is to the value's place.
    void dragTo(float value)
    {
        CutSlider* slider = cutter->progressSlider;
        const QPointF from = slider->thumbRectForValue(slider->value()).center();
        const QPointF to = slider->thumbRectForValue(value).center();
        test::drag(slider, from, to);
    }

    test::TempHome home;
    QTemporaryDir files;
    SliceCatcher catcher;
    std::unique_ptr<CutMusicViewController> cutter;
};

TEST_F(CutterPage, SliderPicksTheSliceStartAndHandsOverFortySeconds)
{
    const struct
    {
        double song;
        float drag;
        float maximum;
        const char* label;
        qint64 start;
    } cases[] = {
        {100, 37.5f, 60, "00:37", 37},
        {100, 60, 60, "01:00", 60},
        {130.5, 75.5f, 90.5f, "01:15", 75},
        // A song shorter than the slice cannot move: it is taken from its start.
        {30, 20, 0, "00:00", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        open(c.song);
        EXPECT_EQ(cutter->progressSlider->minimumValue(), 0);
        EXPECT_NEAR(cutter->progressSlider->maximumValue(), c.maximum, 0.05);
        dragTo(c.drag);
        EXPECT_EQ(cutter->lblTime->text(), QString::fromLatin1(c.label));
        test::tapCenter(cutter->btnDone);
        ASSERT_TRUE(catcher.track);
        EXPECT_EQ(catcher.track->trkID, PageRingDIY::kLibrarySliceID);
        EXPECT_EQ(catcher.track->url, cutter->mediaItem.path);
        EXPECT_EQ(catcher.start.seconds(), double(c.start));
        EXPECT_EQ(catcher.end.seconds(), double(c.start + CutMusicViewController::kSliceSeconds));
        EXPECT_FALSE(cutter->player()->isPlaying());
        catcher = {};
    }
}

TEST_F(CutterPage, ListeningStopsAfterFortySeconds)
{
    open(100);
    dragTo(12.5f);
    test::renderToPng(cutter->view(), QStringLiteral("studio-cutter"));
    // Letting go of the thumb listens from there, from the whole second.
    EXPECT_TRUE(cutter->player()->isPlaying());
    EXPECT_NEAR(cutter->player()->currentTime().seconds(), 12, 0.05);
    test::tapCenter(cutter->btnListen);
    EXPECT_TRUE(cutter->isTimerRunning());
    Clock::advance(39000);
    EXPECT_TRUE(cutter->player()->isPlaying());
    EXPECT_NEAR(cutter->player()->currentTime().seconds(), 51, 0.1);
    // The once-a-second check stops it within the slice's next second.
    Clock::advance(2000);
    EXPECT_FALSE(cutter->player()->isPlaying());
    EXPECT_FALSE(cutter->isTimerRunning());
    EXPECT_EQ(cutter->player()->currentTime().seconds(), 0) << "back to the song's start";
}

// The thumb reads "40s" whole at both ends of the song: its track reaches
// past the slider's frame, and so does what the slider draws.
TEST_F(CutterPage, TheThumbIsWholeAtBothEnds)
{
    open(100);
    CutSlider* slider = cutter->progressSlider;
    const QImage page = cutter->view()->grab().toImage();
    const qreal ratio = page.width() / cutter->view()->width();
    for (const float value : {slider->minimumValue(), slider->maximumValue()}) {
        SCOPED_TRACE(value);
        const QRectF thumb = slider->thumbRectForValue(value);
        EXPECT_GE(thumb.left(), 0);
        EXPECT_LE(thumb.right(), slider->width());
        // On the page the track runs from x 20 to 300, 20 points past the frame (40, 240 wide).
        const QRectF onPage = thumb.translated(slider->x(), slider->y());
        EXPECT_NEAR(value == 0 ? onPage.left() : onPage.right(), value == 0 ? 20 : 300, 0.5);
    }
    // Drawn: the thumb's blue 4 points inside its left end, at the song's start.
    const QRectF first = slider->thumbRectForValue(0).translated(slider->x(), slider->y());
    const QColor left = page.pixelColor(int((first.left() + 4) * ratio), int(first.center().y() * ratio));
    EXPECT_LT(left.red(), 40);
    EXPECT_GT(left.blue(), 80);
    test::renderToPng(cutter->view(), QStringLiteral("studio-cutter-start"));
}

TEST_F(CutterPage, TheListenButtonSaysWhileTheSlicePlays)
{
    open(100);
    EXPECT_EQ(cutter->btnListen->currentTitle(), QStringLiteral("试听"));
    test::tapCenter(cutter->btnListen);
    EXPECT_TRUE(cutter->player()->isPlaying());
    EXPECT_EQ(cutter->btnListen->currentTitle(), QStringLiteral("重听"));
    test::renderToPng(cutter->view(), QStringLiteral("studio-cutter-listening"));
    Clock::advance(41000);
    EXPECT_FALSE(cutter->player()->isPlaying());
    EXPECT_EQ(cutter->btnListen->currentTitle(), QStringLiteral("试听"));
    // Touching the thumb pauses: the button says so at once.
    test::tapCenter(cutter->btnListen);
    dragTo(10);
    EXPECT_EQ(cutter->btnListen->currentTitle(), QStringLiteral("重听")) << "letting go listens from there";
    test::tapCenter(cutter->btnDone);
    EXPECT_EQ(cutter->btnListen->currentTitle(), QStringLiteral("试听"));
}

// Each row of the phone's library tells its song's file size, in the
// catalogue's own form: whole kilobytes, or megabytes with one decimal.
TEST(LibraryPicker, EachRowShowsItsSongsFileSize)
{
    test::TempHome home;
    IPodMusicViewController picker;
    picker.view()->show();
    ASSERT_FALSE(picker.mediaItems.isEmpty());
    ASSERT_EQ(picker.baseTableView->numberOfRowsInSection(0), picker.mediaItems.size());
    for (int row = 0; row < picker.mediaItems.size(); ++row) {
        const plat::MusicLibrary::Item& song = picker.mediaItems.at(row);
        const double kb = double(QFileInfo(song.path).size() / 1024);
        ASSERT_GT(kb, 0) << song.path.toStdString();
        const QString size = kb < 1024 ? QStringLiteral("%1K").arg(qint64(kb)) : QStringLiteral("%1M").arg(kb / 1024, 0, 'f', 1);
        picker.baseTableView->scrollToRowAtIndexPath({0, row}, plat::TableView::ScrollPosition::Top, false);
        auto* cell = dynamic_cast<UCTrackCell*>(picker.baseTableView->cellForRowAtIndexPath({0, row}));
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->lblDesc->text(), QStringLiteral("大小 ") + size) << song.title.toStdString();
        EXPECT_FALSE(cell->lblDesc->isHidden());
    }
}

} // namespace
