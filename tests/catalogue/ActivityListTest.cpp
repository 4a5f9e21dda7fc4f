/*
 * Runs the activity list page against the test server, from the list request through its rows and
 * pictures to what a tap makes the hub do. Tests that touch rows call load() first, which waits
 * until the request has ended. Taps end in the fixture's fake hub, or in plat::Outside for links
 * meant for the system. One test binds a cell by itself to follow its picture loads, and the last
 * two check ActivityInfo without a page.
 */
#include "catalogue/pages/ActivityHomeController.h"
#include "catalogue/pages/UCActivityCell.h"
#include "platform/Outside.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "tests/catalogue/ActivityFixture.h"

#include <QJsonDocument>

namespace {

class ActivityList : public ActivityFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: it puts the fake hub and an unverified user in place before the
        // page is made.
        ActivityFixture::SetUp();
        page = new ActivityHomeController;
        stack->doPushViewController_animated(page, false);
    }

    // Also true before the first request, so it says something only once doLoadData has started
    // one. It holds after a failed load too.
    bool loaded() const { return !page->_cmdGetActList && unlocked(); }

    void load()
    {
        page->doLoadData();
        ASSERT_TRUE(waitFor([&] { return loaded(); }));
    }

    // Finds a row by activity id, so tests do not depend on the server's order; -1 when the id is
    // not listed.
    int rowOf(qint64 actid) const
    {
        for (int i = 0; i < page->_listData.size(); ++i)
            if (page->activityAt(i)->actid == actid)
                return i;
        return -1;
    }

    UCActivityCell* cellAt(int row) const
    {
        // The row is scrolled into view and pending events run before its cell is asked for. The
        // cast gives null when there is no cell or one of another class.
        page->baseTableView->scrollToRowAtIndexPath({0, row}, plat::TableView::ScrollPosition::Middle, false);
        QCoreApplication::processEvents();
        return qobject_cast<UCActivityCell*>(page->baseTableView->cellForRowAtIndexPath({0, row}));
    }

    ActivityHomeController* page = nullptr;
};

TEST_F(ActivityList, ShowsEveryActivityWithItsPictureAndStateBadge)
{
    load();
    const QStringList lists = requestsFor(QStringLiteral("act_getlist"));
    ASSERT_EQ(lists.size(), 1);
    // The logo size asked for follows the screen: 110 by 320 becomes 220 by 640 on a retina
    // screen.
    const QStringList logo = Global::isRetinaScreen() ? QStringList{"logohight=220", "logowide=640"}
                                                      : QStringList{"logohight=110", "logowide=320"};
    EXPECT_TRUE(hasArgs(lists.first(), logo + QStringList{"start=0", "records=-1"})) << lists.first().toStdString();
    ASSERT_EQ(page->_listData.size(), 6);
    EXPECT_TRUE(page->viewNoData->isHidden());
    EXPECT_EQ(page->activityAt(0)->name, QStringLiteral("我的铃声我做主"));
    EXPECT_EQ(page->baseTableView->rectForRowAtIndexPath({0, 1}).height(), 140);

    // Pictures arrive and replace the loading tip; they stay in the activity.
    ASSERT_TRUE(waitFor([&] { return !page->activityAt(0)->img.isNull() && !page->activityAt(1)->img.isNull(); }));
    UCActivityCell* first = cellAt(0);
    ASSERT_NE(first, nullptr);
    // The record having its image does not yet mean the cell has taken it, so the tip's hiding is
    // awaited separately.
    ASSERT_TRUE(waitFor([&] { return first->btnLoadTip->isHidden(); }));
    EXPECT_EQ(first->lblTitle->text(), QStringLiteral("我的铃声我做主"));
    QCoreApplication::processEvents();
    test::renderToPng(window.get(), QStringLiteral("activity-list"));

    // Running and ended activities carry a badge, a coming one none.
    struct { qint64 actid; bool badge; } badges[] = {{1, true}, {2, true}, {5, false}};
    for (const auto& b : badges) {
        UCActivityCell* cell = cellAt(rowOf(b.actid));
        ASSERT_NE(cell, nullptr) << b.actid;
        EXPECT_EQ(!cell->imgMask->isHidden(), b.badge) << b.actid;
    }

    // The tab chosen again keeps the list; a pull-down always asks.
    page->doLoadData();
    QCoreApplication::processEvents();
    EXPECT_EQ(requestsFor(QStringLiteral("act_getlist")).size(), 1);
    page->tugRefreshTableHeaderDidTriggerRefresh(page->refreshHeader());
    ASSERT_TRUE(waitFor([&] { return loaded(); }));
    // One request from load() and one from the pull-down. Six rows again show that the reply
    // replaces the list; appending would give twelve.
    EXPECT_EQ(requestsFor(QStringLiteral("act_getlist")).size(), 2);
    EXPECT_EQ(page->_listData.size(), 6);
}

