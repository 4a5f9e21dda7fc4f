/*
 * Drives the widget kit in a real window: pictures, fonts, text layout, animations, taps,
 * scrolling and tables. The fixtures build on one another: UiKit shows a window, TableKit adds a
 * table fed by Rows, and EstimatedTable swaps in a source whose row heights are first estimated.
 * Tests send touches through the test helpers and then read offsets, frames and counters filled by
 * callbacks. A table's source must be changed before the table is told of it. Timed changes are
 * either waited for or made instant, a switch shared by the tests and reset after each one that
 * uses a fixture.
 */
#include "platform/ui/Action.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextLines.h"
#include "platform/ui/Window.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

using namespace plat;

namespace {

// Gives each test a fresh window that is already on screen. The views a test makes with new get
// the window as an ancestor, and Qt deletes them along with it.
class UiKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The height is set before the window is built, so a height left by an earlier test can't
        // shape this one.
        Window::setScreenHeight(480);
        window = std::make_unique<Window>();
        window->show();
        // Touches and geometry checks need a window that is really shown. A fatal failure in SetUp
        // makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The instant switch outlives the fixture. Left on, it would end later animations before a
    // test could interrupt them.
    void TearDown() override { Animation::setInstant(false); }

    std::unique_ptr<Window> window;
};

TEST(Pictures, EveryDrawnPictureLoadsAtItsSize)
{
    const QStringList files = QDir(Images::directory()).entryList({QStringLiteral("*.svg")});
    // Without this an empty folder would pass, as the loop would have nothing to check.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        // The files are SVG drawings, but they are asked for under a .png name: bg.svg is found as
        // "bg.png".
        const QString name = QFileInfo(file).completeBaseName() + QStringLiteral(".png");
        EXPECT_TRUE(Images::exists(name)) << name.toStdString();
        const QPixmap pix = Images::named(name);
        EXPECT_FALSE(pix.isNull()) << name.toStdString();
        EXPECT_GE(pix.devicePixelRatio(), 2.0);
    }
    EXPECT_EQ(Images::sizeOf(QStringLiteral("bg.png")), QSizeF(320, 460));
    // "@2x" names the same picture drawn sharper.
    EXPECT_EQ(Images::sizeOf(QStringLiteral("bg-568h@2x.png")), QSizeF(320, 548));
    // The next test puts a name on this list, so this check belongs before it.
    EXPECT_TRUE(Images::missing().isEmpty());
}

TEST(Pictures, MissingPictureIsRecordedAndDrawnVisibly)
{
    const QPixmap pix = Images::named(QStringLiteral("no_such_picture.png"));
    // A missing picture gives a drawn substitute instead of a null pixmap, so only the list of
    // missing names tells that something is wrong.
    EXPECT_FALSE(pix.isNull());
    EXPECT_TRUE(Images::missing().contains(QStringLiteral("no_such_picture.png")));
}

TEST(FontsTest, ChineseTextMeasuresWithTheCjkFont)
{
    // The width check below holds only for a font with square CJK glyphs: four of them at 13 make
    // 52, give or take 0.5. With another family it would fail for a reason that is hard to see.
    ASSERT_TRUE(Fonts::family().contains(QStringLiteral("CJK"))) << Fonts::family().toStdString();
    const QFont font = Fonts::system(13);
    // CJK glyphs are square: one em each.
    EXPECT_NEAR(Fonts::width(QStringLiteral("正在获取"), font), 4 * 13.0, 0.5);
    EXPECT_GT(Fonts::lineHeight(font), 13.0);
}

