/*
 * Tests a set of small controls: a segmented switch, a round progress ring, grouped row
 * backgrounds, page dots, a sliding tab bar and a padded text field. Each test builds its control
 * on the fixture's page, drives it with mouse events or setters, and compares frames, colours or
 * pictures. Pictures are compared by cacheKey(), which relies on Images::named() giving the same
 * pixmap for the same name. Several tests also render the control to a PNG.
 */
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "shell/AngleView.h"
#include "shell/PageCellBackground.h"
#include "shell/RoundProgressView.h"
#include "shell/UIPicPageControl.h"
#include "shell/UITextFieldEx.h"
#include "shell/XRSegmentControl.h"
#include "shell/ZetSlideTabView.h"
#include "tests/shell/ViewsFixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtMath>

using plat::Animation;
using plat::Images;

namespace {

class Controls : public ViewsFixture
{
};

// Builds a switch of three segments, each 48 wide, with the middle one selected and a normal and a
// highlighted picture for each.
XRSegmentControl* homeSwitch(QWidget* parent)
{
    auto* seg = new XRSegmentControl(parent, QRectF(88, 11, 144, 28),
                                     {QStringLiteral("彩铃"), QStringLiteral("振铃"), QStringLiteral("短信铃")}, 1);
    seg->setNormalImageItems({Images::named(QStringLiteral("tb_1.png")), Images::named(QStringLiteral("tb_2.png")),
                              Images::named(QStringLiteral("tb_3.png"))});
    seg->setHighlightImageItems({Images::named(QStringLiteral("tb_1_cr.png")),
                                 Images::named(QStringLiteral("tb_2_cr.png")),
                                 Images::named(QStringLiteral("tb_3_cr.png"))});
    seg->setFont(plat::Fonts::system(12));
    return seg;
}

TEST_F(Controls, SegmentTouchDownSelectsAndAlwaysReports)
{
    auto* bar = new plat::View(page, QRectF(0, 0, 320, 50));
    bar->setBackgroundColor(QColor(51, 71, 91));
    XRSegmentControl* seg = homeSwitch(bar);
    QSignalSpy changed(seg, &XRSegmentControl::valueChanged);
    // The segments meet at 48 and 96, so 47 and 48 fall on either side of the first border. The
    // last two touches hit the segment that is already selected and must still be reported, which
    // makes five signals.
    const QList<std::pair<qreal, int>> touches{{47, 0}, {48, 1}, {143, 2}, {143, 2}, {100, 2}};
    for (const auto& [x, index] : touches) {
        // Press and release are sent separately so that the selection can be read between them.
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, test::windowPoint(seg, QPointF(x, 14)));
        EXPECT_EQ(seg->selectedSegmentIndex(), index) << x; // already on touch-down
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, test::windowPoint(seg, QPointF(x, 14)));
    }
    EXPECT_EQ(changed.count(), touches.size());
    test::renderToPng(bar, QStringLiteral("segment_home"));
}