TEST_F(ActivityList, ATapActsByTheActivitysType)
{
    load();
    // Type 1: the detail page with that very record.
    tapRow(page->baseTableView, rowOf(1));
    ASSERT_EQ(hub.calls, QStringList{"detail"});
    // Compares pointers, so an equal copy of the record would not pass.
    EXPECT_EQ(hub.activities.last(), page->activityAt(rowOf(1)));

    // Type 2 for the in-app browser, on the server's own host: signed.
    tapRow(page->baseTableView, rowOf(3));
    ASSERT_EQ(hub.calls.last(), QStringLiteral("browser"));
    // The query is checked only in parts: appid must come first and a hash must follow somewhere,
    // whatever their values.
    EXPECT_TRUE(hub.browsed.last().startsWith(server->baseUrl() + "/web/activity.html?appid=")) << hub.browsed.last().toStdString();
    EXPECT_TRUE(hub.browsed.last().contains(QStringLiteral("&hash=")));

    // Type 2 for the system: opened outside, unsigned.
    tapRow(page->baseTableView, rowOf(6));
    const QVariantMap opened = plat::Outside::records().last().toMap();
    EXPECT_EQ(opened.value("kind").toString(), QStringLiteral("openUrl"));
    EXPECT_EQ(opened.value("url").toString(), server->baseUrl() + "/web/guide.html");

    // Type 3 "3|1" for an unverified number: the check first, the portal after it.
    hub.calls.clear();
    tapRow(page->baseTableView, rowOf(4));
    ASSERT_EQ(hub.calls, QStringList{"check"});
    ASSERT_TRUE(hub.continuation());
    EXPECT_EQ(hub.calls, (QStringList{"check", "portal"}));

    // A verified number goes to the portal at once.
    hub.calls.clear();
    // This installs a new user object, so the page passes only if it looks the user up at the tap.
    setVerified(true);
    tapRow(page->baseTableView, rowOf(4));
    EXPECT_EQ(hub.calls, QStringList{"portal"});
}

TEST_F(ActivityList, RowsWithoutALinkOrWithAnotherActionDoNothing)
{
    load();
    // Each case misses by one thing: no address, a btype of 2, a wrong second or first half, one
    // part too few, one too many.
    const struct { int type; int bType; const char* url; } cases[] = {
        {2, 0, nullptr}, {2, 2, "http://127.0.0.1/x.html"}, {3, 0, "3|2"}, {3, 0, "4|1"}, {3, 0, "3"}, {3, 0, "3|1|1"},
    };
    // The list shares this record, so changing its fields here changes what the next tap on row 0
    // sees.
    const ActivityInfoPtr row = page->activityAt(0);
    // Earlier entries may be in the record, so the count is compared with this one and not with
    // zero.
    const int recordsBefore = int(plat::Outside::records().size());
    for (const auto& c : cases) {
        row->type = c.type;
        row->bType = c.bType;
        row->url = c.url ? QString::fromLatin1(c.url) : QString();
        tapRow(page->baseTableView, 0);
        EXPECT_TRUE(hub.calls.isEmpty()) << c.type << " " << (c.url ? c.url : "none");
    }
    EXPECT_EQ(plat::Outside::records().size(), recordsBefore);
}

TEST_F(ActivityList, LinksToOtherHostsAreNotSigned)
{
    ActivityHomeController::openInnerLink(QStringLiteral("http://example.org/page.html?x=1"));
    ASSERT_EQ(hub.browsed.size(), 1);
    EXPECT_EQ(hub.browsed.last(), QStringLiteral("http://example.org/page.html?x=1"));
}

