/*
 * Feeds ring-back tones and carrier limits into shared singletons, then checks what the management
 * page, the replace page and their rows show: texts, colours, frames and scroll offsets. The
 * fixture resets those singletons, opens a page stack in a window and clears everything again
 * afterwards. A page test sets the limits with carrierLimit and the tones through CRBTManager,
 * pushes a page, then loads or taps it and reads its views directly. Limits must be in place
 * before the page reads them, and a page already on the stack is refreshed by an explicit call.
 * The text helpers are called as static functions, without a page.
 */
#include "crbt/pages/ColorRingLocalMgrController.h"
#include "crbt/pages/ColorRingMainMgrController.h"
#include "crbt/pages/ColorRingRemoteMgrController.h"
#include "crbt/pages/CRBTReplaceController.h"
#include "crbt/pages/CustomeProgress.h"
#include "crbt/pages/NotificationViewController.h"
#include "crbt/pages/UCColorRingLocalCell.h"
#include "crbt/pages/UCColorRingRemoteCell.h"

#include "contacts/ContactData.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/UserInfo.h"
#include "core/UserSPInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/AddressBook.h"
#include "platform/DemoDevice.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextLines.h"
#include "platform/ui/Window.h"
#include "ringtones/RingtoneIndex.h"
#include "shell/IRootPage.h"
#include "shell/PushBaseController.h"
#include "shell/VJDialog.h"
#include "tests/support/PageStackWindow.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiTouch.h"

#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A tone at the carrier as the list reply gives it.
TrackInfoPtr tone(qint64 id, int state, const QString& caller = QString(), int sourcetype = 2, int isdiy = 0)
{
    auto t = std::make_shared<TrackInfo>();
    t->trkID = id;
    // Name and source id both come from the id, so tone(7, 2) is 彩铃7 with source id 7; the row
    // test builds its expected names on this.
    t->trkName = QStringLiteral("彩铃%1").arg(id);
    t->diystate = state;
    t->caller = caller;
    t->sourcetype = sourcetype;
    t->sourceid = QString::number(id);
    t->isdiy = isdiy;
    t->type = 3;
    t->ringType = 3;
    return t;
}

QList<TrackInfoPtr> tones(int count)
{
    // Ids run up from 1000 and no tone has callers, so the list has neither a default nor a
    // contact tone. A count of 0 gives an empty list.
    QList<TrackInfoPtr> list;
    for (int i = 0; i < count; ++i)
        list << tone(1000 + i, 2);
    return list;
}

// A signed-in user with a verified number whose carrier gives crbtmax
// (none: no carrier information at all).
void carrierLimit(std::optional<int> crbtmax)
{
    auto user = std::make_shared<UserInfo>();
    user->setIstruemobile(1);
    std::shared_ptr<UserSPInfo> sp;
    // With no value sp stays null, which differs from passing -1: the capacity test expects a
    // maximum of 0 for the first and 50 for the second.
    if (crbtmax) {
        sp = std::make_shared<UserSPInfo>();
        sp->setSpcode(9);
        sp->setCrbtmax(*crbtmax);
        // The 5 turns up again in the type 1 text of the replace test, so changing it here breaks
        // that expectation.
        sp->setOnsetcrbtmax(5);
        sp->setDiymax(3);
    }
    user->setSpinfo(sp);
    // User and processor are given the same sp, so a page finds the same limits whichever of the
    // two it asks.
    Global::setUserInfo(user);
    SPProc::changeSPWithSPInfo(sp);
}

