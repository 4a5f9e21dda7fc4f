/*
 * Tests the page of a single activity inside a window: its two tabs, paging, row menu, collapsing
 * panel, works search and its return from other pages. Binding an activity starts the first load;
 * tests then wait until no works request is pending and compare the rows with the arguments sent.
 * Actions that lead away from the page are recorded by the hub or by RecordingActions instead of
 * being carried out. Pages on top leave their results in global flags, which this page reads when
 * it shows again, and delayed messages are reached by advancing a manual clock.
 */
#include "catalogue/pages/ActivityDetailController.h"
#include "catalogue/pages/SearchActivityController.h"
#include "platform/Analytics.h"
#include "platform/Outside.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "shell/NormAlertView.h"
#include "shell/ZETCellMenu.h"
#include "tests/catalogue/ActivityFixture.h"
#include "tests/support/CellMenus.h"

#include <QLineEdit>

namespace {

// Set-as actions that only record the work they were asked for.
class RecordingActions : public SetAsActions
{
public:
    // Reads the selection at the moment of the call, so the entry shows which work the page had
    // chosen when the button was tapped.
    void onSelDefault(PageBaseAlert* page) override { acted << QStringLiteral("default:%1").arg(page->_curSelTrk->cid); }
    void onSelContact(PageBaseAlert* page) override { acted << QStringLiteral("contact:%1").arg(page->_curSelTrk->cid); }
    QStringList acted;
};

class ActivityDetail : public ActivityFixture
{
protected:
    // The page is pushed before an activity is bound. The push must send no works request, since
    // the first test counts exactly one after open.
    void SetUp() override
    {
        ActivityFixture::SetUp();
        Global::setSetupCategory(3);
        page = new ActivityDetailController;
        stack->doPushViewController_animated(page, false);
    }

    bool idle() const { return !page->_cmdActGetWorkslist && unlocked(); }

    // For an activity not yet shown the binding sends a request, which this waits out. On a
    // timeout it returns to the test, which runs on.
    void open(const ActivityInfoPtr& a)
    {
        page->bindData(a);
        ASSERT_TRUE(waitFor([&] { return idle(); }));
    }

    QStringList worksRequests() const { return requestsFor(QStringLiteral("act_getworkslist")); }

