/*
 * Drives the contact picker, the chip strip, the friend grid and the friend detail page the way a
 * user would, on a demo device in a temporary home. The fixture resets the shared stores, prepares
 * the device and opens a page stack; each page test pushes a controller onto it and then taps,
 * types or advances the clock. Navigation that leaves a page ends in RecordingHub, which notes the
 * request, so a test can check it or answer in place of the other page. Results are read from the
 * page, from the shared ringtone and template stores, and in some tests from the stored property
 * list. The fixture and its shared state must be set up and torn down in the order given there.
 */
#include "ringtones/pages/ContactHomeController.h"
#include "ringtones/pages/ContactSelCreate.h"
#include "ringtones/pages/FriendDetailController.h"
#include "ringtones/pages/FriendManagerController.h"
#include "ringtones/pages/InstallDebController.h"
#include "ringtones/pages/UCContactCell.h"
#include "ringtones/pages/ZETFriendItem.h"
#include "ringtones/pages/ZETFriendList.h"
#include "tests/support/PageStackWindow.h"
#include "tests/support/PageSteps.h"

#include "contacts/ABContact.h"
#include "contacts/ContactData.h"
#include "ringtones/RingtoneIndex.h"
#include "ringtones/RingtoneSet.h"
#include "ringtones/RingtonesManager.h"

#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "shell/IRootPage.h"
#include "shell/NormAlertView.h"
#include "shell/PushBaseController.h"
#include "shell/VJDialog.h"
#include "shell/ZETActionSheet.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiTouch.h"

#include "platform/AddressBook.h"
#include "platform/Clock.h"
#include "platform/DemoDevice.h"
#include "platform/ImagePicker.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QLineEdit>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records what the pages ask of the hub.
class RecordingHub : public IRootPage
{
public:
    void popToFriendDetialWithRecID(int recordId) override { friendDetailFor = recordId; }
    void gotoFriendDetailWithTid(int tid) override { detailTid = tid; }
    void gotoContactViewOnAddFriend() override { ++addFriendOpened; }
    // The action is kept and not run, so a test can later call pickOne with a record ID, as the
    // picker would after a choice.
    void gotoContactView_action(QObject*, std::function<void(int)> action) override { pickOne = std::move(action); }
    void gotoLibHomeView() override { ++libHomeOpened; }
    void gotoEditableColorRingRemoteMgrView() override { ++crbtManagerOpened; }
    std::function<void(int)> pickOne;
    int libHomeOpened = 0;
    int crbtManagerOpened = 0;
    int friendDetailFor = 0;
    int detailTid = 0;
    int addFriendOpened = 0;
};

// A fresh demo device (its address book and call history) and the pages in
// a 320 x 480 window on the page stack, with instant animations.
class ContactPagesTest : public ::testing::Test
{
protected:
    // The home is made first and dropped last, so everything created or reset in between runs
    // while it exists. The shared objects are reset before the demo device is prepared, so that
    // none carries contacts or records over from an earlier test. Strict images and instant
    // animations are switched on before the window and its pages are made. A failed ASSERT here
    // skips the test body, but TearDown still runs, possibly without a window.
    void SetUp() override
    {
        home = std::make_unique<test::TempHome>();
        RingtonesManager::resetForTesting();
        RingtoneSet::releaseShared();
        ContactData::resetForTesting();
        plat::AddressBook::resetInstance();
        LocalRecordManager::resetForTesting();
        ASSERT_TRUE(plat::DemoDevice::prepare(RingtoneIndex::shared()->builtInToneFiles()));
        ContactData::installHook();
        LocalRecordManager::loadTemplateByDisk();
        IRootPage::set_root(&hub);
        plat::Images::setStrict(true);
        plat::Animation::setInstant(true);
        stack = test::PageStackWindow::open(window);
        ASSERT_NE(stack, nullptr);
    }

    // The gate goes first because it may hold references to semaphores on the stack of a test that
    // has already returned. The window is destroyed while the hub is still the root page, and the
    // root pointer is cleared before the fixture, which owns the hub, goes away.
    void TearDown() override
    {
        ContactHomeController::setSectionBuildGateForTesting({});
        for (VJDialog* dialog : VJDialog::dialogStack())
            dialog->deleteLater();
        plat::Clock::setManual(false);
        window.reset();
        IRootPage::set_root(nullptr);
        RingtoneSet::releaseShared();
        ContactData::resetForTesting();
        plat::AddressBook::resetInstance();
        home.reset();
    }