// Holds one page stack in one window per test. A test may close and reopen both, as the screen
// height test does, as long as it stores the new pair here for TearDown to close.
class ManagePagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary home comes first here and goes last in TearDown, so every other step of
        // set-up and clean-up runs while it exists.
        home = std::make_unique<test::TempHome>();
        ContactData::resetForTesting();
        plat::AddressBook::resetInstance();
        LocalRecordManager::resetForTesting();
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs on a
        // half-prepared device.
        ASSERT_TRUE(plat::DemoDevice::prepare(RingtoneIndex::shared()->builtInToneFiles()));
        ContactData::installHook();
        CRBTManager::instance()->resetForTesting();
        plat::Images::setStrict(true);
        // The tests read frames and offsets straight after a call and never wait for an animation
        // to end.
        plat::Animation::setInstant(true);
        // The window pointer is empty up to here; open fills it and returns the controller that
        // push uses.
        stack = test::PageStackWindow::open(window);
        ASSERT_NE(stack, nullptr);
    }

    void TearDown() override
    {
        // deleteLater only queues the deletion, so the dialogs stay valid while this loop walks
        // over them.
        for (VJDialog* dialog : VJDialog::dialogStack())
            dialog->deleteLater();
        // Window and pages close before the tones, user and contacts they show are cleared.
        test::PageStackWindow::close(window, stack);
        CRBTManager::instance()->resetForTesting();
        // Without these two resets the next test would start with this test's user and carrier
        // processor.
        Global::setUserInfo(nullptr);
        SPProc::changeSPWithSPInfo(nullptr);
        ContactData::resetForTesting();
        plat::AddressBook::resetInstance();
        home.reset();
    }

    // Gives the page its full content size, then puts it on the stack without animation. The same
    // pointer comes back with its own type, so a test can create, push and keep a page in one
    // expression. Tests don't delete pushed pages themselves.
    template <class Page>
    Page* push(Page* page)
    {
        page->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
        stack->doPushViewController_animated(page, false);
        return page;
    }

    std::unique_ptr<test::TempHome> home;
    std::unique_ptr<plat::Window> window;
    // Changes together with window: once the window is closed, this pointer must be replaced
    // before the next push.
    PushBaseController* stack = nullptr;
};

} // namespace

// One page is refreshed for every row, so the order of the rows is part of the test. With a
// maximum of 50 on a 50-point bar the width equals the tone count: 22 of 50 is 44 percent, or 22
// points. The colour steps with the percentage: 20 is green, 24 light green, 44 yellow, 62 orange
// and 82 red.
TEST_F(ManagePagesTest, CapacityBarColoursWidthsAndTexts)
{
    struct Case
    {
        int tones;
        // An empty value means no carrier information at all, while -1 means information that
        // names no maximum.
        std::optional<int> crbtmax;
        QString text;
        qreal width; // of the 50-point bar
        QString colour;
    };
    // Each row starts from what the row before left on the bar.
    const Case cases[] = {
        {10, 50, "使用10/50", 10, "13 161 10 1"},
        {41, 50, "使用41/50", 41, "255 48 0 1"},
        {0, 50, "使用0/50", 41, "255 48 0 1"},   // 0 % leaves the fill as it was
        {60, 50, "使用60/50", 50, "255 48 0 1"}, // above the maximum: a full bar
        {22, 50, "使用22/50", 22, "255 240 0 1"},
        {3, -1, "使用3/50", 3, "13 161 10 1"},   // the carrier gives none: 50
        {12, -1, "使用12/50", 12, "155 243 60 1"},
        {31, 50, "使用31/50", 31, "255 162 0 1"},
        {3, std::nullopt, "使用3/0", 50, "255 48 0 1"}, // no carrier information: 0
        {0, std::nullopt, "使用0/0", 50, "255 48 0 1"},
    };
    // The page is built under ordinary limits; the loop then changes limits and tones beneath it.
    carrierLimit(50);
    auto* page = push(new ColorRingMainMgrController(window.get()));
    for (const Case& c : cases) {
        carrierLimit(c.crbtmax);
        CRBTManager::instance()->setColorRingList(tones(c.tones));
        // The test refreshes the bar itself, after both the limits and the list have been
        // replaced.
        page->updateCrbtCapacity();
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(page->labelProgress->text(), c.text);
        // The width is computed from a fraction, so it is compared with a small tolerance and not
        // for equality.
        EXPECT_NEAR(page->viewLimitProgress->disProView->frame().width(), c.width, 0.01);
        EXPECT_EQ(page->viewLimitProgress->disProView->backgroundColor(), CustomeProgress::colorForKey(c.colour));
    }
    // The first three numbers of a key are red, green and blue from 0 to 255; the trailing 1
    // corresponds to full opacity.
    EXPECT_EQ(CustomeProgress::colorForKey(QStringLiteral("255 48 0 1")), QColor(255, 48, 0));
    // 101 lies above the scale and yields an empty key, not a colour.
    EXPECT_EQ(CustomeProgress::colorKeyForPercent(101), QString());
}

