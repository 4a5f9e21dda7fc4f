/*
 * Checks a lyric view that fits its lines to its height, follows a playback position and sweeps a
 * mask over the current line. The lyrics() helper builds what doLoadData_timeAry takes: a map from
 * time keys to text, and the keys in order. A test loads lyrics, calls changeProgress_currentValue
 * with the track length and the position in seconds, and reads back the index, colours, mask and
 * scroll offset. Loading resets that state, so progress has to be reported again afterwards.
 */
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shell/UILyricParse.h"
#include "tests/shell/ViewsFixture.h"

using plat::Animation;

namespace {

// Lines keyed as the lyrics loader keys them.
std::pair<QVariantMap, QStringList> lyrics(const QList<std::pair<double, QString>>& lines)
{
    QVariantMap map;
    QStringList keys;
    for (const auto& [time, text] : lines) {
        // Padding to six characters, as in "  5.00" and " 33.00", makes the map's text order match
        // time order up to 999.99. Two lines with the same time would share one map entry, and the
        // later text would win.
        const QString key = QString::asprintf("%6.2f", time);
        map.insert(key, text);
        keys.append(key);
    }
    return {map, keys};
}

class LyricView : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        page->setBackgroundColor(QColor(51, 71, 91));
        // At 290 high the view has a step of 29 points per line, 16 of text and 13 of space, which
        // the position checks below multiply by.
        view = new UILyricParse(page, QRectF(0, 40, 320, 290));
        view->setColorVestige(QColor(150, 160, 170));
    }
    UILyricParse* view = nullptr;
};

TEST_F(LyricView, StartsWithNoLyricAndFillsItsHeight)
{
    EXPECT_EQ(view->scroller()->tag(), -1987);
    EXPECT_FALSE(view->scroller()->isUserInteractionEnabled());
    EXPECT_EQ(view->maskView()->tag(), -7);
    EXPECT_EQ(view->maskLabel()->tag(), -9);
    EXPECT_TRUE(view->noLyricLabel()->isVisibleTo(view));
    EXPECT_EQ(view->noLyricLabel()->text(), QStringLiteral("无歌词"));
    // 290 / (16 + 13) = 10 lines, spaced to fill the height exactly.
    EXPECT_EQ(view->displayCount(), 10);
    EXPECT_DOUBLE_EQ(view->lineSpace(), 13);
    view->resetFrame_lineSpace(QRectF(0, 40, 320, 300), 10);
    // 300 / (16 + 10) is about 11.5 and the view shows 12 lines, so the fraction is not cut off.
    // To fit them, the space shrinks from the requested 10 to 9.
    EXPECT_EQ(view->displayCount(), 12);
    EXPECT_DOUBLE_EQ(view->lineSpace(), (300 - 16 * 12) / 12.0);
    test::renderToPng(view, QStringLiteral("lyric_none"));
}

TEST_F(LyricView, ProgressMakesTheLineCurrentAndSweepsIt)
{
    QList<std::pair<double, QString>> lines;
    for (int i = 0; i < 14; ++i)
        lines.append({5.0 + 4 * i, QStringLiteral("第%1句 铃声响起的时候").arg(i + 1)});
    const auto [map, keys] = lyrics(lines);
    view->doLoadData_timeAry(map, keys);
    EXPECT_FALSE(view->noLyricLabel()->isVisibleTo(view));
    EXPECT_EQ(view->lineLabel(3)->frame(), QRectF(0, 3 * 29, 320, 16));
    // The lines take 14 * 29 = 406 points, and one view height of 290 is added, 696 in all. That
    // leaves room to scroll even the last line to the top.
    EXPECT_EQ(view->scroller()->contentSize().height(), 14 * 29 + 290);

    // Before the first line: the first line is current.
    view->changeProgress_currentValue(80, 1);
    EXPECT_EQ(view->currentIndex(), 0);
    EXPECT_EQ(view->maskLabel()->text(), lines[0].second);
    EXPECT_EQ(view->maskView()->frame().width(), 0);

    // Inside line 8 (starts at 33 s, next at 37 s): half of it swept.
    view->changeProgress_currentValue(80, 34.8);
    EXPECT_EQ(view->currentIndex(), 7);
    const qreal textWidth = view->maskLabel()->frame().width();
    // The sweep runs 0.2 s ahead of the position: 34.8 is 1.8 s into the line, and 2.0 of its 4 s
    // are expected as swept.
    EXPECT_NEAR(view->maskView()->frame().width(), textWidth * 2.0 / 4, 1e-6);
    EXPECT_EQ(view->maskView()->frame().y(), view->lineLabel(7)->frame().y());
    EXPECT_NEAR(view->maskView()->frame().x(), (320 - textWidth) / 2, 1e-6);
    EXPECT_EQ(view->lineLabel(7)->textColor(), view->colorHighlighted());
    EXPECT_EQ(view->lineLabel(6)->textColor(), view->colorVestige());
    EXPECT_EQ(view->lineLabel(8)->textColor(), view->colorNormal());
    // Line 8 near the middle: the line 8 - 10 / 2 is at the top.
    EXPECT_EQ(view->scroller()->contentOffset().y(), 2 * 29);
    test::renderToPng(view, QStringLiteral("lyric_sweep"));
}

