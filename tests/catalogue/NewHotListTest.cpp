/*
 * Checks the new and hot list page, first with a real reply from the test server and then with
 * replies handed to its callback, and after that the segment switch of the home page. The list
 * loads twenty rows, blocks touches while the request runs and calls its target once for each
 * reply, failed ones included.
 */
#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/NewHotRingListController.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace {

class NewHotList : public CatalogueFixture
{
};

TEST_F(NewHotList, LoadsTwentyRowsAndTellsItsTargetOncePerReply)
{
    auto* list = new NewHotRingListController;
    stack->doPushViewController_animated(list, false);
    // Receives the action; the counter is captured by reference and so shows every call made up to
    // the end of the test.
    QObject target;
    int told = 0;
    list->doLoadDataWith_objType_target_action(QStringLiteral("2"), QStringLiteral("3"),
                                               plat::Action(&target, [&] { ++told; }));
    EXPECT_FALSE(list->baseTableView->isUserInteractionEnabled());
    ASSERT_TRUE(waitFor([&] { return told > 0; }));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(list->_listData.size(), 20);
    EXPECT_TRUE(list->baseTableView->isUserInteractionEnabled());
    EXPECT_FALSE(list->baseTableView->isScrollEnabled());
    EXPECT_TRUE(hasArgs(requestsFor(QStringLiteral("get_toplist")).last(),
                        {"toptype=2", "objtype=3", "superiorid=-1", "start=0", "records=20"}));
    // The footer is offered but asks for nothing.
    ASSERT_NE(list->refreshFoot(), nullptr);
    EXPECT_EQ(list->refreshFoot()->delegate(), nullptr);

    // A failed reply tells the target too; rows above type 4 are dropped, type 1 rows stay and do nothing.
    list->_curPageIndex = 0;
    // Type 7 is dropped, which leaves two rows, while the total stays at the 3 the reply states.
    const QVariantList rows{QVariantMap{{"objid", 1}, {"type", 7}}, QVariantMap{{"objid", 2}, {"type", 1}},
                            QVariantMap{{"objid", 3}, {"type", 4}}};
    list->CMDCallback_data_cmd(nullptr, QVariantMap{{"code", 1}, {"data", QVariantMap{{"list", rows}, {"total_count", 3}}}},
                               QStringLiteral("get_toplist"));
    EXPECT_EQ(told, 2);
    ASSERT_EQ(list->_listData.size(), 2);
    EXPECT_EQ(list->_totalCount, 3);
    // ringType does not follow the row's type: this row came with type 4.
    EXPECT_EQ(list->trackAt(1)->ringType, 1);
    tapRow(list->baseTableView, 0);
    EXPECT_EQ(list->_curSelTrk, list->trackAt(0));
    // Still 0, so the tap selected the track without opening a menu row.
    EXPECT_EQ(list->_lastRowIdx, 0);
    list->CMDCallback_data_cmd(nullptr, QVariant(), QStringLiteral("get_toplist"));
    EXPECT_EQ(told, 3);
}

TEST_F(NewHotList, TheHomeSegmentPicksTheSetupCategory)
{
    LibHomeController home;
    // Segments 0, 1 and 2 give categories 3, 1 and 2. Edit mode is switched on in each round, so
    // every change has to end it.
    for (auto [segment, category] : {std::pair{0, 3}, {1, 1}, {2, 2}}) {
        Global::setEditRingtoneState(true);
        home.changeRingState(segment);
        EXPECT_EQ(Global::getCurrentSetupCategory(), category);
        EXPECT_FALSE(Global::isEditRingtoneState());
    }
    // The loop ended on category 2, so 1 is set first to show that an unknown segment leaves the
    // value alone.
    Global::setSetupCategory(1);
    home.changeRingState(5);
    EXPECT_EQ(Global::getCurrentSetupCategory(), 1);
}

} // namespace