// Binds one cell to ten tones in turn and checks title, icons, callers line and name. In state 2
// the callers decide the title: none gives no title, 0 gives the default, and numbers give a
// contact tone.
TEST_F(ManagePagesTest, StatusAndCallersOfEachToneState)
{
    // Adds the person to the address book, then finds the contact again by record id in
    // ContactData's list. Rows with this number can then show the name 张三. A null result means the
    // contact never reached that list, and the assertion below stops the test.
    const ABContactPtr zhang = [] {
        plat::AddressBook::Person person;
        person.lastName = QStringLiteral("张三");
        person.phones.append({QStringLiteral("13911112222"), plat::AddressBook::kMobileLabel});
        const int id = plat::AddressBook::instance()->addPerson(person);
        for (const ABContactPtr& c : ContactData::contactsArray(true))
            if (c->recordID() == id)
                return c;
        return ABContactPtr();
    }();
    ASSERT_TRUE(zhang);
    struct Case
    {
        int state;
        int sourcetype;
        int isdiy;
        QString caller;
        QString title;
        QString picture;
        QString buttonPicture;
        // Numbers that belong to a contact appear as the name and others as they are, joined by a
        // bar: 张三 | 13800000000.
        QString callers;
        QString name;
    };
    const QString n = QStringLiteral("彩铃7");
    // The [DIY] suffix follows isdiy and not sourcetype: the state 31 row has sourcetype 1 but
    // isdiy 0, and its name stays plain.
    const Case cases[] = {
        {0, 2, 0, "", "彩铃下线", "list_icon_sh.png", "", "", n},
        {1, 1, 1, "", "正在审核", "list_icon_wt.png", "", "", n + " [DIY]"},
        {3, 2, 0, "", "正在设置", "list_icon_wt.png", "", "", n},
        {31, 1, 0, "", "正在审核", "list_icon_wt.png", "", "", n},
        {2, 2, 0, "", "", "", "", "", n},
        {2, 2, 0, "0", "默认彩铃", "", "list_icon_defring.png", "", n},
        {2, 2, 0, "13911112222,13800000000", "联系人彩铃", "", "list_icon_lxrring.png", "张三 | 13800000000", n},
        // The default wins over the callers, and shows none of them.
        {2, 2, 0, "0,13911112222", "默认彩铃", "", "list_icon_defring.png", "", n},
        {4, 1, 1, "13911112222", "审核失败", "list_icon_fr.png", "list_icon_lxrring.png", "张三", n + " [DIY]"},
        {7, 2, 0, "", "", "", "", "", n},
    };
    // The cell is reused for all rows, so each bind must also clear what the tone before left,
    // such as an icon or callers. It sits in no table, so the unique_ptr has to free it.
    auto* cell = new UCColorRingRemoteCell;
    std::unique_ptr<UCColorRingRemoteCell> owned(cell);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.state).arg(c.sourcetype).arg(c.caller).toStdString());
        const TrackInfoPtr t = tone(7, c.state, c.caller, c.sourcetype, c.isdiy);
        cell->bindData_idx_expand(t, 0, false);
        EXPECT_EQ(cell->btnDisplayType->title(), c.title);
        EXPECT_EQ(cell->imageViewRightIcon->imageName(), c.picture);
        // The button picture is read from the static status helper, whereas the other expectations
        // look at the cell's own views.
        EXPECT_EQ(UCColorRingRemoteCell::statusOf(*t).buttonPicture, c.buttonPicture);
        EXPECT_EQ(cell->labelList->text(), c.callers);
        EXPECT_EQ(cell->labelTrackName->text(), c.name);
        // Only a tone set for callers, not the default, can have them cleared.
        EXPECT_EQ(cell->btnClearAll->isEnabled(), c.title == QStringLiteral("联系人彩铃") || c.state == 4);
    }
}

// Compares row heights worked out by calcCell_expand. The collapsed height of a default tone,
// which shows no callers, is the base for both the open row and the row with many callers.
TEST_F(ManagePagesTest, ExpandedRowsGrowByTheStripAndLongCallerListsWrap)
{
    auto* cell = new UCColorRingRemoteCell;
    std::unique_ptr<UCColorRingRemoteCell> owned(cell);
    const TrackInfoPtr t = tone(8, 2, QStringLiteral("0"));
    cell->calcCell_expand(t, false);
    const qreal collapsed = cell->frame().height();
    EXPECT_FALSE(cell->imageViewLine->isHidden());
    cell->calcCell_expand(t, true);
    // Opening costs the row one point before the strip is added: a collapsed height of 60 would
    // become 59 plus kStripHeight.
    EXPECT_EQ(cell->frame().height(), collapsed - 1 + UCColorRingRemoteCell::kStripHeight);
    QStringList many;
    // Forty different numbers of eleven digits each, far more than a 320-point row can hold on one
    // line.
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("1390000%1").arg(1000 + i);
    cell->calcCell_expand(tone(9, 2, many.join(QLatin1Char(','))), false);
    EXPECT_GT(cell->frame().height(), collapsed + 10) << "the callers line wraps and the row grows";
}

