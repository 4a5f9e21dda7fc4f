/*
 * Exercises a menu that swaps rows of buttons and a download row inside one cell. An init call
 * picks a row, showMenuAnimated() brings it in, and showDownAnimated() replaces it with the
 * progress row. Taps and the start and stop of slides reach the delegate, while cancelling a
 * download goes to the global DownUtilHook, for which the fixture installs a counter. Most tests
 * don't depend on a running slide; the sliding test uses the stop callbacks to know when a row has
 * arrived.
 */
#include "core/DownUtilHook.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shell/ZETCellMenu.h"
#include "tests/shell/ViewsFixture.h"

using plat::Animation;
using plat::Button;

namespace {

class MenuOwner : public QObject, public ZETCellMenuDelegate
{
public:
    QStringList titles;
    int starts = 0;
    int stops = 0;
    void CallbackOnClickWithButtonTitle_title(ZETCellMenu*, const QString& title) override { titles.append(title); }
    void CallbackCellMenuOnAnimationDidStart() override { ++starts; }
    void CallbackCellMenuOnAnimationDidStop() override { ++stops; }
};

class CountingCancel : public DownUtilHook
{
public:
    int cancels = 0;
    void doCancelDownload() override { ++cancels; }
};

class CellMenu : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        // The menu is placed on the fixture's page, so the base SetUp has to run first.
        menu = new ZETCellMenu(page, QRectF(0, 100, 320, 40));
        DownUtilHook::setInstance(&cancel);
    }
    void TearDown() override
    {
        // The hook is global but the counter is a member of this fixture, so the pointer must be
        // cleared before the counter is destroyed.
        DownUtilHook::setInstance(nullptr);
        ViewsFixture::TearDown();
    }

    // Titles come in the order findChildren() returns the buttons, and the expected lists must use
    // that same order.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (Button* b : menu->pickedRow()->findChildren<Button*>())
            titles.append(b->title(Button::Normal));
        return titles;
    }

    ZETCellMenu* menu = nullptr;
    MenuOwner owner;
    CountingCancel cancel;
};

TEST_F(CellMenu, EachRowShowsItsTitles)
{
    Animation::setInstant(true);
    struct Row
    {
        std::function<void(ZETCellMenu*)> picker;
        QStringList titles;
    };
    // Each picker only chooses a row; the loop then shows it. One menu serves all the entries, so
    // every step also checks the change from the row before.
    const QList<Row> rows{
        {[](ZETCellMenu* m) { m->initRingtoneViewWithOnline(); }, {"设为电话铃声", "联系人铃声", "DIY铃声制作"}},
        {[](ZETCellMenu* m) { m->initRingtoneViewWithLocal(); }, {"确认更换", "DIY铃声制作"}},
        {[](ZETCellMenu* m) { m->initSMSViewWithOnline(); }, {"设为短信铃声", "联系人短信铃声"}},
        {[](ZETCellMenu* m) { m->initSMSViewWithLocal(); }, {"确认更换"}},
        {[](ZETCellMenu* m) { m->initConfrimView(); }, {"确认更换"}},
        {[](ZETCellMenu* m) { m->initClViewWithOnline(); }, {"设为默认彩铃", "联系人彩铃", "DIY彩铃制作"}},
        {[](ZETCellMenu* m) { m->initClViewWithLocal(); }, {"确认更换", "DIY彩铃制作"}},
        {[](ZETCellMenu* m) { m->initActivityView(); }, {"设为默认彩铃", "联系人彩铃"}},
        {[](ZETCellMenu* m) { m->initWorkView(); }, {"上传至活动区"}},
        {[](ZETCellMenu* m) { m->initRingtoneViewWithOnlineAppStore(); }, {"发送到邮箱", "DIY铃声制作"}},
    };
    menu->setDelegate(&owner);
    for (const Row& row : rows) {
        row.picker(menu);
        menu->showMenuAnimated(false);
        const QStringList& titles = row.titles;
        EXPECT_EQ(shownTitles(), titles);
        // The user taps the row's last button and the page hears its title.
        const QList<Button*> buttons = menu->pickedRow()->findChildren<Button*>();
        test::tapCenter(buttons.last());
        EXPECT_EQ(owner.titles.last(), titles.last());
    }
    menu->initSMSViewWithLocal();
    const plat::View* smsLocal = menu->pickedRow();
    menu->initConfrimView();
    // Both calls must pick the very same view, not two views that happen to carry the same title.
    EXPECT_EQ(menu->pickedRow(), smsLocal);
    menu->initClViewWithOnline();
    menu->showMenuAnimated(false);
    test::renderToPng(menu, QStringLiteral("cell_menu_crbt"));
}

