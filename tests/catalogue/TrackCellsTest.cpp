/*
 * Checks what the track list cells show once a track is bound to them. The tests build a
 * TrackInfo, hand it to a bind method and read the labels, frames and image names straight from
 * the cell's members. One cell is often bound several times in a row, so a value left over from
 * the previous track shows up as a failure. The title scroller runs on a hand-moved clock, which
 * lets its ticks be counted exactly.
 */
#include "catalogue/pages/UCMusicCell.h"
#include "catalogue/pages/UCTrackCell.h"
#include "core/Global.h"
#include "platform/Clock.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

class TrackCells : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plat::Images::setStrict(true);
        plat::Animation::setInstant(true);
        Global::setSetupCategory(1);
    }
    void TearDown() override
    {
        // Runs even when an ASSERT leaves a test body early, so a clock set to manual in one test
        // cannot stop time for the next.
        plat::Clock::setManual(false);
        plat::Animation::setInstant(false);
    }

    static TrackInfoPtr tone(qint64 id, const QString& name = QStringLiteral("夏日旋律"))
    {
        auto t = std::make_shared<TrackInfo>();
        t->trkID = id;
        t->trkName = name;
        t->type = 2;
        return t;
    }

    test::TempHome home;
};

TEST_F(TrackCells, SizeLineInKilobytesOrMegabytes)
{
    struct Case
    {
        const char* m4r;
        const char* mp3;
        const char* line;
    };
    // In the first row m4r is 0 and the mp3 size supplies the line: 2048 / 1024 = 2.0M. 1023.4
    // stays below 1024, so it is shown in kilobytes and without its fraction.
    const Case cases[] = {
        {"0", "2048", "大小 2.0M"}, {"512", "", "大小 512K"}, {"1536", "9", "大小 1.5M"}, {"", "", "大小 0K"},
        {"1023.4", "", "大小 1023K"},
    };
    UCTrackCell cell;
    for (const Case& c : cases) {
        TrackInfoPtr t = tone(1);
        t->ringm4rsize = QString::fromUtf8(c.m4r);
        t->ringmp3size = QString::fromUtf8(c.mp3);
        cell.bindData_idx(t, 0);
        EXPECT_EQ(cell.lblDesc->text(), QString::fromUtf8(c.line)) << c.m4r << " " << c.mp3;
    }
    // A local download shows its m4r size alone.
    TrackInfoPtr local = tone(2);
    // These are the sizes of the first row above, which gave 2.0M there; here the mp3 size must
    // not step in.
    local->ringm4rsize = QStringLiteral("0");
    local->ringmp3size = QStringLiteral("2048");
    local->ringType = 2;
    cell.bindData2_idx(local, 0);
    EXPECT_EQ(cell.lblDesc->text(), QStringLiteral("大小 0K"));
    EXPECT_EQ(cell.lblHot->text(), QStringLiteral("短信铃声"));
    EXPECT_TRUE(cell.imgListen->isHidden());
}

TEST_F(TrackCells, StarFillFollowsHotClampedToTheRating)
{
    UCTrackCell cell;
    const qreal full = cell.imgStarBg->frame().width();
    // A hot of 50 is the full rating: 25 / 50 fills half the width, 80 is cut to 1.0 and -5 is
    // raised to 0.0.
    for (auto [hot, fraction] : {std::pair{25, 0.5}, {80, 1.0}, {-5, 0.0}, {50, 1.0}, {0, 0.0}}) {
        TrackInfoPtr t = tone(1);
        t->hot = hot;
        cell.bindData_idx(t, 0);
        EXPECT_DOUBLE_EQ(cell.imgStarMask->frame().width(), full * fraction) << hot;
        EXPECT_EQ(cell.imgStarMask->frame().topLeft(), cell.imgStarBg->frame().topLeft());
    }
}

