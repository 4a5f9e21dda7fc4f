/*
 * Runs the whole program on a prepared demo device and drives the friends tab, the contact picker
 * and the friend detail page by taps. The results are checked outside the widgets too: in the
 * friends list stored on disk, in the server's request log and in the picture folder of its data
 * directory. Two kinds of time are at work: app.advance() moves the program's clock, while
 * QTest::qWaitFor polls in real time for replies and page changes. The fixture launches a fresh
 * program for each test and shuts it down afterwards, because the page registry and the signed-in
 * user are shared by the whole process.
 */
#include "ringtones/pages/ContactHomeController.h"
#include "ringtones/pages/FriendDetailController.h"
#include "ringtones/pages/FriendManagerController.h"
#include "ringtones/pages/InstallDebController.h"
#include "ringtones/pages/ZETFriendItem.h"
#include "ringtones/pages/ZETFriendList.h"
#include "tests/support/PageSteps.h"

#include "contacts/ABContact.h"
#include "contacts/ContactData.h"
#include "crbt/CRBTServiceHooks.h"
#include "ringtones/RingtoneIndex.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/support/AppScenario.h"

#include <QLineEdit>
#include "catalogue/pages/LibHomeController.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "navigation/MainViewController.h"
#include "navigation/PageRegistry.h"
#include "navigation/PictureHomeController.h"
#include "navigation/RootViewController.h"
#include "shell/NormAlertView.h"
#include "shell/PageBase.h"
#include "shell/XRSegmentControl.h"
#include "shell/ZETCellMenu.h"
#include "tests/support/RenderToPng.h"

#include "core/UserInfo.h"
#include "core/UserSPInfo.h"
#include "crbt/SPProc.h"
#include "platform/DemoDevice.h"
#include "platform/ImagePicker.h"
#include "platform/PropertyList.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PhotoAlbumView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QTest>
#include <gtest/gtest.h>

using test::AppScenario;

namespace {

// The whole program on the demo device with the contact pages wired in.
class ContactScenario : public ::testing::Test
{
protected:
    // The hooks and the page factories are in place before the launch, so that pages can be
    // created by name from then on. A failed assertion here skips the test body, but googletest
    // still calls TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(plat::DemoDevice::prepare(RingtoneIndex::shared()->builtInToneFiles()));
        ContactData::installHook();
        CRBTServiceHooks::install();
        PageRegistry::add(QStringLiteral("ContactHomeController"), [](QObject* p) { return new ContactHomeController(p); });
        PageRegistry::add(QStringLiteral("FriendManagerController"), [](QObject* p) { return new FriendManagerController(p); });
        PageRegistry::add(QStringLiteral("FriendDetailController"), [](QObject* p) { return new FriendDetailController(p); });
        PageRegistry::add(QStringLiteral("InstallDebController"), [](QObject* p) { return new InstallDebController(p); });
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        // The push token comes at once and starts the launch's login, which
        // the requests that need a user wait for.
        app.advance(1);
        ASSERT_TRUE(app.waitForNoLoading());
    }

    // The program is shut down by hand because the member app is destroyed only after TearDown,
    // and the registry must not be emptied under a running program. Factories left behind would
    // carry over into the next test of the process.
    void TearDown() override
    {
        app.shutDown();
        PageRegistry::reset();
    }

    // Gives null when the home page holds no FriendManagerController. The grid belongs to the
    // page, so callers only borrow it.
    ZETFriendList* openFriendsTab()
    {
        app.tap(app.home()->btnUserManager);
        auto* friends = qobject_cast<FriendManagerController*>(app.home()->friendManager());
        return friends ? friends->friendList() : nullptr;
    }

    // The fixed entries have negative identifiers, such as -1 for the user's own template and -8
    // for the add-friend entry; a friend added by a test gets a positive one. Gives null when the
    // grid has no such entry.
    static ZETFriendItem* itemWithTid(ZETFriendList* grid, int tid)
    {
        for (ZETFriendItem* item : grid->items())
            if (item->tid == tid)
                return item;
        return nullptr;
    }

