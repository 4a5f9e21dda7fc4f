/*
 * Walks the running program through its catalogue by taps and waits for each page to settle before
 * the next step. Failed expectations are recorded without stopping the test, so the steps that
 * need a page, menu or button check for null themselves and hand null to the caller. Requests and
 * downloads take real time, while delays on the program clock pass only when a step advances it.
 */
#include "tests/support/ScenarioFixture.h"

#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/RingListController.h"
#include "core/Global.h"
#include "navigation/MainViewController.h"
#include "navigation/PageRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "playback/DownList.h"
#include "ringtones/pages/ContactHomeController.h"
#include "shell/XRSegmentControl.h"
#include "shell/ZETCellMenu.h"
#include "tests/support/Dialogs.h"
#include "tests/support/TestSupport.h"

namespace test {

void ScenarioFixture::TearDown()
{
    // The program ends first; the registry is then reset, so that the next test does not meet this
    // one's pages.
    app.shutDown();
    PageRegistry::reset();
}

void ScenarioFixture::selectSegment(Segment segment)
{
    XRSegmentControl* bar = app.home()->segmentedControl();
    // The middle of the segment's third: with a bar 300 wide, CallTone (1) is tapped at 100 * 1.5
    // = 150.
    app.tapAt(bar, QPointF(bar->width() / 3.0 * (int(segment) + 0.5), bar->height() / 2.0));
}

RingListController* ScenarioFixture::openRingList(Segment segment)
{
    selectSegment(segment);
    // Indexed by Segment: RingBack expects category 3, CallTone 1 and SmsTone 2.
    static const int categories[] = {3, 1, 2};
    EXPECT_EQ(Global::getCurrentSetupCategory(), categories[segment]);
    LibHomeController* library = app.home()->libraryHome();
    EXPECT_TRUE(app.waitForNoLoading());
    app.tap(library->btnType);
    // Waits for the rows as well as the end of the request, since the first row is tapped next.
    EXPECT_TRUE(waitUntil([&] { return !library->_listLibData.isEmpty() && !library->_cmdGetTop; }, 20000));
    EXPECT_TRUE(app.waitForNoLoading());
    app.tapRow(library->baseTableView, 0);
    EXPECT_TRUE(app.waitForTopPage(QStringLiteral("RingListController")));
    auto* list = qobject_cast<RingListController*>(app.topPage());
    EXPECT_NE(list, nullptr);
    if (!list)
        return nullptr;
    // The list counts as loaded only once it holds a tone, so a caller can go straight on with
    // firstToneRow.
    EXPECT_TRUE(waitUntil([&] { return !list->pendingRequest() && firstToneRow(list) >= 0; }, 20000));
    EXPECT_TRUE(app.waitForNoLoading());
    return list;
}

int ScenarioFixture::firstToneRow(PageBaseAlert* list)
{
    for (int i = 0; i < list->_listData.size(); ++i)
        if (const TrackInfoPtr t = list->trackAt(i); t && !t->isMenu && t->type != 1)
            return i;
    return -1;
}

TrackInfoPtr ScenarioFixture::pressMenu(PageBaseAlert* list, int row, const QString& title)
{
    app.tapRow(list->baseTableView, row);
    ZETCellMenu* menu = list->cellMenu();
    EXPECT_NE(menu, nullptr);
    if (!menu)
        return nullptr;
    plat::Button* button = nullptr;
    // Only visible buttons count, as a hidden one could carry the same title.
    for (plat::Button* b : menu->findChildren<plat::Button*>())
        if (b->isVisible() && b->title() == title)
            button = b;
    EXPECT_NE(button, nullptr) << title.toStdString();
    if (!button)
        return nullptr;
    app.tap(button);
    // Read after the press, from the page's own current selection.
    return list->_curSelTrk;
}

bool ScenarioFixture::actedAfterDownload(PageBaseAlert* list, const TrackInfoPtr& track)
{
    return waitUntil(
        [&] {
            // The condition also moves things along: once the download is there, each check
            // advances the clock by the action's delay, until the page has no action waiting.
            // Before that the clock is left alone.
            if (DownList::instance()->isDownload(track))
                app.advance(PageBaseAlert::kActionAfterDownloadMs);
            return !list->hasActionAfterDownload();
        },
        30000);
}

ContactHomeController* ScenarioFixture::contactPicker()
{
    // When the picker does not come up, the failure shows the text of the alert on top, which
    // often tells why.
    EXPECT_TRUE(app.waitForTopPage(QStringLiteral("ContactHomeController"), 20000))
        << (topAlert() ? topAlert()->lblMsg->text().toStdString() : std::string("no alert"));
    auto* picker = qobject_cast<ContactHomeController*>(app.topPage());
    if (!picker)
        return nullptr;
    EXPECT_TRUE(waitUntil([&] { return !picker->isLoading(); }, 20000));
    return picker;
}

} // namespace test
