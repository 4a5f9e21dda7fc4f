/*
 * Follows a tone from the ring list's menu to the point where it is set, mailed or refused. A menu
 * press opens a confirmation, and agreeing to it leads through the download to the installation,
 * then to a restart prompt or back to a friend's page. The setup category, the edit flag, the
 * chosen contact and the last result live in Global, so tests set them before the step that reads
 * them. Effects are checked outside the pages as well: in the ringtone index, the preferences, the
 * address book, the recorded outside actions and the request log.
 */
#include "catalogue/pages/RingListController.h"
#include "contacts/ABContact.h"
#include "contacts/ContactData.h"
#include "core/UserInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTSetting.h"
#include "crbt/SetCrbtInfo.h"
#include "platform/DemoDevice.h"
#include "platform/Outside.h"
#include "platform/Paths.h"
#include "platform/SqlDatabase.h"
#include "platform/ui/Button.h"
#include "ringtones/RingtonesManager.h"
#include "shell/IRootPage.h"
#include "shell/NormAlertView.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/Dialogs.h"
#include "tests/support/SystemRingtones.h"

#include <QFile>
#include <QPointer>

using test::alertSays;
using test::indexedGuid;
using test::preference;
using test::topAlert;

namespace {

// The categories used throughout are 1 for the call tone, 2 for the message tone and 3 for the
// ring back tone, as the confirmation texts show.
class SetAs : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(plat::DemoDevice::prepare({}));
        // The manager and the Global values outlive a single test, so each test starts by clearing
        // them. A record ID of -1 means that no contact is chosen.
        RingtonesManager::resetForTesting();
        Global::setEditRingtoneState(false);
        Global::setSelRecoID(-1);
        Global::setRingtoneSetState(0);
    }
    void TearDown() override
    {
        // A result left here would be reported by the next list that comes into view, possibly in
        // another test.
        Global::setRingtoneSetState(0);
        CatalogueFixture::TearDown();
    }

    // The ring list of a column, loaded with no loading notice left, for the
    // current setup category.
    RingListController* open(qint64 partid = 2)
    {
        // The login check below is an EXPECT because a fatal assertion can stand only in a
        // function that returns void.
        RingListController* list = openRingList(partid, [] { return PageBase::loadingCount() == 0; });
        // The actions need the user logged in.
        EXPECT_TRUE(waitFor([] { return Global::isLogined(); }));
        return list;
    }

    // Picks a row and presses a button of its menu.
    static void pressMenu(RingListController* list, int row, const QString& title)
    {
        tapRow(list->baseTableView, row);
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_NE(list->cellMenu(), nullptr);
        // The menu's callback is called with the button's title, so the title must match the menu
        // text exactly.
        list->CallbackOnClickWithButtonTitle_title(list->cellMenu(), title);
        // Runs what the press has queued before the caller looks for an alert.
        QCoreApplication::processEvents();
    }
};

// A hub that knows only the friend detail page the edit started from.
class FriendHub : public IRootPage
{
public:
    plat::ViewController* getFriendDetail() override { return detail; }
    // The pointer turns null when the page is destroyed, so the hub cannot hand out a page that
    // was popped and deleted.
    QPointer<plat::ViewController> detail;
};