    ActivityDetailController* page = nullptr;
};

TEST_F(ActivityDetail, OpensOnTheHottestTabAndPagesThroughAllWorks)
{
    const auto a = activity(1, 1);
    open(a);
    ASSERT_EQ(worksRequests().size(), 1);
    const QString first = worksRequests().last();
    EXPECT_TRUE(hasArgs(first, {"order=0", "search_relation=1", "search_actid=1", "search_status=2", "start=0", "records=20"}))
        << first.toStdString();
    // Arguments that do not apply must be left out of the request, which hasArgs alone would not
    // notice.
    EXPECT_FALSE(first.contains("search_phone") || first.contains("search_name") || first.contains("search_actname"));
    EXPECT_TRUE(page->btnHot->isSelected());
    EXPECT_FALSE(page->btnNew->isSelected());
    EXPECT_TRUE(page->btnJoin->isVisible());
    ASSERT_EQ(page->_listData.size(), 20);
    // All rows share the same type and ring type, and partid is the id of the opened activity.
    for (const QVariant& item : page->_listData) {
        EXPECT_EQ(PageBaseAlert::trackOf(item)->type, 4);
        EXPECT_EQ(PageBaseAlert::trackOf(item)->ringType, 3);
        EXPECT_EQ(PageBaseAlert::trackOf(item)->partid, 1);
    }
    // With 20 of 45 works loaded there is more to fetch, so the footer is present.
    ASSERT_NE(page->refreshFoot(), nullptr);
    QCoreApplication::processEvents();
    test::renderToPng(window.get(), QStringLiteral("activity-detail"));

    // 45 works in all: pages start at 20 and 40, then the footer goes.
    for (int start : {20, 40}) {
        // The first pass asks from 20 and waits for min(40, 45) = 40 rows, the second asks from 40
        // and waits for min(60, 45) = 45. Waiting for the row count as well keeps an early idle
        // from passing.
        page->tugRefreshTableFootDidTriggerRefresh(page->refreshFoot());
        ASSERT_TRUE(waitFor([&] { return idle() && page->_listData.size() == std::min(start + 20, 45); }));
        EXPECT_TRUE(hasArgs(worksRequests().last(), {"start=" + QString::number(start), "records=20"}))
            << worksRequests().last().toStdString();
    }
    EXPECT_EQ(page->_listData.size(), 45);
    EXPECT_EQ(page->refreshFoot(), nullptr);
}

TEST_F(ActivityDetail, TheSameActivityKeepsItsListAndAnotherStartsAfresh)
{
    const auto a = activity(1, 1);
    open(a);
    page->bindData(a);
    // Gives a request wrongly started by the second binding the chance to show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(worksRequests().size(), 1);
    EXPECT_EQ(page->_listData.size(), 20);

    // A tab change empties the rows at once and asks for the newest. The
    // request goes out without the event loop and one pass, such as the
    // tap's own, takes the whole reply: it is held until the rows are seen.
    ASSERT_TRUE(server->hold(QStringLiteral("act_getworkslist")));
    test::tapCenter(page->btnNew);
    EXPECT_TRUE(page->_listData.isEmpty());
    ASSERT_TRUE(server->release(QStringLiteral("act_getworkslist")));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_TRUE(hasArgs(worksRequests().last(), {"order=1", "search_actid=1"}));
    EXPECT_TRUE(page->btnNew->isSelected());

    // A pull-down keeps the rows until the reply replaces them.
    page->tugRefreshTableHeaderDidTriggerRefresh(page->refreshHeader());
    // Checked before the wait, while the reply is still outstanding.
    EXPECT_EQ(page->_listData.size(), 20);
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_TRUE(hasArgs(worksRequests().last(), {"order=1", "start=0"}));

    // Another activity: its hottest works, and an ended one has no join.
    open(activity(2, 2));
    // The newest tab was selected before; a different activity puts the page back on the hottest
    // one.
    EXPECT_TRUE(hasArgs(worksRequests().last(), {"order=0", "search_actid=2"}));
    EXPECT_TRUE(page->btnHot->isSelected());
    EXPECT_EQ(page->_listData.size(), 2);
    EXPECT_FALSE(page->btnJoin->isVisible());
}

TEST_F(ActivityDetail, WhileTheListIsOffTheTopPanelIsDimmedAndTakesNoTaps)
{
    open(activity(1, 1));
    page->doSetDisableCell(true);
    QCoreApplication::processEvents();
    plat::View* mask = page->_viewTableHeaderMask;
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->isVisible());
    // The mask covers exactly the top panel, tabs included, so a tap meant for a tab lands on it.
    EXPECT_EQ(mask->frame(), page->viewTopPanel->frame());
    test::renderToPng(window.get(), QStringLiteral("activity-detail-list-off"));
    test::tapCenter(page->btnNew);
    // The tap did not get through: the hottest tab is still the selected one.
    EXPECT_TRUE(page->btnHot->isSelected());