TEST_F(LyricView, TheLastLineSweepsUntilTheEnd)
{
    const auto [map, keys] = lyrics({{2.0, QStringLiteral("只有一句")}});
    view->doLoadData_timeAry(map, keys);
    view->changeProgress_currentValue(10, 5.8);
    EXPECT_EQ(view->currentIndex(), 0);
    const qreal textWidth = view->maskLabel()->frame().width();
    // With no next line, the end of the track closes the sweep. The line lasts from 2 s to 10 s,
    // so 5.8 s with the 0.2 s lead gives 4 of 8 seconds.
    EXPECT_NEAR(view->maskView()->frame().width(), textWidth * 4.0 / 8, 1e-6);
    // At the end the line counts as sung.
    view->changeProgress_currentValue(10, 10);
    EXPECT_EQ(view->maskView()->frame().width(), 0);
    EXPECT_EQ(view->lineLabel(0)->textColor(), view->colorVestige());
}

TEST_F(LyricView, ShortTracksAndEmptyLyricsShowNothing)
{
    const auto [map, keys] = lyrics({{0.0, QStringLiteral("一")}, {1.0, QStringLiteral("二")}});
    view->doLoadData_timeAry(map, keys);
    // With a track length of 1 the view blanks its labels instead of following the position, so
    // the lyrics are loaded again before the next check.
    view->changeProgress_currentValue(1, 0.5);
    EXPECT_TRUE(view->lineLabel(0)->text().isEmpty());
    EXPECT_TRUE(view->maskLabel()->text().isEmpty());

    view->doLoadData_timeAry(map, keys);
    EXPECT_EQ(view->lineLabel(1)->text(), QStringLiteral("二"));
    view->doLoadData_timeAry(QVariantMap(), {});
    EXPECT_TRUE(view->noLyricLabel()->isVisibleTo(view));
    view->changeProgress_currentValue(60, 3);
    // An index of -1 means that no line is current, and reporting progress without lyrics must
    // leave it so.
    EXPECT_EQ(view->currentIndex(), -1);
}

TEST_F(LyricView, NewLyricsStartOverFromTheTop)
{
    Animation::setInstant(true);
    view->setHasPostion(true);
    QList<std::pair<double, QString>> lines;
    for (int i = 0; i < 20; ++i)
        lines.append({2.0 * i, QStringLiteral("旧歌第%1句").arg(i + 1)});
    auto [map, keys] = lyrics(lines);
    view->doLoadData_timeAry(map, keys);
    view->changeProgress_currentValue(60, 30.5);
    EXPECT_EQ(view->currentIndex(), 15);
    EXPECT_EQ(view->scroller()->contentOffset().y(), 10 * 29);

    const auto [fresh, freshKeys] = lyrics({{1.0, QStringLiteral("新歌第一句")}, {3.0, QStringLiteral("新歌第二句")}});
    view->doLoadData_timeAry(fresh, freshKeys);
    EXPECT_EQ(view->currentIndex(), -1);
    EXPECT_EQ(view->scroller()->contentOffset().y(), 0);
    // The new song has two lines, yet label 15 can still be asked for. It must have lost both the
    // old text and the highlight.
    EXPECT_EQ(view->lineLabel(15)->text(), QString());
    EXPECT_EQ(view->lineLabel(15)->textColor(), view->colorNormal());
    view->changeProgress_currentValue(60, 2);
    EXPECT_EQ(view->currentIndex(), 0);
    EXPECT_EQ(view->maskLabel()->text(), QStringLiteral("新歌第一句"));
}

} // namespace