// Sizes arrive as text in kilobytes and are shown in megabytes with one decimal: 1536 / 1024 is
// 1.5M. The m4r size is used when it isn't 0, otherwise the mp3 size: 700 / 1024 is about 0.68,
// shown as 0.7M.
TEST_F(ManagePagesTest, DraftInfoLines)
{
    auto draft = std::make_shared<TrackInfo>();
    draft->trkName = QStringLiteral("我的录音");
    draft->ringm4rsize = QStringLiteral("1536");
    draft->ringmp3size = QStringLiteral("700");
    draft->mp3playtime = QStringLiteral("75");
    draft->trkSaveTime = QStringLiteral("2026-12-01 10:20");
    EXPECT_EQ(UCColorRingLocalCell::infoLine(*draft), QStringLiteral("时长 01:15 | 大小 1.5M | 添加日期 2026-12-01 10:20"));
    draft->ringm4rsize = QStringLiteral("0");
    EXPECT_EQ(UCColorRingLocalCell::infoLine(*draft), QStringLiteral("时长 01:15 | 大小 0.7M | 添加日期 2026-12-01 10:20"));
    // A work's play time, as the studio files it.
    draft->mp3playtime = QStringLiteral("87.451000");
    EXPECT_EQ(UCColorRingLocalCell::infoLine(*draft), QStringLiteral("时长 01:27 | 大小 0.7M | 添加日期 2026-12-01 10:20"));
    // Missing values don't shorten the line: the time falls back to 00:00 and the date label
    // stays, with its trailing space.
    draft->mp3playtime.clear();
    draft->trkSaveTime.clear();
    EXPECT_EQ(UCColorRingLocalCell::infoLine(*draft), QStringLiteral("时长 00:00 | 大小 0.7M | 添加日期 "));
}

// A draft's length reads the same whether it is the catalogue's whole
// seconds or the converted file's measured ones: rounded to the second.
TEST_F(ManagePagesTest, DraftLengthsAreRoundedToTheSecond)
{
    // Rounding comes before the split into minutes and seconds, so 59.5 becomes 60 and shows as
    // 01:00, not 00:60. Negative and unreadable times both end at 00:00.
    const struct
    {
        const char* playTime;
        const char* shown;
    } cases[] = {
        {"34", "00:34"},        {"26.999000", "00:27"}, {"33.999000", "00:34"}, {"26.499000", "00:26"},
        {"59.500000", "01:00"}, {"0.400000", "00:00"},  {"-3.7", "00:00"},      {"abc", "00:00"},
    };
    auto draft = std::make_shared<TrackInfo>();
    draft->ringm4rsize = QStringLiteral("1024");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playTime);
        draft->mp3playtime = QString::fromLatin1(c.playTime);
        // The line starts with 时长, a space and the time, so field 1 of the split by spaces is the
        // time alone.
        EXPECT_EQ(UCColorRingLocalCell::infoLine(*draft).section(u' ', 1, 1), QLatin1String(c.shown));
    }
}