    page->doSetDisableCell(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(mask->isVisible());
    test::tapCenter(page->btnNew);
    EXPECT_TRUE(page->btnNew->isSelected());
    // The tap that did get through started a load, which is waited out before the fixture is torn
    // down.
    ASSERT_TRUE(waitFor([&] { return idle(); }));
}

TEST_F(ActivityDetail, ATappedWorkPreviewsAndItsMenuSetsIt)
{
    RecordingActions actions;
    SetAsActions::setInstance(&actions);
    open(activity(1, 1));
    auto button = [&](int i) -> plat::Button* {
        // Child order says nothing about position, so the buttons are sorted from left to right
        // and index 0 is the left one. Unless there are exactly two the result is null, which the
        // test asserts against before tapping. The lookup is repeated on each call because the
        // menu may have been rebuilt.
        QList<plat::Button*> buttons = page->cellMenu()->viewActivity->findChildren<plat::Button*>();
        std::sort(buttons.begin(), buttons.end(), [](auto* x, auto* y) { return x->frame().x() < y->frame().x(); });
        return buttons.size() == 2 ? buttons[i] : nullptr;
    };
    // Each of the activity row's buttons acts on the work under it.
    const struct { int row; int button; const char* action; } cases[] = {{1, 0, "default"}, {4, 1, "contact"}};
    for (const auto& c : cases) {
        // An open menu takes up a row of its own. Left open under row 1 it would be row 2, and row
        // 4 would then hold the work that belongs at row 3.
        page->doRemoveCellMenu();
        tapRow(page->baseTableView, c.row);
        const TrackInfoPtr chosen = page->_curSelTrk;
        ASSERT_EQ(chosen, page->trackAt(c.row));
        ASSERT_TRUE(page->trackAt(c.row + 1) && page->trackAt(c.row + 1)->isMenu);
        ASSERT_NE(page->cellMenu(), nullptr);
        EXPECT_EQ(page->cellMenu()->pickedRow(), page->cellMenu()->viewActivity);
        // The preview starts later than the tap, so it is waited for; it must be the very work
        // object that was tapped.
        ASSERT_TRUE(waitFor([&] { return PlayUtil::getTrack() == chosen; }));
        if (c.row == 1) {
            QCoreApplication::processEvents();
            test::renderToPng(window.get(), QStringLiteral("activity-detail-menu"));
        }
        ASSERT_NE(button(c.button), nullptr);
        EXPECT_TRUE(button(c.button)->isVisible());
        test::tapCenter(button(c.button));
        EXPECT_EQ(actions.acted.last(), QStringLiteral("%1:%2").arg(QLatin1String(c.action)).arg(chosen->cid));
    }
    // One entry for each tap, so no button fired twice.
    EXPECT_EQ(actions.acted.size(), 2);
}

// Works may share a tone: only the work tapped looks selected (the player's
// ring, the menu's arrow), also once a page over this one has gone.
TEST_F(ActivityDetail, OnlyTheTappedWorkLooksSelectedWhenWorksShareATone)
{
    open(activity(1, 1));
    const TrackInfoPtr tapped = page->trackAt(0);
    ASSERT_TRUE(tapped);
    // Makes sure the case is worth testing: without a second visible work of the same trkID, a
    // page that compared tones instead of works would pass as well.
    bool sharedOnScreen = false;
    for (plat::TableViewCell* c : page->baseTableView->visibleCells()) {
        const TrackInfoPtr t = page->trackAt(page->baseTableView->indexPathForCell(c).row);
        sharedOnScreen = sharedOnScreen || (t && t != tapped && t->trkID == tapped->trkID);
    }
    ASSERT_TRUE(sharedOnScreen) << "another work of the tapped one's tone is on screen";

    tapRow(page->baseTableView, 0);
    ASSERT_TRUE(waitFor([&] { return PlayUtil::getTrack() == tapped; }));
    // The comparison is by work pointer, so a second work with the same trkID would make the list
    // too long.
    EXPECT_EQ(test::tracksLookingSelected(page), QList<TrackInfoPtr>{tapped});
    // Covering and uncovering the page makes it show again, and the selection must still mark one
    // work only.
    stack->doPushViewController_animated(new PageBaseAlert, false);
    stack->doPopViewControllerAnimated(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(test::tracksLookingSelected(page), QList<TrackInfoPtr>{tapped});
}

TEST_F(ActivityDetail, ComingBackReportsTheRingtoneSettingThatEndedMeanwhile)
{
    open(activity(1, 1));
    // With a manual clock the delays below pass only when the test advances it, so the moments
    // before and after a message can both be checked.
    plat::Clock::setManual(true);
    // States 1 and 3 end in the restart prompt. States 2 and 4 end in a failure alert on a
    // jailbroken device, while state 2 on any other gives a toast. State 0 shows nothing.
    const struct {
        int state;
        bool jailbroken;
        bool restartPrompt;
        bool failureAlert;
        bool failureToast;
    } cases[] = {
        {1, true, true, false, false}, {3, false, true, false, false}, {2, true, false, true, false},
        {4, true, false, true, false},  {2, false, false, false, true}, {0, false, false, false, false},
    };
    for (const auto& c : cases) {
        // Names the case as one number: state 3 without jailbreak is 30, state 1 with it is 11.
        SCOPED_TRACE(c.state * 10 + c.jailbroken);
        plat::DeviceProfile::setValue(QStringLiteral("jailbroken"), c.jailbroken);
        // The hub's calls are compared as a whole list further down, so each case starts from an
        // empty one.
        hub.calls.clear();
        // The setting ends on a page over this one; then the user comes back.
        stack->doPushViewController_animated(new PageBaseAlert, false);
        // Set while the other page is on top, so only the return can bring the report.
        Global::setRingtoneSetState(c.state);
        stack->doPopViewControllerAnimated(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(stack->currentController(), page);
        // Flushed first so that the page view just logged is among the records read next.
        ASSERT_TRUE(plat::Analytics::instance()->flush());
        ASSERT_FALSE(plat::Analytics::records().isEmpty());
        EXPECT_EQ(plat::Analytics::records().last().toMap().value("page").toString(), QStringLiteral("首页/活动专区/活动详细页"));
        // The state is taken back to 0 on return, ahead of the delayed message, so another return
        // would not report it again.
        EXPECT_EQ(Global::getRingtoneSetState(), 0);
        // Nothing is shown yet: the message comes only after the report delay.
        EXPECT_TRUE(VJDialog::dialogStack().isEmpty());

        plat::Clock::advance(SetAsActions::kReportDelayMs);
        QCoreApplication::processEvents();
        const auto dialogs = VJDialog::dialogStack();
        // Null when there is no dialog or the last one is of another class; the checks below then
        // count as text not found.
        auto* alert = dialogs.isEmpty() ? nullptr : qobject_cast<NormAlertView*>(dialogs.last());
        // The conditional applies to the whole "or": one dialog if either alert is due, none
        // otherwise.
        EXPECT_EQ(dialogs.size(), c.restartPrompt || c.failureAlert ? 1 : 0);
        auto says = [&](const QString& text) {
            bool found = false;
            if (alert)
                for (plat::Label* label : alert->findChildren<plat::Label*>())
                    found = found || label->text() == text;
            return found;
        };
        EXPECT_EQ(says(SetAsActions::kRestartMessage), c.restartPrompt);
        // Both messages use the same alert class, so the tag is what marks the restart prompt.
        EXPECT_EQ(alert && alert->tag() == SetAsActions::kTagRestart, c.restartPrompt);
        EXPECT_EQ(says(SetAsActions::kSetFailed), c.failureAlert);
        EXPECT_EQ(toastText() == SetAsActions::kSetFailed, c.failureToast);
        // Without a package install the failure leads on to the installation page.
        plat::Clock::advance(SetAsActions::kInstallPageDelayMs);
        QCoreApplication::processEvents();
        // Only the toast case moves on to the installation page, and only after the second delay.
        EXPECT_EQ(hub.calls, c.failureToast ? QStringList{"installDeb"} : QStringList{});

        // Both prompt cases check the message, but just one goes on to press the button.
        if (c.restartPrompt && c.state == 1) {
            test::renderToPng(window.get(), QStringLiteral("activity-detail-restart-alert"));
            // "是" restarts the home screen.
            QFile::remove(plat::Outside::recordFile());
            // The record file was removed just before, so the last record can only stem from this
            // tap.
            test::tapCenter(alert->btnDetermine);
            plat::Clock::advance(1000);
            QCoreApplication::processEvents();
            const QVariantList records = plat::Outside::records();
            ASSERT_FALSE(records.isEmpty());
            EXPECT_EQ(records.last().toMap().value("kind").toString(), QStringLiteral("restartHomeScreen"));
        }
        // Open dialogs and the toast would spill into the next case, which expects an empty dialog
        // stack and reads the toast text.
        for (VJDialog* d : VJDialog::dialogStack())
            d->dismissAnimated(false);
        PageBase::forceHiddeLoad();
    }
}

TEST_F(ActivityDetail, ComingBackAfterARingBackToneSettingReloadsTheSelectedTab)
{
    open(activity(1, 1));
    test::tapCenter(page->btnNew);
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    // Counts the requests so far, so the checks below speak only of what the returns add.
    const qsizetype before = worksRequests().size();

    // Back from a page that changed nothing: the list stays.
    stack->doPushViewController_animated(new PageBaseAlert, false);
    stack->doPopViewControllerAnimated(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(worksRequests().size(), before);

    // Back after a ring-back tone setting: the newest works again, from the first page.
    stack->doPushViewController_animated(new PageBaseAlert, false);
    // Raised while the page is covered, as a setting made on the upper page would do.
    Global::setFlagWithCRBTSetChanged(true);
    stack->doPopViewControllerAnimated(false);
    // Idle alone is already true before the reload starts, so the request count is part of the
    // condition.
    ASSERT_TRUE(waitFor([&] { return idle() && worksRequests().size() == before + 1; }));
    EXPECT_TRUE(hasArgs(worksRequests().last(), {"order=1", "start=0", "search_actid=1"})) << worksRequests().last().toStdString();
    EXPECT_TRUE(page->btnNew->isSelected());
    EXPECT_EQ(page->_listData.size(), 20);
    // Lowered by the reload; otherwise the next return would load again.
    EXPECT_FALSE(Global::flagWithCRBTSetChanged());
}

TEST_F(ActivityDetail, OfflineThePageSendsNothingAndSaysSo)
{
    // Opened while still online, since the offline steps need rows and a footer to work on.
    open(activity(1, 1));
    const qsizetype before = worksRequests().size();
    setOnline(false);
    plat::Clock::setManual(true);
    page->tugRefreshTableHeaderDidTriggerRefresh(page->refreshHeader());
    EXPECT_EQ(toastText(), QStringLiteral("当前处于离线状态"));
    // The toast is hidden between steps, so finding the same text again proves that the next step
    // raised it.
    PageBase::forceHiddeLoad();
    ASSERT_NE(page->refreshFoot(), nullptr);
    page->tugRefreshTableFootDidTriggerRefresh(page->refreshFoot());
    EXPECT_EQ(toastText(), QStringLiteral("当前处于离线状态"));
    PageBase::forceHiddeLoad();

    // The works search refuses to start.
    test::tapCenter(page->txtSearch);
    ASSERT_TRUE(page->isShowSearchView());
    PageBase::forceHiddeLoad();
    typeText(page->txtSearch->editor(), QStringLiteral("参赛"));
    QTest::keyClick(page->txtSearch->editor(), Qt::Key_Return);
    EXPECT_EQ(toastText(), QStringLiteral("当前处于离线状态"));
    EXPECT_FALSE(page->_searchActivity->_cmdSearch);
    // A second on the manual clock lets delayed work run, so a request merely put off would still
    // be counted.
    plat::Clock::advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(worksRequests().size(), before);
    // Being offline must not cost the rows already loaded.
    EXPECT_EQ(page->_listData.size(), 20);
}

TEST_F(ActivityDetail, ThePanelCollapsesToItsTabStrip)
{
    open(activity(1, 1));
    const qreal panel = page->topPanelHeight();
    // The panel's place with the list at rest, from which every shift is measured.
    const QPointF laidOut = page->viewTopPanel->origin();
    // At rest the list's offset is minus the panel height. The shift is offset plus panel height,
    // held between 0 and the panel height less 40, so the last 40 points stay in view. An offset
    // 30 past rest shifts by 30; offset 0 would shift by the whole panel and is cut to panel - 40;
    // pulling 60 below rest shifts nothing.
    const struct { qreal offset; qreal shift; } cases[] = {
        {-panel - 60, 0}, {-panel, 0}, {-panel + 30, 30}, {0, panel - 40}, {400, panel - 40},
    };
    for (const auto& c : cases) {
        page->baseTableView->setContentOffset(QPointF(0, c.offset));
        QCoreApplication::processEvents();
        EXPECT_EQ(page->viewTopPanel->origin().y(), laidOut.y() - c.shift) << c.offset;
    }
}

TEST_F(ActivityDetail, JoinAndRulesGoThroughTheHub)
{
    const auto a = activity(1, 1);
    open(a);
    test::tapCenter(page->btnJoin);
    // The tap leads only to the check; the studio opens once the check's continuation has been
    // run.
    ASSERT_EQ(hub.calls, QStringList{"checkActivity"});
    ASSERT_TRUE(hub.continuation());
    EXPECT_EQ(hub.calls.last(), QStringLiteral("studio"));
    // The hub gets the same activity object that was bound, not just an equal one.
    EXPECT_EQ(hub.activities.last(), a);

    test::tapCenter(page->btnActivityPic);
    EXPECT_EQ(hub.calls.last(), QStringLiteral("explain"));
    EXPECT_EQ(hub.activities.last(), a);
}

// The argument search_actname carries the typed text, not the name of the opened activity. The
// first page leaves it out and the second includes it.
TEST_F(ActivityDetail, TheWorksSearchSendsTheActivityNameFromItsSecondPageOn)
{
    open(activity(1, 1));
    // Where the top bar, the content and the search bar's parts are, in window points.
    auto layout = [&] {
        // The checks below use these positions: 0 top bar, 1 content, 2 search field, 3 clear
        // button, 4 cancel button. Window points make frames comparable even though the content
        // itself moves.
        QList<QRectF> frames;
        for (QWidget* v : std::initializer_list<QWidget*>{page->viewTop, page->viewContent, page->txtSearch,
                                                          page->btnSearchClear, page->btnSearchCancel})
            frames << QRectF(v->mapTo(window.get(), QPoint(0, 0)), v->size());
        return frames;
    };
    const QList<QRectF> closed = layout();
    test::tapCenter(page->txtSearch);
    ASSERT_TRUE(page->isShowSearchView());
    SearchActivityController* search = page->_searchActivity;
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->view()->isVisible());
    // The top bar leaves, the content takes its place and the cancel button comes in.
    const QList<QRectF> opened = layout();
    // The bar moves up by its own height, so its bottom edge ends where its top edge was.
    EXPECT_EQ(opened[0].bottom(), closed[0].top());
    EXPECT_EQ(opened[1].top(), closed[1].top() - 50);
    // The top edge rises by 50 while the bottom stays, so the content grows instead of sliding.
    EXPECT_EQ(opened[1].bottom(), closed[1].bottom());
    // The field gives up 60 points to make room for the cancel button, and the clear button moves
    // left by the same amount.
    EXPECT_EQ(opened[2].width(), closed[2].width() - 60);
    EXPECT_EQ(opened[3].left(), closed[3].left() - 60);
    EXPECT_LE(opened[4].right(), window->width());
    EXPECT_GE(opened[4].left(), opened[3].right());

    typeText(page->txtSearch->editor(), QStringLiteral("参赛作品"));
    EXPECT_FALSE(page->btnSearchClear->isHidden());
    QTest::keyClick(page->txtSearch->editor(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !search->_cmdSearch && !search->_listData.isEmpty(); }));
    const QString first = worksRequests().last();
    // The typed text goes out both as phone and as name, and the search stays within the opened
    // activity.
    EXPECT_TRUE(hasArgs(first, {"order=-1", "search_relation=3", "search_phone=参赛作品", "search_name=参赛作品",
                                "search_actid=1", "search_status=2", "start=0", "records=20"}))
        << first.toStdString();
    EXPECT_FALSE(first.contains("search_actname"));
    EXPECT_EQ(search->_listData.size(), 20);
    EXPECT_TRUE(search->lblNoData->isHidden());
    ASSERT_NE(search->refreshFoot(), nullptr);

    search->tugRefreshTableFootDidTriggerRefresh(search->refreshFoot());
    // The second page is added to the first: 20 + 20 = 40 rows.
    ASSERT_TRUE(waitFor([&] { return !search->_cmdSearch && search->_listData.size() == 40; }));
    EXPECT_TRUE(hasArgs(worksRequests().last(), {"start=20", "search_actname=参赛作品"})) << worksRequests().last().toStdString();
    QCoreApplication::processEvents();
    test::renderToPng(window.get(), QStringLiteral("activity-works-search"));

    // Nothing found: the no-result text and no footer.
    test::tapCenter(page->btnSearchClear);
    EXPECT_TRUE(page->txtSearch->text().isEmpty());
    // The field was emptied by the clear button first, since typing would otherwise add to the old
    // text.
    typeText(page->txtSearch->editor(), QStringLiteral("没有这个"));
    QTest::keyClick(page->txtSearch->editor(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !search->_cmdSearch && unlocked(); }));
    // The 40 rows of the earlier search must go as well. Rows and label are waited for, as they
    // may change after the command has ended.
    ASSERT_TRUE(waitFor([&] { return search->_listData.isEmpty() && !search->lblNoData->isHidden(); }));
    EXPECT_EQ(search->refreshFoot(), nullptr);

    // Cancel closes the search on the detail page.
    test::tapCenter(page->btnSearchCancel);
    EXPECT_FALSE(page->isShowSearchView());
    EXPECT_FALSE(search->view()->isVisible());
    EXPECT_TRUE(page->txtSearch->text().isEmpty());
    // Closing undoes every move exactly, so repeated opening cannot make the layout drift.
    EXPECT_EQ(layout(), closed);
}

TEST_F(ActivityDetail, OnlyTheUsersTouchOfTheFieldOpensTheSearch)
{
    open(activity(1, 1));
    // The window hands its first field the focus when it becomes active.
    page->txtSearch->editor()->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isShowSearchView());
    // Setting the focus on a field that already has it gives no new focus event, so it is cleared
    // first.
    page->txtSearch->editor()->clearFocus();
    page->txtSearch->editor()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // Any reason other than window activation counts here as the user's doing; the tab key is the
    // example.
    EXPECT_TRUE(page->isShowSearchView());
}

TEST_F(ActivityDetail, TheSearchFieldRefusesALeadingSpaceAndClearsOnDeletingTheFirstCharacter)
{
    open(activity(1, 1));
    test::tapCenter(page->txtSearch);
    QLineEdit* edit = page->txtSearch->editor();
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_TRUE(page->txtSearch->text().isEmpty());
    QTest::keyClicks(edit, QStringLiteral("abc"));
    // With the cursor after the first character, backspace would normally leave "bc"; the field is
    // expected to drop the whole text instead.
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(page->txtSearch->text().isEmpty());
    // The clear button goes away together with the text.
    EXPECT_TRUE(page->btnSearchClear->isHidden());
}

} // namespace
