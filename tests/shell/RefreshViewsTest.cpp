/*
 * Exercises the pull-to-refresh header and the load-more foot of a scrolling list, checking texts,
 * geometry, insets and delegate calls. ListPage stands in for the page that owns the data: it
 * counts triggers and answers both views from one loading flag. RefreshViews builds the list and
 * forwards its scroll and drag-end signals to the two views. Some tests set the offset from code
 * and report the end of the drag themselves; others send mouse events through the window, as a
 * finger would.
 */
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Spinner.h"
#include "shell/TugRefreshTableFootView.h"
#include "shell/TugRefreshTableHeaderView.h"
#include "tests/shell/ViewsFixture.h"

#include <QtMath>

using plat::Animation;

namespace {

class ListPage : public QObject, public TugRefreshTableHeaderDelegate, public TugRefreshTableFootDelegate
{
public:
    int headerTriggers = 0;
    int footTriggers = 0;
    // Shared by both views, so a load begun by either one keeps the other from triggering too. A
    // trigger sets it; a test clears it by hand.
    bool loading = false;
    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*) override
    {
        ++headerTriggers;
        loading = true;
    }
    bool tugRefreshTableHeaderDataSourceIsLoading(TugRefreshTableHeaderView*) override { return loading; }
    void tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView*) override
    {
        ++footTriggers;
        loading = true;
    }
    bool tugRefreshTableFootDataSourceIsLoading(TugRefreshTableFootView*) override { return loading; }
};

// A 400-point list in the page with both views wired as a list page does.
class RefreshViews : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        list = new plat::ScrollView(page, QRectF(0, 0, 320, 400));
        list->setContentSize(QSizeF(320, 1000));
        // The header lies wholly above the content, its bottom edge at y 0, so it shows only at
        // negative offsets. The foot starts at 1000, right below the content.
        header = new TugRefreshTableHeaderView(list->contentView(), QRectF(0, -460, 320, 460));
        header->setDelegate(&owner);
        foot = new TugRefreshTableFootView(list->contentView(), QRectF(0, 1000, 320, 40));
        foot->setDelegate(&owner);
        QObject::connect(list, &plat::ScrollView::didScroll, list, [this] {
            header->tugRefreshScrollViewDidScroll(list);
            foot->tugRefreshScrollViewDidScroll(list);
        });
        QObject::connect(list, &plat::ScrollView::didEndDragging, list, [this] {
            header->tugRefreshScrollViewDidEndDragging(list);
            foot->tugRefreshScrollViewDidEndDragging(list);
        });
    }

    // A finger pressing at y 100 and moving by the given distances (down is
    // positive), without letting go.
    void press() { QTest::mousePress(list->window()->windowHandle(), Qt::LeftButton, {}, at(100)); }
    // The distance counts from the press point, not from the last move: moveBy(170) and then
    // moveBy(60) takes the finger back up by 110.
    void moveBy(qreal dy) { QTest::mouseMove(list->window()->windowHandle(), at(100 + dy)); }
    void release(qreal dy)
    {
        QTest::mouseRelease(list->window()->windowHandle(), Qt::LeftButton, {}, at(100 + dy));
    }
    QPoint at(qreal y) const { return test::windowPoint(list, QPointF(160, y)); }

    ListPage owner;
    plat::ScrollView* list = nullptr;
    TugRefreshTableHeaderView* header = nullptr;
    TugRefreshTableFootView* foot = nullptr;
};

TEST_F(RefreshViews, HeaderStartsNormal)
{
    EXPECT_EQ(header->tag(), -99);
    EXPECT_EQ(header->state(), TugRefreshTableHeaderView::Normal);
    EXPECT_EQ(header->statusLabel()->text(), QStringLiteral("下拉刷新"));
    // Measured from the header's own top, 460 above the content, so y 422 puts label and arrow 38
    // points above the content's edge.
    EXPECT_EQ(header->statusLabel()->frame(), QRectF(128, 422, 96, 20));
    EXPECT_EQ(header->arrowImage()->frame(), QRectF(95, 422, 22, 22));
    EXPECT_FALSE(header->arrowImage()->image().isNull()); // the arrow at rest shows its picture
    EXPECT_EQ(foot->statusLabel()->text(), QStringLiteral("上拉加载更多"));
    // The label is centred, (320 - 130) / 2 = 95, and the spinner touches its left side, 95 - 23 =
    // 72. Vertically that gives (40 - 20) / 2 = 10 and (40 - 23) / 2 = 8.5.
    EXPECT_EQ(foot->statusLabel()->frame(), QRectF(95, 10, 130, 20));
    EXPECT_EQ(foot->activityView()->frame(), QRectF(72, 8.5, 23, 23));
}