TEST(TextLinesTest, LaysOutOnlyTheLinesAskedForAndCutsTheLast)
{
    const QFont font = Fonts::system(14);
    const qreal width = 120;
    struct Case
    {
        const char* what;
        QString text;
        int maxLines;
        QStringList lines; // empty: only counted
        int count;
        bool cut;
    };
    // "\r\n" counts as one line end. In the third case two lines are allowed for three, so the
    // second is shown as "乙…" to tell that text was dropped. The megabyte texts have no line end
    // to stop at, so a layout that worked through the whole text before cutting would be slow
    // here. Empty text still makes one empty line.
    const QList<Case> cases{
        {"empty", QString(), 3, {QString()}, 1, false},
        {"line ends", QStringLiteral("甲\n乙\r\n丙"), 3, {"甲", "乙", "丙"}, 3, false},
        {"more lines than asked", QStringLiteral("甲\n乙\n丙"), 2, {"甲", QStringLiteral("乙…")}, 2, true},
        {"blanks at line ends", QStringLiteral("甲  \n乙"), 2, {"甲", "乙"}, 2, false},
        {"a megabyte without a break", QString(1024 * 1024, u'x'), 3, {}, 3, true},
        {"a megabyte of Chinese", QString(1024 * 1024, u'铃'), 4, {}, 4, true},
        {"a megabyte of blanks of no width", QString(1024 * 1024, QChar(0x200B)), 2, {}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLines shown(c.text, font, width, c.maxLines);
        EXPECT_EQ(shown.isCut(), c.cut);
        ASSERT_EQ(shown.lines().size(), c.count);
        QStringList texts;
        for (const TextLines::Line& line : shown.lines()) {
            texts << line.text;
            // The ellipsis counts too: a cut line has to give up characters until it fits the
            // width together with the mark.
            EXPECT_LE(Fonts::width(line.text, font), width) << line.text.toStdString();
        }
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(texts, c.lines);
        }
        if (c.cut) {
            EXPECT_TRUE(texts.last().endsWith(QChar(0x2026))) << texts.last().toStdString();
        }
        // The lines share one height. first() is valid because the cases expect at least one line
        // and the ASSERT above has checked the count.
        EXPECT_EQ(shown.height(), shown.lines().size() * shown.lines().first().height);
    }
}

TEST_F(UiKit, AnimationReportsFinishedOrInterrupted)
{
    auto* v = new View(window.get(), QRectF(0, 0, 10, 10));
    int finished = 0, interrupted = 0;
    // One counter for three animations: the flag tells whether an animation ran to its end or was
    // broken off.
    auto count = [&](bool done) { done ? ++finished : ++interrupted; };
    Animation::frame(v, QRectF(100, 0, 10, 10), 0.2, Animation::Curve::Linear, count);
    // Same key: the first is interrupted and the second starts from where it was.
    Animation::frame(v, QRectF(0, 50, 10, 10), 0.2, Animation::Curve::Linear, count);
    // Checked without waiting, so the first animation must report its interruption during the
    // second call, not later from the event loop.
    EXPECT_EQ(interrupted, 1);
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(v->frame(), QRectF(0, 50, 10, 10));

    Animation::alpha(v, 0.0, 5.0, Animation::Curve::Linear, count);
    // Waits until the fade is under way. It runs linearly from 1 to 0 in 5 seconds, so 0.99 is
    // passed after about 0.05 seconds, and there is plenty of time left to stop it in between.
    ASSERT_TRUE(test::waitUntil([&] { return v->alpha() < 0.99; }));
    Animation::stopAll(v);
    EXPECT_EQ(interrupted, 2);
    // Stopping leaves the value where it was; it jumps neither to the end nor back to the start.
    const qreal stoppedAt = v->alpha();
    EXPECT_GT(stoppedAt, 0.0);
    EXPECT_FALSE(Animation::isAnyRunning(v));

    Animation::setInstant(true);
    bool ran = false;
    Animation::scale(v, 2.0, 1.0, Animation::Curve::EaseOut, [&](bool done) { ran = done; });
    // In instant mode the callback runs, with true, before scale() returns, so code after the call
    // can count on the final value.
    EXPECT_TRUE(ran);
    EXPECT_EQ(v->scale(), 2.0);
}