TEST_F(SetAs, ChangingAFriendsToneSetsItAndReturnsToTheFriendWithTheState)
{
    struct Case
    {
        int category;
        int friendRow; // in the address book; -1 the user's own, -2 a contact no longer there
        int state;
    };
    // States 1 and 3 stand for a call tone and a message tone that were set. The last case ends in
    // 2, a failure, because its contact does not exist.
    const QList<Case> cases{{1, 2, 1}, {2, 2, 3}, {1, -1, 1}, {2, -1, 3}, {1, -2, 2}};
    FriendHub hub;
    IRootPage::set_root(&hub);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("category %1 friend %2").arg(c.category).arg(c.friendRow).toStdString());
        RingtonesManager::resetForTesting();
        int recordID = -1;
        // For the user's own tone recordID stays -1, the same value that means no contact is
        // chosen. 99999 only has to be an ID that the address book does not hold.
        if (c.friendRow >= 0)
            recordID = ContactData::contactsArray().value(c.friendRow)->recordID();
        else if (c.friendRow == -2)
            recordID = 99999;
        // The friend's page, then the catalogue opened from it to change a tone.
        auto* detail = new PageBase;
        // The detail page goes below the list, so the stack has a page to return to once the tone
        // is set.
        stack->doPushViewController_animated(detail, false);
        hub.detail = detail;
        // All four values are in place before the list opens, because they make it a list that
        // changes a tone for this target.
        Global::setSetupCategory(c.category);
        Global::setEditRingtoneState(true);
        Global::setSelRecoID(recordID);
        Global::setRingtoneSetState(0);
        RingListController* list = open(c.category == 1 ? 2 : 6);
        pressMenu(list, 1, QStringLiteral("确认更换"));
        // Kept here because the list has left the stack by the time the track's name is needed
        // again.
        const TrackInfoPtr track = list->_curSelTrk;
        NormAlertView* confirm = topAlert();
        ASSERT_NE(confirm, nullptr);
        // A missing contact still counts as a chosen one: the text depends on the ID being other
        // than -1, not on finding the contact.
        EXPECT_TRUE(alertSays(SetAsActions::confirmationText(c.category, recordID != -1, track->trkName)));
        test::tapCenter(confirm->btnDetermine);

        // The tone downloads, is set, and the stack goes back to the friend.
        ASSERT_TRUE(waitFor([&] { return stack->currentController() == detail; }, 30000));
        // The result is still set at this point, because reporting and clearing it is left to the
        // friend's page.
        EXPECT_EQ(Global::getRingtoneSetState(), c.state);
        EXPECT_EQ(topAlert(), nullptr) << "the friend's page reports it";
        const QString guid = indexedGuid(track->trkName);
        const QString key = c.category == 1 ? RingtonesManager::kRingtonePrefKey : RingtonesManager::kSmsPrefKey;
        if (c.friendRow >= 0) {
            // The friend's own row; the device's default stays.
            QList<QVariantMap> rows;
            auto db = plat::SqlDatabase::open(plat::Paths::addressBookDatabase(), plat::SqlDatabase::Mode::ReadOnly);
            ASSERT_TRUE(db);
            // The identifier is -1 for a call tone and -2 for a message tone. The first two cases
            // use the same friend, so without it the second could find the row written by the
            // first.
            ASSERT_TRUE(db->exec(QStringLiteral("SELECT value FROM ABMultiValue WHERE record_id = ? AND property = 16"
                                                " AND identifier = ?"),
                                 {recordID, c.category == 1 ? -1 : -2}, &rows));
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.first().value("value").toString(), "itunes:" + guid);
            EXPECT_NE(preference(key), "itunes:" + guid);
        } else if (c.friendRow == -1) {
            EXPECT_EQ(preference(key), "itunes:" + guid);
            // The user's own tone is also counted on the server, under a different point for each
            // category.
            const QString point = c.category == 1 ? "point=202" : "point=212";
            EXPECT_TRUE(waitFor([&] { return !requestsFor("record_point_upload").filter(point).isEmpty(); }));
        }
        // Takes the detail page off again, so the next case starts from the same stack.
        stack->doPopViewControllerAnimated(false);
    }
    // The hub is a local object, so the root must stop pointing to it before the test returns.
    IRootPage::set_root(nullptr);
    Global::setEditRingtoneState(false);
    Global::setSelRecoID(-1);
}

TEST_F(SetAs, SendingByMailExportsTheToneAndHandsItToTheMailComposer)
{
    RingListController* list = open();
    // The tap only selects the row; the mail action then works on the selected track.
    tapRow(list->baseTableView, 1);
    const TrackInfoPtr track = list->_curSelTrk;
    ASSERT_TRUE(track);
    // Old records are removed first, so that a mail found later can only come from this test.
    QFile::remove(plat::Outside::recordFile());
    list->onSelSendEmail();
    NormAlertView* confirm = topAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->tag(), SetAsActions::kTagSendEmail);
    EXPECT_TRUE(alertSays(QStringLiteral("将发送邮件，是否继续？")));
    test::tapCenter(confirm->btnDetermine);

    // The file is fetched first, then cut and attached.
    QVariantMap mail;
    ASSERT_TRUE(waitFor([&] {
        // The records hold every kind of outside action, so the wait looks for one of the kind
        // "mail" and keeps its fields for the checks below.
        for (const QVariant& r : plat::Outside::records())
            if (r.toMap().value("kind").toString() == "mail")
                mail = r.toMap();
        return !mail.isEmpty();
    }, 30000));
    // Mailing goes through the normal download, so the track counts as downloaded afterwards.
    EXPECT_TRUE(DownList::instance()->isDownload(track));
    EXPECT_TRUE(mail.value("subject").toString().startsWith(track->trkName + "("));
    EXPECT_EQ(mail.value("attachmentName").toString(), track->trkName + ".m4r");
    EXPECT_GT(mail.value("attachmentSize").toInt(), 0);
    EXPECT_TRUE(mail.value("body").toString().startsWith(QStringLiteral("设置铃声步骤：")));
    // The action waiting for the download must be used up, or a later download could start it
    // again.
    EXPECT_FALSE(list->hasActionAfterDownload());
}