TEST_F(ActivityList, AFailedLoadTellsTheUserAndShowsNoData)
{
    // Sends the next request to a port where the test server does not listen, so it ends in
    // failure.
    plat::Settings::setOverride(QStringLiteral("port"), QStringLiteral("1"));
    page->doLoadData();
    ASSERT_TRUE(waitFor([&] { return loaded(); }));
    EXPECT_EQ(lastToastText(), QStringLiteral("数据加载失败"));
    EXPECT_TRUE(page->_listData.isEmpty());
    EXPECT_FALSE(page->viewNoData->isHidden());
}

TEST_F(ActivityList, AReusedRowLetsItsOldLoadEndAndThenRetriesItsOwn)
{
    load();
    const ActivityInfoPtr withPicture = page->activityAt(0);
    // Without its image the record has to be loaded again, which gives the cell a running load to
    // be reused under.
    withPicture->img = QImage();
    // This record has no logo address, so its own attempt can only fail once the old load has
    // ended.
    const auto bare = activity(99, 1);
    UCActivityCell cell;
    cell.bindDataWithAct_idx(withPicture, 0);
    ASSERT_TRUE(cell.isLoadingPicture());
    cell.bindDataWithAct_idx(bare, 1);
    EXPECT_EQ(cell.btnLoadTip->title(), QStringLiteral("图片加载中..."));
    EXPECT_FALSE(cell.btnLoadTip->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !cell.isLoadingPicture(); }));
    // The picture is the old activity's: the row's new activity does not take it.
    EXPECT_TRUE(bare->img.isNull());
    EXPECT_EQ(cell.btnLoadTip->title(), QStringLiteral("图片加载失败"));
    EXPECT_TRUE(cell.btnLoadTip->isEnabled());

    // The tip retries: with an address it loads the row's own picture.
    bare->logopath = withPicture->logopath;
    cell.onLoadTipClick();
    ASSERT_TRUE(waitFor([&] { return !cell.isLoadingPicture(); }));
    EXPECT_FALSE(bare->img.isNull());
    EXPECT_TRUE(cell.btnLoadTip->isHidden());
}

TEST(ActivityRecord, ReadsTheReplyFormAndSkipsWhatIsNotARecord)
{
    // The first id is 2^32 + 1 and would read as 1 if cut to 32 bits. The last record swaps types:
    // numeric strings convert, the number 5 becomes the text "5", and an array where a number
    // belongs gives 0.
    const QVariant list = QJsonDocument::fromJson(R"([
        {"actid": 4294967297, "name": "甲", "logopath": null, "status": 1, "type": 2, "url": null, "btype": 1},
        "not a record",
        {"actid": "12", "name": 5, "logopath": "http://h/p.png", "status": "2", "type": [1], "url": "3|1"}
    ])").toVariant();
    const QList<ActivityInfoPtr> acts = ActivityInfo::getListByJson(list);
    ASSERT_EQ(acts.size(), 2);
    EXPECT_EQ(acts[0]->actid, 4294967297LL);
    EXPECT_TRUE(acts[0]->logopath.isNull());
    EXPECT_TRUE(acts[0]->url.isNull());
    EXPECT_EQ(acts[0]->bType, 1);
    EXPECT_EQ(acts[1]->actid, 12);
    EXPECT_EQ(acts[1]->name, QStringLiteral("5"));
    EXPECT_EQ(acts[1]->status, 2);
    EXPECT_EQ(acts[1]->type, 0);
    EXPECT_TRUE(ActivityInfo::getListByJson(QVariant()).isEmpty());
    EXPECT_TRUE(ActivityInfo::getListByJson(QVariantMap{{"a", 1}}).isEmpty());

    // Null texts are left out when written, not written as empty ones.
    const QVariantMap written = acts[0]->toJson();
    EXPECT_FALSE(written.contains("logopath"));
    EXPECT_FALSE(written.contains("url"));
    EXPECT_EQ(written.value("actid").toLongLong(), 4294967297LL);
}

TEST(ActivityRecord, OnlyThreeBarOneIsThePortalAction)
{
    // The match is exact: a trailing bar or a leading space is enough to make it another action.
    const struct { const char* text; bool portal; } cases[] = {
        {"3|1", true}, {"3|2", false}, {"2|1", false}, {"3", false}, {"3|1|", false}, {"", false}, {" 3|1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActivityInfo::isPortalAction(QString::fromLatin1(c.text)), c.portal) << c.text;
}

} // namespace