TEST_F(RefreshViews, HeaderTriggersAtExactlyMinus65)
{
    Animation::setInstant(true);
    struct Case
    {
        qreal y;
        // Shifts the trigger point: a pull counts once y + modify is -65 or less, so -45 triggers
        // with -20 but not with 0.
        qreal modify;
        bool triggers;
    };
    for (const Case& c : {Case{-64.9, 0, false}, Case{-65, 0, true}, Case{-45, -20, true}, Case{-45, 0, false}}) {
        SCOPED_TRACE(c.y);
        // Each case has to undo the one before: a trigger leaves the page loading and the header
        // in Loading, where scrolling rewrites the top inset.
        owner.headerTriggers = 0;
        owner.loading = false;
        header->setState(TugRefreshTableHeaderView::Normal);
        header->setOffsetYModify(c.modify);
        list->setContentInset(QMarginsF(0, c.modify, 0, 0));
        list->setContentOffset(QPointF(0, c.y));
        header->tugRefreshScrollViewDidEndDragging(list);
        EXPECT_EQ(owner.headerTriggers, c.triggers ? 1 : 0);
        if (c.triggers) {
            EXPECT_EQ(header->state(), TugRefreshTableHeaderView::Loading);
            EXPECT_EQ(header->statusLabel()->text(), QStringLiteral("加载数据"));
            EXPECT_TRUE(header->activityView()->isAnimating());
            EXPECT_FALSE(header->arrowImage()->isVisibleTo(header));
            // The 60 points come on top of the shifted inset: -20 + 60 = 40 in the third case.
            EXPECT_EQ(list->contentInset().top(), c.modify + 60);
        }
    }
}

TEST_F(RefreshViews, HeaderPullFollowsTheFinger)
{
    press();
    moveBy(10);
    moveBy(170); // rubber-banded to -85
    ASSERT_TRUE(list->isDragging());
    EXPECT_LT(list->contentOffset().y(), -65);
    EXPECT_EQ(header->statusLabel()->text(), QStringLiteral("松开即刷新"));
    ASSERT_TRUE(test::waitUntil([&] { return qFuzzyCompare(header->arrowRotation(), M_PI); }));
    list->setFrame(QRectF(0, 0, 320, 400));
    test::renderToPng(page, QStringLiteral("refresh_header_pulling"));

    // The finger is still down, so crossing back over -65 only restores the text and turns the
    // arrow back. The trigger waits for the release.
    moveBy(60); // back to -30
    EXPECT_EQ(header->statusLabel()->text(), QStringLiteral("下拉刷新"));
    EXPECT_TRUE(Animation::isRunning(header, "arrow"));
    // Compared with ==, because qFuzzyCompare does not work against 0.
    ASSERT_TRUE(test::waitUntil([&] { return header->arrowRotation() == 0; }));

    moveBy(170);
    release(170);
    EXPECT_EQ(owner.headerTriggers, 1);
    EXPECT_EQ(header->state(), TugRefreshTableHeaderView::Loading);
    // The list settles at -60 rather than 0: the larger top inset keeps the lowest 60 points of
    // the header in view while the page loads.
    ASSERT_TRUE(test::waitUntil([&] { return list->contentOffset().y() == -60; }));
    EXPECT_EQ(list->contentInset().top(), 60);
    test::renderToPng(page, QStringLiteral("refresh_header_loading"));

    // A second pull while the page still loads triggers nothing.
    press();
    moveBy(10);
    moveBy(170);
    release(170);
    EXPECT_EQ(owner.headerTriggers, 1);

    // Loading ends: the arrow is upright at once, the inset goes back.
    owner.loading = false;
    // State and arrow must be right as soon as this call returns; the inset and offset are given
    // time to get back to 0.
    header->tugRefreshScrollViewDataSourceDidFinishedLoading(list);
    EXPECT_EQ(header->state(), TugRefreshTableHeaderView::Normal);
    EXPECT_FALSE(Animation::isRunning(header, "arrow"));
    EXPECT_EQ(header->arrowRotation(), 0);
    EXPECT_TRUE(header->arrowImage()->isVisibleTo(header));
    ASSERT_TRUE(test::waitUntil([&] { return list->contentInset().top() == 0 && list->contentOffset().y() == 0; }));
}