TEST_F(SetAs, ConfirmationTextsNameTheTrackAndTheTarget)
{
    struct Case
    {
        int category;
        bool chosen;
        QString text;
    };
    // The %1 in these texts is part of the track's name and not a place to fill. Putting the name
    // in first and another value after it would overwrite it. Category 4 has no text and gives an
    // empty string.
    const QList<Case> cases{
        {1, false, QStringLiteral("是否将'歌%1'设置为您的默认来电铃声?")},
        {2, false, QStringLiteral("是否将'歌%1'设置为您的默认短信铃声?")},
        {3, false, QStringLiteral("是否将'歌%1'设置为您的默认彩铃?")},
        {1, true, QStringLiteral("是否将'歌%1'设置为联系人来电铃声?")},
        {2, true, QStringLiteral("是否将'歌%1'设置为联系人短信铃声?")},
        {3, true, QStringLiteral("是否将'歌%1'设置为联系人彩铃?")},
        {4, false, QString()},
    };
    // A name holding a place marker stays as it is.
    for (const Case& c : cases)
        EXPECT_EQ(SetAsActions::confirmationText(c.category, c.chosen, QStringLiteral("歌%1")), c.text)
            << c.category << c.chosen;
}

TEST_F(SetAs, DefaultDeviceToneIsInstalledAfterYesAndOffersTheRestart)
{
    struct Case
    {
        int category;
        QString menu;
        QString key;
        QString setPoint;
        QString installPoint;
        // Chooses the answer to the restart prompt: true presses the yes button, false the cancel
        // button. The prompt itself appears in both cases.
        bool restart;
    };
    // Each category has its own preference key and its own pair of points, so entries logged for
    // the first case cannot satisfy the second.
    const QList<Case> cases{
        {1, QStringLiteral("设为电话铃声"), RingtonesManager::kRingtonePrefKey, "200", "202", true},
        {2, QStringLiteral("设为短信铃声"), RingtonesManager::kSmsPrefKey, "210", "212", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        Global::setSetupCategory(c.category);
        RingListController* list = open(c.category == 1 ? 2 : 6);
        pressMenu(list, 1, c.menu);
        const TrackInfoPtr track = list->_curSelTrk;
        ASSERT_TRUE(track);
        NormAlertView* confirm = topAlert();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->tag(), SetAsActions::kTagDefault);
        EXPECT_TRUE(alertSays(SetAsActions::confirmationText(c.category, false, track->trkName)));
        // The file name is built from the track's ID with no contact given, which is the name of a
        // default tone.
        const QString file = plat::Paths::safeChild(plat::Paths::ringtoneFolder(),
                                                    RingtonesManager::newRingFileName_recordID(qint32(track->trkID), {}));
        EXPECT_FALSE(QFile::exists(file)); // nothing before "是"
        test::renderToPng(window.get(), QStringLiteral("set-as-confirm-%1").arg(c.category));

        test::tapCenter(confirm->btnDetermine);
        // The tag is compared because another alert, such as the confirmation, may be on top while
        // the download runs.
        ASSERT_TRUE(waitFor([&] {
            NormAlertView* a = topAlert();
            return a && a->tag() == SetAsActions::kTagRestart;
        }, 30000));
        EXPECT_TRUE(alertSays(SetAsActions::kRestartMessage));
        test::renderToPng(window.get(), QStringLiteral("set-as-restart-prompt-%1").arg(c.category));
        EXPECT_TRUE(DownList::instance()->isDownload(track));
        ASSERT_TRUE(QFile::exists(file));

        // The index names the file; the preference points at its GUID.
        const QString guid = indexedGuid(track->trkName);
        ASSERT_FALSE(guid.isEmpty());
        EXPECT_EQ(preference(c.key), "itunes:" + guid);
        EXPECT_TRUE(waitFor([&] {
            const QStringList points = requestsFor("record_point_upload");
            // The step runs again once the file is there, and counts again.
            return !points.filter("point=" + c.setPoint).isEmpty() && points.filter("point=" + c.installPoint).size() == 1;
        }));

        // The restart is only recorded; "否" leaves nothing behind.
        QFile::remove(plat::Outside::recordFile());
        NormAlertView* restart = topAlert();
        test::tapCenter(c.restart ? restart->btnDetermine : restart->btnCancel);
        QCoreApplication::processEvents();
        bool recorded = false;
        for (const QVariant& r : plat::Outside::records())
            recorded = recorded || r.toMap().value("kind").toString() == "restartHomeScreen";
        EXPECT_EQ(recorded, c.restart);
        // The list has offered the restart itself, so no result may remain for another page to
        // report again.
        EXPECT_EQ(Global::getRingtoneSetState(), 0);
        stack->doPopViewControllerAnimated(false);
    }
}

