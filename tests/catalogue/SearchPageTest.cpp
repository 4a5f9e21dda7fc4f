/*
 * Drives the catalogue's search through its text field, its tags and its reply callback. Each test
 * begins with a home controller whose first loading has finished, then taps the field and waits
 * for the tags before it searches or types. Outcomes are read from the controllers' members, the
 * log of requests and the shared loading toast. Replies arrive later than the taps that ask for
 * them, so checks on results stand behind a wait.
 */
#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/SearchHomeController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <QInputMethodEvent>
#include <QLineEdit>

namespace {

// The search controller is taken from the home controller and not created here, so both pointers
// are usable only once SetUp has run.
class SearchPage : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        home = new LibHomeController;
        stack->doPushViewController_animated(home, false);
        home->doLoadData();
        // Both commands must be gone and the page unlocked before a test taps anything; otherwise
        // the first tap could meet loading that is still under way.
        ASSERT_TRUE(waitFor([&] { return !home->_cmdGetTop && !home->_cmdRecs && unlocked(); }));
        search = home->_searchHome;
    }

    QList<plat::Button*> tags() const
    {
        // Only direct children count, so a button nested deeper in the content view would not
        // change the number of tags.
        return search->scrollHotTag->contentView()->findChildren<plat::Button*>(Qt::FindDirectChildrenOnly);
    }
    // This is also true before a search has begun, so callers pair it with a condition on the
    // results.
    bool searched() const { return !search->_cmdSearch && unlocked(); }
    QLineEdit* editor() const { return home->txtSearch->editor(); }

    LibHomeController* home = nullptr;
    SearchHomeController* search = nullptr;
};

TEST_F(SearchPage, TheFieldOpensTheTagsAndATagSearchesForIt)
{
    test::tapCenter(home->txtSearch);
    ASSERT_TRUE(home->isShowSearchView());
    EXPECT_TRUE(search->view()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !tags().isEmpty(); }));
    EXPECT_TRUE(hasArgs(requestsFor(QStringLiteral("get_recommend")).last(), {"position=2"}));
    // The count belongs to the test server's data and changes with it.
    EXPECT_EQ(tags().size(), 16);
    EXPECT_TRUE(search->lblNoData->isHidden());
    // Content taller than the frame means the tags can be scrolled.
    EXPECT_GT(search->scrollHotTag->contentSize().height(), search->scrollHotTag->frame().height());
    QCoreApplication::processEvents(); // the toast's hiding is posted
    test::renderToPng(window.get(), QStringLiteral("search-tags"));

    plat::Button* tag = nullptr;
    // The tag is looked up by title, so its position among the tags does not matter.
    for (plat::Button* b : tags())
        if (b->title() == QStringLiteral("夏日"))
            tag = b;
    ASSERT_NE(tag, nullptr);
    // The title is copied before the tap, so the later checks do not depend on the button still
    // being there.
    const QString text = tag->title();
    test::tapCenter(tag);
    EXPECT_EQ(home->txtSearch->text(), text);
    EXPECT_FALSE(home->btnSearchClear->isHidden());
    ASSERT_TRUE(waitFor([&] { return searched() && !search->_listData.isEmpty(); }));
    // A tag's search starts at the first page: start=0 with 20 records.
    EXPECT_TRUE(hasArgs(requestsFor(QStringLiteral("search_content")).last(),
                        {"key=" + text, "keytype=1,2", "restype=21", "start=0", "records=20"}))
        << requestsFor(QStringLiteral("search_content")).last().toStdString();
    // A hit may come from the track name or the artist name, so either one may hold the tag's
    // text.
    for (const QVariant& item : search->_listData) {
        const TrackInfoPtr t = PageBaseAlert::trackOf(item);
        EXPECT_TRUE(t->trkName.contains(text) || t->artName.contains(text)) << t->trkName.toStdString();
        EXPECT_EQ(t->ringType, 1);
    }
    QCoreApplication::processEvents(); // the toast's hiding is posted
    test::renderToPng(window.get(), QStringLiteral("search-results"));

    // Cancel closes the search.
    test::tapCenter(home->btnSearchCancel);
    EXPECT_FALSE(home->isShowSearchView());
    EXPECT_TRUE(home->txtSearch->text().isEmpty());
    EXPECT_FALSE(search->view()->isVisible());
}

