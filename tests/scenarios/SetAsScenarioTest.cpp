/*
 * Plays the set-as flows end to end, from a tap in a tone list to what is left behind on the
 * device, in the stores on disk and in the server's request log. Device tones are downloaded,
 * installed and followed by a restart prompt, while ring-back tones go to the carrier without a
 * download and end on the page that tells the callers. The fixture's helpers each carry the
 * program to a known page, so a test calls start() first and then chains them; stores and settings
 * that the launch should find are written before start(). The last tests delete from the local
 * library and check which files, index entries and preferences survive.
 */
#include "tests/support/PageSteps.h"

#include "account/pages/CheckTelController.h"
#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/LocalDownListController.h"
#include "catalogue/pages/LocalLibHomeController.h"
#include "catalogue/pages/LocalRecListController.h"
#include "catalogue/pages/RingListController.h"
#include "catalogue/pages/SearchHomeController.h"
#include "catalogue/pages/SetAsActions.h"
#include "contacts/ContactData.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/setUtil.h"
#include "core/UserInfo.h"
#include "crbt/pages/NotificationViewController.h"
#include "crbt/SetCrbtInfo.h"
#include "navigation/MainViewController.h"
#include "navigation/RootViewController.h"
#include "platform/DemoDevice.h"
#include "playback/DownList.h"
#include "playback/PlayUtil.h"
#include "ringtones/pages/ContactHomeController.h"
#include "ringtones/pages/FriendDetailController.h"
#include "ringtones/pages/FriendManagerController.h"
#include "ringtones/pages/ZETFriendItem.h"
#include "ringtones/pages/ZETFriendList.h"
#include "ringtones/RingtonesManager.h"
#include "shell/NormAlertView.h"
#include "shell/PageBase.h"
#include "shell/UITextFieldEx.h"
#include "tests/scenarios/CategoryPageSteps.h"
#include "tests/support/AppScenario.h"
#include "tests/support/CellMenus.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/ScenarioFixture.h"
#include "tests/support/SystemRingtones.h"
#include "tests/support/TestSupport.h"

#include "platform/Outside.h"
#include "platform/Paths.h"
#include "platform/SqlDatabase.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using test::alertSays;
using test::AppScenario;
using test::indexedGuid;
using test::plist;
using test::preference;
using test::waitUntil;

namespace {

// Where an installed tone lies in the ringtone folder. The name is built by the program's own
// naming function from the track id and the record id; the catalogue tones in these tests have no
// record id and use the default.
QString installedFile(const TrackInfoPtr& track, const QString& recordId = {})
{
    return plat::Paths::safeChild(plat::Paths::ringtoneFolder(),
                                  RingtonesManager::newRingFileName_recordID(qint32(track->trkID), recordId));
}

// The records a local store file holds.
QVariantList storedRecords(const QString& file)
{
    // Reads the file itself and not the program's memory, so a check through here proves that the
    // change was saved. A store without a list gives an empty result.
    return plist(Global::getLocalFolder() + u'/' + file).value(QStringLiteral("list")).toList();
}

// The track ids the downloads store on disk holds.
QList<qint64> storedDownloads()
{
    QList<qint64> ids;
    for (const QVariant& item : storedRecords(LocalRecordManager::kDownFile))
        ids << item.toMap().value(QStringLiteral("objid")).toLongLong();
    return ids;
}

// The point codes reported so far, in log order and with repeats kept. The code is the text after
// "point=", which is six characters long, up to the next "&": "point=202&x=1" gives "202". Queries
// without a point are skipped.
QStringList points(AppScenario& app)
{
    QStringList codes;
    for (const QString& query : app.loggedQueries(QStringLiteral("record_point_upload"))) {
        const qsizetype at = query.indexOf(QStringLiteral("point="));
        if (at >= 0)
            codes << query.mid(at + 6).section(QLatin1Char('&'), 0, 0);
    }
    return codes;
}

// Null both when no alert shows and when the top one has another tag, so a single check covers
// presence and identity.
NormAlertView* alertWithTag(int tag)
{
    NormAlertView* alert = steps::topAlert();
    return alert && alert->tag() == tag ? alert : nullptr;
}


// The restart is only written to a record file, so a test can tap 是 and look for the entry. The
// file keeps its entries until a test removes it.
bool restartRecorded()
{
    return !AppScenario::outsideRecords(QStringLiteral("restartHomeScreen")).isEmpty();
}

class SetAsScenario : public test::ScenarioFixture
{
protected:
    // The whole program on a fresh home, signed in; with verified, as the
    // server's user with a verified number.
    void start(bool verified = false)
    {
        // The user has to be set before the launch, because signing in is part of launching.
        if (verified)
            app.setVerifiedUser();
        ASSERT_TRUE(app.launchSignedIn());
        ASSERT_TRUE(app.waitForNoLoading());
    }

    // The home page's own library on a segment, its newest tones loaded.
    LibHomeController* openHomeLibrary(Segment segment)
    {
        selectSegment(segment);
        LibHomeController* library = app.home()->libraryHome();
        // Rows alone are not enough: the request for the newest tones must have ended too, or the
        // rows could still be replaced under the test.
        EXPECT_TRUE(waitUntil([&] { return firstToneRow(library) >= 0 && !library->_cmdGetTop; }, 20000));
        EXPECT_TRUE(app.waitForNoLoading());
        return library;
    }