    // Reads the file again on each call, so a check covers what was really saved and not what the
    // grid holds in memory. The stored order is kept, which lets a test ask for the last entry.
    // Without a "list" key the result is empty, and an entry without a tid counts as 0.
    QList<int> storedTids() const
    {
        QList<int> tids;
        const QVariantList list = plat::PropertyList::readFile(Global::getLocalFolder() + QStringLiteral("/mb.plist"))
                                      .toMap().value(QStringLiteral("list")).toList();
        for (const QVariant& t : list)
            tids.append(t.toMap().value(QStringLiteral("tid")).toInt());
        return tids;
    }

    // From the friends tab through the picker in add-friend mode.
    ContactHomeController* addFriend(ZETFriendList* grid, const ABContactPtr& contact)
    {
        app.tap(itemWithTid(grid, -8)->viewTap);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("ContactHomeController")));
        auto* picker = qobject_cast<ContactHomeController*>(app.topPage());
        // The contacts load after the page is on top, so nothing can be chosen before isLoading()
        // turns false.
        EXPECT_TRUE(picker && QTest::qWaitFor([&] { return !picker->isLoading(); }, 20000));
        EXPECT_TRUE(picker->isAddFriend());
        EXPECT_FALSE(picker->lblTitle->isHidden());
        steps::tapContact(picker, contact);
        app.tap(picker->btnDone);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
        return picker;
    }

    // The clock runs until the picture is sent and stops once the reply is
    // in (the file is written with the saved notice), so that the notice's
    // two seconds are still ahead however late the request shows in the log.
    bool pictureSent()
    {
        return QTest::qWaitFor([&] {
            if (QFileInfo::exists(FriendDetailController::iconFilePath())
                || app.commandCount(QStringLiteral("set_userinfo")) == 1)
                return true;
            // Each poll that finds nothing moves the clock by 50 ms. The 0.2 s delay before a
            // library picture is re-encoded therefore passes within four polls, and little of the
            // notice's time is used up.
            app.advance(50);
            return false;
        }, 20000);
    }

    // The saved notice leaves after its two seconds, as every notice does.
    void expectSavedNoticeLeavesOnTime()
    {
        // An empty string means that no notice is visible; the label's old text alone would not
        // tell, as it can outlast the notice.
        auto toastShown = [] {
            QCoreApplication::processEvents();
            return PageBase::loadingToast() && PageBase::loadingToast()->isVisible() ? PageBase::loadingLabel()->text()
                                                                                     : QString();
        };
        // Waits in real time without moving the clock, so a slow reply takes nothing from the two
        // seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return toastShown() == QStringLiteral("头像已保存"); }, 20000));
        // The limit is checked from both sides: at 1900 ms the notice must still be up, and 100 ms
        // later, at 2000 ms, it must go without any further advance of the clock.
        app.advance(1900);
        EXPECT_EQ(toastShown(), QStringLiteral("头像已保存"));
        app.advance(100);
        EXPECT_TRUE(QTest::qWaitFor([&] { return toastShown().isEmpty(); }, 5000)) << toastShown().toStdString();
    }

    AppScenario app;
};

