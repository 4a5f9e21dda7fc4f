#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/PageBaseAlert.h"
#include "catalogue/pages/RingListController.h"
#include "catalogue/pages/SearchHomeController.h"
#include "navigation/MainViewController.h"
#include "navigation/RootViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "playback/PlayUtil.h"
#include "tests/support/AppScenario.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using test::AppScenario;

namespace {

// Taps a row of a table, where it shows now, as a finger would.
void tapRow(plat::TableView* table, int row)
{
    const QRectF r = table->rectForRowAtIndexPath({0, row});
    test::tapAt(table, QPointF(150, (r.center() - table->contentOffset()).y()));
}

// The server's log lines of one command or path, their arguments decoded.
QStringList logged(AppScenario& app, const QString& what)
{
    QStringList lines;
    for (const QString& line : app.requestLog()) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() > 3 && fields.at(2).startsWith(what))
            lines << fields.at(2) + QLatin1Char(' ') + QUrl::fromPercentEncoding(fields.at(3).toUtf8());
    }
    return lines;
}

bool anyHas(const QStringList& lines, const QStringList& parts)
{
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
        return std::all_of(parts.cbegin(), parts.cend(), [&](const QString& p) { return line.contains(p); });
    });
}

} // namespace

TEST(WholeApp, TheHomeBrowsesPreviewsOpensACategoryAndSearches)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
    app.setGuideSeen();
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(app.waitForNoLoading());

    // The home page's first tab is the real library, on the newest ring-back tones.
    LibHomeController* library = app.home()->libraryHome();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(app.home()->bodyContent(), library->view());
    ASSERT_TRUE(test::waitUntil([&] { return library->_listData.size() == 20 && !library->trackAt(0)->trkName.isEmpty(); }, 20000));
    EXPECT_TRUE(anyHas(logged(app, QStringLiteral("get_toplist")), {"toptype=1", "objtype=3", "start=0"}));

    // A tap on a row opens its menu and, after a moment, previews the tone.
    ASSERT_TRUE(app.waitForNoLoading());
    const TrackInfoPtr first = library->trackAt(0);
    tapRow(library->baseTableView, 0);
    EXPECT_EQ(library->_lastRowIdx, 1);
    ASSERT_NE(library->cellMenu(), nullptr);
    app.advance(PageBaseAlert::kPreviewDelayMs);
    ASSERT_TRUE(test::waitUntil([&] { return PlayUtil::isPlaying() && PlayUtil::getTrack() == first; }, 20000));
    ASSERT_TRUE(test::waitUntil([&] { return !logged(app, QStringLiteral("/audio/")).isEmpty(); }, 20000));
    test::renderToPng(app.window(), QStringLiteral("whole-app-preview"));
    // The same row again closes the menu and stops.
    tapRow(library->baseTableView, 0);
    EXPECT_FALSE(PlayUtil::isPlaying());

    // A category of the categories tab opens its ring list through the hub.
    app.tap(library->btnType);
    ASSERT_TRUE(test::waitUntil([&] { return !library->_listLibData.isEmpty(); }, 20000));
    ASSERT_TRUE(app.waitForNoLoading());
    const QString column = library->_listLibData.first()->trkName;
    tapRow(library->baseTableView, 0);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("RingListController")));
    auto* list = qobject_cast<RingListController*>(app.topPage());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(app.hub()->keptPage(QStringLiteral("RingListController")), list) << "the hub's own ring list";
    ASSERT_TRUE(test::waitUntil([&] { return !list->pendingRequest() && !list->_listData.isEmpty(); }, 20000));
    EXPECT_EQ(list->lblTopDesc->text(), column);
    EXPECT_TRUE(anyHas(logged(app, QStringLiteral("get_toplist")), {"toptype=3", "objtype=3", "superiorid="}));
    test::renderToPng(app.window(), QStringLiteral("whole-app-ring-list"));
    ASSERT_TRUE(app.waitForNoLoading());
    app.tap(list->btnBack);
    ASSERT_TRUE(test::waitUntil([&] { return app.topPage() == app.hub()->getMenuController(); }));

    // The search field opens the search page; a typed text is searched for.
    app.tap(library->txtSearch);
    ASSERT_TRUE(library->isShowSearchView());
    library->txtSearch->becomeFirstResponder();
    // Chinese comes in through the input method.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("夏日"));
    QApplication::sendEvent(library->txtSearch->editor(), &typed);
    QTest::keyClick(library->txtSearch->editor(), Qt::Key_Return);
    SearchHomeController* search = library->_searchHome;
    ASSERT_TRUE(test::waitUntil([&] { return !search->_cmdSearch && !search->_listData.isEmpty(); }, 20000));
    EXPECT_TRUE(anyHas(logged(app, QStringLiteral("search_content")), {"夏日"}));
    EXPECT_TRUE(search->trackAt(0)->trkName.contains(QStringLiteral("夏日")));
    test::renderToPng(app.window(), QStringLiteral("whole-app-search"));
}