    // Returns the picker once its sections are built, which happens on a worker and may take a
    // while, hence the limit of 20 seconds. The check is an EXPECT because a fatal assertion can't
    // be used in a function that returns a value; after a timeout the caller still gets the
    // picker.
    ContactHomeController* openPicker()
    {
        auto* picker = new ContactHomeController(window.get());
        picker->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
        stack->doPushViewController_animated(picker, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !picker->isLoading(); }, 20000));
        return picker;
    }

    // Looks through the lettered sections by exact display name and gives null when nobody
    // matches. The list of frequent contacts is not searched.
    static ABContactPtr contactNamed(ContactHomeController* picker, const QString& name)
    {
        for (const auto& list : picker->sections().sectionDics) {
            for (const ABContactPtr& c : list) {
                if (c->displayName() == name)
                    return c;
            }
        }
        return nullptr;
    }

    std::unique_ptr<test::TempHome> home;
    RecordingHub hub;
    std::unique_ptr<plat::Window> window;
    PushBaseController* stack = nullptr;
};

TEST_F(ContactPagesTest, SectionsAndIndexComeInDisplayOrderWithTheFrequentContactsFirst)
{
    ContactHomeController* picker = openPicker();
    const ContactSections& sections = picker->sections();
    ASSERT_FALSE(sections.contactKeys.isEmpty());
    ASSERT_FALSE(sections.frequentContacts.isEmpty()) << "the demo call history names contacts";
    QStringList sorted = sections.contactKeys;
    std::sort(sorted.begin(), sorted.end());
    // "#" sorts before the letters by character code, but the picker shows that section last, so
    // the expected order moves it to the end.
    if (sorted.first() == QStringLiteral("#"))
        sorted.append(sorted.takeFirst());
    EXPECT_EQ(sections.contactKeys, sorted);

    const QStringList titles = picker->sectionIndexTitlesForTableView(picker->tableBody);
    EXPECT_EQ(titles.mid(0, 2), (QStringList{ContactHomeController::kIndexSearch, ContactHomeController::kIndexFrequent}));
    EXPECT_EQ(titles.mid(2), sections.contactKeys);
    EXPECT_EQ(picker->tableView_titleForHeaderInSection(picker->tableBody, 0), ContactHomeController::kFrequentHeader);
    // The index has two entries ahead of the letters, the table just one section. Index entry 2 is
    // therefore the first letter and belongs to section 1, right after the frequent contacts in
    // section 0.
    EXPECT_EQ(picker->tableView_sectionForSectionIndexTitle_atIndex(picker->tableBody, QString(), 2), 1);
    EXPECT_FALSE(picker->tableBody->isHidden());
    EXPECT_TRUE(picker->viewTip->isHidden());
    test::renderToPng(picker->view(), QStringLiteral("picker-normal"));
}

TEST_F(ContactPagesTest, SearchFindsContactsByInitialsAndByName)
{
    ContactHomeController* picker = openPicker();
    test::tapCenter(picker->txtSearch);
    // Search mode moves the bar out of the table head into the page body, so its parent tells when
    // the change is complete. Cancelling is awaited below by the opposite move.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->viewSearchBar->parentWidget() == picker->viewBody; }));
    EXPECT_TRUE(picker->isSearchMode());
    EXPECT_EQ(picker->viewTop->frame().y(), -50);

    const ABContactPtr someone = picker->sections().sectionDics.value(picker->sections().contactKeys.first()).first();
    const QString name = someone->displayName();
    struct Case { QString text; };
    // Tries two ways to find the same person: the first two initials in lower case, then the first
    // character of the name. Each result is checked in both directions: the person must be among
    // the hits, and each hit must match by initials or by name.
    for (const QString& text : {ContactSections::initialsOf(name).left(2).toLower(), name.left(1)}) {
        picker->txtSearch->setText(text);
        EXPECT_TRUE(picker->sections().filteredArray.contains(someone)) << text.toStdString();
        for (const ABContactPtr& found : picker->sections().filteredArray)
            EXPECT_TRUE(ContactData::searchResult_searchText(ContactSections::initialsOf(found->displayName()), text)
                        || ContactData::searchResult_searchText(found->displayName(), text));
        // The result table reads the same filtered list; no events are processed after setText, so
        // the filter has to run within that call.
        EXPECT_EQ(picker->tableSearch->numberOfRowsInSection(0), picker->sections().filteredArray.size());
    }
    EXPECT_FALSE(picker->viewSearch->isHidden());
    test::renderToPng(picker->view(), QStringLiteral("picker-search"));

    test::tapCenter(picker->btnSearchCancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->viewSearchBar->parentWidget() == picker->viewTableBodyHead; }));
    EXPECT_FALSE(picker->isSearchMode());
    EXPECT_TRUE(picker->txtSearch->text().isEmpty());
    EXPECT_EQ(picker->viewTop->frame().y(), 0);
}

