/*
 * Drives the library home page by touch, wheel and clock against the fixture's server, and checks
 * its rows, the requests in the server's log, and what lies where in the window. Most tests call
 * open(), wait for loaded() together with a condition on the data, then act and wait again. Tones
 * arrive in _listData and the category columns in _listLibData, so the tests watch whichever the
 * selected tab fills. The carousel test moves time by hand, and the last test hands replies
 * straight to the page's callback instead of asking the server.
 */
#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/RecPlaceView.h"
#include "catalogue/pages/RingListController.h"
#include "catalogue/pages/UCMusicCell.h"
#include "catalogue/pages/UCTrackCell.h"
#include "platform/Outside.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <QWheelEvent>

namespace {

class LibraryHome : public CatalogueFixture
{
protected:
    // Pushes the page before asking it to load, and returns while the requests may still be
    // running. Callers have to wait for loaded() before they look at rows.
    LibHomeController* open()
    {
        auto* home = new LibHomeController(true);
        stack->doPushViewController_animated(home, false);
        home->doLoadData();
        return home;
    }

    // Holds when the top list, channel and recommendation requests are all gone and the screen
    // lock is off. It says nothing about what arrived, so callers that need rows add a count or a
    // check for emptiness.
    static bool loaded(LibHomeController* home)
    {
        return !home->_cmdGetTop && !home->_cmdChannel && !home->_cmdRecs && unlocked();
    }