// The replace type selects both the text and the rows. Type 0 speaks of the whole library, 1 of
// contact tones and 2 of DIY tones, each with its own limit.
TEST_F(ManagePagesTest, ReplaceExplanationsAndRows)
{
    EXPECT_EQ(CRBTReplaceController::explanation(0, 10),
              QStringLiteral("您的铃音库彩铃数量已达到上限10，需从以下列表中选择一首进行替换。"));
    EXPECT_EQ(CRBTReplaceController::explanation(2, 3),
              QStringLiteral("您的DIY彩铃设置数量已达到上限3，需从以下列表中选择一首进行替换。"));
    // A type outside 0 to 2 gives an empty text.
    EXPECT_EQ(CRBTReplaceController::explanation(5, 3), QString());

    carrierLimit(50);
    // Four kinds of tone: 1 is active for a caller, 2 is still being set, 3 is the default and 4
    // failed its check but has a caller. Type 1 should keep all but the default, hence three rows.
    QList<TrackInfoPtr> list = {tone(1, 2, QStringLiteral("13911112222")), tone(2, 3, QStringLiteral("13911113333")),
                                tone(3, 2, QStringLiteral("0")), tone(4, 4, QStringLiteral("13911114444"))};
    CRBTManager::instance()->setColorRingList(list);
    auto* page = push(new CRBTReplaceController(window.get()));
    page->doLoadDataWithReplaceTrk_contacts_replaceType(tone(99, 2), {}, 1);
    // Type 1: the contacts' tones and the onsetcrbtmax limit.
    EXPECT_EQ(page->labelDesc->text(),
              QStringLiteral("您的联系人彩铃设置数量已达到上限5，需从以下列表中选择一首进行替换。"));
    plat::TableView* table = page->baseTableView;
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    QMap<qint64, bool> enabled;
    for (int row = 0; row < 3; ++row) {
        // Brings the row into view before its cell is asked for.
        table->scrollToRowAtIndexPath({0, row}, plat::TableView::ScrollPosition::Top, false);
        auto* cell = dynamic_cast<UCColorRingRemoteCell*>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_NE(cell, nullptr);
        // Results are keyed by tone id, so the order of the rows isn't checked. isVisibleTo tells
        // whether the mask would show if the cell did, whatever the state of the window.
        enabled.insert(cell->trk()->trkID, !cell->viewDisableMask->isVisibleTo(cell));
        // The replace rows offer only the confirm button.
        EXPECT_TRUE(cell->viewFuncNormal->isHidden());
    }
    // The pending tone is greyed and takes no touches.
    EXPECT_EQ(enabled, (QMap<qint64, bool>{{1, true}, {2, false}, {4, true}}));
    EXPECT_FALSE(page->tableView_canEditRowAtIndexPath(table, {0, 0}));
    test::renderToPng(window.get(), QStringLiteral("crbt-replace-page"));
}

// The explanation may need several lines, and the list below has to give way. Each type is loaded
// into the same page, so the layout must be worked out anew each time, on a short and on a tall
// screen.
TEST_F(ManagePagesTest, ReplaceExplanationShowsWholeAboveTheList)
{
    carrierLimit(10);
    CRBTManager::instance()->setColorRingList(tones(10));
    for (const int screen : {480, 568}) {
        // Window and stack are rebuilt for every height, because pages take their size from the
        // cached screen height.
        test::PageStackWindow::close(window, stack);
        plat::DeviceProfile::setValue(QStringLiteral("screenHeight"), screen);
        // The screen height is read once per start.
        Global::resetForTesting();
        // Confirms that the reset made Global read the new height; otherwise both rounds would
        // test the same layout.
        ASSERT_EQ(Global::maxScreenHeight(), screen);
        stack = test::PageStackWindow::open(window, screen);
        ASSERT_NE(stack, nullptr);
        auto* page = push(new CRBTReplaceController(window.get()));
        for (const int type : {0, 1, 2}) {
            SCOPED_TRACE(QStringLiteral("%1 type %2").arg(screen).arg(type).toStdString());
            page->doLoadDataWithReplaceTrk_contacts_replaceType(tone(99, 2), {}, type);
            plat::Label* label = page->labelDesc;
            // Lays out the label's text independently, at the label's own font and width, to learn
            // how much height the whole text needs.
            const plat::TextLines whole(label->text(), label->font(), label->frame().width(), 10);
            // Too long for one line: left-aligned, every line shown.
            ASSERT_GT(whole.lines().size(), 1);
            EXPECT_EQ(label->alignment(), Qt::AlignLeft);
            EXPECT_GE(label->frame().height(), whole.height());
            EXPECT_LE(label->frame().bottom(), page->viewDesc->frame().height());
            // The list starts under the explanation and reaches the page's foot.
            EXPECT_EQ(page->viewBody->frame().top(), page->viewDesc->frame().bottom());
            EXPECT_EQ(page->viewBody->frame().bottom(), Global::maxContentScreenHeight());
            // The table fills the body exactly, so it shrinks along with it when the explanation
            // grows.
            EXPECT_EQ(page->baseTableView->frame().size(), page->viewBody->frame().size());
            test::renderToPng(window.get(), QStringLiteral("crbt-replace-explanation-%1-%2").arg(type).arg(screen));
        }
    }
}