TEST_F(ContactPagesTest, ThreeChosenContactsGetTheCallRingtoneRowsAfterConfirming)
{
    Global::setSetupCategory(1);
    ContactHomeController* picker = openPicker();
    auto track = std::make_shared<TrackInfo>();
    track->trkID = 4242;
    track->trkName = QStringLiteral("春天");
    track->targetFilePath = home->path() + QStringLiteral("/tone.m4r");
    // A real tone file is written because the track names a path that is used when the ringtone is
    // set.
    ASSERT_TRUE(plat::DemoDevice::writeTone(track->targetFilePath, 3, 3.0));
    picker->bindData(track);

    QList<ABContactPtr> chosen;
    // Takes the first three different contacts in display order. The ones without a positive
    // record ID are passed over, as ringtone records are looked up by that ID below.
    for (const QString& key : picker->sections().contactKeys) {
        for (const ABContactPtr& c : picker->sections().sectionDics.value(key)) {
            if (chosen.size() < 3 && !chosen.contains(c) && c->recordID() > 0)
                chosen.append(c);
        }
    }
    ASSERT_EQ(chosen.size(), 3);
    for (const ABContactPtr& c : chosen)
        steps::tapContact(picker, c);
    // The lists are compared with their order, so both the selection and the strip must keep the
    // order of the taps.
    EXPECT_EQ(picker->curSelContact(), chosen);
    EXPECT_EQ(picker->contactSelCreate()->listData(), chosen);
    // Each row is 25 high with a gap of 3 above and below, neighbours sharing one, so the height
    // is 28 * rows + 3. A height of 59 gives (59 - 3) / 28 = 2 rows and 25 * 2 + 3 * 3 = 59 again.
    // Any height that doesn't fit whole rows fails the comparison, and so does 0, for which the
    // formula gives 3.
    const qreal h = picker->selContentHeight();
    const int rows = int((h - 3) / 28);
    EXPECT_EQ(h, 25 * rows + 3 * (rows + 1));
    EXPECT_EQ(picker->tableView_titleForHeaderInSection(picker->tableBody, 0), ContactHomeController::kSelHeader);
    EXPECT_EQ(picker->sectionIndexTitlesForTableView(picker->tableBody).value(1), ContactHomeController::kIndexSel);
    picker->tableBody->setContentOffset(QPointF(0, 0));
    test::renderToPng(picker->view(), QStringLiteral("picker-chips"));

    test::tapCenter(picker->btnDone);
    NormAlertView* alert = steps::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), 1);
    alert->onBtnDetermineClick();
    // Confirming must give each chosen contact a record of its own; a contact still on the system
    // default was missed.
    for (const ABContactPtr& c : chosen) {
        const RingtoneRecordPtr record = RingtoneSet::shared()->ringRecordWithRecoID(c->recordID());
        EXPECT_FALSE(record->isSysDefault) << c->displayName().toStdString();
    }
    EXPECT_TRUE(picker->curSelContact().isEmpty());
}