    // The set-as flow for the device's own call ringtone or SMS tone, from
    // the home page up to the restart prompt; the tone set.
    TrackInfoPtr setDeviceTone(Segment segment, const QString& menuTitle)
    {
        // Runs the flow on the first tone of the segment's list and stops with the restart prompt
        // open, so the caller must answer that prompt before it does anything else. Returns null
        // when the list, the menu action or the question did not come.
        RingListController* list = openRingList(segment);
        if (!list)
            return nullptr;
        const TrackInfoPtr track = pressMenu(list, firstToneRow(list), menuTitle);
        NormAlertView* confirm = alertWithTag(SetAsActions::kTagDefault);
        EXPECT_NE(confirm, nullptr);
        if (!track || !confirm)
            return nullptr;
        // The expected text is built from the current setup category, so this also checks that
        // choosing the segment switched that category.
        EXPECT_TRUE(alertSays(SetAsActions::confirmationText(Global::getCurrentSetupCategory(), false, track->trkName)));
        EXPECT_FALSE(QFile::exists(installedFile(track))) << "nothing is installed before 是";
        test::renderToPng(app.window(), QStringLiteral("scenario-set-as-confirm-%1").arg(int(segment)));
        app.tap(confirm->btnDetermine);
        // The tone downloads first, then installs.
        EXPECT_TRUE(actedAfterDownload(list, track));
        EXPECT_NE(alertWithTag(SetAsActions::kTagRestart), nullptr)
            << (steps::topAlert() ? steps::topAlert()->lblMsg->text().toStdString() : std::string("no alert"));
        return track;
    }

    // "联系人铃声" on the page's first tone: the tone downloads, then the
    // contact picker opens; the tone, none when the action did not run.
    TrackInfoPtr contactToneOnFirstRow(PageBaseAlert* page)
    {
        const TrackInfoPtr track = pressMenu(page, firstToneRow(page), QStringLiteral("联系人铃声"));
        if (!track)
            return nullptr;
        // A track whose action never ran is no use to the caller, which would go on to wait for a
        // contact picker that does not open.
        if (!actedAfterDownload(page, track)) {
            ADD_FAILURE() << "the action waiting for the download did not run";
            return nullptr;
        }
        return track;
    }

    LocalLibHomeController* openLocalLibrary()
    {
        // The settings page's entry "本地铃声库管理" makes this call (that
        // page is not built yet).
        app.hub()->gotoLocalHomeView();
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("LocalLibHomeController")));
        return qobject_cast<LocalLibHomeController*>(app.topPage());
    }

    // The home library's search field: the text typed as the input method
    // gives it, then the return key; the search page with its results.
    SearchHomeController* searchFor(LibHomeController* library, const QString& text)
    {
        // The tap opens the search view and the field then takes the focus; only after that is
        // text sent to its editor.
        app.tap(library->txtSearch);
        EXPECT_TRUE(library->isShowSearchView());
        library->txtSearch->becomeFirstResponder();
        // Key clicks send single keys, which cannot spell text such as 夏日, so the words arrive as
        // one input-method commit. The return key that starts the search is a real key click.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(library->txtSearch->editor(), &typed);
        QTest::keyClick(library->txtSearch->editor(), Qt::Key_Return);
        SearchHomeController* search = library->_searchHome;
        // Waits for the search request to end and for a tone row to be there, so a search without
        // results runs into the time-out and fails here.
        EXPECT_TRUE(waitUntil([&] { return !search->_cmdSearch && firstToneRow(search) >= 0; }, 20000));
        EXPECT_TRUE(app.waitForNoLoading());
        return search;
    }

    // The friends tab, the user's own page ("我"), and back.
    void visitOwnFriendPage()
    {
        // Stops here if the page did not open; otherwise the cast on the next line would give null
        // and be dereferenced.
        ASSERT_NO_FATAL_FAILURE(steps::openOwnFriendPage(app));
        app.tap(qobject_cast<FriendDetailController*>(app.topPage())->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    }

    // Back on the library tab, its rows shown.
    LibHomeController* backOnLibraryTab()
    {
        app.tap(app.home()->btnChimLorup);
        LibHomeController* library = app.home()->libraryHome();
        EXPECT_TRUE(waitUntil([&] { return firstToneRow(library) >= 0 && !library->_cmdGetTop; }, 20000));
        EXPECT_TRUE(app.waitForNoLoading());
        return library;
    }

    // After "是" on the default ring-back tone question: the carrier takes
    // the tone (requests logged from `before` on) and the page that tells
    // the callers opens, once.
    void expectDefaultRingBackToneSet(const TrackInfoPtr& track, int before)
    {
        // Looks only at commands from `before` on, so a setting made earlier in the test cannot
        // satisfy the wait.
        ASSERT_TRUE(waitUntil([&] { return app.commands().mid(before).contains(QStringLiteral("set_user_crbt")); }))
            << app.commands().mid(before).join(u' ').toStdString();
        // Kept from this moment on: its size is compared with the count after the two-second wait
        // below, and the two differ if the tone is sent again.
        const QStringList sets = app.loggedQueries(QStringLiteral("set_user_crbt"));
        EXPECT_TRUE(sets.last().contains(QStringLiteral("ringid=%1").arg(track->trkID))) << sets.last().toStdString();
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 20000))
            << (steps::topAlert() ? steps::topAlert()->lblMsg->text().toStdString() : std::string("no alert"));
        auto* notify = qobject_cast<NotificationViewController*>(app.topPage());
        ASSERT_TRUE(notify && notify->crbtInfo());
        EXPECT_EQ(notify->crbtInfo()->ringid, QString::number(track->trkID));
        EXPECT_TRUE(notify->crbtInfo()->isDefault);
        // Leaves time for a second page or a second request to turn up before they are counted.
        app.advance(2000);
        EXPECT_TRUE(app.waitForNoLoading());
        int told = 0;
        // Walks the whole stack, since a doubled page would lie under the top one. Each page of
        // that class adds one, so two copies would give 2.
        for (plat::ViewController* page : app.hub()->allControllers())
            told += qobject_cast<NotificationViewController*>(page) != nullptr;
        EXPECT_EQ(told, 1) << "one page tells the callers";
        EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), int(sets.size()));
    }

    // Finds a track by its id, because the list may hold another object for the same tone. Menu
    // rows share the list with the tones and are passed over. Gives -1 when the track is not
    // listed, which the deletion test relies on.
    static int rowOf(PageBaseAlert* list, const TrackInfoPtr& track)
    {
        for (int i = 0; i < list->_listData.size(); ++i)
            if (const TrackInfoPtr t = list->trackAt(i); t && !t->isMenu && t->trkID == track->trkID)
                return i;
        return -1;
    }
};

