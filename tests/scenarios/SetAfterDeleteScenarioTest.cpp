/*
 * Drives the whole program against a test server through the case where a tone is set for one
 * contact while the carrier library is already full. The fixture signs in, fills the library with
 * ten tones through a second client of the same user, and walks the contact picker until the page
 * opens that asks which tone to give up. One test confirms the swap and follows the deletion, the
 * setting and the notify page in the server's log; the other has the deletion refused and checks
 * that no setting follows. start() must run before openFromThePicker(), because that page opens
 * only when the library is full.
 */
#include "tests/server/ServerClient.h"
#include "tests/support/PageSteps.h"

#include "crbt/pages/CRBTSettingAfterDeletedController.h"

#include "contacts/ContactData.h"
#include "core/CMDHelper.h"
#include "core/Global.h"
#include "core/UserInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/pages/NotificationViewController.h"
#include "crbt/pages/UCColorRingRemoteCell.h"
#include "crbt/SetCrbtInfo.h"
#include "navigation/RootViewController.h"
#include "ringtones/pages/ContactHomeController.h"
#include "tests/support/AppScenario.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/ScenarioFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

using test::AppScenario;
using test::waitUntil;

namespace {

class SetAfterDeleteScenario : public test::ScenarioFixture
{
protected:
    // The waits below move the program clock in 100 ms steps as fast as the
    // event loop spins, while each request takes real time: on a loaded
    // machine that alone ran out a request's idle time-out.
    void SetUp() override { CMDHelper::setIdleTimeoutMs(24 * 3600 * 1000); }
    void TearDown() override
    {
        // The base fixture closes down while the long time-out still holds, and the old value
        // comes back after it. The time-out is static, so left as it is it would reach later tests
        // in the same process.
        ScenarioFixture::TearDown();
        CMDHelper::setIdleTimeoutMs(savedIdleTimeoutMs);
    }
    // Read when the fixture is constructed, which is before SetUp() runs, so this is the value
    // from before the change.
    const int savedIdleTimeoutMs = CMDHelper::idleTimeoutMs();

    // The verified user, whose carrier library (ten tones for this carrier)
    // is full; the program signed in with the list fetched.
    void start()
    {
        app.setVerifiedUser();
        ASSERT_TRUE(app.launchSignedIn());
        ASSERT_TRUE(app.waitForNoLoading());

        // This client signs in with the program's own device identifier and push token, so the
        // tones it sets land in the library the program lists.
        test::ServerClient client(app.server());
        client.usercode = Global::getDeviceIdentifier();
        client.login(plat::UserDefaults::value(Global::kPushTokenKey).toString());
        ASSERT_GT(client.uid, 0);
        // Ids 1000 to 1009 make exactly ten tones, the limit that the page's text names.
        for (qint64 ringid = 1000; ringid < 1010; ++ringid)
            ASSERT_EQ(client.setCatalogueTone(ringid).json().value(QStringLiteral("code")).toInt(), 1);
        Global::setSetupCategory(3);
        // The tones were set behind the program's back, so its own list has to be fetched again
        // before isPersonalColorRingFull() can be true.
        CRBTManager::instance()->doGetColorRingList(1);
        ASSERT_TRUE(waitUntil([] { return CRBTManager::instance()->colorRingList().size() == 10; }, 20000));
        ASSERT_TRUE(CRBTManager::instance()->isPersonalColorRingFull());
        ASSERT_TRUE(app.waitForNoLoading());
    }