TEST_F(ContactPagesTest, AnEmptyChoiceAsksForOneAndTemplateModeKeepsOneContact)
{
    Global::setSetupCategory(1);
    ContactHomeController* picker = openPicker();
    picker->bindData(std::make_shared<TrackInfo>());
    // Done is there with nothing chosen, and says so.
    ASSERT_TRUE(picker->btnDone->isEnabled());
    test::tapCenter(picker->btnDone);
    QCoreApplication::processEvents();
    EXPECT_EQ(steps::topAlert(), nullptr);
    EXPECT_EQ(PageBase::loadingLabel()->text(), QStringLiteral("您尚未勾选!"));
    // Hides the first message, so that the same text checked further down must come from a new tap
    // on Done.
    PageBase::forceHiddeLoad();

    int received = 0;
    QObject target;
    // Binding an action turns the picker to choosing a single contact: a second tap on another
    // person replaces the first, and a tap on the chosen person clears the choice.
    picker->bindData_action(&target, [&](int id) { received = id; });
    const QString firstKey = picker->sections().contactKeys.first();
    const ABContactPtr a = picker->sections().sectionDics.value(firstKey).value(0);
    const ABContactPtr b = picker->sections().sectionDics.value(firstKey).value(1);
    // value() yields a null pointer when the first section has fewer than two people, so this
    // stops the test before one is tapped.
    ASSERT_TRUE(a && b);
    steps::tapContact(picker, a);
    steps::tapContact(picker, b);
    EXPECT_EQ(picker->curSelContact(), QList<ABContactPtr>{b});
    EXPECT_FALSE(a->isSel());
    steps::tapContact(picker, b);
    EXPECT_TRUE(picker->curSelContact().isEmpty());
    ASSERT_TRUE(picker->btnDone->isEnabled());
    test::tapCenter(picker->btnDone);
    QCoreApplication::processEvents();
    EXPECT_TRUE(PageBase::loadingToast()->isVisible());
    EXPECT_EQ(PageBase::loadingLabel()->text(), QStringLiteral("您尚未勾选!"));
    // With nothing chosen the action must not run; 0 is the starting value and not the ID of a
    // contact.
    EXPECT_EQ(received, 0);
    steps::tapContact(picker, b);
    // The answer is delivered with a delay, so the clock is stepped by hand and the result read
    // after an advance of 300.
    plat::Clock::setManual(true);
    test::tapCenter(picker->btnDone);
    plat::Clock::advance(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(received, b->recordID());

    // Bound without arguments, the picker reports the choice to the hub instead of to an action:
    // Done asks for the detail page of the chosen record.
    picker->bindData();
    steps::tapContact(picker, a);
    picker->onDoneClick();
    EXPECT_EQ(hub.friendDetailFor, a->recordID());
    EXPECT_FALSE(picker->isAddFriend());
}

TEST_F(ContactPagesTest, AnAddressBookChangeDuringTheFirstBuildDropsTheStaleResult)
{
    QSemaphore entered;
    QSemaphore release;
    // Halts the section build halfway: the builder signals that it has arrived and then blocks
    // until the test lets it go. The address book can thus change while an older result is still
    // under way.
    ContactHomeController::setSectionBuildGateForTesting([&] {
        entered.release();
        release.acquire();
    });
    auto* picker = new ContactHomeController(window.get());
    picker->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    stack->doPushViewController_animated(picker, false);
    // The change below must come after the build has begun; otherwise the worker could pick up the
    // new person and there would be no stale result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.available() == 1; }));
    EXPECT_TRUE(picker->tableBody->isHidden());

    // A new person arrives; the hub rebuilds the cache and tells the page.
    plat::AddressBook other;
    plat::AddressBook::Person person;
    person.lastName = QStringLiteral("新");
    person.firstName = QStringLiteral("朋友");
    person.phones.append({QStringLiteral("13700001111"), plat::AddressBook::kMobileLabel});
    ASSERT_GT(other.addPerson(person), 0);
    // The person was added through a separate address book object, so the shared contact list has
    // to be read again before the page rebuilds its sections from it.
    ContactData::contactsArray(true);
    picker->addressUpdate();
    // The rebuild for the address change is complete on return: the table is shown and the new
    // person is found while the worker is still blocked.
    EXPECT_FALSE(picker->tableBody->isHidden());
    EXPECT_TRUE(picker->viewBody->isUserInteractionEnabled());
    ASSERT_NE(contactNamed(picker, QStringLiteral("新 朋友")), nullptr);

    // The gate is removed before the worker is let go, so a build that starts later doesn't stop
    // at it.
    ContactHomeController::setSectionBuildGateForTesting({});
    release.release();
    // The worker's older result must not replace the rebuilt sections.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->droppedSectionBuilds() == 1; }, 20000));
    // The drop count shows that the old result has arrived and been discarded. Checked before
    // that, the new person would be found even if the worker were about to overwrite the sections.
    EXPECT_NE(contactNamed(picker, QStringLiteral("新 朋友")), nullptr);
    EXPECT_TRUE(picker->btnDone->isEnabled());
    steps::tapContact(picker, contactNamed(picker, QStringLiteral("新 朋友")));
    EXPECT_EQ(picker->curSelContact().size(), 1);
}

TEST_F(ContactPagesTest, TheStripPacksChipsIntoRowsAndReportsTheirHeight)
{
    plat::View view(nullptr, QRectF(0, 0, 290, 0));
    ContactSelCreate strip;
    // Builds a contact with the given last name and number of phones; the chip shows that number
    // in brackets after the name.
    auto person = [](const QString& last, int phones) {
        plat::AddressBook::Person p;
        p.recordID = 1;
        p.lastName = last;
        for (int i = 0; i < phones; ++i)
            p.phones.append({QStringLiteral("1380000000%1").arg(i), QString()});
        return ABContact::contactWithRecord(p);
    };
    EXPECT_EQ(ContactSelCreate::chipText(person(QStringLiteral("张三"), 3)), QStringLiteral("张三(3)"));
    EXPECT_EQ(ContactSelCreate::chipText(person(QStringLiteral("李四"), 0)), QStringLiteral("李四(0)"));

    struct Case { QList<ABContactPtr> list; qreal height; };
    const QString longName(40, QChar(u'长'));
    // The view is 290 wide, and a name of 40 characters takes up a row by itself. The heights
    // follow 28 * rows + 3: 31 for one row, 59 for two, 87 for three. An empty list takes no space
    // at all, not even the gap of 3.
    const Case cases[] = {
        {{}, 0},
        {{person(QStringLiteral("张三"), 1)}, 31},
        {{person(QStringLiteral("张三"), 1), person(longName, 1)}, 59},
        {{person(longName, 1), person(longName, 2), person(longName, 3)}, 87},
    };
    // One strip and one view serve all the cases, so each call has to replace the chips of the one
    // before.
    for (const Case& c : cases) {
        strip.doCreateWithArr_onView(c.list, &view);
        EXPECT_EQ(strip.contentHeight(), c.height) << c.list.size();
    }
}

TEST_F(ContactPagesTest, TheStoreAddressIsPercentEncodedInLowerCase)
{
    // The character is three bytes in UTF-8, e9 93 83, each escaped separately. Qt's own percent
    // encoding writes upper-case hex digits, so a plain encoding would not match.
    EXPECT_EQ(InstallDebController::storeSearchAddress(QStringLiteral("a 铃")),
              QStringLiteral("cydia://search/a%20%e9%93%83"));
}

// A grid scrolled to the end of many friends and given few shows them.
TEST_F(ContactPagesTest, AFriendGridScrolledToItsEndAndGivenFewerFriendsShowsThem)
{
    auto* friends = new FriendManagerController(window.get());
    friends->view()->setFrame(QRectF(0, 0, 320, 460));
    stack->doPushViewController_animated(friends, false);
    ZETFriendList* grid = friends->friendList();
    // Repeats the template list five times to get a grid well over one screen high; the entries
    // are the same shared templates.
    QList<TemplateInfoPtr> many;
    for (int i = 0; i < 5; ++i)
        many += LocalRecordManager::getTemplateList();
    grid->doLoadData(&many);
    plat::ScrollView* body = grid->scrollView();
    // The test needs a long way to scroll: on a short grid the old offset could still be valid
    // after the reload and nothing would be tested.
    ASSERT_GT(body->maximumOffset().y(), 400);
    body->setContentOffset(body->maximumOffset(), false);

    QList<TemplateInfoPtr> few = LocalRecordManager::getTemplateList().mid(0, 3);
    grid->doLoadData(&few);
    QCoreApplication::processEvents();
    EXPECT_LE(body->contentOffset().y(), body->maximumOffset().y());
    // Item frames are in content coordinates; subtracting the scroll offset gives the place within
    // the visible area, where the first item must lie completely.
    const QRectF first = grid->items().first()->frame().translated(-body->contentOffset());
    // In view, give or take the one point the grid keeps for pulling.
    EXPECT_GE(first.top(), -1.0);
    EXPECT_LE(first.bottom(), body->frame().height());
    test::renderToPng(friends->view(), QStringLiteral("friends-fewer"));
}

TEST_F(ContactPagesTest, ALongPressEntersDeleteModeAndADeleteSlidesTheLaterItemsBack)
{
    // The clock is stepped by hand from the start, so that the length of a press depends on
    // advance() and not on the speed of the machine.
    plat::Clock::setManual(true);
    auto* friends = new FriendManagerController(window.get());
    friends->view()->setFrame(QRectF(0, 0, 320, 460));
    stack->doPushViewController_animated(friends, false);
    ZETFriendList* grid = friends->friendList();
    ASSERT_EQ(grid->items().size(), LocalRecordManager::getTemplateList().size());
    ASSERT_EQ(grid->items().size(), 8);
    EXPECT_EQ(grid->scrollView()->contentSize().height(), 360 + 1);

    // A short press opens the template, not the delete mode.
    ZETFriendItem* second = grid->items().at(1);
    QWindow* w = window->windowHandle();
    const QPoint p = test::windowPoint(second->viewTap, QPointF(30, 30));
    // No time passes between press and release, so this counts as a tap.
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
    EXPECT_EQ(hub.detailTid, second->tid);
    EXPECT_FALSE(grid->isDeleteMode());

    // Held past the trigger: delete mode, badges on all but "我" and "添加好友".
    hub.detailTid = 0;
    // The recorded tid was cleared just above; if releasing after the long press also opened the
    // template, it would show up here as a value other than 0.
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    plat::Clock::advance(50);
    plat::Clock::advance(1000);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
    EXPECT_TRUE(grid->isDeleteMode());
    EXPECT_EQ(hub.detailTid, 0);
    for (ZETFriendItem* item : grid->items()) {
        EXPECT_TRUE(item->isShaking());
        EXPECT_EQ(item->btnDel->isVisible(), item->tid != -1 && item->tid != -8) << item->tid;
    }
    plat::Clock::advance(100);
    test::renderToPng(friends->view(), QStringLiteral("friends-delete-mode"));

    // The list, the tid and the frame are taken before the tap, because deleting changes the items
    // of the grid. The later items are then found by their old position, and the removed one is
    // not touched again.
    const QList<ZETFriendItem*> before = grid->items();
    const int removedTid = before.at(2)->tid;
    const QRectF thirdFrame = before.at(2)->frame();
    before.at(2)->btnDel->sendTap();
    QCoreApplication::processEvents();
    // The fourth item must now have the place of the third. With instant animations the slide has
    // already ended here.
    EXPECT_EQ(before.at(3)->frame(), thirdFrame);
    EXPECT_EQ(LocalRecordManager::getTemplateList().size(), 7);
    // Reads the file back, since the shorter list in memory doesn't prove that the removal was
    // stored.
    const QVariantList stored = plat::PropertyList::readFile(Global::getLocalFolder() + QStringLiteral("/mb.plist"))
                                    .toMap().value(QStringLiteral("list")).toList();
    for (const QVariant& t : stored)
        EXPECT_NE(t.toMap().value(QStringLiteral("tid")).toInt(), removedTid);

    friends->doDone();
    EXPECT_FALSE(grid->isDeleteMode());
    for (ZETFriendItem* item : grid->items())
        EXPECT_FALSE(item->isShaking());
    test::renderToPng(friends->view(), QStringLiteral("friends-normal"));

    // The add-friend entry opens the picker.
    ZETFriendItem* last = grid->items().last();
    ASSERT_EQ(last->tid, -8);
    // The position is worked out after the deletion, because the last item has moved as well.
    const QPoint q = test::windowPoint(last->viewTap, QPointF(30, 30));
    QTest::mousePress(w, Qt::LeftButton, {}, q);
    QTest::mouseRelease(w, Qt::LeftButton, {}, q);
    EXPECT_EQ(hub.addFriendOpened, 1);
}

} // namespace