// ---------------------------------------------------------------- default device tones

TEST_F(SetAsScenario, ACategoryToneBecomesTheDefaultCallRingtoneOrSmsTone)
{
    // One device setting: where its tones are listed, the menu entry that sets it, the preference
    // it must write, and the two point codes that must be reported.
    struct Case
    {
        Segment segment;
        QString menu;
        QString key;
        QString setPoint;
        QString installPoint;
    };
    const QList<Case> cases{
        {CallTone, QStringLiteral("设为电话铃声"), RingtonesManager::kRingtonePrefKey, QStringLiteral("200"),
         QStringLiteral("202")},
        {SmsTone, QStringLiteral("设为短信铃声"), RingtonesManager::kSmsPrefKey, QStringLiteral("210"),
         QStringLiteral("212")},
    };
    start();
    // Both settings run in one program session, so each round has to leave the program back on the
    // menu page with no prompt open and no restart on record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu.toStdString());
        const TrackInfoPtr track = setDeviceTone(c.segment, c.menu);
        ASSERT_TRUE(track);
        EXPECT_TRUE(alertSays(SetAsActions::kRestartMessage));
        test::renderToPng(app.window(), QStringLiteral("scenario-restart-prompt-%1").arg(int(c.segment)));

        // The tone's file in the ringtone folder, its index entry, the preference.
        const QFileInfo installed(installedFile(track));
        EXPECT_TRUE(installed.exists() && installed.size() > 0) << installed.filePath().toStdString();
        // The name leads to the guid in the ringtone index, and the preference must be that guid
        // behind "itunes:". An empty guid ends the test here, since the comparison would then
        // prove nothing.
        const QString guid = indexedGuid(track->trkName);
        ASSERT_FALSE(guid.isEmpty());
        EXPECT_EQ(preference(c.key), QStringLiteral("itunes:") + guid);
        // The download is kept: its file and its record on disk.
        EXPECT_TRUE(QFile::exists(DownList::instance()->getTrackPath(track)));
        EXPECT_TRUE(storedDownloads().contains(track->trkID));
        // The reports reach the server in their own time, so they are waited for and not read
        // once.
        EXPECT_TRUE(waitUntil([&] {
            const QStringList codes = points(app);
            return codes.contains(c.setPoint) && codes.contains(c.installPoint);
        }));

        // "是" restarts the home screen: recorded, never run.
        EXPECT_FALSE(restartRecorded());
        app.tap(alertWithTag(SetAsActions::kTagRestart)->btnDetermine);
        EXPECT_TRUE(restartRecorded());
        // Clears the record so that the next round's check for no restart before 是 starts from
        // nothing.
        QFile::remove(plat::Outside::recordFile());
        EXPECT_EQ(Global::getRingtoneSetState(), 0);

        app.tap(qobject_cast<RingListController*>(app.topPage())->btnBack);
        ASSERT_TRUE(waitUntil([&] { return app.topPage() == app.hub()->getMenuController(); }));
    }
    // Each setting kept its own key.
    EXPECT_NE(preference(RingtonesManager::kRingtonePrefKey), preference(RingtonesManager::kSmsPrefKey));
}

// ---------------------------------------------------------------- contacts

TEST_F(SetAsScenario, ATwoContactCallRingtoneIsWrittenAndReportedWhenTheListComesBack)
{
    // Sets a call ringtone for two contacts at once and checks three things: the order in which
    // pages and report appear, the rows written to the address book, and that the device's default
    // ringtone stays as it was.
    start();
    RingListController* list = openRingList(CallTone);
    ASSERT_NE(list, nullptr);
    const TrackInfoPtr track = contactToneOnFirstRow(list);
    ASSERT_TRUE(track);
    ContactHomeController* picker = contactPicker();
    ASSERT_NE(picker, nullptr);
    // value() gives a null pointer when the address book has fewer contacts, and the next line
    // turns that into a clear failure.
    const QList<ABContactPtr> chosen{ContactData::contactsArray().value(1), ContactData::contactsArray().value(5)};
    ASSERT_TRUE(chosen[0] && chosen[1]);
    for (const ABContactPtr& c : chosen)
        steps::tapContact(picker, c);
    app.tap(picker->btnDone);
    NormAlertView* confirm = alertWithTag(1);
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(alertSays(QStringLiteral("是否将'%1'设置为所选联系人的来电铃声?").arg(track->trkName)));
    app.tap(confirm->btnDetermine);

    // Every page above the home page leaves; the report follows half a
    // second after it shows.
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    // Only the home page is left on the stack, so the list and the picker have both gone.
    EXPECT_EQ(app.hub()->allControllers().size(), 1);
    // Checked before the clock is moved: the report must not be there yet. After kReportDelayMs it
    // must be.
    EXPECT_EQ(alertWithTag(SetAsActions::kTagRestart), nullptr);
    app.advance(SetAsActions::kReportDelayMs);
    ASSERT_NE(alertWithTag(SetAsActions::kTagRestart), nullptr);
    EXPECT_EQ(Global::getRingtoneSetState(), 0);

    // Both contacts' rows in the address book name the installed tone.
    const QString guid = indexedGuid(track->trkName);
    ASSERT_FALSE(guid.isEmpty());
    EXPECT_TRUE(QFile::exists(installedFile(track)));
    QString error;
    // Opened read-only, so looking at the rows cannot change the address book.
    auto db = plat::SqlDatabase::open(plat::Paths::addressBookDatabase(), plat::SqlDatabase::Mode::ReadOnly, &error);
    ASSERT_TRUE(db) << error.toStdString();
    for (const ABContactPtr& c : chosen) {
        QList<QVariantMap> rows;
        ASSERT_TRUE(db->exec(QStringLiteral("SELECT value FROM ABMultiValue WHERE record_id = ? AND property = 16"
                                            " AND identifier = -1"),
                             {c->recordID()}, &rows));
        // Exactly one row: none would mean the tone was not written, and two would mean an older
        // entry was left beside it.
        ASSERT_EQ(rows.size(), 1) << c->displayName().toStdString();
        EXPECT_EQ(rows.first().value(QStringLiteral("value")).toString(), QStringLiteral("itunes:") + guid);
    }
    // The device's own default is left alone.
    EXPECT_NE(preference(RingtonesManager::kRingtonePrefKey), QStringLiteral("itunes:") + guid);
}