TEST_F(ContactScenario, AFriendAddedFromThePickerIsDeletedWithTheGridAndAddedAgain)
{
    ZETFriendList* grid = openFriendsTab();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->items().size(), 8);
    test::renderToPng(app.window(), QStringLiteral("scenario-friends-tab"));

    // value() gives a null pointer when there are fewer than four contacts, which the next
    // assertion turns into a plain failure.
    const ABContactPtr contact = ContactData::contactsArray().value(3);
    ASSERT_TRUE(contact);
    addFriend(grid, contact);
    auto* detail = qobject_cast<FriendDetailController*>(app.topPage());
    ASSERT_TRUE(detail->templateInfo());
    EXPECT_EQ(detail->templateInfo()->recordID, contact->recordID());
    // Copied now, since the detail page is left before the identifier is used to find and delete
    // the entry.
    const int tid = detail->templateInfo()->tid;
    EXPECT_GT(tid, 0);
    QList<int> tids = storedTids();
    for (int fixed = -1; fixed >= -8; --fixed)
        EXPECT_TRUE(tids.contains(fixed)) << fixed;
    EXPECT_TRUE(tids.contains(tid));
    EXPECT_EQ(tids.last(), -8) << "the add-friend entry stays last";

    // The detail page took the picker's place; back once to the tab.
    app.tap(detail->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    ASSERT_EQ(grid->items().size(), 9);

    // Held for a second: the delete mode and the home page's done button.
    ZETFriendItem* added = itemWithTid(grid, tid);
    ASSERT_NE(added, nullptr);
    // Raw mouse events are used because the button has to stay down while the clock runs. The
    // press lasts 50 + 1000 = 1050 ms, just over the second that a hold takes.
    QWindow* w = app.window()->windowHandle();
    const QPoint p = test::windowPoint(added->viewTap, QPointF(30, 30));
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    app.advance(50);
    app.advance(1000);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
    ASSERT_TRUE(grid->isDeleteMode());
    EXPECT_TRUE(app.home()->btnDone->isVisible());
    app.tap(added->btnDel);
    // The count must fall from 9 back to 8 and isDeleting() must clear as well, so that the done
    // button is not tapped while the deletion is still going on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->items().size() == 8 && !grid->isDeleting(); }));
    EXPECT_FALSE(storedTids().contains(tid));
    app.tap(app.home()->btnDone);
    EXPECT_FALSE(grid->isDeleteMode());

    // The same contact becomes a friend again.
    addFriend(grid, contact);
    // The second round opened a new detail page, so the pointer from the first must not be used
    // any more.
    detail = qobject_cast<FriendDetailController*>(app.topPage());
    ASSERT_TRUE(detail->templateInfo());
    EXPECT_EQ(detail->templateInfo()->recordID, contact->recordID());
    tids = storedTids();
    // Eight fixed entries and one friend make 9. A deleted entry left in the file would give 10,
    // and a friend stored twice would fail the count below.
    EXPECT_EQ(tids.size(), 9);
    EXPECT_EQ(tids.count(detail->templateInfo()->tid), 1);
}

TEST_F(ContactScenario, TheOwnPictureGoesToTheServerAsTheJpegItIs)
{
    app.advance(40000);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("login")));
    // The login showing in the log does not prove that the program has taken in the reply, so the
    // uid is waited for too.
    ASSERT_TRUE(QTest::qWaitFor([] { return Global::getUserInfo() && !Global::getUserInfo()->uid().isEmpty(); }, 20000));
    // The photo library offers a PNG; what is sent is its JPEG.
    QImage picture(200, 200, QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 200));
    // The file has to be in the folder before the album opens and lists it.
    const QString mine = plat::ImagePicker::picturesFolder() + QStringLiteral("/mine.png");
    ASSERT_TRUE(picture.save(mine, "PNG"));
    ZETFriendList* grid = openFriendsTab();
    app.tap(itemWithTid(grid, -1)->viewTap);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
    auto* detail = qobject_cast<FriendDetailController*>(app.topPage());
    app.tap(detail->btnEdit);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("手机相册")));
    auto* album = app.window()->findChild<plat::PhotoAlbumView*>();
    ASSERT_NE(album, nullptr);
    // The folder may hold other pictures, so the cell is found by the file's path; cells() is
    // indexed in the same order as files(). A missing file gives -1, which the next check catches
    // before the cell is fetched.
    const int index = int(album->files().indexOf(QFileInfo(mine).absoluteFilePath()));
    ASSERT_GE(index, 0);
    app.tap(album->cells().at(index));
    // The picture is re-encoded 0.2 s after the picker closed.
    ASSERT_TRUE(pictureSent());
    // When no line matches, value(0) is an empty string, so the checks below fail with a message
    // and do not read past the list.
    const QString line = app.requestLog().filter(QStringLiteral("set_userinfo")).value(0);
    EXPECT_TRUE(line.contains(QStringLiteral("picformat=jpg"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("headtype=21"))) << line.toStdString();

    ASSERT_TRUE(QTest::qWaitFor([] { return QFileInfo::exists(FriendDetailController::iconFilePath()); }, 20000));
    expectSavedNoticeLeavesOnTime();
    const QStringList heads = QDir(app.server().dataDir() + QStringLiteral("/heads")).entryList(QDir::Files);
    ASSERT_EQ(heads.size(), 1);
    EXPECT_TRUE(heads.first().endsWith(QStringLiteral(".jpg")));
    QFile head(app.server().dataDir() + QStringLiteral("/heads/") + heads.first());
    ASSERT_TRUE(head.open(QIODevice::ReadOnly));
    // A JPEG file starts with the bytes FF D8, a PNG with 89 50. The check fails if the PNG was
    // sent unchanged and only labelled as jpg.
    EXPECT_TRUE(head.read(2) == QByteArray("\xFF\xD8")) << "JPEG bytes";
    EXPECT_TRUE(detail->btnEdit->isEnabled());
}