namespace {

class FriendDetailTest : public ContactPagesTest
{
protected:
    // Pushes the page first and binds the template afterwards; binding is what fills the page and
    // sets the selected record ID in Global.
    FriendDetailController* openDetail(const TemplateInfoPtr& info)
    {
        auto* detail = new FriendDetailController(window.get());
        detail->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
        stack->doPushViewController_animated(detail, false);
        detail->bindData_templateInfo(nullptr, info);
        return detail;
    }

    // Removes the sheets still showing, without animation, so that sheet entries read next belong
    // to the sheet opened after this.
    static void closeSheets()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* sheet = qobject_cast<ZETActionSheet*>(w); sheet && sheet->isShowing())
                sheet->dismissAnimated(false);
    }
};

TEST_F(FriendDetailTest, EachToneKindIsChangedThroughItsPageAndACallToneIsRestored)
{
    const ABContactPtr contact = ContactData::contactsArray().value(1);
    ASSERT_TRUE(contact);
    const TemplateInfoPtr info = LocalRecordManager::getTemplateWithID(-2);
    ASSERT_TRUE(info);
    // The template is tied to a contact before the page opens, so the page starts out bound and
    // doesn't ask for one.
    info->recordID = contact->recordID();
    FriendDetailController* detail = openDetail(info);
    EXPECT_EQ(Global::getSelRecoID(), contact->recordID());
    EXPECT_EQ(detail->lblName->text(), contact->displayName());
    EXPECT_FALSE(detail->phoneListTexts().isEmpty());
    test::renderToPng(detail->view(), QStringLiteral("friend-detail"));

    // The third row goes directly to its own manager page; no sheet comes in between, unlike the
    // other two rows.
    test::tapCenter(detail->btnSets[2]);
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3);
    EXPECT_EQ(hub.crbtManagerOpened, 1);

    // The SMS and call rows open the library through a sheet; a row that
    // follows the phone's default offers no restore.
    struct Row { int tag; int category; };
    int opened = 0;
    // The row tag and the setup category differ: row 1 sets category 2 and row 0 sets category 1.
    // The tag is also the edit state that the page keeps while the library is open.
    for (const Row& row : {Row{1, 2}, Row{0, 1}}) {
        test::tapCenter(detail->btnSets[row.tag]);
        EXPECT_EQ(Global::getCurrentSetupCategory(), row.category);
        EXPECT_TRUE(Global::isEditRingtoneState());
        EXPECT_EQ(detail->editState(), row.tag);
        EXPECT_EQ(steps::sheetEntries(), (QStringList{QStringLiteral("在线铃声"), QStringLiteral("本地铃声"), QStringLiteral("取消")}));
        ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("在线铃声")));
        EXPECT_EQ(hub.libHomeOpened, ++opened);
    }

    // The library sets the call ringtone for the contact and comes back.
    auto track = std::make_shared<TrackInfo>();
    track->trkID = 777;
    track->trkName = QStringLiteral("夏天");
    track->targetFilePath = home->path() + QStringLiteral("/summer.m4r");
    ASSERT_TRUE(plat::DemoDevice::writeTone(track->targetFilePath, 5, 3.0));
    // Plays the part of the library: the ringtone is set directly in the shared set, with the
    // category that belongs to the call row.
    Global::setSetupCategory(1);
    ASSERT_TRUE(RingtoneSet::shared()->doSetRingtone_trk_isUpdate({contact}, track, true));
    // Called by hand to stand for the return from the library; this is where the page notices the
    // change, offers the restart and refreshes its row.
    detail->viewDidAppear(false);
    NormAlertView* restart = steps::topAlert();
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->tag(), FriendDetailController::kTagRestart);
    // Declining the restart must not undo the ringtone, which the next two checks confirm in the
    // record and in the row.
    restart->onBtnCancelClick();
    EXPECT_FALSE(RingtoneSet::shared()->ringRecordWithRecoID(contact->recordID())->isSysDefault);
    EXPECT_EQ(detail->lblRows[0]->text(), RingtoneSet::shared()->ringRecordWithRecoID(contact->recordID())->displayName);

    // Now the row is the contact's own: restore it.
    test::tapCenter(detail->btnSets[0]);
    // This entry was absent from the sheet while the contact followed the default; it appears now
    // that the contact has a ringtone of its own.
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("恢复默认")));
    NormAlertView* restore = steps::topAlert();
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->tag(), FriendDetailController::kTagRestore);
    restore->onBtnDetermineClick();
    EXPECT_TRUE(RingtoneSet::shared()->ringRecordWithRecoID(contact->recordID())->isSysDefault);
}