    // A catalogue tone set for one contact through the picker: the library
    // being full, the set-after-delete page opens.
    CRBTSettingAfterDeletedController* openFromThePicker()
    {
        auto tone = std::make_shared<TrackInfo>();
        // Outside the range 1000 to 1009 that start() sets, so the pending tone is never one of
        // the tones already held.
        tone->trkID = 1011;
        tone->trkName = QStringLiteral("目录铃声");
        tone->sourcetype = 2;
        tone->diystate = 2;
        app.hub()->gotoContactView(tone);
        ContactHomeController* picker = contactPicker();
        if (!picker)
            return nullptr;
        contact = ContactData::contactsArray().value(0);
        steps::tapContact(picker, contact);
        app.tap(picker->btnDone);
        NormAlertView* alert = steps::topAlert();
        EXPECT_NE(alert, nullptr);
        // An ASSERT macro needs a void function, so a helper that returns a pointer records the
        // failure with EXPECT and returns null; the caller's ASSERT_NE then ends the test.
        if (!alert)
            return nullptr;
        app.tap(alert->btnDetermine);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("CRBTSettingAfterDeletedController"), 20000));
        return qobject_cast<CRBTSettingAfterDeletedController*>(app.topPage());
    }

    // A finger taps the row, which expands with its strip; the cell.
    UCColorRingRemoteCell* expandRow(CRBTSettingAfterDeletedController* page, int row)
    {
        app.tapRow(page->baseTableView, row, 12);
        // The cast gives null for a missing row or another kind of cell, and a cell whose strip is
        // still hidden counts as a failure too, so a returned cell can be tapped at once.
        auto* cell = dynamic_cast<UCColorRingRemoteCell*>(page->baseTableView->cellForRowAtIndexPath({0, row}));
        EXPECT_TRUE(cell && !cell->viewFuncFriend->isHidden()) << row;
        return cell && !cell->viewFuncFriend->isHidden() ? cell : nullptr;
    }

    // Filled by openFromThePicker(); the test compares the logged callers and the notify page with
    // this contact's numbers.
    ABContactPtr contact;
};

// Follows one swap in order: 否 first, which must send nothing, then 是, after which the deletion is
// awaited before the setting. The waits compare exact command counts, so a repeated request shows
// up as a wrong number.
TEST_F(SetAfterDeleteScenario, TheChosenToneIsDeletedFirstThenThePendingToneIsSetForTheContact)
{
    start();
    CRBTSettingAfterDeletedController* page = openFromThePicker();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->phase(), 0);
    EXPECT_EQ(page->_listData.size(), 10);
    EXPECT_EQ(page->labelDesc->text(), QStringLiteral("您的铃音库彩铃数量已达到上限10，需从以下列表中选择一首进行替换。"));
    EXPECT_EQ(page->lblTopTitle->text(), QStringLiteral("彩铃替换"));
    test::renderToPng(app.window(), QStringLiteral("scenario-set-after-delete"));
    const int setsBefore = app.commandCount(QStringLiteral("set_user_crbt"));

    // "否" deletes nothing.
    const TrackInfoPtr chosen = page->trackAt(3);
    UCColorRingRemoteCell* cell = expandRow(page, 3);
    ASSERT_NE(cell, nullptr);
    app.tap(cell->btnConfirmChange);
    ASSERT_NE(steps::topAlert(), nullptr);
    EXPECT_EQ(steps::topAlert()->lblMsg->text(), QStringLiteral("确认替换该条彩铃？"));
    app.tap(steps::topAlert()->btnCancel);
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 0);

    // The row stayed expanded after 否, so the same cell's button asks the question a second time.
    app.tap(cell->btnConfirmChange);
    ASSERT_NE(steps::topAlert(), nullptr);
    app.tap(steps::topAlert()->btnDetermine);
    // The operation runs on a worker in slices of the program clock.
    ASSERT_TRUE(waitUntil([&] {
        // The clock is moved inside the condition, so each poll gives the worker another 100 ms of
        // program time until the request is in the log.
        app.advance(100);
        return app.commandCount(QStringLiteral("del_crbt_setting")) == 1;
    }, 30000));
    const QString deletion = app.loggedQueries(QStringLiteral("del_crbt_setting")).value(0);
    EXPECT_TRUE(deletion.contains(QStringLiteral("ringid=%1").arg(chosen->trkID))) << deletion.toStdString();
    EXPECT_TRUE(deletion.contains(QStringLiteral("caller=-2"))) << deletion.toStdString();

    // Then the setting for the contact, once; its result goes on to the notify page.
    ASSERT_TRUE(waitUntil([&] {
        app.advance(100);
        return app.commandCount(QStringLiteral("set_user_crbt")) == setsBefore + 1;
    }, 30000));
    // The phase was 0 when the page opened and is 1 once the setting for the contact has gone out.
    EXPECT_EQ(page->phase(), 1);
    const QString setting = app.loggedQueries(QStringLiteral("set_user_crbt")).last();
    EXPECT_TRUE(setting.contains(QStringLiteral("ringid=1011"))) << setting.toStdString();
    const QString callers = ContactData::getAllPhoneNumberWithContacts({contact}).value(ContactData::kCallerKey).toString();
    EXPECT_TRUE(setting.contains(QStringLiteral("caller=") + callers)) << setting.toStdString();
    ASSERT_TRUE(waitUntil([&] {
        app.advance(100);
        return app.topPage() && app.topPage()->metaObject()->className() == QByteArray("NotificationViewController");
    }, 20000));
    auto* notify = qobject_cast<NotificationViewController*>(app.topPage());
    ASSERT_TRUE(notify && notify->crbtInfo());
    EXPECT_EQ(notify->crbtInfo()->ringid, QStringLiteral("1011"));
    ASSERT_FALSE(notify->crbtInfo()->callerNumbers.isEmpty());
    EXPECT_TRUE(ContactData::getAllPhoneNumbersWithContact(contact).contains(notify->crbtInfo()->callerNumbers.value(0)));
    EXPECT_TRUE(app.waitForNoLoading());
    // Counted again after the notify page is up and loading has ended, to catch a second setting
    // or deletion sent late.
    EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), setsBefore + 1);
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 1);
}