TEST_F(ContactScenario, ABuiltInPictureChosenForTheOwnTemplateIsSentAsJpeg)
{
    // SetUp does not register this page, so it is added here, before the sheet entry that opens it
    // is tapped.
    PageRegistry::add(QStringLiteral("PictureHomeController"), [](QObject* p) { return new PictureHomeController(p); });
    app.advance(40000);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("login")));
    ZETFriendList* grid = openFriendsTab();
    app.tap(itemWithTid(grid, -1)->viewTap);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
    auto* detail = qobject_cast<FriendDetailController*>(app.topPage());
    app.tap(detail->btnEdit);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("系统头像")));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PictureHomeController")));
    auto* pictures = qobject_cast<PictureHomeController*>(app.topPage());
    QList<plat::Button*> items;
    // Only buttons inside the scrolling body count as pictures; the search leaves out the page's
    // other buttons, such as Back.
    for (plat::Button* b : pictures->_scrollBody->findChildren<plat::Button*>())
        items.append(b);
    ASSERT_FALSE(items.isEmpty());
    app.tap(items.first());
    ASSERT_TRUE(pictureSent());
    EXPECT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
    const QString line = app.requestLog().filter(QStringLiteral("set_userinfo")).value(0);
    EXPECT_TRUE(line.contains(QStringLiteral("picformat=jpg"))) << "the bytes sent are JPEG";
    ASSERT_TRUE(QTest::qWaitFor([] { return QFileInfo::exists(FriendDetailController::iconFilePath()); }, 20000));
    expectSavedNoticeLeavesOnTime();
}

TEST_F(ContactScenario, ChosenCallersOfARingBackToneReachTheCarrier)
{
    app.advance(40000);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("login")));
    ASSERT_TRUE(QTest::qWaitFor([] { return Global::getUserInfo() && !Global::getUserInfo()->uid().isEmpty(); }, 20000));
    // A verified number with the carrier's ring-back tone service open.
    const auto user = Global::getUserInfo();
    // Fills in the carrier details directly instead of fetching them, so that the setting is not
    // turned down for want of a service or a free place. SPProc gets the same object last, once
    // its fields are complete.
    auto sp = std::make_shared<UserSPInfo>();
    sp->setSpcode(0);
    sp->setAreacode(QStringLiteral("010"));
    sp->setCrbtmax(10);
    sp->setOnsetcrbtmax(10);
    sp->setSetnummax(10);
    sp->setDiymax(10);
    sp->setIsonline(1);
    sp->setIsdiy(1);
    sp->setIsonlinetodiy(1);
    user->setSpinfo(sp);
    user->setIstruemobile(1);
    user->setIscrbt(true);
    user->setIsdiy(true);
    SPProc::changeSPWithSPInfo(sp);

    // Category 3 is the ring-back tone one and is set before the picker opens; isSetContactCRBT()
    // below confirms that the picker came up in that mode.
    Global::setSetupCategory(3);
    auto tone = std::make_shared<TrackInfo>();
    tone->trkID = 1009;
    tone->trkName = QStringLiteral("目录铃声");
    tone->sourcetype = 2;
    app.hub()->gotoContactView(tone);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ContactHomeController")));
    auto* picker = qobject_cast<ContactHomeController*>(app.topPage());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->isLoading(); }, 20000));
    EXPECT_TRUE(picker->isSetContactCRBT());

    // The order matters: curSelContact() is compared as a list, so the contacts are tapped in the
    // order in which they stand here.
    const QList<ABContactPtr> chosen{ContactData::contactsArray().value(0), ContactData::contactsArray().value(4)};
    for (const ABContactPtr& c : chosen)
        steps::tapContact(picker, c);
    ASSERT_EQ(picker->curSelContact(), chosen);
    app.tap(picker->btnDone);
    NormAlertView* alert = steps::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), 3);
    EXPECT_EQ(alert->lblMsg->text(), QStringLiteral("是否将'目录铃声'设置为所选联系人的彩铃?"));
    app.tap(alert->btnDetermine);

    // The clock moves 100 ms with each poll, so steps of the program that wait on a timer go on.
    // If the request never comes, the failure shows the text of the alert that may be blocking it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        app.advance(100);
        return app.commandCount(QStringLiteral("set_user_crbt")) == 1;
    }, 30000)) << (steps::topAlert() ? steps::topAlert()->lblMsg->text().toStdString() : std::string("no alert"));
    // The expected numbers and names come from the program's own helper, so the test checks that
    // they reach the request whole and does not repeat how they are joined.
    const QVariantMap callers = ContactData::getAllPhoneNumberWithContacts(chosen);
    // Plus signs stand for spaces and must be replaced before the percent decoding. "%2B86+10"
    // becomes "%2B86 10" and then "+86 10"; in the other order the real plus would be lost too.
    const QString line = QUrl::fromPercentEncoding(
        app.requestLog().filter(QStringLiteral("set_user_crbt")).value(0).toUtf8().replace('+', ' '));
    EXPECT_TRUE(line.contains(QStringLiteral("caller=") + callers.value(ContactData::kCallerKey).toString()))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("callername=") + callers.value(ContactData::kCallerNameKey).toString()))
        << line.toStdString();
}