TEST_F(TrackCells, ReviewStatesOfWorksAndTheUnknownSinger)
{
    struct Case
    {
        int state;
        int activityState;
        const char* text;
        QColor color;
    };
    // For drafts, state -999, the activity state picks the text: 1 gives the plain one, 2 the one
    // for an ended activity.
    const Case cases[] = {
        {1, 1, "审核中..", QColor(238, 91, 40)}, {3, 1, "已审核", QColor(2, 149, 69)},
        {2, 1, "未通过", QColor(238, 0, 0)},     {-999, 1, "草稿", QColor(109, 110, 114)},
        {-999, 2, "草稿-活动结束", QColor(109, 110, 114)},
    };
    // One cell serves the rows and the checks after them. The text expected for state 7 is the one
    // the last row leaves behind, so that row has to stay last.
    UCTrackCell cell;
    for (const Case& c : cases) {
        TrackInfoPtr t = tone(5);
        t->state = c.state;
        t->activityState = c.activityState;
        cell.bindDataByWork_idx(t, 0);
        EXPECT_EQ(cell.lblWorkState->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(cell.lblWorkState->textColor(), c.color);
        EXPECT_TRUE(cell.imgStarBg->isHidden());
    }
    // Any other state leaves the text as it was.
    TrackInfoPtr other = tone(6);
    other->state = 7;
    cell.bindDataByWork_idx(other, 0);
    EXPECT_EQ(cell.lblWorkState->text(), QStringLiteral("草稿-活动结束"));

    TrackInfoPtr activity = tone(7);
    activity->trkHot = 12;
    cell.bindDataByActivity_idx(activity, 0);
    EXPECT_EQ(cell.lblWorkDesc->text(), QStringLiteral("设置数：12"));

    TrackInfoPtr nameless = tone(8);
    cell.bindData_idx(nameless, 0);
    EXPECT_EQ(cell.lblArtname->text(), QStringLiteral("未知"));
    EXPECT_TRUE(cell.lblWorkState->isHidden());
}

TEST_F(TrackCells, LongNameScrollsRestsAndComesBackOnTheClock)
{
    // From here time moves only through advance, so each tick() below is one step of the scroller.
    plat::Clock::setManual(true);
    UCTrackCell cell;
    TrackInfoPtr t = tone(1, QStringLiteral("这是一个非常非常长的铃声名字，长到一行放不下它的全部文字"));
    cell.bindData_idx(t, 0);
    cell.showWholeTitle();
    const qreal w = cell.scrollViewTrackName->contentSize().width();
    ASSERT_GT(w, UCTrackCell::kNameWidth + 1);
    auto offset = [&] { return cell.scrollViewTrackName->contentOffset().x(); };
    auto tick = [] { plat::Clock::advance(UCTrackCell::kTickMs); };

    // Moves 0.4 points a tick until the end is in view.
    const int moves = int(std::ceil((w - UCTrackCell::kNameWidth) / UCTrackCell::kStep - 1e-9));
    // Takes the first of the moves, which is why the loop below starts at 1. A text 20 points
    // wider than the view needs 20 / 0.4 = 50 moves; the 1e-9 keeps rounding noise from making it
    // 51.
    tick();
    EXPECT_NEAR(offset(), 0.4, 1e-9);
    for (int i = 1; i < moves; ++i)
        tick();
    EXPECT_NEAR(offset(), 0.4 * moves, 1e-9);
    // Rests 20 ticks at the end, then goes back to the start.
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_NEAR(offset(), 0.4 * moves, 1e-9);
    tick();
    EXPECT_EQ(offset(), 0);
    // Rests 19 ticks at the start, then moves again.
    for (int i = 0; i < 19; ++i)
        tick();
    EXPECT_EQ(offset(), 0);
    tick();
    EXPECT_NEAR(offset(), 0.4, 1e-9);

    // Binding another track stops the scroller.
    cell.bindData_idx(tone(2), 1);
    // Nothing is due any more: the scroller's timer is gone, not merely resting.
    EXPECT_EQ(plat::Clock::nextDueIn(), -1);
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(cell.labelTrackName->frame(), QRectF(0, 0, 235, 16));

    // A short name never starts it.
    cell.bindData_idx(tone(3, QStringLiteral("短")), 2);
    cell.showWholeTitle();
    EXPECT_EQ(plat::Clock::nextDueIn(), -1);
}

TEST_F(TrackCells, APictureForTheCellsPreviousTrackIsNotShown)
{
    UCTrackCell cell;
    cell.bindData_idx(tone(1), 0);
    const QString placeholder = cell.imageViewTrack->imageName();
    EXPECT_EQ(placeholder, QStringLiteral("default_pic_3.png"));
    cell.bindData_idx(tone(2), 1);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A late arrival: it carries track 1 and row 0, while the cell now holds track 2 in row 1.
    // Neither the image view nor the current track may take it.
    cell.Cache_GetImage_img_itemKey_arrIndex(nullptr, picture, 1, 0);
    EXPECT_EQ(cell.imageViewTrack->imageName(), placeholder);
    EXPECT_TRUE(cell.trk()->IMG.isNull());
    cell.Cache_GetImage_img_itemKey_arrIndex(nullptr, picture, 2, 1);
    EXPECT_FALSE(cell.trk()->IMG.isNull());

    UCMusicCell column;
    TrackInfoPtr c = tone(9, QStringLiteral("流行金曲"));
    c->type = 1;
    column.bindData_idx(c, 0);
    EXPECT_EQ(column.labelChannel->text(), QStringLiteral("流行金曲"));
    EXPECT_EQ(column.lblDesc->text(), QString());
    // The row matches here and only the key differs, 8 against 9, so the key alone is enough to
    // refuse the picture.
    column.Cache_GetImage_img_itemKey_arrIndex(nullptr, picture, 8, 0);
    EXPECT_TRUE(c->IMG.isNull());
}

} // namespace