// A tapped row opens its action strip where it is: the list moves only as
// far as it takes to show the row and its strip whole.
TEST_F(ManagePagesTest, ATappedRowMovesTheLeastItTakesToShowItsStrip)
{
    const struct
    {
        const char* what;
        bool replacePage;
        bool cutByTheFoot; // else wholly in view, its strip too once open
    } cases[] = {
        {"management list, a row in view", false, false},
        {"management list, a row cut by the list's foot", false, true},
        {"replace page, a row in view", true, false},
        {"replace page, a row cut by the list's foot", true, true},
    };
    carrierLimit(50);
    // Twelve rows, so there are rows on both sides of the tapped one and the list has room to
    // scroll.
    QList<TrackInfoPtr> list = tones(12);
    for (const TrackInfoPtr& t : list)
        t->sourceid = QStringLiteral("0"); // no preview: only the list is looked at
    CRBTManager::instance()->setColorRingList(list);
    // Rows and table have different parents, so their rectangles can be compared only in window
    // coordinates.
    auto inWindow = [this](QWidget* w) { return QRectF(w->mapTo(window.get(), QPointF(0, 0)), QSizeF(w->size())); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ColorRingRemoteMgrController* page = nullptr;
        if (c.replacePage) {
            auto* replace = push(new CRBTReplaceController(window.get()));
            replace->doLoadDataWithReplaceTrk_contacts_replaceType(tone(99, 2), {}, 0);
            // The replace page is itself a remote list controller, while the management page holds
            // one in remoteCtrl. Both end up in the same pointer and the rest of the loop treats
            // them alike.
            page = replace;
        } else {
            page = push(new ColorRingMainMgrController(window.get()))->remoteCtrl;
        }
        plat::TableView* table = page->baseTableView;
        ASSERT_EQ(table->numberOfRowsInSection(0), 12);
        const int row = 5;
        const QRectF rect = table->rectForRowAtIndexPath({0, row});
        // In view: the second row from the top; cut: its last 10 points under the foot.
        const qreal offset = c.cutByTheFoot ? rect.bottom() + 10 - table->frame().height() : rect.top() - rect.height();
        // For a row in view the offset leaves one row's height above it: with 60-point rows, row 5
        // starts at 300 and the offset is 240.
        table->setContentOffset(QPointF(0, offset));
        plat::TableViewCell* tapped = table->cellForRowAtIndexPath({0, row});
        ASSERT_NE(tapped, nullptr);
        // Taken before the tap, since opening the strip changes the row's frame.
        const QRectF before = inWindow(tapped);
        test::tapCenter(tapped);
        QCoreApplication::processEvents();
        ASSERT_EQ(page->selectedRow, row);
        // The cell is fetched again because the table may show the open row with another cell than
        // the one tapped.
        auto* cell = dynamic_cast<UCColorRingRemoteCell*>(table->cellForRowAtIndexPath({0, row}));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(cell->viewFunction->isVisibleTo(cell));
        const QRectF after = inWindow(cell);
        if (c.cutByTheFoot) {
            // Equality, not just being in view, shows that the list stops as soon as the strip's
            // bottom meets the list's foot.
            EXPECT_EQ(after.bottom(), inWindow(table).bottom()) << "the strip comes just into view";
        } else {
            EXPECT_EQ(table->contentOffset().y(), offset);
            EXPECT_EQ(after.top(), before.top()) << "the row stays under the finger";
            EXPECT_LE(after.bottom(), inWindow(table).bottom());
        }
        test::renderToPng(window.get(), QStringLiteral("crbt-row-strip-%1-%2")
                                            .arg(c.replacePage ? "replace" : "manage", c.cutByTheFoot ? "cut" : "in-view"));
        // Removes the page so the next case starts from the same stack.
        stack->doPopViewControllerAnimated(false);
    }
}

TEST_F(ManagePagesTest, SmsBodiesByEdition)
{
    // The edition 3 text is compared whole and names only the tone. For edition 2 only the start,
    // with the app's display name and the tone, and the closing link are fixed.
    EXPECT_EQ(NotificationViewController::smsBody(3, QStringLiteral("月光")),
              QStringLiteral("我刚刚为你制作了一首你的专属铃音【月光】，十分钟后生效，拨打我的电话就能听到，各种惊喜等着你。"));
    const QString body = NotificationViewController::smsBody(2, QStringLiteral("月光"));
    EXPECT_TRUE(body.startsWith(QStringLiteral("快来听听，我用【%1】为你设置了一首专属铃声《月光》").arg(Global::displayName())))
        << body.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("戳这里：http://ringclient.example.com/"))) << body.toStdString();
}