TEST_F(Controls, SegmentDefaultsAndInnerIndexOnlyEdits)
{
    auto* seg = new XRSegmentControl(page, QRectF(0, 0, 144, 28),
                                     {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 1);
    EXPECT_EQ(seg->font(), plat::Fonts::bold(12));
    EXPECT_EQ(seg->selectedItemColor(), QColor(Qt::white));
    EXPECT_EQ(seg->unselectedItemColor(), QColor(Qt::white));
    EXPECT_TRUE(seg->normalImageItems().isEmpty());

    XRSegmentControl* home = homeSwitch(page);
    const QPixmap other = Images::named(QStringLiteral("tb_2.png"));
    // These four edits must change nothing: a picture or title at index 0, a removal at index 0,
    // and an insertion at 3, which is the end.
    home->setNormalImage_atIndex(other, 0);
    home->insertSegmentWithTitle_atIndex_animated(QStringLiteral("X"), 0, false);
    home->removeSegmentAtIndex_animated(0, false);
    home->insertSegmentWithTitle_atIndex_animated(QStringLiteral("X"), 3, false);
    EXPECT_EQ(home->numberOfSegments(), 3);
    EXPECT_EQ(home->items().first().toString(), QStringLiteral("彩铃"));
    EXPECT_NE(home->normalImageItems()[0].cacheKey(), other.cacheKey());

    // The last index does accept a new picture, although an insertion at the end was refused.
    home->setNormalImage_atIndex(Images::named(QStringLiteral("tb_1.png")), 2);
    EXPECT_EQ(home->normalImageItems()[2].cacheKey(), Images::named(QStringLiteral("tb_1.png")).cacheKey());
    // X goes in at 1 and pushes the old middle segment to 2, where the next call removes it. The
    // first and last segments stay.
    home->insertSegmentWithTitle_atIndex_animated(QStringLiteral("X"), 1, false);
    home->removeSegmentAtIndex_animated(2, false);
    EXPECT_EQ(home->items(), QVariantList({QStringLiteral("彩铃"), QStringLiteral("X"), QStringLiteral("短信铃")}));
}

// The colour at an angle (clockwise from 12 o'clock) near the rim.
QColor rimColor(const QImage& image, qreal degrees)
{
    const qreal r = image.width() / 2.0;
    // cos and sin count from 3 o'clock, and y grows downwards, so subtracting 90 puts 0 at the top
    // and runs clockwise. For 0 degrees the point is (r, 0.1r). The image is taken to be square,
    // since r comes from its width alone.
    const qreal a = qDegreesToRadians(degrees - 90);
    const QPoint p(int(r + std::cos(a) * r * 0.9), int(r + std::sin(a) * r * 0.9));
    return image.pixelColor(p);
}

TEST_F(Controls, RoundProgressShowsThePlayedPart)
{
    auto* progress = new RoundProgressView(page, QRectF(4, 4, 34, 34));
    progress->initWithImages_forImage(QStringLiteral("list_play_bg.png"), QStringLiteral("list_play_bg_cl.png"));
    // Before any progress is set the end angle is 3π/2, which points the same way as the -π/2
    // expected below.
    EXPECT_FLOAT_EQ(progress->angleView()->endAngle(), float(3 * M_PI / 2));
    // Renders the front picture afresh on each call; a pixel that is not fully transparent means
    // the front covers that angle.
    const auto frontAt = [&](qreal degrees) {
        return rimColor(progress->angleView()->renderedImage(4), degrees).alpha() > 0;
    };
    // The whole front: at the start, and for -1, 0 and 1.5.
    for (float p : {-1.0f, 0.0f, 1.5f}) {
        progress->disPlayProgress(p);
        EXPECT_FLOAT_EQ(progress->angleView()->endAngle(), float(-M_PI / 2)) << p;
        EXPECT_TRUE(frontAt(45) && frontAt(135) && frontAt(225) && frontAt(315)) << p;
    }
    progress->disPlayProgress(0.25f);
    // The end angle is -π/2 plus the played part of a full turn: 0.25 gives -π/2 + π/2 = 0, so
    // only the quarter from 12 to 3 o'clock is covered.
    EXPECT_FLOAT_EQ(progress->angleView()->endAngle(), 0.0f);
    EXPECT_TRUE(frontAt(45));
    EXPECT_FALSE(frontAt(135));
    EXPECT_FALSE(frontAt(225));
    EXPECT_FALSE(frontAt(315));
    // 0.001 is about a third of a degree, so nothing shows even at 10 degrees. This sets a tiny
    // progress apart from 0, which shows everything.
    progress->disPlayProgress(0.001f);
    EXPECT_FALSE(frontAt(10));
    EXPECT_FALSE(frontAt(350));
    progress->disPlayProgress(0.6f);
    test::renderToPng(progress, QStringLiteral("round_progress_60"));
}

TEST_F(Controls, GroupedRowPositions)
{
    using P = PageCellBackground;
    // The second argument is the index of the last row, not the number of rows: row 2 of 2 is the
    // bottom of three rows, and row 0 of 0 stands alone.
    const QList<std::tuple<int, int, int>> cases{{0, 0, P::Single}, {0, 2, P::Top}, {1, 2, P::Middle},
                                                 {2, 2, P::Bottom}};
    for (const auto& [row, last, position] : cases)
        EXPECT_EQ(P::positionForIndexPath_count({0, row}, last), position) << row << " of " << last;

    // Three rows of a group, drawn side by side.
    for (int row = 0; row < 3; ++row) {
        auto* bg = new PageCellBackground(false, true, QPixmap(), QColor(), page);
        bg->setFrame(QRectF(10, 10 + 44 * row, 300, 44));
        bg->setPosition(P::positionForIndexPath_count({0, row}, 2));
    }
    test::renderToPng(page, QStringLiteral("grouped_rows"));
}

TEST_F(Controls, PageDotsWithOnePictureStillUpdate)
{
    auto* dots = new UIPicPageControl(page, QRectF(0, 0, 320, 20));
    dots->setNumberOfPages(3);
    dots->setCurrentPage(1);
    dots->setImagePageStateHighlighted(QStringLiteral("icon_page_cl.png"));
    const auto views = dots->findChildren<plat::ImageView*>();
    ASSERT_EQ(views.size(), 3);
    // With only the highlighted picture set, the dots of the other pages have no image, while the
    // current one already shows its own.
    EXPECT_TRUE(views[0]->image().isNull());
    EXPECT_FALSE(views[1]->image().isNull());
    dots->setImagePageStateNormal(QStringLiteral("icon_page.png"));
    dots->setCurrentPage(2);
    // Once both pictures are set, a change of page alone does not repaint the dots; updateDots()
    // below does.
    EXPECT_FALSE(views[2]->image().cacheKey() == Images::named(QStringLiteral("icon_page_cl.png")).cacheKey());
    dots->updateDots();
    EXPECT_EQ(views[2]->image().cacheKey(), Images::named(QStringLiteral("icon_page_cl.png")).cacheKey());
    EXPECT_EQ(views[1]->image().cacheKey(), Images::named(QStringLiteral("icon_page.png")).cacheKey());
}

class TabOwner : public QObject, public SlideTabViewDelegate
{
public:
    QList<std::pair<int, QString>> clicks;
    void Callback_onSlideTabViewItemClick_tabName(int index, const QString& name) override
    {
        clicks.append({index, name});
    }
};

TEST_F(Controls, SlideTabBarSelectsWhenTheSlideEnds)
{
    auto* tabs = new ZetSlideTabView(page, QRectF(0, 0, 320, 44), QSizeF(60, 29));
    TabOwner owner;
    tabs->setDelegate(&owner);
    tabs->resizeTabView();
    // isVisibleTo() asks about the highlight relative to the bar, whether or not the window itself
    // is on screen.
    EXPECT_FALSE(tabs->imageViewSelectedTab->isVisibleTo(tabs)); // no tabs, no highlight
    tabs->setTabNames({QStringLiteral("最新"), QStringLiteral("最热"), QStringLiteral("推荐")});
    // New names are laid out only by this call, so frames must be read after it.
    tabs->resizeTabView();
    EXPECT_TRUE(tabs->imageViewSelectedTab->isVisibleTo(tabs));
    const QRectF bg = tabs->imageViewTabsBg->frame();
    // Three tabs of 60 with four gaps of 2 make 188, and the height is 29 plus 4. Centred in 320
    // by 44, the background starts at x 66 and the tabs at 68, 130 and 192.
    EXPECT_EQ(bg.size(), QSizeF(188, 33));
    EXPECT_EQ(bg.center(), QPointF(160, 22));
    const QList<plat::Button*> buttons = tabs->tabs();
    ASSERT_EQ(buttons.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buttons[i]->frame(), QRectF(bg.x() + 2 + 62 * i, bg.y(), 60, 29));
    EXPECT_EQ(tabs->imageViewSelectedTab->frame(), buttons[0]->frame());

    // A slide that is overtaken by another reports nothing.
    test::tapCenter(buttons[1]);
    // This tap comes while the highlight is still on its way to tab 1, so only tab 2 may be
    // reported, when its slide ends.
    test::tapCenter(buttons[2]);
    ASSERT_TRUE(test::waitUntil([&] { return !owner.clicks.isEmpty(); }));
    EXPECT_EQ(owner.clicks, (QList<std::pair<int, QString>>{{2, QStringLiteral("推荐")}}));
    EXPECT_EQ(tabs->selectedTabIdx(), 2);
    EXPECT_EQ(tabs->imageViewSelectedTab->frame(), buttons[2]->frame());

    Animation::setInstant(true);
    // An unknown name and an index past the last tab are ignored: no report follows, even with
    // instant animation.
    tabs->selectTabWithName(QStringLiteral("没有"));
    tabs->selectTabWithIdx(7);
    EXPECT_EQ(owner.clicks.size(), 1);
    // Focusing moves the highlight as a selection does but does not tell the delegate.
    tabs->focusTabWithName(QStringLiteral("最热"));
    EXPECT_EQ(tabs->imageViewSelectedTab->frame(), buttons[1]->frame());
    EXPECT_EQ(owner.clicks.size(), 1);
    test::renderToPng(tabs, QStringLiteral("slide_tabs"));
}

TEST_F(Controls, PaddedTextFieldMovesItsTextArea)
{
    auto* field = new UITextFieldEx(page, QRectF(0, 0, 200, 30));
    EXPECT_EQ(field->textRectForBounds(QRectF(0, 0, 200, 30)), QRectF(0, 0, 200, 30));
    field->setPadding_top_right_bottom_left(true, 0, 0, 0, 10);
    // The left padding moves the text area by 10 but leaves its width at 200.
    EXPECT_EQ(field->textRectForBounds(QRectF(0, 0, 200, 30)), QRectF(10, 0, 200, 30));
    EXPECT_EQ(field->editingRectForBounds(QRectF(0, 0, 200, 30)), QRectF(10, 0, 200, 30));
    EXPECT_EQ(field->editor()->geometry(), QRect(10, 0, 200, 30));
    field->setPadding_top_right_bottom_left(true, 2, 30, 4, 10);
    // Left and top only move the origin, right comes off the width and bottom off the height:
    // (5+10, 5+2, 200-30, 30-4).
    EXPECT_EQ(field->textRectForBounds(QRectF(5, 5, 200, 30)), QRectF(15, 7, 170, 26));
    // The editor is placed from the field's own bounds, which start at 0, so the offset of 5
    // passed above does not appear here.
    EXPECT_EQ(field->editor()->geometry(), QRect(10, 2, 170, 26));
}

} // namespace