// ---------------------------------------------------------------- ring-back tones

TEST_F(SetAsScenario, TheDefaultRingBackToneGoesToTheCarrierAfterAFreshListAndIsNotDownloaded)
{
    // Songs are not cached ahead (a setting): any download would be the flow's.
    setUtil::setAutoCacheSong(false);
    // Done before start() so that the launch already finds the setting; otherwise a tone cached in
    // the background could be taken for a download by this flow.
    plat::UserDefaults::synchronize();
    start(true);
    RingListController* list = openRingList(RingBack);
    ASSERT_NE(list, nullptr);
    // The log's size before the action marks where its requests begin. The same number is used as
    // an offset into commands(), so the two lists have to run in step.
    const int before = app.requestLog().size();
    const TrackInfoPtr track = pressMenu(list, firstToneRow(list), QStringLiteral("设为默认彩铃"));
    ASSERT_TRUE(track);
    NormAlertView* confirm = alertWithTag(SetAsActions::kTagDefault);
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(alertSays(SetAsActions::confirmationText(3, false, track->trkName)));
    app.tap(confirm->btnDetermine);

    ASSERT_TRUE(app.waitForCommand(QStringLiteral("set_user_crbt")));
    // The result: a fresh list once the carrier took it, and the page tells.
    ASSERT_TRUE(waitUntil([&] {
        // Waits for a list request that comes after the setting. indexOf() gives -1 when there is
        // none, which is not greater than `set`, so the wait goes on. The list fetched before the
        // setting does not count, as the search starts at `set`.
        const QStringList after = app.commands().mid(before);
        const qsizetype set = after.indexOf(QStringLiteral("set_user_crbt"));
        return set >= 0 && after.indexOf(QStringLiteral("get_crbt_list"), set) > set;
    }));
    const QStringList after = app.commands().mid(before);
    const qsizetype set = after.indexOf(QStringLiteral("set_user_crbt"));
    EXPECT_GE(after.indexOf(QStringLiteral("get_crbt_list")), 0);
    // The order matters as well as the presence: with the commands get_crbt_list, set_user_crbt,
    // get_crbt_list the first index is 0 and `set` is 1, which passes.
    EXPECT_LT(after.indexOf(QStringLiteral("get_crbt_list")), set) << "the list is refreshed before the setting";
    const QString line = app.loggedQueries(QStringLiteral("set_user_crbt")).value(0);
    EXPECT_TRUE(line.contains(QStringLiteral("ringid=%1").arg(track->trkID))) << line.toStdString();
    // Taken by the carrier: the list hands the setting to the page that tells
    // the callers, and the screen is free.
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 20000))
        << (steps::topAlert() ? steps::topAlert()->lblMsg->text().toStdString() : std::string("no alert"));
    auto* notify = qobject_cast<NotificationViewController*>(app.topPage());
    ASSERT_TRUE(notify && notify->crbtInfo());
    EXPECT_EQ(notify->crbtInfo()->ringid, QString::number(track->trkID));
    EXPECT_TRUE(notify->crbtInfo()->isDefault);
    EXPECT_TRUE(app.waitForNoLoading());
    EXPECT_TRUE(waitUntil([] { return !PageBase::lockOverlay() || !PageBase::lockOverlay()->isVisible(); }));
    EXPECT_EQ(steps::topAlert(), nullptr);
    test::renderToPng(app.window(), QStringLiteral("scenario-ring-back-tone-result"));

    // Nothing was downloaded or installed.
    EXPECT_FALSE(list->hasActionAfterDownload());
    // The dot after the id ends the match, so a request for tone 10010 is not taken for one for
    // tone 1001.
    EXPECT_TRUE(app.loggedQueries(QStringLiteral("/audio/%1.").arg(track->trkID)).isEmpty());
    EXPECT_FALSE(DownList::instance()->isDownload(track));
    EXPECT_FALSE(QFile::exists(DownList::instance()->getTrackPath(track)));
    EXPECT_FALSE(storedDownloads().contains(track->trkID));
    // The flow is checked at each place a download would leave a trace: the server's log, the
    // download list, the file, the store on disk and the ringtone index.
    EXPECT_TRUE(indexedGuid(track->trkName).isEmpty());
}

