/*
 * Puts a modal grid of thirty pictures over a plain page and checks by touch what it hands back. A
 * tap on a picture or on cancel runs the callback given before presentation, which records a
 * number and a picture in the receiver. A picture tap also dismisses the grid, so those tests wait
 * for the transition to end before they read the current page.
 */
#include "navigation/PictureHomeController.h"
#include "tests/support/PageStackWindow.h"

#include "platform/DeviceProfile.h"
#include "platform/Paths.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "shell/PushBaseController.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The page that asked for a picture: keeps what it got.
class Receiver : public QObject
{
public:
    // Both lists grow together, one entry for each callback; a cancel adds the number 0 and a null
    // picture.
    QList<int> numbers;
    QList<QImage> pictures;
};

class PictureHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plat::Images::setStrict(true);
        plat::Animation::setInstant(true);
        stack = test::PageStackWindow::open(window);
        ASSERT_NE(stack, nullptr);
        IPush::set_push(stack);
        home = new plat::ViewController(stack);
        stack->doPushViewController_animated(home, false);
        picker = new PictureHomeController(stack);
        receiver = std::make_unique<Receiver>();
        // The callback holds a raw pointer to the receiver, so it must not run once the receiver
        // is destroyed. The receiver is also passed by itself as the first argument.
        picker->loadData_action(receiver.get(), [r = receiver.get()](const QPixmap& picture, int number) {
            r->numbers << number;
            r->pictures << picture.toImage();
        });
        stack->doPresentModalViewController_animated(picker, false);
        ASSERT_TRUE(test::waitUntil([&] { return !stack->isTransitionRunning(); }));
    }
    void TearDown() override
    {
        // The shared pointer is cleared before the stack it names is closed, so it does not
        // outlast that stack.
        IPush::set_push(nullptr);
        test::PageStackWindow::close(window, stack);
        plat::Animation::setInstant(false);
    }

    // Finds a picture's button by its tag, which is the picture's number; null if no button has
    // that tag.
    plat::Button* buttonOf(int number) const
    {
        for (auto* b : picker->_scrollBody->contentView()->findChildren<plat::Button*>())
            if (b->tag() == number)
                return b;
        return nullptr;
    }

    // Declared first, so it is destroyed last, after the window and the receiver.
    test::TempHome tempHome;
    std::unique_ptr<plat::Window> window;
    PushBaseController* stack = nullptr;
    plat::ViewController* home = nullptr;
    PictureHomeController* picker = nullptr;
    std::unique_ptr<Receiver> receiver;
};

} // namespace

// Cells of 75 points with gaps of 4 repeat every 79 points. Number 12 has index 11, so column 3
// and row 2: x is 4 + 3 * 79 = 241 and y is 4 + 2 * 79 = 162.
TEST_F(PictureHome, GridHasFourColumnsOfSeventyFivePointCellsInEightRows)
{
    struct Case
    {
        int number;
        QRectF frame;
    };
    for (const Case& c : {Case{1, {4, 4, 75, 75}}, Case{4, {241, 4, 75, 75}}, Case{5, {4, 83, 75, 75}},
                          Case{12, {241, 162, 75, 75}}, Case{29, {4, 557, 75, 75}}, Case{30, {83, 557, 75, 75}}}) {
        SCOPED_TRACE(c.number);
        plat::Button* button = buttonOf(c.number);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->frame(), c.frame);
    }
    // Four columns give 4 * 79 + 4 = 320 and eight rows give 8 * 79 + 4 = 636; the last row holds
    // just 29 and 30.
    EXPECT_EQ(picker->_scrollBody->contentSize(), QSizeF(320, 636));
    QList<plat::ImageView*> pictures = picker->_scrollBody->contentView()->findChildren<plat::ImageView*>();
    ASSERT_EQ(pictures.size(), 30);
    // The picture's number is the part of its name before the dot, so "12.jpg" must lie exactly
    // under button 12.
    for (plat::ImageView* picture : pictures)
        EXPECT_EQ(picture->frame(), buttonOf(picture->imageName().section(u'.', 0, 0).toInt())->frame());
    EXPECT_EQ(buttonOf(31), nullptr);
    EXPECT_TRUE(plat::Images::missing().isEmpty());
    test::renderToPng(window.get(), QStringLiteral("picture-picker"));
}

TEST_F(PictureHome, PickingTwelveSendsItsPictureAndDismissesThePicker)
{
    test::tapCenter(buttonOf(12));
    ASSERT_EQ(receiver->numbers, QList<int>({12}));
    EXPECT_EQ(receiver->pictures.first(), plat::Images::named(QStringLiteral("12.jpg")).toImage());
    ASSERT_TRUE(test::waitUntil([&] { return !stack->isTransitionRunning(); }));
    EXPECT_EQ(stack->currentController(), home);
}

// Unlike a picture tap, cancel leaves the picker presented; dismissing it is up to the page that
// gets the 0.
TEST_F(PictureHome, CancelSendsNoPictureAndLeavesThePickerToTheReceiver)
{
    test::tapCenter(picker->btnCancel);
    ASSERT_EQ(receiver->numbers, QList<int>({0}));
    EXPECT_TRUE(receiver->pictures.first().isNull());
    EXPECT_EQ(stack->currentController(), picker);
}

TEST_F(PictureHome, NothingIsSentToAReceiverThatIsGone)
{
    // From here a call of the callback would write to freed memory. Cancel comes first because it
    // leaves the picker up, so that button 1 can still be tapped.
    receiver.reset();
    test::tapCenter(picker->btnCancel);
    test::tapCenter(buttonOf(1));
    ASSERT_TRUE(test::waitUntil([&] { return !stack->isTransitionRunning(); }));
    EXPECT_EQ(stack->currentController(), home);
}

TEST_F(PictureHome, LeavingScrollsTheGridBackToTheTop)
{
    picker->_scrollBody->setContentOffset(QPointF(0, 200));
    stack->doDismissModalViewController(false);
    ASSERT_TRUE(test::waitUntil([&] { return !stack->isTransitionRunning(); }));
    // The picker outlives its dismissal, so its offset can still be read here.
    EXPECT_EQ(picker->_scrollBody->contentOffset(), QPointF(0, 0));
}