    // Pulls the list down past its header, as a finger would.
    static void pullDown(LibHomeController* home)
    {
        // Below the top panel, which lies over the list's top.
        test::drag(home->baseTableView, QPointF(160, 180), QPointF(160, 400), 16);
    }
    // Pulls the list up at its end.
    static void pullUp(LibHomeController* home)
    {
        // Jumps to the very end first, so the 280 point drag that follows pulls past the last row
        // instead of merely scrolling through the list.
        plat::TableView* t = home->baseTableView;
        t->setContentOffset(t->maximumOffset());
        test::drag(t, QPointF(160, 300), QPointF(160, 20), 16);
    }
};

TEST_F(LibraryHome, NewestOfTheCategoryPagesToTheLastPageAndTabsSwitch)
{
    LibHomeController* home = open();
    ASSERT_TRUE(waitFor([&] { return loaded(home) && home->_listData.size() == 20; }));
    EXPECT_EQ(home->lblTopTitle->text(), QStringLiteral("选取来电铃声"));
    EXPECT_EQ(home->selectedTab(), home->btnNew);
    const QStringList tops = requestsFor(QStringLiteral("get_toplist"));
    ASSERT_FALSE(tops.isEmpty());
    // hasArgs compares whole "key=value" pairs, so "start=0" is not satisfied by a request holding
    // "start=20".
    EXPECT_TRUE(hasArgs(tops.last(), {"toptype=1", "objtype=1", "superiorid=-1", "start=0", "records=20"}))
        << tops.last().toStdString();
    // Newest first, every row a call ringtone of the category.
    for (const QVariant& item : home->_listData) {
        const TrackInfoPtr t = PageBaseAlert::trackOf(item);
        EXPECT_EQ(t->type, 2);
        EXPECT_EQ(t->ringType, 1);
    }
    EXPECT_EQ(home->baseTableView->visibleCells().size() > 3, true);
    test::renderToPng(window.get(), QStringLiteral("library-home"));

    // Kept so that the end of the test can tell that the newest tab shows the same first tone
    // again after two other tabs were shown.
    const qint64 newestFirst = PageBaseAlert::trackOf(home->_listData.first())->trkID;
    // Load-more to the last page: 120 tones, 6 pages.
    for (int page = 2; page <= 6; ++page) {
        // The footer is what a pull at the end acts on, so it has to be there before each page is
        // asked for. It goes away only once the sixth page is in.
        ASSERT_NE(home->refreshFoot(), nullptr) << "page " << page;
        pullUp(home);
        // Rows are appended, so the count grows with the page. For page 3 the request carries
        // start=40 and the list ends up with 60 rows.
        ASSERT_TRUE(waitFor([&] { return home->_listData.size() == page * 20 && loaded(home); })) << page;
        EXPECT_TRUE(hasArgs(requestsFor(QStringLiteral("get_toplist")).last(),
                            {"toptype=1", QStringLiteral("start=%1").arg((page - 1) * 20), "records=20"}));
    }
    EXPECT_FALSE(home->_haveMoreData);
    EXPECT_EQ(home->refreshFoot(), nullptr);

    // The hottest tab asks for top type 2 and replaces the rows.
    test::tapCenter(home->btnHot);
    // The list held 120 rows before the tap, so a count of 20 can only be seen once the hottest
    // tab's first page has replaced them.
    ASSERT_TRUE(waitFor([&] { return loaded(home) && home->_listData.size() == 20; }));
    EXPECT_TRUE(hasArgs(requestsFor(QStringLiteral("get_toplist")).last(), {"toptype=2", "start=0"}));
    const TrackInfoPtr first = PageBaseAlert::trackOf(home->_listData.first());
    // Only the ends of the page are compared, as numbers, and equal download counts are allowed.
    EXPECT_GE(first->ringdownnum.toInt(), PageBaseAlert::trackOf(home->_listData.last())->ringdownnum.toInt());

    // The categories tab shows the category's columns.
    test::tapCenter(home->btnType);
    ASSERT_TRUE(waitFor([&] { return loaded(home) && !home->_listLibData.isEmpty(); }));
    // Columns are kept apart from tones: this tab fills _listLibData and leaves _listData empty,
    // which also makes the wait for 20 rows after the return to the newest tab meaningful.
    EXPECT_TRUE(home->_listData.isEmpty());
    EXPECT_EQ(home->_listLibData.first()->trkName, QStringLiteral("流行金曲"));
    EXPECT_NE(dynamic_cast<UCMusicCell*>(home->baseTableView->cellForRowAtIndexPath({0, 0})), nullptr);
    test::renderToPng(window.get(), QStringLiteral("library-home-categories"));

    // Back to newest: the rows are asked for again (from the reply cache,
    // which the first load filled), since the list held other rows.
    test::tapCenter(home->btnNew);
    ASSERT_TRUE(waitFor([&] { return loaded(home) && home->_listData.size() == 20; }));
    EXPECT_EQ(PageBaseAlert::trackOf(home->_listData.first())->trkID, newestFirst);
}

TEST_F(LibraryHome, PullDownRefreshesAndOfflineTheReplyCacheAnswers)
{
    LibHomeController* home = open();
    ASSERT_TRUE(waitFor([&] { return loaded(home) && home->_listData.size() == 20; }));
    // The log position is taken before the pull. The list already holds 20 rows, so the row count
    // cannot show that a refresh took place; one more get_toplist in the log can.
    const int before = int(requestsFor(QStringLiteral("get_toplist")).size());
    pullDown(home);
    ASSERT_TRUE(waitFor([&] { return requestsFor(QStringLiteral("get_toplist")).size() == before + 1 && loaded(home); }));
    EXPECT_EQ(home->_listData.size(), 20);

    // Offline, the same category on a fresh page comes from the reply cache.
    setOnline(false);
    network.checkNetWork();
    auto* again = new LibHomeController;
    stack->doPushViewController_animated(again, false);
    // The second page has not been told which category to show. It takes over the first page's
    // reload data before loading, so that it makes the same request and can find the cached reply.
    again->_dicReloadData = home->_dicReloadData;
    again->doLoadData();
    ASSERT_TRUE(waitFor([&] { return loaded(again) && again->_listData.size() == 20; }));
    // An unchanged request count shows that the 20 rows did not come from the server.
    EXPECT_EQ(requestsFor(QStringLiteral("get_toplist")).size(), before + 1);
    EXPECT_EQ(PageBaseAlert::trackOf(again->_listData.first())->trkID,
              PageBaseAlert::trackOf(home->_listData.first())->trkID);

    // Offline pull-down only tells the user.
    pullDown(again);
    EXPECT_EQ(toastText(), QStringLiteral("当前处于离线状态"));
    EXPECT_EQ(requestsFor(QStringLiteral("get_toplist")).size(), before + 1);
}

TEST_F(LibraryHome, WhileTheListIsOffItsTopPanelIsDimmedAndTakesNoTaps)
{
    LibHomeController* home = open();
    ASSERT_TRUE(waitFor([&] { return loaded(home) && home->_listData.size() == 20; }));
    // Scrolled part way: the panel has moved up with the list.
    home->baseTableView->setContentOffset(QPointF(0, 50 - LibHomeController::topPanelHeight()));
    QCoreApplication::processEvents();
    // The panel must have left its resting frame here. Otherwise the mask check below could not
    // tell a mask laid over the moved panel from one laid over _frmTopPanel.
    ASSERT_NE(home->viewTopPanel->frame(), home->_frmTopPanel);

    home->doSetDisableCell(true);
    QCoreApplication::processEvents();
    plat::View* mask = home->_viewTableHeaderMask;
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->isVisible());
    EXPECT_EQ(mask->frame(), home->viewTopPanel->frame());
    test::renderToPng(window.get(), QStringLiteral("library-home-list-off"));
    // The tap goes to the middle of the hottest button, where the mask lies, and must not switch
    // tabs. The same tap is repeated after the list is on again and does switch, which shows that
    // the mask was what stopped it.
    test::tapCenter(home->btnHot);
    EXPECT_EQ(home->selectedTab(), home->btnNew);