// The same setting made from the home page's own library, where the row menu belongs to a page
// inside the menu page and not to a list opened over it.
TEST_F(SetAsScenario, OnTheHomePageTheDemoUserSetsTheDefaultRingBackTone)
{
    // As scripts/run's demo user: verified number, the service open.
    start(true);
    LibHomeController* library = openHomeLibrary(RingBack);
    ASSERT_NE(library, nullptr);
    const TrackInfoPtr track = pressMenu(library, firstToneRow(library), QStringLiteral("设为默认彩铃"));
    ASSERT_TRUE(track);
    NormAlertView* confirm = alertWithTag(SetAsActions::kTagDefault);
    ASSERT_NE(confirm, nullptr);
    app.tap(confirm->btnDetermine);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("set_user_crbt")))
        << app.commands().join(u' ').toStdString();
    EXPECT_TRUE(app.loggedQueries(QStringLiteral("set_user_crbt")).value(0).contains(QStringLiteral("ringid=%1").arg(track->trkID)));
    // The flow goes on to the page that tells the callers.
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 20000))
        << (steps::topAlert() ? steps::topAlert()->lblMsg->text().toStdString() : std::string("no alert"));
    auto* notify = qobject_cast<NotificationViewController*>(app.topPage());
    ASSERT_TRUE(notify && notify->crbtInfo());
    EXPECT_EQ(notify->crbtInfo()->ringid, QString::number(track->trkID));
    test::renderToPng(app.window(), QStringLiteral("scenario-home-default-ring-back-tone"));
    // Gives late work two seconds of program time, then makes sure that no loading indicator is
    // left hanging.
    app.advance(2000);
    ASSERT_TRUE(app.waitForNoLoading());
}

// Takes the tone from search results. The name is checked for the search word first, so the tone
// set is known to come from the results and not from the newest tones behind them.
TEST_F(SetAsScenario, FromTheHomeSearchResultsTheDemoUserSetsTheDefaultRingBackTone)
{
    start(true);
    LibHomeController* library = openHomeLibrary(RingBack);
    ASSERT_NE(library, nullptr);
    SearchHomeController* search = searchFor(library, QStringLiteral("夏日"));
    ASSERT_GE(firstToneRow(search), 0);
    const int before = app.requestLog().size();
    const TrackInfoPtr track = pressMenu(search, firstToneRow(search), QStringLiteral("设为默认彩铃"));
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->trkName.contains(QStringLiteral("夏日")));
    NormAlertView* confirm = alertWithTag(SetAsActions::kTagDefault);
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(alertSays(SetAsActions::confirmationText(3, false, track->trkName)));
    app.tap(confirm->btnDetermine);
    expectDefaultRingBackToneSet(track, before);
    test::renderToPng(app.window(), QStringLiteral("scenario-search-default-ring-back-tone"));
}

// The friend page is visited first, and the library must still act for the signed-in user
// afterwards. The checks at the end make sure that the tone went to the carrier and was not
// downloaded as a device tone would be.
TEST_F(SetAsScenario, AfterTheOwnFriendPageTheLibrarySetsTheUsersDefaultRingBackTone)
{
    start(true);
    visitOwnFriendPage();
    // The segment still shows the ring-back tones.
    LibHomeController* library = backOnLibraryTab();
    ASSERT_EQ(app.home()->getIndexOfSegment(), 0);
    const int before = app.requestLog().size();
    const TrackInfoPtr track = pressMenu(library, firstToneRow(library), QStringLiteral("设为默认彩铃"));
    ASSERT_TRUE(track);
    NormAlertView* confirm = alertWithTag(SetAsActions::kTagDefault);
    ASSERT_NE(confirm, nullptr);
    // The text for category 3 is asked for outright, so a category left behind by the friend page
    // would show up here as different wording.
    EXPECT_EQ(confirm->lblMsg->text(), SetAsActions::confirmationText(3, false, track->trkName));
    app.tap(confirm->btnDetermine);
    expectDefaultRingBackToneSet(track, before);
    EXPECT_FALSE(points(app).contains(QStringLiteral("-99"))) << points(app).join(u' ').toStdString();
    EXPECT_TRUE(app.loggedQueries(QStringLiteral("/audio/%1.").arg(track->trkID)).isEmpty()) << "nothing downloaded";
}