TEST_F(UiKit, FloatFramesMirrorToRoundedGeometryAndBoundsOriginShiftsChildren)
{
    auto* parent = new View(window.get(), QRectF(0.5, 10.25, 200, 100));
    EXPECT_EQ(parent->frame(), QRectF(0.5, 10.25, 200, 100));
    // The exact frame is kept as floats, while the widget's geometry has whole pixels: 10.25
    // becomes 10.
    EXPECT_EQ(parent->geometry().y(), 10);
    auto* child = new View(parent, QRectF(0, -40, 50, 50));
    parent->setBoundsOrigin(QPointF(0, -60));
    EXPECT_EQ(child->frame(), QRectF(0, -40, 50, 50)); // frames stay in the parent's coordinates
    // The place on screen is the frame minus the bounds origin: -40 - (-60) = 20. Moving the
    // origin thus shifts the children without touching their frames, which is how scrolling can
    // work.
    EXPECT_EQ(child->geometry().topLeft(), QPoint(0, 20));
    child->setTag(-99);
    EXPECT_EQ(parent->viewWithTag(-99), child);
    // Negative tags can be searched for like others, and a tag that no view has gives null.
    EXPECT_EQ(parent->viewWithTag(7), nullptr);
}

TEST_F(UiKit, TapsReachTheButtonOnlyWhenNothingCoversIt)
{
    auto* page = new View(window.get(), QRectF(0, 0, 320, 480));
    auto* button = new Button(page, QRectF(10, 10, 100, 40));
    button->setTitle(QStringLiteral("确定"));
    // Held apart from the button so that it can be destroyed first, to see what the button does
    // with a target that is gone.
    auto receiver = std::make_unique<QObject>();
    int taps = 0;
    button->addTarget(Action(receiver.get(), [&] { ++taps; }));
    test::tapCenter(button);
    EXPECT_EQ(taps, 1);

    // Switching off the page also blocks the button inside it, though the button itself stays
    // enabled.
    page->setUserInteractionEnabled(false);
    test::tapCenter(button);
    EXPECT_EQ(taps, 1);
    page->setUserInteractionEnabled(true);

    // Made without a parent; addView puts it into the window at the given level, where it covers
    // the whole page and takes the tap.
    auto* overlay = new View(nullptr, QRectF(0, 0, 320, 480));
    window->addView(overlay, Window::Level::Toast);
    test::tapCenter(button);
    EXPECT_EQ(taps, 1);
    // Has to go before the next check, or the overlay would swallow the tap and the dead target
    // would never be put to the test.
    delete overlay;

    // A dead target is never called.
    receiver.reset();
    test::tapCenter(button);
    EXPECT_EQ(taps, 1);
    // Pressing and moving off before letting go is no tap.
    int signalTaps = 0;
    // Counts the signal this time, as the action's target is dead by now and would show no tap
    // even if there were one.
    QObject::connect(button, &Button::tapped, [&] { ++signalTaps; });
    // The button is 100 by 40, so a release at (250, 300) in its coordinates is far outside.
    test::drag(button, QPointF(50, 20), QPointF(250, 300));
    EXPECT_EQ(signalTaps, 0);
}

TEST_F(UiKit, WindowLevelsKeepOverlaysAbovePages)
{
    auto* toast = new View(nullptr, QRectF(0, 0, 320, 480));
    auto* mask = new View(nullptr, QRectF(0, 0, 320, 480));
    auto* page = new View(nullptr, QRectF(0, 0, 320, 480));
    // The views are added out of order on purpose. The page comes last and must still lie at the
    // bottom, and the mask must stay above the toast that was added after it.
    window->addView(mask, Window::Level::DialogMask);
    window->addView(toast, Window::Level::Toast);
    window->addView(page, Window::Level::Page);
    EXPECT_EQ(window->childAt(160, 240), mask);
    delete mask;
    EXPECT_EQ(window->childAt(160, 240), toast);
}