TEST_F(SetAs, AListThatGoesOutOfSightStopsTheRingBackToneSettingItStarted)
{
    Global::setSetupCategory(3);
    RingListController* list = open(9);
    // The setting is started through the manager directly, so no menu, confirmation or list reply
    // has to come first.
    const auto setting = CRBTManager::instance()->doSetCRBT(
        SetCrbtInfo::fromTrack_contacts(PageBaseAlert::trackOf(list->_listData.value(0)), {}, false));
    // The manager must know the operation under this key, or the check after the push would pass
    // without anything having been removed.
    ASSERT_EQ(CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting), setting);

    // Any page pushed on top takes the list out of sight; an empty controller is enough.
    stack->doPushViewController_animated(new plat::ViewController, false);
    // The cancellation is checked before events are processed, so it has to happen during the push
    // itself.
    EXPECT_EQ(setting->state(), CRBTOperation::StateCancelled);
    EXPECT_FALSE(CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting));
    QCoreApplication::processEvents();
    // Queued work has run by now, and a cancelled setting must not bring up a dialog.
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
}

TEST_F(SetAs, NoOnTheConfirmationSetsNothing)
{
    RingListController* list = open();
    pressMenu(list, 0, QStringLiteral("设为电话铃声"));
    NormAlertView* confirm = topAlert();
    ASSERT_NE(confirm, nullptr);
    test::tapCenter(confirm->btnCancel);
    plat::Clock::setManual(true);
    // Gives a step that was put off by a timer the chance to run, so the checks below do not pass
    // merely because they come too early.
    plat::Clock::advance(2000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->hasActionAfterDownload());
    EXPECT_FALSE(QFile::exists(plat::Paths::ringtoneIndexFile()));
    // The tap's preview looks the address up too; a download asks with type 3.
    const QString ringid = QStringLiteral("ringid=%1").arg(list->_curSelTrk->trkID);
    // Both arguments must be in the same request to count as a download of this track; the
    // preview's request for the same ringid is allowed.
    for (const QString& request : requestsFor("get_fileurllist"))
        EXPECT_FALSE(hasArgs(request, {ringid, QStringLiteral("type=3")})) << request.toStdString();
}

TEST_F(SetAs, ContactRingBackToneWhereTheProvinceHasNoneSendsNothing)
{
    Global::setSetupCategory(3);
    RingListController* list = open(9);
    auto user = Global::getUserInfo();
    ASSERT_TRUE(user);
    // This pair of values makes the user one whose province offers no ring back tones for
    // contacts.
    user->setIstruemobile(1);
    auto sp = std::make_shared<UserSPInfo>();
    sp->setIsothercrbt(0);
    user->setSpinfo(sp);
    // Counted after the list has opened, so the requests made by opening it are left out of the
    // check.
    const int before = server->requestLog().size();
    pressMenu(list, 0, QStringLiteral("联系人彩铃"));
    EXPECT_TRUE(alertSays(QStringLiteral("您所在的省份暂不支持联系人彩铃设置")));
    QCoreApplication::processEvents();
    for (const QString& line : server->requestLog().mid(before)) {
        EXPECT_FALSE(line.contains("get_crbt_list")) << line.toStdString();
        EXPECT_FALSE(line.contains("set_user_crbt")) << line.toStdString();
    }
}