// Goes through each detour with each segment, six rounds in all, and checks that the menu a row
// opens afterwards has the titles of the segment on screen and not those of another one.
TEST_F(SetAsScenario, BackOnTheLibraryTabARowsMenuMatchesTheSegmentShown)
{
    start();
    // The name is used only in the failure trace; `go` leaves the library tab and must end where
    // the tab button can be tapped.
    struct Detour
    {
        const char* name;
        std::function<void()> go;
    };
    const QList<Detour> detours{
        {"DIY", [&] { app.tap(app.home()->btnDIY); }},
        {"friend page", [&] { visitOwnFriendPage(); }},
    };
    const QList<std::pair<Segment, QStringList>> segments{
        {CallTone, {QStringLiteral("设为电话铃声"), QStringLiteral("联系人铃声"), QStringLiteral("DIY铃声制作")}},
        {SmsTone, {QStringLiteral("设为短信铃声"), QStringLiteral("联系人短信铃声")}},
        {RingBack, {QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"), QStringLiteral("DIY彩铃制作")}},
    };
    for (const Detour& detour : detours) {
        for (const auto& [segment, titles] : segments) {
            SCOPED_TRACE(testing::Message() << detour.name << " " << int(segment));
            // Selects the segment anew each round, since the round before left another one
            // showing.
            openHomeLibrary(segment);
            detour.go();
            LibHomeController* library = backOnLibraryTab();
            ASSERT_EQ(app.home()->getIndexOfSegment(), int(segment));
            const int row = firstToneRow(library);
            app.tapRow(library->baseTableView, row);
            EXPECT_EQ(test::cellMenuTitles(library), titles);
            // The open menu and the sound started by the row tap are ended here, so that the next
            // round begins with plain rows and silence.
            library->doRemoveCellMenu();
            PlayUtil::stop();
        }
    }
}

// Goes through the picker twice: 完成 with no contact chosen must give a toast and no question, and
// after one contact is ticked it must ask and then close each page above the home page.
TEST_F(SetAsScenario, AContactToneSetFromTheHomePageAsksForAChoiceAndEndsOnTheHomePage)
{
    start();
    LibHomeController* library = openHomeLibrary(CallTone);
    ASSERT_NE(library, nullptr);
    const TrackInfoPtr track = contactToneOnFirstRow(library);
    ASSERT_TRUE(track);
    ContactHomeController* picker = contactPicker();
    ASSERT_NE(picker, nullptr);

    // Done with nothing chosen says so.
    app.tap(picker->btnDone);
    // The hint is a toast and not an alert, so it is looked for in PageBase while it is visible.
    ASSERT_TRUE(waitUntil([] { return PageBase::loadingToast() && PageBase::loadingToast()->isVisible(); }));
    EXPECT_EQ(PageBase::loadingLabel()->text(), QStringLiteral("您尚未勾选!"));
    EXPECT_EQ(steps::topAlert(), nullptr);

    steps::tapContact(picker, ContactData::contactsArray().value(1));
    app.tap(picker->btnDone);
    NormAlertView* confirm = alertWithTag(1);
    ASSERT_NE(confirm, nullptr);
    app.tap(confirm->btnDetermine);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    EXPECT_EQ(app.hub()->allControllers().size(), 1) << "every page above the bottom one leaves";
}

// Ticks contacts until one is refused, reads the limit out of the alert, and checks from the
// chosen contacts that the refusal came neither too early nor too late. No limit is written into
// the test.
TEST_F(SetAsScenario, TooManyNumbersForTheCarrierStopTheContactRingBackToneWithTheAlert)
{
    start(true);
    RingListController* list = openRingList(RingBack);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pressMenu(list, firstToneRow(list), QStringLiteral("联系人彩铃")));
    // The picker opens once a fresh ring-back tone list came.
    ContactHomeController* picker = contactPicker();
    ASSERT_NE(picker, nullptr);
    const int before = app.requestLog().size();

    // Contacts are picked until their numbers pass the carrier's limit.
    const QString full = QStringLiteral("您所选的联系人号码数量已达上限%1，请重新选择。");
    ABContactPtr refused;
    // Contacts are taken in address book order, and the first one that brings up an alert is the
    // refused one. If the book ran out first, the check after the loop fails.
    for (const ABContactPtr& c : ContactData::contactsArray()) {
        steps::tapContact(picker, c);
        if (steps::topAlert()) {
            refused = c;
            break;
        }
    }
    ASSERT_TRUE(refused) << "the limit was never reached";
    QString said;
    for (plat::Label* label : steps::topAlert()->findChildren<plat::Label*>())
        if (label->text().startsWith(QStringLiteral("您所选的联系人号码数量已达上限")))
            said = label->text();
    ASSERT_FALSE(said.isEmpty());
    // The fixed opening of the sentence is 15 characters long, so the number starts at index 15
    // and ends at the comma: "上限20，请" gives 20. Putting it back into the template then checks the
    // rest of the sentence.
    const int limit = said.mid(15).section(QStringLiteral("，"), 0, 0).toInt();
    EXPECT_EQ(said, full.arg(limit));
    test::renderToPng(app.window(), QStringLiteral("scenario-contacts-full"));
    EXPECT_FALSE(picker->curSelContact().contains(refused));
    // The limit counts numbers and not contacts. With a limit of 20 and 19 numbers chosen, a
    // contact with two numbers is refused, because 19 is within the limit and 21 is past it.
    int numbers = 0;
    for (const ABContactPtr& c : picker->curSelContact())
        numbers += int(c->phoneArray().size());
    EXPECT_LE(numbers, limit);
    EXPECT_GT(numbers + int(refused->phoneArray().size()), limit);
    steps::topAlert()->dismissAnimated(false);
    for (const QString& line : app.requestLog().mid(before))
        EXPECT_FALSE(line.contains(QStringLiteral("set_user_crbt"))) << line.toStdString();
}

// The action is held back by the number check, the number is verified with the code from the
// server's outbox, and the action must then carry on by itself, once. Each step waits for the one
// before: code sent, signed in again, check page gone, user details loaded.
TEST_F(SetAsScenario, AnUnverifiedNumberIsVerifiedAndTheRingBackToneActionResumesOnce)
{
    start();
    // The case depends on this: with a verified number the check page would not open.
    ASSERT_NE(Global::getUserInfo()->istruemobile(), 1);

    RingListController* list = openRingList(RingBack);
    ASSERT_NE(list, nullptr);
    const int before = app.requestLog().size();
    const TrackInfoPtr track = pressMenu(list, firstToneRow(list), QStringLiteral("联系人彩铃"));
    ASSERT_TRUE(track);
    // The number check opens; no contact picker, no setting.
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CheckTelController")));
    auto* check = qobject_cast<CheckTelController*>(app.topPage());
    ASSERT_NE(check, nullptr);
    for (const QString& line : app.requestLog().mid(before)) {
        EXPECT_FALSE(line.contains(QStringLiteral("set_user_crbt"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("get_crbt_list"))) << line.toStdString();
    }
    // The action must not be parked as waiting for a download, and nothing may be downloading,
    // since it is the number that holds it back.
    EXPECT_FALSE(list->hasActionAfterDownload());
    EXPECT_EQ(DownList::instance()->getCurrentItem(), nullptr);

    // The number is verified with the code from the SMS.
    const QString mobile = QStringLiteral("13800138011");
    check->txtPhone->setText(mobile);
    app.tap(check->btnGetCode);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("send_vcode")));
    ASSERT_TRUE(waitUntil([&] { return check->codeSent(); }, 20000));
    QFile outbox(app.server().dataDir() + QStringLiteral("/sms-outbox.jsonl"));
    ASSERT_TRUE(outbox.open(QIODevice::ReadOnly));
    // The code is the six characters that follow "验证码是" in the outbox. The size check after it
    // catches an empty outbox or a text that is cut short.
    const QString code = QString::fromUtf8(outbox.readAll()).section(QStringLiteral("验证码是"), 1, 1).left(6);
    ASSERT_EQ(code.size(), 6);
    check->txtCode->setText(code);
    // The launch has signed in already, so the wait is for one login more than the count so far.
    const int logins = app.commandCount(QStringLiteral("login"));
    app.tap(check->btnOk);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("login"), logins + 1));
    ASSERT_TRUE(waitUntil([&] { return !app.hub()->isControllerExist(QStringLiteral("CheckTelController")); }, 20000));
    ASSERT_TRUE(waitUntil([] { return Global::getUserInfo()->spinfo() != nullptr; }, 20000));
    EXPECT_EQ(Global::getUserInfo()->istruemobile(), 1);

    // Half a second later the action runs again and passes the number
    // check: the carrier's next step follows, the service-opening wizard for
    // this user who has no ring-back tone function yet. It comes once.
    auto resumed = [&] {
        int steps = 0;
        for (plat::ViewController* page : app.hub()->allControllers()) {
            const QLatin1String name(page->metaObject()->className());
            steps += name == QLatin1String("PaymentController") || name == QLatin1String("ContactHomeController");
        }
        return steps;
    };
    // Before the clock moves nothing may have resumed yet, which shows that the half second is
    // really waited for.
    EXPECT_EQ(resumed(), 0);
    app.advance(500);
    ASSERT_TRUE(waitUntil([&] { return resumed() > 0; }, 20000));
    // Five more seconds of program time and a turn of the event loop, so that a second resumption
    // would have happened before the count.
    app.advance(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(resumed(), 1) << "the action resumed once";
    EXPECT_FALSE(app.hub()->isControllerExist(QStringLiteral("CheckTelController")));
    // The preview the number check paused ends before the program does (a
    // paused stream left to the exit is destroyed after its registry).
    PlayUtil::stop();
}