TEST_F(RefreshViews, HeaderKeepsAtMost60PointsWhileLoading)
{
    Animation::setInstant(true);
    header->setOffsetYModify(10);
    header->setState(TugRefreshTableHeaderView::Loading);
    // While loading, the top inset is modify plus the pulled distance, held between 0 and 60: -100
    // gives 10 + 60 = 70, -30 gives 10 + 30 = 40, and 0 or 100 gives 10.
    for (const auto& [y, top] : QList<std::pair<qreal, qreal>>{{-100, 70}, {-30, 40}, {100, 10}, {0, 10}}) {
        list->setContentOffset(QPointF(0, y));
        EXPECT_EQ(list->contentInset().top(), top) << y;
    }
}

TEST_F(RefreshViews, FootTriggersFrom40PointsPastTheEnd)
{
    Animation::setInstant(true);
    // Content height less list height plus the foot's 40 points: 1000 - 400 + 40 = 640. That
    // offset itself triggers, 639 does not.
    EXPECT_EQ(TugRefreshTableFootView::triggerOffset(list), 640);
    list->setContentOffset(QPointF(0, 639));
    foot->tugRefreshScrollViewDidEndDragging(list);
    EXPECT_EQ(owner.footTriggers, 0);
    list->setContentOffset(QPointF(0, 640));
    foot->tugRefreshScrollViewDidEndDragging(list);
    EXPECT_EQ(owner.footTriggers, 1);
    EXPECT_EQ(foot->statusLabel()->text(), QStringLiteral("正在加载..."));
    EXPECT_TRUE(foot->activityView()->isAnimating());
    // The bottom inset follows on the next scroll event.
    list->setContentOffset(QPointF(0, 620));
    EXPECT_EQ(list->contentInset(), QMarginsF(0, 0, 0, 40));
    // While loading, letting go again triggers nothing.
    list->setContentOffset(QPointF(0, 700));
    foot->tugRefreshScrollViewDidEndDragging(list);
    EXPECT_EQ(owner.footTriggers, 1);

    owner.loading = false;
    foot->setOffsetModify(5);
    foot->tugRefreshScrollViewDataSourceDidFinishedLoading(list);
    // QMarginsF takes left, top, right, bottom: the modify value 5 becomes the top inset, while
    // the 40 at the bottom is gone.
    EXPECT_EQ(list->contentInset(), QMarginsF(0, 5, 0, 0));
    EXPECT_EQ(foot->statusLabel()->text(), QStringLiteral("上拉加载更多"));
}

TEST_F(RefreshViews, FootPullFollowsTheFinger)
{
    // 1000 - 400 = 600 is where the list rests at its end, so the whole pull goes past the edge.
    list->setContentOffset(QPointF(0, 600));
    press();
    moveBy(-10);
    moveBy(-100); // rubber-banded to 650
    ASSERT_GT(list->contentOffset().y(), 640);
    EXPECT_EQ(foot->statusLabel()->text(), QStringLiteral("释放立即加载"));
    test::renderToPng(page, QStringLiteral("refresh_foot_pulling"));
    moveBy(-40); // 620
    EXPECT_EQ(foot->statusLabel()->text(), QStringLiteral("上拉加载更多"));
    release(-40);
    EXPECT_EQ(owner.footTriggers, 0);
}

TEST_F(RefreshViews, AShortListLoadsOnAnyPullUp)
{
    Animation::setInstant(true);
    list->setContentSize(QSizeF(320, 300));
    // 300 - 400 + 40 = -60, which is below the resting offset 0, so a short list is past its
    // trigger point before it moves.
    EXPECT_EQ(TugRefreshTableFootView::triggerOffset(list), -60);
    list->setContentOffset(QPointF(0, -60));
    foot->tugRefreshScrollViewDidEndDragging(list);
    EXPECT_EQ(owner.footTriggers, 1);
}

TEST_F(RefreshViews, FootCentresItsLabel)
{
    foot->setFrame(QRectF(0, 1000, 200, 40));
    // With a width of 200 the label moves to (200 - 130) / 2 = 35 and the spinner to 35 - 23 = 12.
    foot->doContentCenter();
    EXPECT_EQ(foot->statusLabel()->frame().x(), 35);
    EXPECT_EQ(foot->activityView()->frame().x(), 12);
}

} // namespace