TEST_F(SetAs, AListComingIntoViewReportsTheSettingLeftBehind)
{
    struct Case
    {
        int state;
        bool restartPrompt;
        bool failureToast;
    };
    // The odd states are successes and lead to the restart prompt, the even ones are failures and
    // lead to the message. 0 means there is nothing to report.
    const QList<Case> cases{{1, true, false}, {3, true, false}, {2, false, true}, {4, false, true}, {0, false, false}};
    RingListController* list = open();
    plat::Clock::setManual(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Global::setRingtoneSetState(c.state);
        // Called directly, so one list can come into view once for each case without being pushed
        // again.
        list->viewDidAppear(false);
        // The state is cleared as soon as the list appears, before anything is shown, so the same
        // result cannot be reported twice.
        EXPECT_EQ(Global::getRingtoneSetState(), 0);
        // The report is delayed; the alert may come only after the clock has moved by
        // kReportDelayMs.
        EXPECT_EQ(topAlert(), nullptr);
        plat::Clock::advance(SetAsActions::kReportDelayMs);
        QCoreApplication::processEvents();
        NormAlertView* alert = topAlert();
        EXPECT_EQ(alert && alert->tag() == SetAsActions::kTagRestart, c.restartPrompt);
        // A package install (jailbroken phone) tells by an alert, the others by a toast.
        const bool told = Global::isDebVersion()
                              ? alertSays(SetAsActions::kSetFailed)
                              : PageBase::loadingLabel() && PageBase::loadingToast()->isVisible()
                                    && PageBase::loadingLabel()->text() == SetAsActions::kSetFailed;
        EXPECT_EQ(told, c.failureToast);
        if (alert)
            alert->dismissAnimated(false);
        // Removes the message before the next case. Otherwise the case with state 0 could still
        // see the one shown for state 4 and take it for its own.
        PageBase::forceHiddeLoad();
        plat::Clock::advance(1000);
    }
}

TEST_F(SetAs, ARingBackToneWaitsForAFreshListAndIsNeverDownloaded)
{
    // The first round is for a user with the ring back service, the second for one without it.
    for (bool service : {true, false}) {
        SCOPED_TRACE(service);
        Global::setSetupCategory(3);
        RingListController* list = open(9);
        auto user = Global::getUserInfo();
        ASSERT_TRUE(user);
        // Set after the list has opened and before the menu is pressed, so the action meets this
        // value.
        user->setIscrbt(service);
        // Opening the page may have asked for the list already, so only a rise above this count
        // shows a fresh request.
        const int listsBefore = requestsFor("get_crbt_list").size();
        pressMenu(list, 1, QStringLiteral("设为默认彩铃"));
        const TrackInfoPtr track = list->_curSelTrk;
        NormAlertView* confirm = topAlert();
        ASSERT_NE(confirm, nullptr);
        EXPECT_TRUE(alertSays(SetAsActions::confirmationText(3, false, track->trkName)));
        test::tapCenter(confirm->btnDetermine);
        QCoreApplication::processEvents();
        if (service) {
            // The setting waits for the list and runs once it came.
            ASSERT_TRUE(waitFor([&] { return requestsFor("get_crbt_list").size() > listsBefore; }));
            // The pending callback is emptied once the list has come and the setting has been
            // started from it.
            EXPECT_TRUE(waitFor([&] { return !list->_actionColorListCallback; }));
        } else {
            // Without the service nothing is left waiting and no list is asked for.
            EXPECT_FALSE(list->_actionColorListCallback);
            EXPECT_EQ(requestsFor("get_crbt_list").size(), listsBefore);
        }
        // Unlike the other two kinds, a ring back tone neither queues an action behind a download
        // nor fetches the file, in both rounds.
        EXPECT_FALSE(list->hasActionAfterDownload());
        EXPECT_FALSE(DownList::instance()->isDownload(track));
        // Dialogs left open by this round would be on top of the next round's confirmation or be
        // taken for it.
        for (VJDialog* d : VJDialog::dialogStack())
            d->dismissAnimated(false);
        stack->doPopViewControllerAnimated(false);
    }
}

} // namespace
