#include "core/Global.h"
#include "shell/SetupCategoryHold.h"

#include <gtest/gtest.h>

namespace {

// Pages that hold their own category, stacked: whatever order the stack lets
// them go in, the category and edit state found under the first come back.
class SetupCategoryHoldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::setSetupCategory(1);
        Global::setEditRingtoneState(false);
    }
};

TEST_F(SetupCategoryHoldTest, HoldsLetGoInTheirOrderGiveBackOneAfterTheOther)
{
    SetupCategoryHold friendPage;
    SetupCategoryHold linkStudio;
    friendPage.set(2, true);
    linkStudio.set(3, false);
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3);
    EXPECT_FALSE(Global::isEditRingtoneState());
    linkStudio.giveBack();
    EXPECT_EQ(Global::getCurrentSetupCategory(), 2);
    EXPECT_TRUE(Global::isEditRingtoneState());
    friendPage.giveBack();
    EXPECT_EQ(Global::getCurrentSetupCategory(), 1);
    EXPECT_FALSE(Global::isEditRingtoneState());
}

TEST_F(SetupCategoryHoldTest, AHoldLetGoUnderALaterOneLeavesWhatItFoundToIt)
{
    SetupCategoryHold picker;
    SetupCategoryHold linkStudio;
    picker.set(4, true);
    linkStudio.set(3, false);
    // The earlier page goes first (a link ends it under the studio): the later one's stays.
    picker.giveBack();
    EXPECT_FALSE(picker.held());
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3);
    EXPECT_FALSE(Global::isEditRingtoneState());
    linkStudio.giveBack();
    EXPECT_EQ(Global::getCurrentSetupCategory(), 1);
    EXPECT_FALSE(Global::isEditRingtoneState()) << "the edit state found under the first hold";
}

TEST_F(SetupCategoryHoldTest, AHoldDroppedWithItsPageLeavesWhatItFoundToTheLaterOne)
{
    SetupCategoryHold linkStudio;
    {
        SetupCategoryHold page;
        page.set(0);
        linkStudio.set(3, false);
    }
    linkStudio.giveBack();
    EXPECT_EQ(Global::getCurrentSetupCategory(), 1);
}

} // namespace