TEST_F(SearchPage, TypedTextSearchesAndResultsPageToTheEnd)
{
    test::tapCenter(home->txtSearch);
    ASSERT_TRUE(waitFor([&] { return !tags().isEmpty(); }));
    home->txtSearch->becomeFirstResponder();
    // Chinese text comes from the input method.
    QInputMethodEvent typed;
    // A commit string reaches the editor as finished text, without a key press for each character.
    typed.setCommitString(QStringLiteral("版"));
    QCoreApplication::sendEvent(editor(), &typed);
    QTest::keyClick(editor(), Qt::Key_Return);
    // 80 call ringtones have a version in their name: four pages.
    ASSERT_TRUE(waitFor([&] { return searched() && search->_listData.size() == 20; }));
    EXPECT_EQ(search->_totalCount, 80);
    // Page n starts at (n - 1) * 20, so page 2 asks for start=20 and page 4 for start=60, which
    // brings the list to the 80 of the total.
    for (int page = 2; page <= 4; ++page) {
        // The foot is there as long as more pages remain; after the fourth page it is null.
        ASSERT_NE(search->refreshFoot(), nullptr);
        plat::TableView* t = search->baseTableView;
        // The list is first put at its end, so that the upward drag of 240 points pulls beyond the
        // last row.
        t->setContentOffset(t->maximumOffset());
        test::drag(t, QPointF(160, 250), QPointF(160, 10), 16);
        // The size is what proves the new page came, since searched() can hold before the drag has
        // led to a request.
        ASSERT_TRUE(waitFor([&] { return searched() && search->_listData.size() == page * 20; })) << page;
        EXPECT_TRUE(hasArgs(requestsFor(QStringLiteral("search_content")).last(), {QStringLiteral("start=%1").arg((page - 1) * 20)}));
    }
    EXPECT_EQ(search->refreshFoot(), nullptr);

    // Offline, a tag only tells the user (the shell's toast says it its
    // own way when offline) and leaves the results.
    setOnline(false);
    // Taken before the tag is used, so an unchanged count shows that no request went out.
    const int sent = int(requestsFor(QStringLiteral("search_content")).size());
    search->CallBackOnItemClick(QStringLiteral("夏日"));
    EXPECT_EQ(toastText(), QStringLiteral("当前处于离线状态"));
    EXPECT_EQ(search->_listData.size(), 80);
    EXPECT_EQ(requestsFor(QStringLiteral("search_content")).size(), sent);
}

TEST_F(SearchPage, TheFieldRefusesALoneSpaceAndDeletingTheFirstCharacterClears)
{
    test::tapCenter(home->txtSearch);
    ASSERT_TRUE(waitFor([&] { return !tags().isEmpty(); }));
    home->txtSearch->becomeFirstResponder();
    QTest::keyClick(editor(), Qt::Key_Space);
    EXPECT_EQ(home->txtSearch->text(), QString());
    EXPECT_TRUE(home->btnSearchClear->isHidden());
    // The space inside "a b" is accepted; only the one typed into the empty field was refused.
    QTest::keyClicks(editor(), QStringLiteral("a b"));
    EXPECT_EQ(home->txtSearch->text(), QStringLiteral("a b"));
    EXPECT_FALSE(home->btnSearchClear->isHidden());

    // Deleting the first character acts as the clear button.
    QTest::keyClick(editor(), Qt::Key_Home);
    // With the cursor at the front, plain editing would leave " b"; the field is expected to be
    // empty instead.
    QTest::keyClick(editor(), Qt::Key_Delete);
    EXPECT_EQ(home->txtSearch->text(), QString());
    EXPECT_TRUE(home->btnSearchClear->isHidden());
    // Clearing the field also brings the tags back.
    EXPECT_FALSE(search->scrollHotTag->isHidden());

    // Deleting another character is plain editing.
    QTest::keyClicks(editor(), QStringLiteral("xyz"));
    QTest::keyClick(editor(), Qt::Key_Backspace);
    EXPECT_EQ(home->txtSearch->text(), QStringLiteral("xy"));
}