TEST_F(UiKit, ScrollViewPullsPastTheTopAndSpringsBack)
{
    auto* scroll = new ScrollView(window.get(), QRectF(0, 20, 320, 400));
    // The view is 400 high, so the offset can rest between 0 and 1000 - 400 = 600.
    scroll->setContentSize(QSizeF(320, 1000));
    auto* button = new Button(scroll->contentView(), QRectF(0, 0, 320, 100));
    int taps = 0;
    QObject::connect(button, &Button::tapped, [&] { ++taps; });
    qreal lowest = 0;
    bool draggingSeen = false;
    int ended = 0;
    // The pull past the end is gone once the view has sprung back, so its furthest point has to be
    // caught while it scrolls.
    QObject::connect(scroll, &ScrollView::didScroll, [&] {
        lowest = qMin(lowest, scroll->contentOffset().y());
        draggingSeen = draggingSeen || scroll->isDragging();
    });
    QObject::connect(scroll, &ScrollView::didEndDragging, [&](bool) { ++ended; });
    // The drag starts on a button: it becomes a scroll, not a tap.
    test::drag(scroll, QPointF(160, 50), QPointF(160, 250));
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(draggingSeen);
    EXPECT_EQ(ended, 1);
    EXPECT_NEAR(lowest, -100, 1.0); // 200 points pulled, half followed past the end
    EXPECT_FALSE(scroll->isDragging());
    // The way back is animated, so the end position has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return scroll->contentOffset().y() == 0; }));

    // A top inset keeps pulled content in view; at rest the offset stays inside it.
    scroll->setContentInset(QMarginsF(0, 60, 0, 0));
    // A top inset of 60 moves the lowest resting offset from 0 to -60. Taking the inset away again
    // makes -60 too low, and the view must slide to 0 by itself.
    EXPECT_EQ(scroll->minimumOffset().y(), -60);
    scroll->setContentOffset(QPointF(0, -60));
    scroll->animateContentInset(QMarginsF(0, 0, 0, 0), 0.3);
    ASSERT_TRUE(test::waitUntil([&] { return scroll->contentOffset().y() == 0; }));
    // Past the bottom too.
    scroll->setContentOffset(QPointF(0, 600));
    lowest = 0;
    qreal highest = 0;
    QObject::connect(scroll, &ScrollView::didScroll, [&] { highest = qMax(highest, scroll->contentOffset().y()); });
    test::drag(scroll, QPointF(160, 300), QPointF(160, 100));
    // The drag goes 200 points beyond the resting end at 600, and half of that is followed: 600 +
    // 100 = 700.
    EXPECT_NEAR(highest, 700, 1.0);
    ASSERT_TRUE(test::waitUntil([&] { return scroll->contentOffset().y() == 600; }));
    test::tapCenter(button); // off screen now: nothing
    scroll->setContentOffset(QPointF(0, 0));
    // Back at offset 0 the button is in view again. A total of exactly one tap also proves that
    // the tap before, on the button out of view, did nothing.
    test::tapAt(button, QPointF(100, 50));
    EXPECT_EQ(taps, 1);
}

TEST_F(UiKit, EveryDragScrollsAlsoWhenItStartsOnAnInnerScrollViewThatDoesNot)
{
    auto* scroll = new ScrollView(window.get(), QRectF(0, 20, 320, 400));
    scroll->setContentSize(QSizeF(320, 100000));
    // A row's name strip (a list row's marquee): a scroll view of its own
    // that leaves drags to the list, so the press travels up to the list.
    auto* strip = new ScrollView(scroll->contentView(), QRectF(0, 0, 320, 100000));
    strip->setScrollEnabled(false);
    // Covers the strip, so the press starts on the label and has to pass through the strip before
    // it reaches the list.
    new Label(strip->contentView(), QRectF(0, 0, 320, 100000));
    int drags = 0;
    QObject::connect(scroll, &ScrollView::willBeginDragging, [&] { ++drags; });
    // Repeated because a press left half handled by the strip would only show in the drags after
    // it. Three drags of 200 points stay far from the end of the 100000-point content.
    for (int drag = 1; drag <= 3; ++drag) {
        test::drag(scroll, QPointF(160, 300), QPointF(160, 100));
        EXPECT_EQ(drags, drag) << "the list follows drag " << drag;
    }
}

// A table of sections whose rows can be removed and added.
class Rows : public QObject, public TableViewDataSource, public TableViewDelegate
{
public:
    // The data behind the table. It is changed first and the table is told afterwards, because the
    // table asks for the new row counts and texts from here.
    QList<QStringList> sections{{}, {}};
    // Counts the cells really built; reused ones don't add to it, which shows whether reuse works.
    int made = 0;
    QList<IndexPath> selected;
    QList<IndexPath> deleted;