TEST_F(ContactScenario, AfterAFriendsPageTheDefaultRingBackToneQuestionNamesNoContact)
{
    ASSERT_TRUE(QTest::qWaitFor([] { return Global::isLogined(); }, 20000));
    ZETFriendList* grid = openFriendsTab();
    ASSERT_NE(grid, nullptr);
    const ABContactPtr contact = ContactData::contactsArray().value(2);
    addFriend(grid, contact);
    // The friend's page must have left a contact selected, otherwise the question at the end would
    // name none for a trivial reason.
    ASSERT_NE(Global::getSelRecoID(), -1);
    auto* detail = qobject_cast<FriendDetailController*>(app.topPage());
    app.tap(detail->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));

    // Back on the library, the ring-back tone segment: a tone's menu.
    MainViewController* home = app.home();
    app.tap(home->btnChimLorup);
    XRSegmentControl* bar = home->segmentedControl();
    // A sixth of the width is the middle of the first of three equal segments: on a bar 300 wide,
    // x = 50. The category checked next shows that the right segment was hit.
    app.tapAt(bar, QPointF(bar->width() / 6.0, bar->height() / 2.0));
    ASSERT_EQ(Global::getCurrentSetupCategory(), 3);
    LibHomeController* library = home->libraryHome();
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->_listData.size() > 2; }, 20000));
    ASSERT_TRUE(app.waitForNoLoading());
    plat::TableView* table = library->baseTableView;
    // The first row, below the top panel.
    const QRectF row = table->rectForRowAtIndexPath({0, 0});
    // The row's rectangle is in content coordinates and the tap in the table's own, so the scroll
    // offset is subtracted: a centre at 100 with an offset of -40 is tapped at 140.
    app.tapAt(table, QPointF(150, (row.center() - table->contentOffset()).y()));
    ASSERT_NE(library->cellMenu(), nullptr);
    plat::Button* setDefault = nullptr;
    // The menu may hold hidden buttons, so a button must be visible as well as carry the title.
    for (plat::Button* b : library->cellMenu()->findChildren<plat::Button*>())
        if (b->isVisible() && b->title() == QStringLiteral("设为默认彩铃"))
            setDefault = b;
    ASSERT_NE(setDefault, nullptr);
    app.tap(setDefault);
    NormAlertView* alert = steps::topAlert();
    ASSERT_NE(alert, nullptr);
    // The whole text is compared, so a contact's name anywhere in the question would fail the
    // test.
    EXPECT_EQ(alert->lblMsg->text(),
              QStringLiteral("是否将'%1'设置为您的默认彩铃?").arg(library->_curSelTrk->trkName));
}

} // namespace