// ---------------------------------------------------------------- local library

TEST_F(SetAsScenario, DeletingInstalledDownloadsAsksAndOnlyYesTouchesTheSystemCopy)
{
    start();
    const TrackInfoPtr call = setDeviceTone(CallTone, QStringLiteral("设为电话铃声"));
    ASSERT_TRUE(call);
    // The restart prompt is turned down, as it would otherwise cover the pages that follow.
    app.tap(alertWithTag(SetAsActions::kTagRestart)->btnCancel);
    app.tap(qobject_cast<RingListController*>(app.topPage())->btnBack);
    ASSERT_TRUE(waitUntil([&] { return app.topPage() == app.hub()->getMenuController(); }));
    const TrackInfoPtr sms = setDeviceTone(SmsTone, QStringLiteral("设为短信铃声"));
    ASSERT_TRUE(sms);
    app.tap(alertWithTag(SetAsActions::kTagRestart)->btnCancel);
    // Kept to compare with at the end. Both must name an installed tone now, or a later difference
    // would mean nothing.
    const QString callPreference = preference(RingtonesManager::kRingtonePrefKey);
    const QString smsPreference = preference(RingtonesManager::kSmsPrefKey);
    ASSERT_TRUE(callPreference.startsWith(QStringLiteral("itunes:")));
    ASSERT_TRUE(smsPreference.startsWith(QStringLiteral("itunes:")));

    LocalLibHomeController* page = openLocalLibrary();
    ASSERT_NE(page, nullptr);
    LocalDownListController* downloads = page->_localDownlist;
    ASSERT_GE(rowOf(downloads, call), 0);
    ASSERT_GE(rowOf(downloads, sms), 0);
    test::renderToPng(app.window(), QStringLiteral("scenario-local-library-downloads"));

    struct Case
    {
        TrackInfoPtr track;
        bool yes;
    };
    // The 否 round comes first, so the final check on its preference also shows that the 是 round
    // for the other tone did not touch it.
    for (const Case& c : {Case{call, false}, Case{sms, true}}) {
        SCOPED_TRACE(c.yes ? "是" : "否");
        ASSERT_TRUE(app.swipeDelete(downloads->baseTableView, rowOf(downloads, c.track)));
        NormAlertView* ask = alertWithTag(LocalDownListController::kTagDelete);
        ASSERT_NE(ask, nullptr);
        EXPECT_TRUE(alertSays(QStringLiteral("当前铃音已在系统铃音库，是否同时删除系统铃声库文件？")));
        if (!c.yes)
            test::renderToPng(app.window(), QStringLiteral("scenario-local-library-delete-question"));
        app.tap(c.yes ? ask->btnDetermine : ask->btnCancel);
        // The report of the deletion comes after a delay, so the clock passes it in both rounds;
        // in the 否 round this proves that no report follows.
        app.advance(LocalListController::kAlertDelayMs);
        EXPECT_EQ(rowOf(downloads, c.track), -1);
        EXPECT_FALSE(storedDownloads().contains(c.track->trkID));
        EXPECT_FALSE(QFile::exists(DownList::instance()->getTrackPath(c.track)));
        // From here the expected result hangs on the answer. For 否 the file exists, the index
        // still has the tone and no report shows; for 是 all three are the other way round.
        EXPECT_EQ(QFile::exists(installedFile(c.track)), !c.yes);
        EXPECT_EQ(indexedGuid(c.track->trkName).isEmpty(), c.yes);
        EXPECT_EQ(alertWithTag(LocalListController::kTagDeleted) != nullptr, c.yes);
        if (c.yes) {
            EXPECT_TRUE(alertSays(QStringLiteral("铃声删除成功，下次桌面刷新生效")));
            test::renderToPng(app.window(), QStringLiteral("scenario-local-library-deleted"));
            // The report has to be closed before the test goes on to the page beneath it.
            app.tap(alertWithTag(LocalListController::kTagDeleted)->btnOnly);
        }
    }
    // "否" left the call ringtone's preference; "是" reset the SMS tone's.
    EXPECT_EQ(preference(RingtonesManager::kRingtonePrefKey), callPreference);
    EXPECT_NE(preference(RingtonesManager::kSmsPrefKey), smsPreference);
    // Both tones were the whole list, so the page now shows its empty view.
    EXPECT_FALSE(downloads->viewNoData->isHidden());
}