    int numberOfSectionsInTableView(TableView*) override { return int(sections.size()); }
    int tableView_numberOfRowsInSection(TableView*, int s) override { return int(sections[s].size()); }
    TableViewCell* tableView_cellForRowAtIndexPath(TableView* tv, const IndexPath& p) override
    {
        // Gives null when no cell is free for reuse, and only then is a new one built.
        TableViewCell* cell = tv->dequeueReusableCell(QStringLiteral("Row"));
        if (!cell) {
            cell = new TableViewCell(QStringLiteral("Row"));
            ++made;
        }
        // Set for reused cells too, as they still carry the text of the row they showed before.
        cell->textLabel()->setText(sections[p.section][p.row]);
        return cell;
    }
    QString tableView_titleForHeaderInSection(TableView*, int s) override
    {
        return s == 0 ? QStringLiteral("A") : QStringLiteral("B");
    }
    qreal tableView_heightForRowAtIndexPath(TableView*, const IndexPath& p) override
    {
        // The two sections differ in height, so a mix-up of sections shows in the positions.
        return p.section == 0 ? 50 : 40;
    }
    bool tableView_canEditRowAtIndexPath(TableView*, const IndexPath& p) override { return p.section == 1; }
    void tableView_commitEditingStyle_forRowAtIndexPath(TableView* tv, EditingStyle, const IndexPath& p) override
    {
        deleted.append(p);
        // The row leaves the data before the table is told. In the other order the table would
        // count a row that is about to go.
        sections[p.section].removeAt(p.row);
        tv->deleteRowsAtIndexPaths({p}, true);
    }
    QStringList sectionIndexTitlesForTableView(TableView*) override { return {QStringLiteral("A"), QStringLiteral("B")}; }
    void tableView_didSelectRowAtIndexPath(TableView*, const IndexPath& p) override { selected.append(p); }
};

class TableKit : public UiKit
{
protected:
    void SetUp() override
    {
        // Comes first because the table needs the window as its parent.
        UiKit::SetUp();
        for (int i = 0; i < 30; ++i)
            rows.sections[0].append(QStringLiteral("甲%1").arg(i));
        for (int i = 0; i < 20; ++i)
            rows.sections[1].append(QStringLiteral("乙%1").arg(i));
        table = new TableView(window.get(), QRectF(0, 20, 320, 460));
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->setBackgroundColor(Qt::white);
        table->reloadData();
    }
    Rows rows;
    // Owned by the window, its parent, so it isn't deleted here.
    TableView* table = nullptr;
};

TEST_F(TableKit, LaysOutSectionsAndReusesCellsWhileScrolling)
{
    // Header 22, then 30 rows of 50, header 22, 20 rows of 40.
    EXPECT_EQ(table->contentSize().height(), 22 + 30 * 50 + 22 + 20 * 40);
    // The first row of section 1 lies below both headers and all of section 0: 22 + 1500 + 22 =
    // 1544.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), QRectF(0, 22 + 1500 + 22, 320, 40));
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 9); // row 8 starts at 22 + 8 * 50 < 460
    // The last stop is offset 1500, which shows the points from 1500 to 1960. Row 0 of section 1
    // at 1544 is then in view, and the first rows of section 0 have long given up their cells.
    for (int y = 0; y <= 1500; y += 100)
        table->setContentOffset(QPointF(0, y));
    // Never more cells than one screen of 40-point rows (plus the partial ones) needs, not one per row.
    EXPECT_LE(rows.made, 14);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
    TableViewCell* cell = table->cellForRowAtIndexPath({1, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("乙0"));
    test::renderToPng(window.get(), QStringLiteral("table"));
}

TEST_F(TableKit, TapSelectsAndTheIndexJumpsToItsSection)
{
    test::tapCenter(table->cellForRowAtIndexPath({0, 2}));
    ASSERT_EQ(rows.selected.size(), 1);
    EXPECT_EQ(rows.selected.first(), (IndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    // The index column: lower half is "B".
    test::tapAt(table, QPointF(312, 400));
    EXPECT_EQ(table->contentOffset().y(), 22 + 1500);
}

TEST_F(TableKit, DeletingAndInsertingRowsMovesTheCellsBelow)
{
    // Cells then stand in their final places as soon as a call returns, and frames can be checked
    // without waiting.
    Animation::setInstant(true);
    TableViewCell* third = table->cellForRowAtIndexPath({0, 2});
    rows.sections[0].removeAt(1);
    table->deleteRowsAtIndexPaths({{0, 1}}, true);
    // Compares pointers: the cell of the old row 2 must be moved up to row 1, not replaced by a
    // new one with the same text. After the insertion at the top the same cell is row 2 again.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), third);
    EXPECT_EQ(third->frame().top(), 22 + 50);
    EXPECT_EQ(table->numberOfRowsInSection(0), 29);

    rows.sections[0].insert(0, QStringLiteral("新"));
    table->insertRowsAtIndexPaths({{0, 0}}, true);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), third);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), QStringLiteral("新"));
}