// A search's toast ends with the search, also when the search is cut short
// before its toast is up: cleared at once, or overtaken by another search.
TEST_F(SearchPage, ASearchCutShortAtOnceLeavesNoToast)
{
    // With a manual clock, toast timers move only when the clock is advanced.
    plat::Clock::setManual(true);
    test::tapCenter(home->txtSearch);
    ASSERT_TRUE(waitFor([&] { return !tags().isEmpty(); }));
    // The tags' toast hides itself a while later.
    plat::Clock::advance(2000);
    QCoreApplication::processEvents();
    // The cases need a count of zero to start from, or a toast left by the tags would be taken for
    // one of theirs.
    ASSERT_EQ(PageBase::loadingCount(), 0);
    home->txtSearch->becomeFirstResponder();
    auto type = [&](const QString& text) {
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(editor(), &typed);
    };
    struct Case
    {
        const char* name;
        std::function<void()> keys; // all in one go, before any queued work runs
    };
    const QList<Case> cases = {
        {"cleared and searched again",
         [&] {
             type(QStringLiteral("版"));
             QTest::keyClick(editor(), Qt::Key_Return);
             // The field holds one character, so this Backspace deletes the first one and clears
             // the search just started.
             QTest::keyClick(editor(), Qt::Key_Backspace);
             EXPECT_EQ(home->txtSearch->text(), QString());
             type(QStringLiteral("夏日"));
             QTest::keyClick(editor(), Qt::Key_Return);
         }},
        {"searched twice",
         [&] {
             // Nothing is typed here: the field still holds the text of the case before, so the
             // order of the cases matters.
             QTest::keyClick(editor(), Qt::Key_Return);
             QTest::keyClick(editor(), Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.keys();
        ASSERT_TRUE(waitFor([&] { return searched() && !search->_listData.isEmpty(); }));
        // The count is shared by all pages, so a loading that never ended would also spoil the
        // next case.
        EXPECT_TRUE(waitFor([] { return PageBase::loadingCount() == 0; })) << PageBase::loadingCount();
        EXPECT_FALSE(PageBase::loadingToast()->isVisible());
    }
}

TEST_F(SearchPage, RepliesOfTheWrongShapeShowWhatIsReadable)
{
    test::tapCenter(home->txtSearch);
    ASSERT_TRUE(waitFor([&] { return !tags().isEmpty(); }));
    const int held = int(tags().size());
    const QVariantMap tone{{"objid", 5}, {"name", "能读的"}, {"type", 2}};
    // The shapes are: no data, a number as data, a string as list, a bare list without its
    // envelope, and an invalid value.
    for (const QVariant& reply : {QVariant(QVariantMap{{"code", 1}}), QVariant(QVariantMap{{"code", 1}, {"data", 3}}),
                                  QVariant(QVariantMap{{"code", 1}, {"data", QVariantMap{{"list", "x"}}}}),
                                  QVariant(QVariantList{tone}), QVariant()}) {
        // Each round is put back to the first page, whatever the reply before it did to the index.
        search->_curPageIndex = 0;
        search->CMDCallback_data_cmd(nullptr, reply, QStringLiteral("get_recommend"));
        search->CMDCallback_data_cmd(nullptr, reply, QStringLiteral("search_content"));
        // An unreadable reply must leave the tags already shown in place.
        EXPECT_EQ(tags().size(), held);
    }
    search->_curPageIndex = 0;
    search->CMDCallback_data_cmd(
        nullptr, QVariantMap{{"code", 1}, {"data", QVariantMap{{"list", QVariantList{tone, 7, "x"}}, {"total_count", 1}}}},
        QStringLiteral("search_content"));
    // Of the three entries only the map can be read as a track; 7 and "x" are dropped without
    // losing it.
    EXPECT_EQ(search->_listData.size(), 1);
}

} // namespace