// Prepares three recordings and a download on disk, of which the list shows two recordings.
// Clearing it must remove those two with their records and files, and leave the third recording,
// the download and the ringtone folder as they were.
TEST_F(SetAsScenario, ClearingTheRecordingsRemovesThemAndTheirFilesOnly)
{
    // A home that holds recordings from the studio and a downloaded tone.
    auto recording = [](const QString& recordId, int ringType) {
        auto t = std::make_shared<TrackInfo>();
        // Gives ids 5001 to 5003, which differ from each other and from the download's 4242.
        t->trkID = 5000 + ringType;
        t->type = 2;
        t->ringType = ringType;
        t->trkRecordID = recordId;
        t->trkName = QStringLiteral("我的录音%1").arg(recordId);
        t->targetFilePath = plat::Paths::documents() + QStringLiteral("/diy/%1.m4r").arg(recordId);
        // The folder has to exist before the tone is written, as the home is still empty at this
        // point.
        QDir().mkpath(QFileInfo(t->targetFilePath).absolutePath());
        EXPECT_TRUE(plat::DemoDevice::writeTone(t->targetFilePath, 3, 1.0));
        LocalRecordManager::doAddTrkDIY(t);
        return t;
    };
    const QList<TrackInfoPtr> listed{recording(QStringLiteral("rec-1"), 1), recording(QStringLiteral("rec-2"), 2)};
    // Ring type 3 is not shown in the recordings list, so clearing that list must not take this
    // one.
    const TrackInfoPtr ringBack = recording(QStringLiteral("rec-3"), 3);
    auto download = std::make_shared<TrackInfo>();
    download->trkID = 4242;
    download->type = 2;
    download->ringType = 1;
    download->trkName = QStringLiteral("下载的铃声");
    // The path comes from the program's own rule, so the file lies where the download list will
    // look for it.
    const QString downloadFile = DownList::instance()->getTrackPath(download);
    QDir().mkpath(QFileInfo(downloadFile).absolutePath());
    ASSERT_TRUE(plat::DemoDevice::writeTone(downloadFile, 4, 1.0));
    LocalRecordManager::doAddTrkDown(download);

    // Launched only now, so that the program starts on a home that already holds the recordings
    // and the download.
    start();
    // The launch caches three new tones into the same folder in the
    // background: the folder is looked at once they are all in.
    ASSERT_TRUE(waitUntil(
        [&] { return app.audioFetched().size() >= 3 && DownList::instance()->batchQueue().isEmpty(); },
        30000));
    // The files under a folder and its subfolders. They are sorted because the iterator promises
    // no order, and two lists are compared item by item.
    auto filesUnder = [](const QString& folder) {
        QStringList files;
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        files.sort();
        return files;
    };
    const QString downloads = QFileInfo(downloadFile).absolutePath();
    const QStringList downloadsBefore = filesUnder(downloads);
    const QStringList ringtonesBefore = filesUnder(plat::Paths::ringtoneFolder());
    // An empty list before and after would compare as equal and prove nothing.
    ASSERT_FALSE(downloadsBefore.isEmpty());

    LocalLibHomeController* page = openLocalLibrary();
    ASSERT_NE(page, nullptr);
    app.tap(page->btnReclist);
    LocalRecListController* list = page->_localReclist;
    // Two of the three recordings; the one with ring type 3 is kept in the store but not listed.
    ASSERT_EQ(list->_listData.size(), 2);
    test::renderToPng(app.window(), QStringLiteral("scenario-local-library-recordings"));

    app.tap(list->btnClearAll);
    NormAlertView* ask = alertWithTag(LocalRecListController::kTagClear);
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(alertSays(QStringLiteral("将清空个性录制列表，是否继续?")));
    test::renderToPng(app.window(), QStringLiteral("scenario-local-library-clear-question"));
    app.tap(ask->btnDetermine);
    // The clearing is followed through past the alert delay before anything is checked.
    app.advance(LocalListController::kAlertDelayMs);

    EXPECT_TRUE(list->_listData.isEmpty());
    EXPECT_FALSE(list->viewNoData->isHidden());
    test::renderToPng(app.window(), QStringLiteral("scenario-local-library-recordings-cleared"));
    for (const TrackInfoPtr& t : listed) {
        EXPECT_FALSE(QFile::exists(t->targetFilePath)) << t->targetFilePath.toStdString();
        // Gone from the program's memory as well as from the disk, which the store check below
        // covers.
        EXPECT_EQ(LocalRecordManager::getDIYTrkWithId(t->trkRecordID), nullptr);
    }
    // The store on disk keeps only the recording the list did not show.
    QStringList storedIds;
    for (const QVariant& item : storedRecords(LocalRecordManager::kDiyFile))
        storedIds << item.toMap().value(QStringLiteral("trkRecordID")).toString();
    EXPECT_EQ(storedIds, QStringList{ringBack->trkRecordID});
    EXPECT_TRUE(QFile::exists(ringBack->targetFilePath));
    // Other folders are untouched.
    EXPECT_EQ(filesUnder(downloads), downloadsBefore);
    // The clearing must stay out of the ringtone folder too, although other deletions in the local
    // library can reach it.
    EXPECT_EQ(filesUnder(plat::Paths::ringtoneFolder()), ringtonesBefore);
    EXPECT_TRUE(storedDownloads().contains(download->trkID));

    app.tap(page->btnDownlist);
    // The download is still listed, in the first row, after the recordings have been cleared.
    EXPECT_EQ(rowOf(page->_localDownlist, download), 0);
}

} // namespace
