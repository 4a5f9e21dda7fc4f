/*
 * Exercises the menu that opens as an extra row under a tapped track, along with the preview, the
 * set-as actions and the paging of the ring list. The menu is an entry in _listData itself, so
 * rows below it shift by one, and _lastRowIdx holds its index or 0 when it is closed. The clock is
 * manual where delays matter, so the preview starts exactly when a test lets it. FileActions
 * replaces the real set-as actions to show how a chosen action waits for its download and then
 * runs for the same track.
 */
#include "catalogue/pages/RingListController.h"
#include "catalogue/pages/UCTrackCell.h"
#include "core/UserManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "shell/RoundProgressView.h"
#include "shell/ZETCellMenu.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/CellMenus.h"

namespace {

// Set-as actions that need the file, as the real ones do.
class FileActions : public SetAsActions
{
public:
    // Runs twice when the file is missing. The first call hands itself over as the callback, gets
    // false and stops; after the download the callback enters here again, now gets true and
    // records the track.
    void onSelDefault(PageBaseAlert* page) override
    {
        if (!page->doDownloadThenAct([this, page] { onSelDefault(page); }))
            return;
        acted << page->_curSelTrk;
    }
    // One entry for each completed action, so the size reveals an action that ran twice.
    QList<TrackInfoPtr> acted;
};

class RingListMenu : public CatalogueFixture
{
protected:
    // Finds a button of the open menu by title. Hidden buttons are children too and are skipped;
    // null means that none is showing.
    static plat::Button* menuButton(PageBaseAlert* page, const QString& title)
    {
        for (plat::Button* b : page->cellMenu()->findChildren<plat::Button*>())
            if (b->title() == title && b->isVisible())
                return b;
        return nullptr;
    }
};

TEST_F(RingListMenu, TheMenuHasTheButtonsOfTheCategoryAndState)
{
    struct Case
    {
        int category;
        bool editing;
        QStringList titles;
    };
    // In edit mode a single confirm button replaces the set-default and contact buttons. The DIY
    // button depends on the category alone: 1 and 3 have it, 2 does not.
    const QList<Case> cases{
        {1, false, {"设为电话铃声", "联系人铃声", "DIY铃声制作"}},
        {2, false, {"设为短信铃声", "联系人短信铃声"}},
        {3, false, {"设为默认彩铃", "联系人彩铃", "DIY彩铃制作"}},
        {1, true, {"确认更换", "DIY铃声制作"}},
        {2, true, {"确认更换"}},
        {3, true, {"确认更换", "DIY彩铃制作"}},
    };
    RingListController* list = openRingList();
    for (const Case& c : cases) {
        // The globals change while the same list stays open, so the menu has to read them each
        // time it opens.
        Global::setSetupCategory(c.category);
        Global::setEditRingtoneState(c.editing);
        tapRow(list->baseTableView, 0);
        ASSERT_EQ(list->_lastRowIdx, 1);
        EXPECT_EQ(test::cellMenuTitles(list), c.titles) << c.category << " " << c.editing;
        // The second tap closes the menu, so that the next round opens a new one instead of
        // closing this.
        tapRow(list->baseTableView, 0);
        ASSERT_EQ(list->_lastRowIdx, 0);
    }
    // The last three cases leave the global edit flag on.
    Global::setEditRingtoneState(false);
}

TEST_F(RingListMenu, ATapOpensTheMenuPreviewsAfterAFifthAndASecondTapStops)
{
    plat::Clock::setManual(true);
    RingListController* list = openRingList();
    const TrackInfoPtr first = list->trackAt(1);
    tapRow(list->baseTableView, 1);
    // Row 1 was tapped, so the menu sits at index 2.
    EXPECT_EQ(list->_lastRowIdx, 2);
    ASSERT_TRUE(list->trackAt(2)->isMenu);
    auto* cell = dynamic_cast<UCTrackCell*>(list->baseTableView->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->imgMenu->isHidden());
    EXPECT_EQ(list->baseTableView->rectForRowAtIndexPath({0, 2}).height(), 40);

    // The preview starts 0.2 s after the tap.
    plat::Clock::advance(199);
    // At 199 ms the track is not yet handed to the player; the next millisecond completes the 200.
    EXPECT_NE(PlayUtil::getTrack(), first);
    plat::Clock::advance(1);
    EXPECT_EQ(PlayUtil::getTrack(), first);
    // Its progress shows in the row.
    ASSERT_TRUE(waitFor([&] { return PlayUtil::isPlaying() && !cell->_progressView->isHidden(); }));
    ASSERT_TRUE(waitFor([&] { return !cell->btnPause->isHidden(); }));
    EXPECT_TRUE(cell->btnPlay->isHidden());
    test::renderToPng(window.get(), QStringLiteral("ring-list-menu-open"));

    // Another row: the menu moves under it (row 4 is row 3 once the menu went)
    // and that track previews.
    const TrackInfoPtr other = list->trackAt(4);
    tapRow(list->baseTableView, 4);
    EXPECT_EQ(list->_lastRowIdx, 4);
    // The old menu at index 2 is gone, which moves the tapped track from 4 to 3 and puts the new
    // menu at 4.
    EXPECT_EQ(list->trackAt(3), other);
    EXPECT_TRUE(list->trackAt(4)->isMenu);
    plat::Clock::advance(PageBaseAlert::kPreviewDelayMs);
    EXPECT_EQ(PlayUtil::getTrack(), other);
    ASSERT_TRUE(waitFor([&] { return PlayUtil::isPlaying(); }));

    // A row above the menu: the menu opens right under it.
    tapRow(list->baseTableView, 0);
    // The tapped row lies above the old menu, so its index does not shift: track at 0, menu at 1.
    EXPECT_EQ(list->_lastRowIdx, 1);
    plat::Clock::advance(PageBaseAlert::kPreviewDelayMs);
    ASSERT_TRUE(waitFor([&] { return PlayUtil::isPlaying() && PlayUtil::getTrack() == list->trackAt(0); }));

    // The same row again closes the menu and stops the preview.
    tapRow(list->baseTableView, 0);
    EXPECT_EQ(list->_lastRowIdx, 0);
    EXPECT_FALSE(PlayUtil::isPlaying());
    // An index of 0 alone would not reveal a menu entry left behind in the data, so every entry is
    // looked at.
    for (const QVariant& item : list->_listData)
        EXPECT_FALSE(PageBaseAlert::trackOf(item)->isMenu);
    // Well past the preview delay, so a preview still waiting from an earlier tap would have
    // started by now.
    plat::Clock::advance(1000);
    EXPECT_FALSE(PlayUtil::isPlaying());
    EXPECT_TRUE(list->baseTableView->isUserInteractionEnabled());
}

TEST_F(RingListMenu, AnActionThatNeedsTheFileDownloadsItThenActsOnceForThatTrack)
{
    plat::Clock::setManual(true);
    FileActions actions;
    SetAsActions::setInstance(&actions);
    RingListController* list = openRingList();
    tapRow(list->baseTableView, 2);
    const TrackInfoPtr chosen = list->_curSelTrk;
    ASSERT_EQ(chosen, list->trackAt(2));
    // With the file already there the action would run at once and the waiting state below would
    // never appear.
    ASSERT_FALSE(DownList::instance()->isDownload(chosen));

    plat::Button* setDefault = menuButton(list, QStringLiteral("设为电话铃声"));
    ASSERT_NE(setDefault, nullptr);
    test::tapCenter(setDefault);
    // Until the file arrives the action is only remembered: the table cannot scroll and the
    // download row takes the place of the buttons.
    EXPECT_TRUE(actions.acted.isEmpty());
    EXPECT_TRUE(list->hasActionAfterDownload());
    EXPECT_FALSE(list->baseTableView->isScrollEnabled());
    EXPECT_TRUE(list->cellMenu()->viewDown->isVisible());
    EXPECT_FALSE(list->cellMenu()->pickedRow()->isVisible());
    test::renderToPng(window.get(), QStringLiteral("ring-list-menu-downloading"));

    ASSERT_TRUE(waitFor([&] { return !actions.acted.isEmpty(); }, 30000));
    EXPECT_EQ(actions.acted, QList<TrackInfoPtr>{chosen});
    EXPECT_TRUE(DownList::instance()->isDownload(chosen));
    EXPECT_FALSE(list->hasActionAfterDownload());
    EXPECT_TRUE(list->baseTableView->isScrollEnabled());
    EXPECT_TRUE(list->cellMenu()->pickedRow()->isVisible());
    // Gives a repeated callback time to show up before the count is checked again.
    plat::Clock::advance(2000);
    EXPECT_EQ(actions.acted.size(), 1);

    // The file is there now: the next tap acts at once.
    test::tapCenter(menuButton(list, QStringLiteral("设为电话铃声")));
    // The first action and this one, with no wait between tap and result.
    EXPECT_EQ(actions.acted.size(), 2);
}

TEST_F(RingListMenu, AFailedOrCancelledDownloadForgetsTheAction)
{
    plat::Clock::setManual(true);
    FileActions actions;
    SetAsActions::setInstance(&actions);
    RingListController* list = openRingList();
    tapRow(list->baseTableView, 1);
    const TrackInfoPtr chosen = list->_curSelTrk;

    // Cancel in the download row.
    test::tapCenter(menuButton(list, QStringLiteral("设为电话铃声")));
    ASSERT_TRUE(list->hasActionAfterDownload());
    test::tapCenter(list->cellMenu()->btnCancelDown);
    EXPECT_FALSE(list->hasActionAfterDownload());
    EXPECT_TRUE(list->baseTableView->isScrollEnabled());
    // Cancelling also takes the track out of the download queue instead of merely dropping the
    // action.
    EXPECT_EQ(DownList::instance()->getCurrentItem(), nullptr);
    // Time passes to show that no late completion brings the action back.
    plat::Clock::advance(5000);
    EXPECT_TRUE(actions.acted.isEmpty());

    // Another track finishing does not count; a failure of this one forgets the action.
    test::tapCenter(menuButton(list, QStringLiteral("设为电话铃声")));
    ASSERT_TRUE(list->hasActionAfterDownload());
    auto stranger = std::make_shared<TrackInfo>();
    // A neighbouring id with a finished state, passed straight to the callback as if another
    // download had ended.
    stranger->trkID = chosen->trkID + 1;
    stranger->downloadStatus = TrackInfo::DownFinished;
    list->downList_stateChange({}, stranger);
    plat::Clock::advance(1000);
    EXPECT_TRUE(actions.acted.isEmpty());
    EXPECT_TRUE(list->hasActionAfterDownload());

    // The second tap started a real download; it is cleared first so that its own result cannot
    // mix with the states sent by hand below.
    DownList::instance()->clearAllDownTrks();
    // A copy has the same track id but is another object, so the list cannot recognise its track
    // by pointer.
    auto failed = std::make_shared<TrackInfo>(*chosen);
    failed->downloadStatus = TrackInfo::DownFailed;
    list->downList_stateChange({}, failed);
    EXPECT_FALSE(list->hasActionAfterDownload());
    EXPECT_TRUE(list->baseTableView->isScrollEnabled());
    // The same track now reports success, but the action was forgotten with the failure and must
    // not run.
    failed->downloadStatus = TrackInfo::DownFinished;
    list->downList_stateChange({}, failed);
    plat::Clock::advance(1000);
    EXPECT_TRUE(actions.acted.isEmpty());
}

TEST_F(RingListMenu, ASetAsButtonWithoutLoginSaysTheServiceIsUnavailable)
{
    RingListController* list = openRingList();
    // The list's request started a background login; a late one would log
    // the user in again between the tap and the button.
    ASSERT_TRUE(waitFor([] { return !UserManager::instance()->isLoggingIn(); }));
    tapRow(list->baseTableView, 0);
    ASSERT_NE(list->cellMenu(), nullptr);
    // Logged out only once the menu is open, so the button's handler is what meets the missing
    // login.
    Global::setLogined(false);
    list->CallbackOnClickWithButtonTitle_title(list->cellMenu(), QStringLiteral("联系人铃声"));
    ASSERT_TRUE(waitFor([] { return !VJDialog::dialogStack().isEmpty(); }));
    bool found = false;
    // The message may sit anywhere in the dialog, so all its labels are searched.
    for (plat::Label* label : VJDialog::dialogStack().last()->findChildren<plat::Label*>())
        found = found || label->text() == SetAsActions::kNoService;
    EXPECT_TRUE(found);
}

TEST_F(RingListMenu, PagesToTheEndAndShowsNoDataForAnEmptyColumn)
{
    RingListController* list = openRingList(2);
    // 120 call ringtones, 60 in the first column, 10 in each other: one page here.
    EXPECT_EQ(list->_totalCount, 10);
    EXPECT_FALSE(list->_haveMoreData);
    // Ten tones fit into the first page of twenty, so no footer is offered for more.
    EXPECT_EQ(list->refreshFoot(), nullptr);
    EXPECT_TRUE(list->viewNoData->isHidden());

    RingListController* big = openRingList(1);
    EXPECT_EQ(big->_totalCount, 62);
    // Page 1 is loaded already. The sizes then go 40, 60 and finally 62, where min() caps the 80
    // that four full pages would hold.
    for (int page = 2; page <= 4; ++page) {
        ASSERT_NE(big->refreshFoot(), nullptr);
        plat::TableView* t = big->baseTableView;
        // The footer reacts to a pull beyond the end, so the table is moved to its last position
        // before being dragged 280 points further.
        t->setContentOffset(t->maximumOffset());
        test::drag(t, QPointF(160, 300), QPointF(160, 20), 16);
        // Waits for the request to finish as well as for the rows, so the next drag does not fall
        // into a running request.
        ASSERT_TRUE(waitFor([&] { return !big->pendingRequest() && big->_listData.size() == std::min(62, page * 20); }));
    }
    EXPECT_EQ(big->refreshFoot(), nullptr);

    // A column without tones.
    RingListController* empty = new RingListController;
    stack->doPushViewController_animated(empty, false);
    auto column = std::make_shared<TrackInfo>();
    // No tones belong to this column, so the request ends with an empty list and the no-data view
    // must appear.
    column->partid = 999;
    empty->bindData(column);
    ASSERT_TRUE(waitFor([&] { return !empty->pendingRequest(); }));
    EXPECT_FALSE(empty->viewNoData->isHidden());
}

} // namespace