TEST_F(TableKit, SwipeLeftOffersDeleteOnlyWhereEditable)
{
    Animation::setInstant(true);
    test::drag(table->cellForRowAtIndexPath({0, 1}), QPointF(250, 25), QPointF(100, 25));
    // Section -1 means that no row is being edited. Rows of section 0 can't be edited, so the
    // swipe must not offer anything.
    EXPECT_EQ(table->editingRow().section, -1);

    // Brings section 1 into view, since only rows on screen have a cell to swipe.
    table->setContentOffset(QPointF(0, 22 + 1500));
    TableViewCell* cell = table->cellForRowAtIndexPath({1, 3});
    ASSERT_NE(cell, nullptr);
    test::drag(cell, QPointF(250, 20), QPointF(100, 20));
    ASSERT_EQ(table->editingRow(), (IndexPath{1, 3}));
    ASSERT_TRUE(cell->deleteButton() && cell->deleteButton()->isVisible());
    EXPECT_EQ(cell->deleteButton()->currentTitle(), QStringLiteral("删除"));
    test::renderToPng(window.get(), QStringLiteral("table_delete"));
    test::tapCenter(cell->deleteButton());
    ASSERT_EQ(rows.deleted.size(), 1);
    EXPECT_EQ(rows.deleted.first(), (IndexPath{1, 3}));
    EXPECT_EQ(table->numberOfRowsInSection(1), 19);
    // Neither the swipe nor the tap on the delete button may count as selecting the row.
    EXPECT_TRUE(rows.selected.isEmpty());
}

TEST_F(TableKit, AListScrolledToItsEndAndGivenFewerRowsShowsThem)
{
    struct Case
    {
        int first, second;
        IndexPath inView;
    };
    const QList<Case> cases{
        {3, 0, {0, 0}},   // shorter than the screen: from its first row
        {12, 0, {0, 11}}, // longer: at its new end
        {0, 0, {-1, -1}}, // nothing left
    };
    // A copy of the full data, because each case cuts the lists down and the next has to start
    // from all rows again.
    const QList<QStringList> full = rows.sections;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        rows.sections = full;
        table->reloadData();
        // The offset has to be far down before the rows go, so that it lies beyond the shorter
        // content and the reload must bring it back.
        table->setContentOffset(table->maximumOffset());
        rows.sections = {full[0].mid(0, c.first), full[1].mid(0, c.second)};
        table->reloadData();
        // With 3 rows the content is shorter than the screen and the list shows from its start.
        // With 12 rows the last one ends at 22 + 12 * 50 = 622, beyond the 460 points in view, so
        // the table has to stay scrolled to its new end.
        EXPECT_EQ(table->contentOffset(), table->maximumOffset());
        if (c.inView.section < 0)
            continue;
        TableViewCell* cell = table->cellForRowAtIndexPath(c.inView);
        ASSERT_NE(cell, nullptr);
        // The visible part in the content's coordinates, the same that the cells' frames use.
        const QRectF shown(QPointF(0, table->contentOffset().y()), table->frame().size());
        EXPECT_TRUE(shown.contains(cell->frame())) << "row " << c.inView.row << " wholly in view";
        if (c.first == 3)
            test::renderToPng(window.get(), QStringLiteral("table_fewer_rows"));
    }
}