    home->doSetDisableCell(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(mask->isVisible());
    test::tapCenter(home->btnHot);
    EXPECT_EQ(home->selectedTab(), home->btnHot);
    ASSERT_TRUE(waitFor([&] { return loaded(home) && home->_listData.size() == 20; }));

    // Off again: the same mask, over the panel where it rests now.
    home->doSetDisableCell(true);
    EXPECT_EQ(home->_viewTableHeaderMask, mask);
    EXPECT_EQ(mask->frame(), home->viewTopPanel->frame());
    EXPECT_TRUE(mask->isVisible());
    home->doSetDisableCell(false);
}

TEST_F(LibraryHome, ARowTappedUnderTheTabStripStaysInViewWithItsMenu)
{
    LibHomeController* home = open();
    ASSERT_TRUE(waitFor([&] { return loaded(home) && home->_listData.size() == 20; }));
    plat::Clock::setManual(true); // no preview: only the list is looked at
    plat::TableView* table = home->baseTableView;
    // Cells, strip and table have different parents, so their frames cannot be compared directly.
    // This puts each of them into window coordinates.
    auto inWindow = [this](QWidget* w) { return QRectF(w->mapTo(window.get(), QPointF(0, 0)), QSizeF(w->size())); };
    // Three wheel steps down: the panel is up to its tab strip and the rows start under it.
    for (int step = 0; step < 3; ++step) {
        // An angle delta of -120 is one notch of an ordinary mouse wheel, turned towards the user.
        // The pixel delta is left empty.
        QWheelEvent wheel(QPointF(160, 200), table->mapToGlobal(QPointF(160, 200)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(table, &wheel);
    }
    QCoreApplication::processEvents();
    const qreal stripBottom = inWindow(home->viewTab).bottom();
    const qreal listBottom = inWindow(table).bottom();
    QList<QWidget*> shown;
    // visibleCells can include rows that lie wholly behind the strip. Only those reaching below
    // its bottom edge are kept, so the first of them is partly covered and the second is the one
    // to tap.
    for (plat::TableViewCell* cell : table->visibleCells())
        if (inWindow(cell).bottom() > stripBottom)
            shown.append(cell);
    ASSERT_GE(shown.size(), 3);
    ASSERT_LT(inWindow(shown.first()).top(), stripBottom) << "the first row starts under the strip";

    // The row number and the rectangle are noted before the tap, because the tap puts a menu row
    // into the table. Afterwards the cells are looked up again by index path and not through the
    // old pointers.
    const int row = table->indexPathForCell(static_cast<plat::TableViewCell*>(shown.at(1))).row;
    const QRectF before = inWindow(shown.at(1));
    test::tapCenter(shown.at(1));
    QCoreApplication::processEvents();
    // The menu takes the index right after the tapped row: tapping row 2 would put it at row 3.
    ASSERT_EQ(home->_lastRowIdx, row + 1);
    test::renderToPng(window.get(), QStringLiteral("library-home-menu-under-the-strip"));
    plat::TableViewCell* tapped = table->cellForRowAtIndexPath({0, row});
    plat::TableViewCell* menu = table->cellForRowAtIndexPath({0, row + 1});
    ASSERT_NE(tapped, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(inWindow(tapped), before) << "the row stays under the finger";
    EXPECT_GE(inWindow(tapped).top(), stripBottom);
    EXPECT_GE(inWindow(menu).top(), stripBottom);
    EXPECT_LE(inWindow(menu).bottom(), listBottom);
}

// Rows scrolled under the tab strip never show through it, beside whichever
// tab is selected: the strip on the page is the strip's own picture.
TEST_F(LibraryHome, RowsScrolledUnderTheTabStripDoNotShowThroughIt)
{
    LibHomeController* home = open();
    ASSERT_TRUE(waitFor([&] { return loaded(home) && home->_listData.size() == 20; }));
    for (plat::Button* tab : {home->btnNew, home->btnHot}) {
        const QString title = tab->title();
        SCOPED_TRACE(title.toStdString());
        test::tapCenter(tab);
        ASSERT_TRUE(waitFor([&] { return loaded(home) && home->selectedTab() == tab && home->_listData.size() == 20; }));
        // Only the strip is left of the panel, with rows passing under it.
        home->baseTableView->setContentOffset(QPointF(0, 200));
        QCoreApplication::processEvents();
        const QRect strip(home->viewTab->mapTo(window.get(), QPoint(0, 0)), home->viewTab->size());
        const QRect list(home->baseTableView->mapTo(window.get(), QPoint(0, 0)), home->baseTableView->size());
        ASSERT_TRUE(list.contains(strip)) << "the strip lies over the rows";

        // The rendered image has two pixels to a point, so position and size are doubled. A strip
        // at y 50 and 40 points high would be cut out from pixel 100, 80 pixels high.
        const QImage page = test::renderImage(window.get()).copy(QRect(strip.topLeft() * 2, strip.size() * 2));
        const QImage own = test::renderImage(home->viewTab);
        ASSERT_EQ(page.size(), own.size());
        // Collecting columns instead of stopping at the first difference makes a failure show
        // where along the strip the rows come through.
        QList<int> showing; // the strip's columns (in points) where the page differs
        for (int x = 0; x < own.width(); ++x)
            for (int y = 0; y < own.height(); ++y)
                if (page.pixel(x, y) != own.pixel(x, y)) {
                    // Two neighbouring pixel columns share one point, so 10 and 11 both give 5,
                    // which is entered once. As x only grows, comparing with the last entry is
                    // enough.
                    if (showing.isEmpty() || showing.last() != x / 2)
                        showing << x / 2;
                    // One differing pixel settles the column, so the rest of its height is
                    // skipped.
                    break;
                }
        EXPECT_EQ(showing, QList<int>());
        test::renderToPng(window.get(), QStringLiteral("library-home-rows-under-the-tabs-%1").arg(tab->tag()));
    }
}

TEST_F(LibraryHome, ACategoryOpensItsRingListAndItsSubColumns)
{
    LibHomeController* home = open();
    ASSERT_TRUE(waitFor([&] { return loaded(home); }));
    test::tapCenter(home->btnType);
    ASSERT_TRUE(waitFor([&] { return loaded(home) && !home->_listLibData.isEmpty(); }));
    tapRow(home->baseTableView, 0);
    auto* list = dynamic_cast<RingListController*>(stack->currentController());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] { return !list->pendingRequest() && !list->_listData.isEmpty() && unlocked(); }));
    EXPECT_EQ(list->lblTopTitle->text(), QStringLiteral("第一步：选取来电铃声"));
    EXPECT_EQ(list->lblTopDesc->text(), QStringLiteral("流行金曲"));
    // The ring list asks with top type 3 and the column's id as superiorid, where the home page's
    // newest tab sent type 1 and -1.
    EXPECT_TRUE(hasArgs(requestsFor(QStringLiteral("get_toplist")).last(), {"toptype=3", "objtype=1", "superiorid=1"}));
    // The column's sub-columns come first.
    const TrackInfoPtr sub = list->trackAt(0);
    ASSERT_EQ(sub->type, 1);
    EXPECT_EQ(sub->trkName, QStringLiteral("华语流行"));
    EXPECT_EQ(list->_listData.size(), 20);
    EXPECT_TRUE(list->_haveMoreData);

    tapRow(list->baseTableView, 0);
    auto* child = dynamic_cast<RingListController*>(stack->currentController());
    ASSERT_NE(child, nullptr);
    // The parent is a RingListController too, so the cast alone would also succeed if the tap had
    // opened nothing.
    ASSERT_NE(child, list);
    EXPECT_EQ(list->childListController(), child);
    EXPECT_EQ(child->lblTopDesc->text(), QStringLiteral("华语流行"));
    ASSERT_TRUE(waitFor([&] { return !child->pendingRequest() && !child->_listData.isEmpty() && unlocked(); }));
    EXPECT_EQ(child->trackAt(0)->type, 2);
    test::renderToPng(window.get(), QStringLiteral("ring-list-sub-column"));

    test::tapCenter(child->btnBack);
    ASSERT_TRUE(waitFor([&] { return stack->currentController() == list; }));
    // The parent's link to its child page must be cleared on the way back, or it would still name
    // a page that has left the stack.
    EXPECT_EQ(list->childListController(), nullptr);
}

TEST_F(LibraryHome, TheCarouselAdvancesOnTheClockAndATapOpensItsTarget)
{
    // The clock is made manual before the page exists, so that no carousel step can be started by
    // real time while the page loads.
    plat::Clock::setManual(true);
    LibHomeController* home = open();
    // Waits without moving the clock, so the carousel stays where it starts.
    ASSERT_TRUE(test::waitUntil([&] { return loaded(home) && !home->carouselPages().isEmpty(); }));
    // Positions 4 and 5 of the call ringtone category: three and three.
    ASSERT_EQ(home->carouselPages().size(), 6);
    EXPECT_EQ(home->lblPage->text(), QStringLiteral("1/6"));
    EXPECT_EQ(home->carouselPage(), 0);

    // Every 3 s the next page, the last one wrapping to the first.
    for (int step = 1; step <= 6; ++step) {
        const qint64 due = plat::Clock::nextDueIn();
        ASSERT_GT(due, 0);
        ASSERT_LE(due, LibHomeController::kCarouselAdvanceMs);
        // Stopping one millisecond short shows that the page does not turn early, and the last
        // millisecond shows that it turns on time. At step 6 the page goes from 5 to 0 and the
        // label returns to 1/6.
        plat::Clock::advance(due - 1);
        EXPECT_EQ(home->carouselPage(), (step - 1) % 6);
        plat::Clock::advance(1);
        EXPECT_EQ(home->carouselPage(), step % 6);
        EXPECT_EQ(home->lblPage->text(), QStringLiteral("%1/6").arg(step % 6 + 1));
        // After each turn the next one is a full interval away. Only the first wait may be
        // shorter, as the carousel may have started before the loop.
        EXPECT_EQ(plat::Clock::nextDueIn(), LibHomeController::kCarouselAdvanceMs);
    }

    // The first slide is a ring list (type 2, the column in its address).
    RecPlaceView* first = home->carouselPages().first();
    // Six steps over six pages have brought the carousel back to its first page, so the button
    // tapped here is the one on show.
    test::tapCenter(first->slot(0).button);
    auto* list = dynamic_cast<RingListController*>(stack->currentController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->_trk->partid, 1);
    EXPECT_EQ(list->lblTopDesc->text(), QStringLiteral("流行金曲"));
}

TEST_F(LibraryHome, RepliesOfTheWrongShapeShowWhatIsReadable)
{
    LibHomeController* home = open();
    ASSERT_TRUE(waitFor([&] { return loaded(home); }));
    const QVariantMap tone{{"objid", 5}, {"name", "能读的"}, {"type", 2}};
    struct Case
    {
        const char* what;
        QVariant reply;
        // The number of rows expected after the replies, with -1 meaning that the list must stay
        // as it was.
        int rows;
    };
    const Case cases[] = {
        {"no data", QVariantMap{{"code", 1}}, 0},
        {"data not an object", QVariantMap{{"code", 1}, {"data", QVariantList{tone}}}, 0},
        {"list not an array", QVariantMap{{"code", 1}, {"data", QVariantMap{{"list", tone}}}}, 0},
        {"elements not objects",
         QVariantMap{{"code", 1}, {"data", QVariantMap{{"list", QVariantList{1, "x", tone, QVariantList{}}}, {"total_count", "x"}}}}, 1},
        {"not an object", QVariantList{tone}, -1},
        {"a text", QString("oops"), -1},
    };
    for (const Case& c : cases) {
        // Each case starts from page index 0, since the expected counts are for that reply alone
        // and do not add up from case to case.
        home->_curPageIndex = 0;
        // Needed for the -1 cases. The reply with mixed elements leaves one row, so the two
        // replies after it, which are not objects at all, must leave that one row standing.
        const int held = int(home->_listData.size());
        // The same reply is handed over under three commands, with no request object. The row
        // count is checked after all three, so the recommendation and column replies must not
        // disturb the tones either.
        home->CMDCallback_data_cmd(nullptr, c.reply, QStringLiteral("get_toplist"));
        home->CMDCallback_data_cmd(nullptr, c.reply, QStringLiteral("get_recommend"));
        home->CMDCallback_data_cmd(nullptr, c.reply, QStringLiteral("get_partlist"));
        EXPECT_EQ(home->_listData.size(), c.rows < 0 ? held : c.rows) << c.what;
        // Lets the page handle its pending events with this case's data before the next reply
        // replaces it.
        QCoreApplication::processEvents();
    }
}

} // namespace
