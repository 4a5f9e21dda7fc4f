// The lists the home page shows above its foot bar, scrolled to their end by
// a finger: at rest the last row shows whole, above the bar.

#include "catalogue/pages/ActivityHomeController.h"
#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/SearchHomeController.h"
#include "navigation/MainViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "ringtones/pages/FriendManagerController.h"
#include "ringtones/pages/ZETFriendItem.h"
#include "ringtones/pages/ZETFriendList.h"
#include "tests/support/AppScenario.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using test::AppScenario;

namespace {

// Two scenario tests launch the app at two screen heights, drive it with taps, typed text and
// drags, and compare rectangles in window coordinates. The first walks a table of cases, each
// pairing a function that shows a list with one that finds its last row. The second runs a long
// search and then a shorter one in the same table. The cases of the first test share one launched
// app, so each starts from the page the one before it left and their order matters.
QRectF inWindow(QWidget* view)
{
    return QRectF(view->mapTo(view->window(), QPointF(0, 0)), QSizeF(view->size()));
}

// Looks at section 0 only, so it serves tables that keep their rows there. Three rows ask for row
// 2; an empty table gives null, which the caller's ASSERT_NE turns into a failure.
QWidget* lastTableRow(plat::TableView* table)
{
    const int rows = table->numberOfRowsInSection(0);
    return rows > 0 ? table->cellForRowAtIndexPath({0, rows - 1}) : nullptr;
}

// Drags the list up as a person would, a stretch at a time from just above
// the bar, until a drag carries it `past` its end (by default a little, not
// so far that it loads more), and lets it settle.
void dragToEnd(AppScenario& app, plat::ScrollView* list, const QRectF& bar, qreal past = 30)
{
    // The press point, in the list's own coordinates. A list can run on beneath the bar, so the
    // smaller of its height and the bar's top counts: height 500 with the bar at 430 gives 410, a
    // press on the list and not on the bar.
    const qreal low = qMin<qreal>(list->height(), list->mapFrom(list->window(), bar.topLeft()).y()) - 20;
    constexpr qreal stretch = 240;
    // The cap ends the loop for a list that never reaches its end. Nothing is reported then, so
    // callers check the offset themselves.
    for (int i = 0; i < 50; ++i) {
        // Measured again before each drag, as the offset moves and the end may too. With the end
        // at 500, the offset at 0 and past at 30, content that follows the finger exactly takes
        // drags of 240, 240 and 50; the short one is the last.
        const qreal move = qMin(list->maximumOffset().y() - list->contentOffset().y() + past, stretch);
        app.drag(list, QPointF(160, low), QPointF(160, low - move), 300);
        if (move < stretch)
            break;
    }
}

// The text arrives as an input method commits it, so characters with no key of their own can be
// typed. sendEvent returns once the event is handled, so Return comes after the text.
void typeAndSearch(QLineEdit* editor, const QString& text)
{
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QCoreApplication::sendEvent(editor, &typed);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Several pages of a kind may exist under the home page; the one wanted is that whose view fills
// the body now. view() is asked only of pages that have loaded theirs. Null when none matches.
template <typename Page>
Page* pageIn(MainViewController* home)
{
    for (auto* page : home->findChildren<Page*>())
        if (page->isViewLoaded() && page->view() == home->bodyContent())
            return page;
    return nullptr;
}

} // namespace

TEST(ListsOverTheFootBar, RestWithTheirLastRowWhollyAboveTheBar)
{
    for (int height : {480, 568}) {
        SCOPED_TRACE(height);
        AppScenario app;
        app.setProfileValue(QStringLiteral("screenHeight"), height);
        app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        ASSERT_TRUE(app.waitForNoLoading());
        MainViewController* home = app.home();
        LibHomeController* library = home->libraryHome();
        ASSERT_NE(library, nullptr);
        SearchHomeController* search = library->_searchHome;

        struct Case
        {
            QString name;
            // Shows the list; answers it.
            std::function<plat::ScrollView*()> open;
            std::function<QWidget*(plat::ScrollView*)> lastRow;
        };
        // The cast is unchecked, so this fits only cases whose open function returns a TableView;
        // the friends case brings its own.
        auto tableRow = [](plat::ScrollView* list) { return lastTableRow(static_cast<plat::TableView*>(list)); };
        auto libraryTab = [&](plat::Button* tab) {
            // The tab is captured by value because the returned function outlives the call that
            // made it.
            return [&app, library, tab]() -> plat::ScrollView* {
                app.tap(tab);
                // The tab's rows came (its request is released with its reply).
                const bool loaded = test::waitUntil([&] { return !library->_cmdGetTop && !library->_cmdChannel; })
                    && app.waitForNoLoading();
                return loaded ? library->baseTableView.data() : nullptr;
            };
        };
        const QList<Case> cases{
            {QStringLiteral("library-newest"), libraryTab(library->btnNew), tableRow},
            {QStringLiteral("library-hottest"), libraryTab(library->btnHot), tableRow},
            {QStringLiteral("library-categories"), libraryTab(library->btnType), tableRow},
            {QStringLiteral("search-results"),
             [&]() -> plat::ScrollView* {
                 app.tap(library->txtSearch);
                 if (!app.waitForNoLoading())
                     return nullptr;
                 // Counted after the first tap has settled, so a search_content sent by then is
                 // not mistaken for the typed one: with 2 sent so far, the wait below is for the
                 // third.
                 const int sent = app.commandCount(QStringLiteral("search_content"));
                 app.tap(library->txtSearch);
                 typeAndSearch(library->txtSearch->editor(), QStringLiteral("版"));
                 const bool found = app.waitForCommand(QStringLiteral("search_content"), sent + 1)
                     && app.waitForNoLoading() && test::waitUntil([&] { return !search->_listData.isEmpty(); });
                 return found ? search->baseTableView.data() : nullptr;
             },
             tableRow},
            {QStringLiteral("activities"),
             [&]() -> plat::ScrollView* {
                 // Closes the search the case before left open, so this case must follow it.
                 app.tap(library->btnSearchCancel);
                 app.tap(home->btnActivity);
                 ActivityHomeController* page = pageIn<ActivityHomeController>(home);
                 const bool loaded = page && test::waitUntil([&] { return !page->_listData.isEmpty(); })
                     && app.waitForNoLoading();
                 return loaded ? page->baseTableView.data() : nullptr;
             },
             tableRow},
            {QStringLiteral("friends"),
             [&]() -> plat::ScrollView* {
                 app.tap(home->btnUserManager);
                 auto* page = pageIn<FriendManagerController>(home);
                 return page && app.waitForNoLoading() ? page->friendList()->scrollView() : nullptr;
             },
             [](plat::ScrollView* list) -> QWidget* {
                 // Here the list is the scroll view inside a ZETFriendList, so the rows are
                 // reached through its parent. Another kind of parent gives null and fails the
                 // case.
                 auto* friends = qobject_cast<ZETFriendList*>(list->parentWidget());
                 return friends && !friends->items().isEmpty() ? friends->items().last() : nullptr;
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            plat::ScrollView* list = c.open();
            // A failed ASSERT leaves the whole test, later cases and the other height included; a
            // failed EXPECT lets them run.
            ASSERT_NE(list, nullptr);
            const QRectF bar = inWindow(home->viewFoot);
            dragToEnd(app, list, bar);
            ASSERT_TRUE(app.waitForNoLoading());
            // Drawn before the checks, so a failing case leaves its picture too, such as
            // list-end-friends-480.
            test::renderToPng(app.window(), QStringLiteral("list-end-%1-%2").arg(c.name).arg(height));
            EXPECT_FALSE(list->isDragging());
            // The drag went past the end, so equality also shows that the list came back from
            // there.
            EXPECT_EQ(list->contentOffset(), list->maximumOffset()) << "at rest at its end";
            QWidget* row = c.lastRow(list);
            ASSERT_NE(row, nullptr);
            const QRectF shown = inWindow(row);
            // Touching is allowed: with the bar's top at 430, a row ending at 430 passes and one
            // ending at 431 fails.
            EXPECT_LE(shown.bottom(), bar.top()) << "the last row ends under the foot bar";
            // Without this, a row scrolled off above the list would pass the check before it.
            EXPECT_GE(shown.top(), inWindow(list).top()) << "the last row is in view";
        }
    }
}

TEST(ListsOverTheFootBar, ANewSearchAfterALongerOneShowsItsRows)
{
    struct Case
    {
        int height;
        bool byCancel; // else by the clear button
    };
    // Each way of leaving the search is tried at one height only, not in all four combinations.
    for (const Case& c : {Case{480, true}, Case{568, false}}) {
        SCOPED_TRACE(c.height);
        AppScenario app;
        app.setProfileValue(QStringLiteral("screenHeight"), c.height);
        app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        ASSERT_TRUE(app.waitForNoLoading());
        MainViewController* home = app.home();
        LibHomeController* library = home->libraryHome();
        ASSERT_NE(library, nullptr);
        SearchHomeController* search = library->_searchHome;
        plat::TableView* list = nullptr;
        auto searchFor = [&](const QString& text) {
            app.tap(library->txtSearch);
            if (!app.waitForNoLoading())
                return false;
            const int sent = app.commandCount(QStringLiteral("search_content"));
            app.tap(library->txtSearch);
            typeAndSearch(library->txtSearch->editor(), text);
            list = search->baseTableView;
            // On the second search the former rows could satisfy the last condition alone; the
            // command count ties the wait to the new request.
            return app.waitForCommand(QStringLiteral("search_content"), sent + 1) && app.waitForNoLoading()
                && test::waitUntil([&] { return !search->_listData.isEmpty(); });
        };

        // A long search, every page of it loaded, dragged to its end.
        ASSERT_TRUE(searchFor(QStringLiteral("D")));
        const QRectF bar = inWindow(home->viewFoot);
        while (search->_haveMoreData) {
            const auto rows = search->_listData.size();
            dragToEnd(app, list, bar, 160); // far enough to load the next page
            // Each pass must add rows or the test ends here, so the loop cannot spin on a page
            // that never loads.
            ASSERT_TRUE(test::waitUntil([&] { return search->_listData.size() > rows; }));
            ASSERT_TRUE(app.waitForNoLoading());
        }
        const auto longer = search->_listData.size();
        ASSERT_GE(longer, 40);
        // Leaves the table scrolled far down, the state in which the shorter result has to show.
        dragToEnd(app, list, bar);
        ASSERT_TRUE(app.waitForNoLoading());
        ASSERT_EQ(list->contentOffset(), list->maximumOffset());

        app.tap(c.byCancel ? library->btnSearchCancel : library->btnSearchClear);
        ASSERT_TRUE(searchFor(QStringLiteral("夏日")));
        test::renderToPng(app.window(), QStringLiteral("search-after-a-longer-one-%1").arg(c.height));
        // The case means something only if the new result is shorter than the old one.
        ASSERT_LT(search->_listData.size(), longer);
        QWidget* first = list->cellForRowAtIndexPath({0, 0});
        ASSERT_NE(first, nullptr) << "the first row shows";
        // Shared edges count as contained, so a first row flush with the list's top passes.
        EXPECT_TRUE(inWindow(list).contains(inWindow(first))) << "wholly in view";
    }
}