// Rows whose heights are costly: they count 30 until asked, then 30, 50 or 70.
class EstimatedRows : public Rows
{
public:
    // Keeps each question in order, repeats included, so tests can see which rows were measured
    // and when.
    QList<IndexPath> asked;
    // Heights go 30, 50, 70 and start over, so three rows in a run from a multiple of three add up
    // to 150.
    static qreal exact(const IndexPath& p) { return 30 + (p.row % 3) * 20; }
    qreal tableView_heightForRowAtIndexPath(TableView*, const IndexPath& p) override
    {
        asked.append(p);
        return exact(p);
    }
    // Equal to the smallest exact height, so measuring a row can only keep the content's height or
    // raise it.
    qreal tableView_estimatedHeightForRowAtIndexPath(TableView*, const IndexPath&) override { return 30; }
    // Where a row lies once every row above it is exact.
    qreal exactTop(const IndexPath& at) const
    {
        qreal y = 0;
        for (int s = 0; s <= at.section; ++s) {
            y += 22;
            // Sections before the wanted one count in full, its own only up to the wanted row. {1,
            // 0} gives 22 + 1500 + 22 = 1544. A row number one past the last is allowed: {1, 20}
            // gives the height of the whole content, 1544 + 980 = 2524.
            for (int r = 0; r < (s == at.section ? at.row : int(sections[s].size())); ++r)
                y += exact({s, r});
        }
        return y;
    }
};

class EstimatedTable : public TableKit
{
protected:
    void SetUp() override
    {
        TableKit::SetUp();
        // Takes over the texts that TableKit has just filled in, so both sources have the same 30
        // and 20 rows. The reload after the switch makes the table start again with the estimated
        // heights.
        estimated.sections = rows.sections;
        table->setDataSource(&estimated);
        table->setDelegate(&estimated);
        table->reloadData();
    }
    // Every shown row in its exact place.
    void expectExactCells()
    {
        for (const IndexPath& p : table->indexPathsForVisibleRows())
            EXPECT_EQ(table->cellForRowAtIndexPath(p)->frame(),
                      QRectF(0, estimated.exactTop(p), 320, EstimatedRows::exact(p)))
                << p.section << "," << p.row;
    }
    EstimatedRows estimated;
};

TEST_F(EstimatedTable, HeightsAreAskedOnlyForRowsComingIntoView)
{
    // The first screen: 460 points of 30-, 50- and 70-point rows under the
    // 22-point header, the ninth row ending at 472.
    EXPECT_EQ(QSet<IndexPath>(estimated.asked.begin(), estimated.asked.end()).size(), 9);
    EXPECT_EQ(estimated.asked.last(), (IndexPath{0, 8}));
    expectExactCells();
    // Rows not yet measured count 30 each, so the content is still shorter than its exact 2524
    // points.
    EXPECT_LT(table->contentSize().height(), estimated.exactTop({1, 20}));

    // The end is read anew in each round because it moves down as rows are measured. Steps of 200
    // are smaller than the screen, so no row is jumped over.
    for (qreal y = 0; y < table->maximumOffset().y(); y += 200) {
        table->setContentOffset(QPointF(0, y));
        expectExactCells();
    }
    // At the end the last rows, once measured, make room for themselves.
    while (table->contentOffset() != table->maximumOffset())
        table->setContentOffset(table->maximumOffset());
    EXPECT_EQ(QSet<IndexPath>(estimated.asked.begin(), estimated.asked.end()).size(), 50) << "every row";
    EXPECT_EQ(table->contentSize().height(), estimated.exactTop({1, 20}));
    expectExactCells();
}

TEST_F(EstimatedTable, JumpsLandOnExactPlaces)
{
    table->scrollToRowAtIndexPath({1, 19}, TableView::ScrollPosition::Bottom, false);
    // The jump passes rows that were never in view. The last row still has to end exactly where
    // the sum of all exact heights says, which estimates for the rows above would not give.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 19}).bottom(), estimated.exactTop({1, 20}));
    EXPECT_EQ(table->contentOffset().y(), table->maximumOffset().y());
    ASSERT_NE(table->cellForRowAtIndexPath({1, 19}), nullptr);
    expectExactCells();

    table->setContentOffset(QPointF(0, 0));
    table->reloadData();
    test::tapAt(table, QPointF(312, 400)); // the index's "B"
    // The offset is the top of the section's header, which lies 22 points above its first row:
    // 1544 - 22 = 1522.
    EXPECT_EQ(table->contentOffset().y(), estimated.exactTop({1, 0}) - 22);
    expectExactCells();
}

} // namespace