// Makes the deletion fail by removing the chosen tone through another client first, then checks
// that the page leaves with a message and that the pending tone is not set in spite of it.
TEST_F(SetAfterDeleteScenario, AFailedDeletionSetsNothingAndLeavesThePage)
{
    start();
    CRBTSettingAfterDeletedController* page = openFromThePicker();
    ASSERT_NE(page, nullptr);
    // The tone disappears at the carrier meanwhile: the deletion is refused.
    const TrackInfoPtr chosen = page->trackAt(0);
    test::ServerClient client(app.server());
    client.usercode = Global::getDeviceIdentifier();
    client.login(plat::UserDefaults::value(Global::kPushTokenKey).toString());
    // This request is logged like the program's own, so it is the first del_crbt_setting in the
    // count.
    client.command(QStringLiteral("del_crbt_setting"), {{QStringLiteral("ringid"), QString::number(chosen->trkID)},
                                                        {QStringLiteral("caller"), QStringLiteral("-2")},
                                                        {QStringLiteral("issyn"), QStringLiteral("1")}});
    const int setsBefore = app.commandCount(QStringLiteral("set_user_crbt"));
    UCColorRingRemoteCell* cell = expandRow(page, 0);
    ASSERT_NE(cell, nullptr);
    app.tap(cell->btnConfirmChange);
    ASSERT_NE(steps::topAlert(), nullptr);
    app.tap(steps::topAlert()->btnDetermine);
    ASSERT_TRUE(waitUntil([&] {
        app.advance(100);
        // Two deletions: one from the client above and one from the page. Waiting for the page to
        // leave as well makes sure the refusal has been handled before the checks.
        return app.commandCount(QStringLiteral("del_crbt_setting")) == 2 && app.topPage() != page;
    }, 30000));
    ASSERT_NE(steps::topAlert(), nullptr);
    EXPECT_FALSE(steps::topAlert()->lblMsg->text().isEmpty());
    // Still 0: the page never went on to the setting step.
    EXPECT_EQ(page->phase(), 0);
    EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), setsBefore);
}

} // namespace