TEST_F(FriendDetailTest, AnUnboundTemplateAsksForAContactAndCanBeUnboundAgain)
{
    const TemplateInfoPtr info = LocalRecordManager::getTemplateWithID(-3);
    ASSERT_TRUE(info);
    // A record ID of 0 means that the template has no contact.
    info->recordID = 0;
    FriendDetailController* detail = openDetail(info);
    QCoreApplication::processEvents();
    EXPECT_EQ(Global::getSelRecoID(), 0);
    EXPECT_FALSE(detail->btnSets[0]->isEnabled());
    // Nothing was tapped to open this sheet: an unbound template brings it up once the events have
    // been processed, and its tone rows stay disabled until a contact is set.
    EXPECT_EQ(steps::sheetEntries(), (QStringList{QStringLiteral("设定联系人"), QStringLiteral("取消")}));
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设定联系人")));
    ASSERT_TRUE(hub.pickOne) << "the picker opens for one contact";

    const ABContactPtr contact = ContactData::contactsArray().value(2);
    // Answers in place of the picker, through the action that the page handed to the hub.
    hub.pickOne(contact->recordID());
    EXPECT_EQ(info->recordID, contact->recordID());
    EXPECT_EQ(Global::getSelRecoID(), contact->recordID());
    EXPECT_TRUE(detail->btnSets[0]->isEnabled());
    // Reads the stored record ID of template -3 from disk on each call. A missing entry gives
    // -100, so it can't be mistaken for 0, the stored value of an unbound template.
    const auto storedRecordID = [&] {
        const QVariantList list = plat::PropertyList::readFile(Global::getLocalFolder() + QStringLiteral("/mb.plist"))
                                      .toMap().value(QStringLiteral("list")).toList();
        for (const QVariant& t : list)
            if (t.toMap().value(QStringLiteral("tid")).toInt() == -3)
                return t.toMap().value(QStringLiteral("recordID")).toInt();
        return -100;
    };
    EXPECT_EQ(storedRecordID(), contact->recordID());
    // Choosing the same contact again changes nothing.
    hub.pickOne(contact->recordID());
    EXPECT_EQ(info->recordID, contact->recordID());

    // Clears away any sheet left over, so that the entries checked next come from the edit button.
    closeSheets();
    detail->onEditClick();
    EXPECT_TRUE(steps::sheetEntries().contains(QStringLiteral("清除联系人")));
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("清除联系人")));
    NormAlertView* unbind = steps::topAlert();
    ASSERT_NE(unbind, nullptr);
    EXPECT_EQ(unbind->tag(), FriendDetailController::kTagUnbind);
    // Unbinding takes effect on confirming, and must reach the template, the global selection, the
    // file and the row text alike.
    unbind->onBtnDetermineClick();
    EXPECT_EQ(info->recordID, 0);
    EXPECT_EQ(Global::getSelRecoID(), 0);
    EXPECT_EQ(storedRecordID(), 0);
    EXPECT_TRUE(detail->lblRows[0]->text().isEmpty());
}

TEST_F(FriendDetailTest, WithoutACameraTheCameraEntryOnlyTellsSo)
{
    const TemplateInfoPtr info = LocalRecordManager::getTemplateWithID(-1);
    FriendDetailController* detail = openDetail(info);
    // Template -1 has no contact behind it and selects -1, which differs from the 0 of an unbound
    // template.
    EXPECT_EQ(Global::getSelRecoID(), -1);
    EXPECT_FALSE(plat::ImagePicker::isSourceTypeAvailable(plat::ImagePicker::SourceType::Camera));
    detail->onEditClick();
    EXPECT_EQ(steps::sheetEntries(), (QStringList{QStringLiteral("系统头像"), QStringLiteral("手机相册"), QStringLiteral("拍照上传"),
                                           QStringLiteral("取消")}));
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("拍照上传")));
    // The label may not exist until the first message is shown, so the pointer is tested before
    // its text is read.
    EXPECT_TRUE(QTest::qWaitFor([] {
        return PageBase::loadingLabel() && PageBase::loadingLabel()->text() == QStringLiteral("照相功能无法使用");
    }));
}

} // namespace