TEST_F(CellMenu, TheHotBadgeEndsOnTheCrbtContactButton)
{
    // Frames are relative to the parent, so comparing the two positions means something only if
    // badge and button share one.
    ASSERT_EQ(menu->imgHot->parentWidget(), menu->btnClContact->parentWidget());
    const QRectF b = menu->btnClContact->frame();
    // The badge starts 15 before the button's right edge and so overlaps its corner.
    EXPECT_EQ(menu->imgHot->origin(), QPointF(b.right() - 15, 0));
    EXPECT_TRUE(menu->viewOnlineRingtone->findChildren<plat::ImageView*>().size() == 1); // background only
    menu->addHotImage(nullptr);
    // Passing null takes the badge out of its row but does not delete it: imgHot is still read
    // here.
    EXPECT_EQ(menu->imgHot->parentWidget(), nullptr);
}

TEST_F(CellMenu, DownloadRowShowsProgress)
{
    Animation::setInstant(true);
    menu->initRingtoneViewWithOnline();
    menu->showDownAnimated(false);
    EXPECT_EQ(menu->lblProcess->text(), QStringLiteral("下载中0%"));
    const QRectF track = menu->_imgProMax->frame();
    // The value 0.0 comes after 1.0 so that the bar is also seen to shrink.
    const QList<std::pair<double, QString>> cases{
        {0.37, QStringLiteral("下载中37%")}, {1.0, QStringLiteral("下载中100%")}, {0.0, QStringLiteral("下载中0%")}};
    for (const auto& [value, text] : cases) {
        menu->setProVal(value);
        EXPECT_EQ(menu->lblProcess->text(), text);
        // The bar is the track's width times the value, so 0.37 fills 37 percent of it; the
        // tolerance only absorbs floating point rounding.
        EXPECT_NEAR(menu->viewMin->frame().width(), track.width() * value, 1e-9);
        EXPECT_EQ(menu->viewMin->frame().height(), track.height());
        EXPECT_EQ(menu->viewMin->origin(), track.topLeft());
    }
    menu->setProVal(0.37);
    test::renderToPng(menu, QStringLiteral("cell_menu_download"));
    // Back to the buttons: the progress starts again from 0.
    menu->showMenuAnimated(false);
    EXPECT_EQ(menu->lblProcess->text(), QStringLiteral("下载中0%"));
    EXPECT_FALSE(menu->viewDown->isVisible());
}

TEST_F(CellMenu, CancelStopsTheDownloadAlsoWithoutDelegate)
{
    Animation::setInstant(true);
    menu->showDownAnimated(false);
    // No delegate is set yet, so this cancel can reach only the hook. The second tap reaches both,
    // which is why there are two cancels but one title.
    test::tapCenter(menu->btnCancelDown);
    EXPECT_EQ(cancel.cancels, 1);

    menu->setDelegate(&owner);
    test::tapCenter(menu->btnCancelDown);
    EXPECT_EQ(cancel.cancels, 2);
    EXPECT_EQ(owner.titles, QStringList{QStringLiteral("取消")});
}

TEST_F(CellMenu, TapsAreIgnoredWhileARowSlidesIn)
{
    menu->setDelegate(&owner);
    menu->initWorkView();
    menu->showMenuAnimated(true);
    EXPECT_EQ(owner.starts, 1);
    // The row starts one menu width to the left and has to travel to 0.
    EXPECT_EQ(menu->pickedRow()->origin().x(), -320);
    // Taps a fixed point of the menu, not a button, because the buttons are still moving. The same
    // point works once the row has stopped.
    test::tapAt(menu, QPointF(160, 20));
    EXPECT_TRUE(owner.titles.isEmpty());

    ASSERT_TRUE(test::waitUntil([&] { return owner.stops == 1; }));
    EXPECT_EQ(menu->pickedRow()->origin(), QPointF(0, 0));
    test::tapAt(menu, QPointF(160, 20));
    EXPECT_EQ(owner.titles, QStringList{QStringLiteral("上传至活动区")});

    // The download row comes in from the right.
    menu->showDownAnimated(true);
    EXPECT_EQ(menu->viewDown->origin().x(), 320);
    // Interaction is switched off on the content view for the length of the slide and must come
    // back when it stops.
    EXPECT_FALSE(menu->contentView()->isUserInteractionEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return owner.stops == 2; }));
    EXPECT_TRUE(menu->contentView()->isUserInteractionEnabled());
}

} // namespace
