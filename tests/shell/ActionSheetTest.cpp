/*
 * Checks how an action sheet is laid out, shown, tapped and dismissed on a 320 by 480 screen. Each
 * test creates a sheet with new, shows it inside the mask window that the static maskWindow()
 * returns, and ends it by a tap or by dismissAnimated(); the sheet then deletes itself. A
 * recording delegate collects the titles of tapped buttons. Tests that read the result at once
 * make animations instant first, while the sliding test waits for the real ones.
 */
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "shell/ZETActionSheet.h"
#include "tests/shell/ViewsFixture.h"

using plat::Animation;

namespace {

class SheetOwner : public QObject, public ZETActionSheetDelegate
{
public:
    QStringList titles;
    // Holds isShowing() as seen from inside the callback, which can't be read back once the sheet
    // is deleted.
    QList<bool> showingWhenTold;
    void actionSheet_clickedButtonTitle(QObject* sheet, const QString& title) override
    {
        titles.append(title);
        showingWhenTold.append(static_cast<ZETActionSheet*>(sheet)->isShowing());
    }
};

class ActionSheet : public ViewsFixture
{
protected:
    void TearDown() override
    {
        // Carries out pending deleteLater() calls before the base fixture is torn down, since no
        // event loop runs between tests to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ViewsFixture::TearDown();
    }
    SheetOwner owner;
};

// The ys and tags run parallel to the sheet's buttons().
struct Geometry
{
    QString title;
    QString cancel;
    qreal height;
    QList<qreal> ys;
    QList<int> tags;
};

TEST_F(ActionSheet, LaysOutButtonsByTitleAndCancel)
{
    Animation::setInstant(true);
    const QStringList others{QStringLiteral("拍照"), QStringLiteral("从相册选择")};
    // The other buttons are 58 apart and Cancel follows after 64. A title moves the buttons down
    // by 26 but adds 16 to the height. Without Cancel the sheet is 58 shorter. Cancel has tag 0
    // although it comes last; the others count from 1.
    const QList<Geometry> cases{
        {QString(), QStringLiteral("取消"), 213, {25, 83, 147}, {1, 2, 0}},
        {QStringLiteral("设置头像"), QStringLiteral("取消"), 229, {51, 109, 173}, {1, 2, 0}},
        {QString(), QString(), 155, {25, 83}, {1, 2}},
    };
    for (const Geometry& c : cases) {
        auto* sheet = new ZETActionSheet(c.title, &owner, c.cancel, others);
        sheet->show();
        SCOPED_TRACE(c.height);
        // The sheet rests on the bottom edge: a height of 213 puts its top at 267.
        EXPECT_EQ(sheet->frame(), QRectF(0, 480 - c.height, 320, c.height));
        const QList<plat::Button*> buttons = sheet->buttons();
        ASSERT_EQ(buttons.size(), c.ys.size());
        for (int i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->frame(), QRectF(10, c.ys[i], 300, 45));
            EXPECT_EQ(buttons[i]->tag(), c.tags[i]);
        }
        EXPECT_EQ(sheet->titleLabel() != nullptr, !c.title.isEmpty());
        ASSERT_NE(ZETActionSheet::maskWindow(), nullptr);
        EXPECT_EQ(plat::Window::levelOf(ZETActionSheet::maskWindow()), plat::Window::Level::ActionSheetMask);
        EXPECT_EQ(ZETActionSheet::maskWindow()->frame(), QRectF(0, 0, 320, 480));
        if (!c.title.isEmpty())
            test::renderToPng(window.get(), QStringLiteral("action_sheet_title"));
        // The mask is shared, so it has to be gone before the next case shows its own sheet.
        sheet->dismissAnimated(false);
        EXPECT_EQ(ZETActionSheet::maskWindow(), nullptr);
    }
}

TEST_F(ActionSheet, ATapSlidesOutThenTellsTheTitle)
{
    auto* sheet = new ZETActionSheet(QString(), &owner, QStringLiteral("取消"),
                                     {QStringLiteral("拍照"), QStringLiteral("从相册选择")});
    // Turns null when the sheet deletes itself; after that the raw pointer must not be used.
    QPointer<ZETActionSheet> guard(sheet);
    sheet->show();
    EXPECT_FALSE(sheet->isUserInteractionEnabled()); // still sliding in
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isUserInteractionEnabled(); }));
    EXPECT_EQ(sheet->frame().y(), 480 - 213);

    test::tapCenter(sheet->buttons()[1]);
    // The delegate hears the title during the tap itself, when the sheet no longer counts as
    // showing but its slide out is still running. Deletion comes later, hence the wait below.
    ASSERT_EQ(owner.titles, QStringList{QStringLiteral("从相册选择")});
    EXPECT_FALSE(owner.showingWhenTold.first());
    EXPECT_TRUE(Animation::isRunning(sheet, "frame"));
    ASSERT_TRUE(test::waitUntil([&] { return guard.isNull(); }));
    EXPECT_EQ(ZETActionSheet::maskWindow(), nullptr);
}

TEST_F(ActionSheet, DisabledOtherButtonsLeaveOnlyCancel)
{
    Animation::setInstant(true);
    auto* sheet = new ZETActionSheet(QString(), &owner, QStringLiteral("取消"), {QStringLiteral("拍照")});
    sheet->show();
    sheet->setOtherButtonEnable(false);
    test::tapCenter(sheet->buttons()[0]);
    EXPECT_TRUE(owner.titles.isEmpty());
    EXPECT_TRUE(sheet->isShowing());
    // Cancel follows the single other button, so it is at index 1, and disabling the others does
    // not touch it.
    test::tapCenter(sheet->buttons()[1]);
    EXPECT_EQ(owner.titles, QStringList{QStringLiteral("取消")});
}

TEST_F(ActionSheet, ShowTwiceAndDismissTwiceDoNothingMore)
{
    Animation::setInstant(true);
    auto* sheet = new ZETActionSheet(QString(), &owner, QString(), {QStringLiteral("分享")});
    sheet->show();
    plat::View* mask = ZETActionSheet::maskWindow();
    sheet->show();
    EXPECT_EQ(ZETActionSheet::maskWindow(), mask);
    // A second show() must neither replace the mask nor add another sheet to it.
    EXPECT_EQ(mask->findChildren<ZETActionSheet*>().size(), 1);
    sheet->dismissAnimated(true);
    sheet->dismissAnimated(true);
    EXPECT_EQ(ZETActionSheet::maskWindow(), nullptr);
}

TEST_F(ActionSheet, ADeadDelegateIsNotCalled)
{
    Animation::setInstant(true);
    // On the heap, unlike the fixture's owner, so that it can die before the sheet does.
    auto* gone = new SheetOwner;
    auto* sheet = new ZETActionSheet(QString(), gone, QStringLiteral("取消"), {QStringLiteral("拍照")});
    QPointer<ZETActionSheet> guard(sheet);
    sheet->show();
    delete gone;
    test::tapCenter(sheet->buttons()[0]);
    // The tap must still dismiss and delete the sheet with nobody left to tell.
    EXPECT_TRUE(test::waitUntil([&] { return guard.isNull(); }));
}

} // namespace
