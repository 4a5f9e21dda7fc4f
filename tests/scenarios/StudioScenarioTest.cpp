#include "tests/scenarios/CategoryPageSteps.h"
#include "tests/scenarios/StudioScenario.h"

#include "core/setUtil.h"

#include <QDeadlineTimer>
#include <QThreadPool>

using test::AppScenario;
using test::indexedGuid;
using test::preference;
using test::waitUntil;

namespace {

using namespace studioscenario;

TEST_F(StudioScenario, DiyTabRecordsTwoTakesOverAServerBackgroundAndUploadsTheRingBackTone)
{
    start(true);
    MainViewController* home = app.home();
    app.tap(home->btnDIY);
    PageRingDIY* s = studio();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(home->bodyContent(), s->view());
    EXPECT_EQ(PageRingDIY::diyMode(), PageRingDIY::CustomMode);
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("选择背景音"));
    // The first visit shows the help once; a tap closes it.
    ASSERT_TRUE(s->viewHelp->isVisible());
    test::renderToPng(app.window(), QStringLiteral("studio-help"));
    app.tap(s->viewHelp);
    EXPECT_FALSE(s->viewHelp->isVisible());
    test::renderToPng(app.window(), QStringLiteral("studio-before-recording"));

    const TrackInfoPtr background = pickServerBackground(s, 1);
    ASSERT_TRUE(background);
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3) << "the picker gives the category back";
    ASSERT_TRUE(backgroundLoaded(s, background->trkID));
    EXPECT_EQ(s->btnSelMusic->title(), background->trkName);

    recordTwoTakes(s, 2000, 1000, 1500);
    // Each take lies where it began in the background.
    EXPECT_NEAR(s->recordTracks.at(0)->targetStart().seconds(), 0.0, 0.01);
    EXPECT_NEAR(s->recordTracks.at(1)->targetStart().seconds(), 3.0, 0.15);
    EXPECT_EQ(takesOnDisk().size(), 2);
    test::renderToPng(app.window(), QStringLiteral("studio-listening"));
    // Listening runs to the mix's end, then the take is done.
    app.advance(qint64(s->player()->duration().seconds() * 1000) + 100);
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseRecordDone);

    ASSERT_TRUE(finishAndConvert(s));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    EXPECT_TRUE(QFile::exists(work->targetFilePath));
    EXPECT_TRUE(work->targetFilePath.endsWith(QStringLiteral(".wav")));
    const QByteArray alaw = readAll(work->targetFilePath);
    EXPECT_EQ(alaw.left(4), QByteArray("RIFF"));
    EXPECT_EQ(alaw.mid(8, 8), QByteArray("WAVEfmt "));
    const auto probe = studiotest::ffprobe(work->targetFilePath);
    EXPECT_EQ(probe.value(QStringLiteral("codec_name")), QStringLiteral("pcm_alaw"));
    EXPECT_EQ(probe.value(QStringLiteral("sample_rate")), QStringLiteral("8000"));
    EXPECT_EQ(probe.value(QStringLiteral("channels")), QStringLiteral("1"));
    EXPECT_EQ(work->recording.left(2), QStringLiteral("0|"));

    EXPECT_EQ(steps::sheetEntries(), (QStringList{QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"),
                                                  QStringLiteral("取消")}));
    test::renderToPng(app.window(), QStringLiteral("studio-action-sheet"));
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为默认彩铃")));
    NormAlertView* confirm = steps::topAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->tag(), 100503);
    app.tap(confirm->btnDetermine);
    // The list first, then the upload; once it is active the tone is set.
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("get_crbt_list")));
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
    // The upload's success is told a moment after, on the program clock.
    EXPECT_TRUE(waitUntil(
        [&] {
            app.advance(CRBTUpload::kSuccessEventDelayMs);
            return s->isUploaded;
        },
        30000));
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("set_user_crbt"), 1, 30000));
}

TEST_F(StudioScenario, ARingListToneBackgroundMakesACallRingtone)
{
    const TrackInfoPtr work = callToneWorkFromRingList();
    ASSERT_TRUE(work);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为电话铃声")));
    NormAlertView* confirm = steps::topAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->tag(), 100501);
    EXPECT_TRUE(test::alertSays(QStringLiteral("是否将'%1'设置为您的默认来电铃声?").arg(work->trkName)));
    app.tap(confirm->btnDetermine);

    // Installed under the work's name and made the default call ringtone.
    const QString guid = indexedGuid(work->trkName);
    ASSERT_FALSE(guid.isEmpty());
    EXPECT_EQ(preference(RingtonesManager::kRingtonePrefKey), QStringLiteral("itunes:") + guid);
    EXPECT_NE(preference(RingtonesManager::kSmsPrefKey), QStringLiteral("itunes:") + guid);
    EXPECT_TRUE(studio()->canLeave()) << "nothing is left to save";
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
}

// The SMS tones have no studio entry in their menus: a "gtdiy://" link with a
// name, taken while the home page shows them, opens the studio for an SMS tone.
TEST_F(StudioScenario, AWorkMadeOverTheSmsTonesBecomesTheSmsTone)
{
    start(false);
    selectSegment(SmsTone);
    ASSERT_EQ(Global::getCurrentSetupCategory(), 2);
    ASSERT_TRUE(app.waitForNoLoading());
    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(
        QStringLiteral("gtdiy://open?action=diy&name=%E7%9F%AD%E4%BF%A1&code=1000"), QStringLiteral("com.example.caller")));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    PageRingDIY* s = studio();
    // The import overlay lies over the help until the background is in.
    ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    closeHelp(s);
    recordTwoTakes(s, 1500, 500, 1000);
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);
    EXPECT_TRUE(work->targetFilePath.endsWith(QStringLiteral(".m4r")));
    EXPECT_TRUE(inDiyList(work));
    EXPECT_EQ(steps::sheetEntries(),
              (QStringList{QStringLiteral("设为短信铃声"), QStringLiteral("联系人铃声"), QStringLiteral("取消")}));
    const QString callTone = preference(RingtonesManager::kRingtonePrefKey);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为短信铃声")));
    NormAlertView* confirm = steps::topAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->tag(), 100502);
    EXPECT_TRUE(test::alertSays(QStringLiteral("是否将'%1'设置为您的默认短信铃声?").arg(work->trkName)));
    app.tap(confirm->btnDetermine);

    // Installed under the work's name; the SMS tone key points at it, the
    // call ringtone stays as it was.
    const QString guid = indexedGuid(work->trkName);
    ASSERT_FALSE(guid.isEmpty());
    EXPECT_EQ(preference(RingtonesManager::kSmsPrefKey), QStringLiteral("itunes:") + guid);
    EXPECT_EQ(preference(RingtonesManager::kRingtonePrefKey), callTone);
    // The indexed file under that GUID holds the filed work's bytes.
    const QString installed = test::indexedFile(guid);
    ASSERT_FALSE(installed.isEmpty());
    const QByteArray filed = readAll(work->targetFilePath);
    EXPECT_FALSE(filed.isEmpty());
    EXPECT_EQ(readAll(plat::Paths::ringtoneFolder() + u'/' + installed), filed);
    EXPECT_FALSE(s->_curSelTrk) << "the work is done with";
    EXPECT_TRUE(takesOnDisk().isEmpty());
    // No list or library lies under the studio to tell it: the studio does, at once.
    EXPECT_EQ(app.topPage(), s);
    NormAlertView* told = steps::topAlert();
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(test::alertSays(QStringLiteral("铃声设置成功！是否立即进行桌面刷新生效该条铃声？")));
    test::renderToPng(app.window(), QStringLiteral("studio-sms-tone-set"));
    app.tap(told->btnCancel);
    EXPECT_EQ(steps::topAlert(), nullptr);
    // Counted as a list's set-as question counts it.
    ASSERT_TRUE(plat::Analytics::instance()->flush());
    QVariantMap notNow;
    for (const QVariant& record : plat::Analytics::records())
        if (record.toMap().value(QStringLiteral("action")).toString() == QStringLiteral("成功暂不重启"))
            notNow = record.toMap();
    EXPECT_EQ(notNow.value(QStringLiteral("category")).toString(), QStringLiteral("铃声设置_短信铃声_为我_在线"));
    EXPECT_EQ(notNow.value(QStringLiteral("label")).toString(), work->trkName);
    // Told once: the home page shown after back says nothing more.
    app.tap(s->btnBack);
    NormAlertView* stay = steps::topAlert();
    ASSERT_TRUE(stay && stay->tag() == 500002);
    app.tap(stay->btnDetermine);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    app.advance(SetAsActions::kReportDelayMs + 100);
    EXPECT_EQ(steps::topAlert(), nullptr);
}

TEST_F(StudioScenario, AWorkBecomesAContactsCallRingtone)
{
    const TrackInfoPtr work = callToneWorkFromRingList();
    ASSERT_TRUE(work);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("联系人铃声")));
    ContactHomeController* picker = contactPicker();
    ASSERT_NE(picker, nullptr);
    const ABContactPtr contact = ContactData::contactsArray().value(2);
    ASSERT_TRUE(contact);
    steps::tapContact(picker, contact);
    app.tap(picker->btnDone);
    NormAlertView* confirm = steps::topAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(test::alertSays(QStringLiteral("是否将'%1'设置为所选联系人的来电铃声?").arg(work->trkName)));
    app.tap(confirm->btnDetermine);

    // The contact's row in the address book names the installed work.
    ASSERT_TRUE(waitUntil([&] { return !indexedGuid(work->trkName).isEmpty(); }, 20000));
    const QString guid = indexedGuid(work->trkName);
    QString error;
    auto db = plat::SqlDatabase::open(plat::Paths::addressBookDatabase(), plat::SqlDatabase::Mode::ReadOnly, &error);
    ASSERT_TRUE(db) << error.toStdString();
    QList<QVariantMap> rows;
    ASSERT_TRUE(db->exec(QStringLiteral("SELECT value FROM ABMultiValue WHERE record_id = ? AND property = 16"
                                        " AND identifier = -1"),
                         {contact->recordID()}, &rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("value")).toString(), QStringLiteral("itunes:") + guid);
    EXPECT_NE(preference(RingtonesManager::kRingtonePrefKey), QStringLiteral("itunes:") + guid)
        << "the device's own default is left alone";
}

// The friends' template editor: "在线铃声" on a friend's page, a ring list, a
// row's "DIY铃声制作"; the work made there replaces the template's call
// ringtone with "确认更换" and the person is back on the friend's page.
class StudioFriendChange : public StudioScenario, public ::testing::WithParamInterface<bool>
{
protected:
    // The tone row the address book holds for the contact's call ringtone.
    static QString contactCallTone(int recordID)
    {
        QString error;
        auto db = plat::SqlDatabase::open(plat::Paths::addressBookDatabase(), plat::SqlDatabase::Mode::ReadOnly, &error);
        if (!db)
            return error;
        QList<QVariantMap> rows;
        db->exec(QStringLiteral("SELECT value FROM ABMultiValue WHERE record_id = ? AND property = 16 AND identifier = -1"),
                 {recordID}, &rows);
        return rows.size() == 1 ? rows.first().value(QStringLiteral("value")).toString() : QString();
    }
};

TEST_P(StudioFriendChange, ConfirmReplacementSetsTheTemplatesCallRingtoneAndGoesBackToIt)
{
    const bool forFriend = GetParam();
    start(false);
    app.tap(app.home()->btnUserManager);
    ABContactPtr contact;
    if (forFriend) {
        contact = ContactData::contactsArray().value(2);
        ASSERT_TRUE(contact);
        ASSERT_NE(steps::friendItem(app, -8), nullptr);
        app.tap(steps::friendItem(app, -8)->viewTap);
        ContactHomeController* picker = contactPicker();
        ASSERT_NE(picker, nullptr);
        steps::tapContact(picker, contact);
        app.tap(picker->btnDone);
    } else {
        ASSERT_NE(steps::friendItem(app, -1), nullptr);
        app.tap(steps::friendItem(app, -1)->viewTap);
    }
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
    auto* detail = qobject_cast<FriendDetailController*>(app.topPage());
    EXPECT_EQ(Global::getSelRecoID(), forFriend ? contact->recordID() : -1);

    // The call ringtone's row: the catalogue, its first category.
    app.tap(detail->btnSets[0]);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("在线铃声")));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("LibHomeController")));
    auto* library = qobject_cast<LibHomeController*>(app.topPage());
    ASSERT_TRUE(app.waitForNoLoading());
    // Its newest tones, a ring list of their own.
    ASSERT_TRUE(waitUntil([&] { return firstToneRow(library) >= 0; }, 20000));
    ASSERT_TRUE(app.waitForNoLoading());
    PageBaseAlert* list = library;
    const int row = firstToneRow(list);
    const TrackInfoPtr background = list->trackAt(row);
    pressMenu(list, row, QStringLiteral("DIY铃声制作"));
    ASSERT_TRUE(actedAfterDownload(list, background));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    PageRingDIY* s = studio();
    closeHelp(s);
    ASSERT_TRUE(backgroundLoaded(s, background->trkID));
    recordOneTake(s, 1500);
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);
    EXPECT_TRUE(work->targetFilePath.endsWith(QStringLiteral(".m4r")));
    EXPECT_EQ(steps::sheetEntries(), (QStringList{QStringLiteral("确认更换"), QStringLiteral("取消")}));
    const QString callTone = preference(RingtonesManager::kRingtonePrefKey);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("确认更换")));

    // Back on the friend's page, the work installed under its name.
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
    EXPECT_EQ(app.topPage(), detail);
    const QString guid = indexedGuid(work->trkName);
    ASSERT_FALSE(guid.isEmpty());
    if (forFriend) {
        EXPECT_EQ(contactCallTone(contact->recordID()), QStringLiteral("itunes:") + guid);
        EXPECT_EQ(preference(RingtonesManager::kRingtonePrefKey), callTone) << "the device's own stays";
    } else {
        EXPECT_EQ(preference(RingtonesManager::kRingtonePrefKey), QStringLiteral("itunes:") + guid);
    }
    EXPECT_FALSE(test::alertSays(QStringLiteral("铃声设置失败")));
    // The studio is cleared and the downloads forgotten.
    EXPECT_TRUE(s->recordTracks.isEmpty());
    EXPECT_FALSE(s->player()->hasItem());
    EXPECT_FALSE(DownList::instance()->getCurrentItem());
    test::renderToPng(app.window(), forFriend ? QStringLiteral("studio-friend-changed") : QStringLiteral("studio-own-changed"));
}

INSTANTIATE_TEST_SUITE_P(Templates, StudioFriendChange, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AFriend" : "TheOwn");
                         });

// A background that cannot be had: the studio says so and stays usable.
struct ImportFault
{
    const char* name;
    enum Way { Link, WebPage, DiyTabPicker } way;
    qint64 code;            // the tone a link or a web page names
    QStringList serverArgs; // faults of the server's served files
    bool unreadableFile;    // the tone's file is on the device but no audio
    QString title;          // the background button's title afterwards
    bool canPick;           // the background can be chosen in this mode (a link opens the custom mode: no)
};

void PrintTo(const ImportFault& fault, std::ostream* os)
{
    *os << fault.name;
}

class StudioImportFault : public StudioScenario, public ::testing::WithParamInterface<ImportFault>
{
};

TEST_P(StudioImportFault, TheFailureIsToldAndTheStudioStaysUsable)
{
    const ImportFault& fault = GetParam();
    app.setServerArgs(fault.serverArgs);
    // No background tracks are cached: the fault would fail the launch's
    // downloads too, and their notices would wait for the program clock.
    plat::UserDefaults::setValue(setUtil::kAutoCacheSongKey, false);
    plat::UserDefaults::synchronize();
    start(false);
    auto linked = std::make_shared<TrackInfo>();
    linked->trkName = QStringLiteral("歌");
    linked->trkID = fault.code;
    if (fault.unreadableFile) {
        QFile file(DownList::instance()->getTrackPath(linked));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    PageRingDIY* s = nullptr;
    switch (fault.way) {
    case ImportFault::Link:
        ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(
            QStringLiteral("gtdiy://open?action=diy&name=%E6%AD%8C&code=%1").arg(fault.code), QString()));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        s = studio();
        break;
    case ImportFault::WebPage:
        app.hub()->gotoDIYByTrack(linked);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        s = studio();
        break;
    case ImportFault::DiyTabPicker:
        s = openDiyTab();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(pickServerBackground(s, 1));
        break;
    }
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitUntil([] { return test::alertSays(QStringLiteral("歌曲导入失败，请重试")); }, 90000))
        << s->lblImport->text().toStdString();
    EXPECT_TRUE(s->viewImport->isHidden());
    test::renderToPng(app.window(), QStringLiteral("studio-import-failed-") + QString::fromLatin1(fault.name));
    NormAlertView* told = steps::topAlert();
    ASSERT_TRUE(told && told->btnOnly);
    app.tap(told->btnOnly);
    app.advance(500);

    // Without background, its clock loaded, in the first phase.
    ASSERT_TRUE(s->_trk);
    EXPECT_EQ(s->_trk->trkID, PageRingDIY::kNoBackgroundID);
    EXPECT_TRUE(s->player()->hasItem());
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseInitial);
    EXPECT_EQ(s->btnSelMusic->title(), fault.title);
    EXPECT_EQ(s->btnSelMusic->isEnabled(), fault.canPick);
    test::renderToPng(app.window(), QStringLiteral("studio-after-import-failed-") + QString::fromLatin1(fault.name));

    // The help (shown on a first visit) closes, opens and closes again.
    closeHelp(s);
    // On the DIY tab the home page's own top bar lies over the studio's.
    if (fault.way != ImportFault::DiyTabPicker) {
        app.tap(s->btnHelp);
        EXPECT_TRUE(s->viewHelp->isVisible());
        closeHelp(s);
    }
    // Another background, where the mode lets the person choose one.
    if (fault.canPick) {
        ASSERT_TRUE(pickServerBackground(s, 0));
        ASSERT_TRUE(backgroundLoaded(s, PageRingDIY::kNoBackgroundID));
    }
    // A take records without background.
    recordOneTake(s, 1000);
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhasePlayback);

    // And the person leaves.
    if (fault.way == ImportFault::DiyTabPicker) {
        app.tap(app.home()->btnChimLorup);
        EXPECT_NE(app.home()->bodyContent(), s->view());
    } else {
        app.tap(s->btnBack);
        // A pushed studio (a link's, a web page's) that lets the take go offers it for saving first.
        ASSERT_TRUE(waitUntil([&] {
            app.advance(100);
            return shownInputAlert();
        }, 60000));
        app.tap(shownInputAlert()->btnCancel);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StudioImportFault,
    ::testing::Values(
        ImportFault{"unknownToneByLink", ImportFault::Link, 99999, {}, false, QStringLiteral("选择背景音"), false},
        ImportFault{"unknownToneByWebPage", ImportFault::WebPage, 99999, {}, false, PageRingDIY::kNoBackgroundName, false},
        ImportFault{"missingFileByPicker", ImportFault::DiyTabPicker, 0,
                    {QStringLiteral("--html-404"), QStringLiteral("--only"), QStringLiteral("/audio/")}, false,
                    QStringLiteral("选择背景音"), true},
        ImportFault{"cutDownloadByLink", ImportFault::Link, 1000,
                    {QStringLiteral("--drop-after"), QStringLiteral("2000"), QStringLiteral("--only"), QStringLiteral("/audio/")},
                    false, QStringLiteral("选择背景音"), false},
        ImportFault{"unreadableFileByLink", ImportFault::Link, 1000, {}, true, PageRingDIY::kNoBackgroundName, false}),
    [](const ::testing::TestParamInfo<ImportFault>& info) { return std::string(info.param.name); });

// A background's import that fails while another page covers the DIY tab's
// studio: nothing of it shows over that page; the studio has let the
// background go and shows so once uncovered, with nothing more to tell.
TEST_F(StudioScenario, AnImportFailingUnderAnotherPageShowsNothingOverIt)
{
    app.setServerArgs({QStringLiteral("--test-control"), QStringLiteral("--drop-after"), QStringLiteral("2000"),
                       QStringLiteral("--only"), QStringLiteral("/audio/")});
    // No background tracks are cached: their downloads would fail too.
    plat::UserDefaults::setValue(setUtil::kAutoCacheSongKey, false);
    plat::UserDefaults::synchronize();
    start(false);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(backgroundLoaded(s, PageRingDIY::kNoBackgroundID));
    const QString title = s->btnSelMusic->title();
    app.tap(s->btnSelMusic);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
    SelMusicViewController* picker = s->musicPicker();
    ASSERT_TRUE(waitUntil([&] { return picker->_listData.size() > 1; }, 20000));
    const QString download = QStringLiteral("/audio/%1.m4a").arg(picker->trackAt(1)->trkID);
    ASSERT_TRUE(app.server().hold(download));
    const auto unhold = qScopeGuard([&] { app.server().release(download); });
    pressMenu(picker, 1, QStringLiteral("选择"));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    ASSERT_TRUE(waitUntil([&] { return app.server().held(download) == 1; }, 20000));
    ASSERT_FALSE(s->viewImport->isHidden()) << "importing";

    app.tap(app.home()->btnSet);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("AccountHomeController")));
    plat::ViewController* top = app.topPage();
    ASSERT_TRUE(app.server().release(download));
    ASSERT_TRUE(waitUntil([&] { return s->viewImport->isHidden(); }, 60000)) << "the studio learns of the failure";
    app.advance(100);
    app.advance(100);
    EXPECT_EQ(app.topPage(), top);
    EXPECT_EQ(steps::topAlert(), nullptr) << topAlertText();

    app.tap(qobject_cast<PageBase*>(top)->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    app.advance(100);
    app.advance(100);
    EXPECT_EQ(steps::topAlert(), nullptr) << topAlertText();
    ASSERT_TRUE(s->_trk);
    EXPECT_EQ(s->_trk->trkID, PageRingDIY::kNoBackgroundID) << "the background loaded before stays";
    EXPECT_EQ(s->btnSelMusic->title(), title);
    EXPECT_TRUE(s->player()->hasItem());
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseInitial);
}

// Every saved work is listed where its kind belongs: a ring-back tone among
// the drafts (草稿箱), a call ringtone or SMS tone among the recordings
// (个性录制), whichever way the studio was entered.
struct WayIn
{
    const char* name;
    enum Kind { LibraryTab, MusicLibrary, DiyTabBackground, Link } way;
    int segment; // the home page's segment when the studio is entered
};

void PrintTo(const WayIn& way, std::ostream* os)
{
    *os << way.name;
}

class StudioSavedWork : public StudioScenario, public ::testing::WithParamInterface<WayIn>
{
};

TEST_P(StudioSavedWork, TheSavedWorkIsListedWhereItsKindBelongs)
{
    const WayIn& way = GetParam();
    start(true);
    selectSegment(Segment(way.segment));
    ASSERT_TRUE(app.waitForNoLoading());
    const int kind = way.segment == RingBack ? 3 : way.segment == CallTone ? 1 : 2;
    PageRingDIY* s = nullptr;
    switch (way.way) {
    case WayIn::LibraryTab: {
        RingListController* list = openRingList(Segment(way.segment));
        ASSERT_NE(list, nullptr);
        const int row = firstToneRow(list);
        const TrackInfoPtr background = list->trackAt(row);
        pressMenu(list, row, kind == 3 ? QStringLiteral("DIY彩铃制作") : QStringLiteral("DIY铃声制作"));
        ASSERT_TRUE(actedAfterDownload(list, background));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        s = studio();
        closeHelp(s);
        ASSERT_TRUE(backgroundLoaded(s, background->trkID));
        break;
    }
    case WayIn::MusicLibrary: {
        s = openDiyTab();
        ASSERT_NE(s, nullptr);
        IPodMusicViewController* library = nullptr;
        ASSERT_NO_FATAL_FAILURE(openCutter(s, &library));
        app.tap(library->cutter()->btnDone);
        ASSERT_TRUE(backgroundLoaded(s, PageRingDIY::kLibrarySliceID));
        break;
    }
    case WayIn::DiyTabBackground: {
        s = openDiyTab();
        ASSERT_NE(s, nullptr);
        const TrackInfoPtr background = pickServerBackground(s, 1);
        ASSERT_TRUE(background);
        ASSERT_TRUE(backgroundLoaded(s, background->trkID));
        break;
    }
    case WayIn::Link:
        ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(
            QStringLiteral("gtdiy://open?action=diy&name=%E6%AD%8C&code=1000"), QStringLiteral("com.tencent.xin")));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        s = studio();
        ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
        closeHelp(s);
        break;
    }
    ASSERT_NE(s, nullptr);
    recordOneTake(s, 1500);
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->ringType, kind);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));

    if (kind == 3) {
        // A ring-back tone is kept through the leaving dialog, renamed.
        if (way.way == WayIn::MusicLibrary || way.way == WayIn::DiyTabBackground) {
            app.tap(app.home()->btnChimLorup);
        } else {
            app.tap(s->btnBack);
            if (way.way == WayIn::Link) {
                NormAlertView* question = steps::topAlert();
                ASSERT_TRUE(question && question->tag() == 500002);
                app.tap(question->btnDetermine);
            }
        }
        InputAlertView* save = shownInputAlert();
        ASSERT_NE(save, nullptr);
        save->txtField()->setText(QStringLiteral("存下的%1").arg(QString::fromLatin1(way.name)));
        app.tap(save->btnDetermine);
        EXPECT_TRUE(holds(drafts(), work)) << "草稿箱";
        EXPECT_FALSE(holds(recordings(), work));
    } else {
        EXPECT_TRUE(holds(recordings(), work)) << "个性录制";
        EXPECT_FALSE(holds(drafts(), work));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StudioSavedWork,
    ::testing::Values(WayIn{"ringBackFromTheLibraryTab", WayIn::LibraryTab, 0},
                      WayIn{"ringBackOverAPhoneSong", WayIn::MusicLibrary, 0},
                      WayIn{"ringBackOverAPickedBackground", WayIn::DiyTabBackground, 0},
                      WayIn{"ringBackFromALink", WayIn::Link, 0},
                      WayIn{"callToneFromTheLibraryTab", WayIn::LibraryTab, 1},
                      WayIn{"callToneFromALink", WayIn::Link, 1},
                      WayIn{"smsToneFromALink", WayIn::Link, 2}),
    [](const ::testing::TestParamInfo<WayIn>& info) { return std::string(info.param.name); });

TEST_F(StudioScenario, ALibrarySongCutAtAChosenSecondIsTheBackgroundAndTheWorkIsSavedUnderANewName)
{
    start(false);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    app.tap(s->btnSelMusic);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
    app.tap(s->musicPicker()->btnIPod);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("IPodMusicViewController")));
    auto* library = qobject_cast<IPodMusicViewController*>(app.topPage());
    ASSERT_FALSE(library->mediaItems.isEmpty());
    EXPECT_EQ(library->baseTableView->numberOfRowsInSection(0), library->mediaItems.size());
    test::renderToPng(app.window(), QStringLiteral("studio-library-picker"));
    int row = -1;
    for (int i = 0; i < library->mediaItems.size() && row < 0; ++i)
        if (library->mediaItems.at(i).seconds >= 60)
            row = i;
    ASSERT_GE(row, 0) << "the demo library holds a song of a minute or more";
    const plat::MusicLibrary::Item song = library->mediaItems.at(row);
    pressMenu(library, row, QStringLiteral("选择"));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CutMusicViewController")));
    CutMusicViewController* cutter = library->cutter();
    ASSERT_NE(cutter, nullptr);
    EXPECT_EQ(cutter->lblTopTitle->text(), song.title);
    EXPECT_NEAR(cutter->progressSlider->maximumValue(), song.seconds - 40, 0.1);
    CutSlider* slider = cutter->progressSlider;
    app.drag(slider, slider->thumbRectForValue(0).center(), slider->thumbRectForValue(10.5f).center(), 200);
    EXPECT_EQ(cutter->lblTime->text(), QStringLiteral("00:10"));
    test::renderToPng(app.window(), QStringLiteral("studio-cutter-in-app"));
    app.tap(cutter->btnDone);

    // Back on the DIY tab with the slice [10 s, 50 s].
    ASSERT_TRUE(backgroundLoaded(s, PageRingDIY::kLibrarySliceID));
    EXPECT_EQ(app.topPage(), app.hub()->getMenuController());
    EXPECT_EQ(app.home()->bodyContent(), s->view());
    EXPECT_EQ(s->startTimeOfIPod.seconds(), 10.0);
    EXPECT_EQ(s->endTimeOfIPod.seconds(), 50.0);
    EXPECT_EQ(s->btnSelMusic->title(), song.title);
    // Takes lie where they began in the slice.
    recordTwoTakes(s, 1000, 1500, 1000);
    EXPECT_NEAR(s->recordTracks.at(0)->targetStart().seconds(), 0.0, 0.01);
    EXPECT_NEAR(s->recordTracks.at(1)->targetStart().seconds(), 2.5, 0.15);
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->trkID, PageRingDIY::kLibrarySliceID);
    EXPECT_TRUE(work->targetFilePath.endsWith(QStringLiteral(".wav")));
    EXPECT_FALSE(inDiyList(work)) << "a ring-back tone is listed once it is saved";
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));

    // Leaving the tab asks to save the work; a new name renames its file.
    ASSERT_FALSE(s->canLeave());
    app.tap(app.home()->btnChimLorup);
    InputAlertView* save = shownInputAlert();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->txtField()->text(), work->trkName);
    test::renderToPng(app.window(), QStringLiteral("studio-save-dialog"));
    const QString oldFile = work->targetFilePath;
    save->txtField()->setText(QStringLiteral("  我的彩铃 "));
    app.tap(save->btnDetermine);
    EXPECT_EQ(work->trkName, QStringLiteral("我的彩铃"));
    EXPECT_EQ(QFileInfo(work->targetFilePath).fileName(), QStringLiteral("我的彩铃.wav"));
    EXPECT_TRUE(QFile::exists(work->targetFilePath));
    EXPECT_FALSE(QFile::exists(oldFile));
    EXPECT_EQ(filedFiles(work->trkRecordID), QStringList{QStringLiteral("我的彩铃.wav")});
    EXPECT_TRUE(inDiyList(work));
    EXPECT_TRUE(s->canLeave());
}

TEST_F(StudioScenario, AWorkWithoutBackgroundTakesItsOwnLength)
{
    start(false);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    const TrackInfoPtr none = pickServerBackground(s, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->trkName, PageRingDIY::kNoBackgroundName);
    ASSERT_TRUE(backgroundLoaded(s, PageRingDIY::kNoBackgroundID));
    EXPECT_EQ(s->btnSelMusic->title(), PageRingDIY::kNoBackgroundName);
    recordOneTake(s, 3000);
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);
    EXPECT_TRUE(work->trkName.startsWith(QStringLiteral("DIY-无背景音")));
    // The play times are the converted file's, with six decimals.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d{6}$")).match(work->m4rplaytime).hasMatch())
        << work->m4rplaytime.toStdString();
    EXPECT_EQ(work->mp3playtime, work->m4rplaytime);
    const auto probe = studiotest::ffprobe(work->targetFilePath);
    EXPECT_NEAR(probe.value(QStringLiteral("duration")).toDouble(), work->m4rplaytime.toDouble(), 0.05);
    EXPECT_EQ(steps::sheetEntries(), (QStringList{QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"),
                                                  QStringLiteral("取消")}));
}

class StudioCancel : public StudioScenario, public ::testing::WithParamInterface<quint32>
{
};

// A cancel while either pass runs leaves the takes and no file half written;
// finish then converts again from the first pass.
TEST_P(StudioCancel, CancelLeavesTheTakesAndNoHalfWrittenFile)
{
    start(false);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    pickServerBackground(s, 0);
    ASSERT_TRUE(backgroundLoaded(s, PageRingDIY::kNoBackgroundID));
    recordOneTake(s, 6000);
    const QStringList takes = takesOnDisk();
    ASSERT_EQ(takes.size(), 1);
    const QStringList before = workFiles();

    PassGate gate(GetParam());
    app.tap(s->btnBottomRight);
    app.advance(100);
    app.advance(100);
    ASSERT_TRUE(waitUntil([&] { return gate.held(); }, 60000));
    ASSERT_TRUE(s->compressAlert());
    app.tap(s->compressAlert()->btnCancel);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !s->converter(); }, 60000));
    app.advance(100);

    EXPECT_FALSE(s->compressAlert());
    EXPECT_FALSE(s->isCompressed);
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseRecordDone);
    EXPECT_EQ(steps::topAlert(), nullptr) << "a cancel is no failure";
    EXPECT_TRUE(steps::sheetEntries().isEmpty());
    EXPECT_EQ(takesOnDisk(), takes);
    EXPECT_EQ(workFiles(), before);
    ASSERT_TRUE(s->_curSelTrk);
    EXPECT_TRUE(filedFiles(s->_curSelTrk->trkRecordID).isEmpty());

    // Finish again converts the same takes.
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);
    EXPECT_EQ(filedFiles(work->trkRecordID), QStringList{work->trkName + QStringLiteral(".wav")});
}

INSTANTIATE_TEST_SUITE_P(Passes, StudioCancel,
                         ::testing::Values(AudioConverter::kAudioFormatLinearPCM, AudioConverter::kAudioFormatALaw),
                         [](const ::testing::TestParamInfo<quint32>& info) {
                             return std::string(info.param == AudioConverter::kAudioFormatLinearPCM ? "Mixing"
                                                                                                    : "Compressing");
                         });

// A web page opened the studio for a greeting: the work goes to the sharing
// service with the page's text as one escaped query value.
TEST_F(StudioScenario, AGreetingForAWebPageIsUploadedWithItsTextIntact)
{
    start(false);
    // Every character that would end or change a query value unescaped.
    const QString text = QStringLiteral("祝你 生日&快乐=1+1#2%3/4?5");
    Global::SetTmpArgs(text);
    QVariant greeting;
    int told = 0;
    plat::NotificationCenter::defaultCenter()->addObserver(
        this, QStringLiteral("share_upload_complate"), nullptr, [&](const plat::Notification& note) {
            ++told;
            greeting = note.userInfo.value_or(QVariantMap()).value(QStringLiteral("object"));
        });
    const auto unobserve = qScopeGuard([this] { plat::NotificationCenter::defaultCenter()->removeObserver(this); });
    // What the web page host does for a shared track without an identifier.
    auto shared = std::make_shared<TrackInfo>();
    shared->trkID = 0;
    app.hub()->gotoDIYByTrack(shared);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    PageRingDIY* s = studio();
    closeHelp(s);
    EXPECT_TRUE(s->isFromShare);
    EXPECT_EQ(PageRingDIY::diyMode(), PageRingDIY::CustomMode);
    ASSERT_TRUE(backgroundLoaded(s, PageRingDIY::kNoBackgroundID));
    recordOneTake(s, 2000);
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);

    // No sheet: the upload follows the conversion, and its answer takes the
    // person back with the greeting told to the page.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("/weixinclient/fileupload.htm"), 1, 30000));
    ASSERT_TRUE(waitUntil([&] { return told == 1; }, 30000));
    EXPECT_TRUE(steps::sheetEntries().isEmpty());
    const QMap<QString, QString> sent = loggedArguments(app.requestLog(), QStringLiteral("/weixinclient/fileupload.htm"));
    EXPECT_EQ(sent.value(QStringLiteral("type")), QStringLiteral("glimtone"));
    EXPECT_EQ(sent.value(QStringLiteral("data")), text);
    EXPECT_EQ(sent.value(QStringLiteral("uid")), QString::number(Global::getCurrentPUID()));
    EXPECT_EQ(sent.value(QStringLiteral("filename")), QFileInfo(work->targetFilePath).fileName());
    EXPECT_EQ(sent.value(QStringLiteral("size")).toLongLong(), QFileInfo(work->targetFilePath).size());
    EXPECT_GT(greeting.toString().toLongLong(), 0);
    EXPECT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    EXPECT_EQ(steps::topAlert(), nullptr);
}

// An activity's join button opens the studio for a named work: the A-law
// file and its MP3 are filed, and the upload is asked for.
TEST_F(StudioScenario, AnActivityWorkIsNamedAndFiledWithItsMp3)
{
    start(true);
    ActivityDetailController* detail = openFirstActivity();
    ASSERT_NE(detail, nullptr);
    const ActivityInfoPtr activity = detail->_activityInfo;
    ASSERT_TRUE(activity);
    app.tap(detail->btnJoin);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    PageRingDIY* s = studio();
    closeHelp(s);
    EXPECT_EQ(PageRingDIY::diyMode(), PageRingDIY::ActivityMode);
    ASSERT_TRUE(backgroundLoaded(s, PageRingDIY::kNoBackgroundID));
    EXPECT_EQ(s->_trk->partid, activity->actid);
    recordOneTake(s, 3000);

    // Finish asks for a name first; an empty one is refused.
    app.tap(s->btnBottomRight);
    app.advance(100);
    InputAlertView* naming = shownInputAlert();
    ASSERT_NE(naming, nullptr);
    naming->txtField()->setText(QStringLiteral("   "));
    app.tap(naming->btnDetermine);
    EXPECT_TRUE(test::alertSays(QStringLiteral("铃声名称不能为空")));
    EXPECT_FALSE(s->compressAlert());
    NormAlertView* refused = steps::topAlert();
    ASSERT_TRUE(refused && refused->btnOnly);
    app.tap(refused->btnOnly);
    app.advance(500);
    EXPECT_EQ(shownInputAlert(), nullptr);
    app.tap(s->btnBottomRight);
    app.advance(100);
    naming = shownInputAlert();
    ASSERT_NE(naming, nullptr);
    naming->txtField()->setText(QStringLiteral(" 我的活动作品 "));
    app.tap(naming->btnDetermine);
    app.advance(100);
    app.advance(100);
    ASSERT_TRUE(waitUntil([&] { return s->isCompressed && !s->compressAlert(); }, 60000));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    EXPECT_EQ(work->trkName, QStringLiteral("我的活动作品"));
    EXPECT_TRUE(work->isActivity);
    EXPECT_EQ(work->artName, activity->name);
    EXPECT_EQ(filedFiles(work->trkRecordID),
              (QStringList{QStringLiteral("我的活动作品.mp3"), QStringLiteral("我的活动作品.wav")}));

    // TryListen.mp3: an MPEG-1 Layer III frame first, 44.1 kHz stereo, as
    // long as the A-law work, and the voice in it.
    const QString mp3 = RingSystemKit::cachePathWithDirectory_File(QString(), QStringLiteral("TryListen.mp3"));
    const QByteArray head = readAll(mp3).left(2);
    ASSERT_EQ(head.size(), 2);
    EXPECT_EQ(quint8(head[0]), 0xff);
    EXPECT_EQ(quint8(head[1]) & 0xfe, 0xfa);
    EXPECT_EQ(readAll(work->targetMp3FilePath), readAll(mp3));
    const auto probe = studiotest::ffprobe(mp3);
    EXPECT_EQ(probe.value(QStringLiteral("codec_name")), QStringLiteral("mp3"));
    EXPECT_EQ(probe.value(QStringLiteral("sample_rate")), QStringLiteral("44100"));
    EXPECT_EQ(probe.value(QStringLiteral("channels")), QStringLiteral("2"));
    const double alawSeconds = studiotest::ffprobe(work->targetFilePath).value(QStringLiteral("duration")).toDouble();
    EXPECT_NEAR(alawSeconds, 3.0, 0.3);
    const std::vector<int16_t> decoded = studiotest::decodeWithFfmpeg(mp3, 44100, 2);
    EXPECT_NEAR(double(decoded.size()) / 2 / 44100, alawSeconds, 0.01);
    int peak = 0;
    for (int16_t v : decoded)
        peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 8000);
    EXPECT_EQ(work->ringm4rsize, QString::number(QFileInfo(mp3).size() / 1024));

    // The upload is asked for; "否" keeps the work, listed when the page is left.
    NormAlertView* question = steps::topAlert();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->tag(), 500001);
    EXPECT_TRUE(test::alertSays(QStringLiteral("是否将铃声上传到活动作品区？")));
    app.tap(question->btnCancel);
    EXPECT_FALSE(s->isUploaded);
    EXPECT_FALSE(inDiyList(work));
    app.tap(s->btnBack);
    EXPECT_TRUE(inDiyList(work));
    EXPECT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
}

// An activity's studio looks the same whether it is the first studio of the
// run or the DIY tab's came before it: nothing of one mode's layout stays.
TEST_F(StudioScenario, AnActivitysStudioLooksTheSameWhicheverStudioTheRunOpenedFirst)
{
    QImage shown[2];
    for (const bool tabFirst : {false, true}) {
        SCOPED_TRACE(tabFirst ? "after the DIY tab's studio" : "first of the run");
        if (tabFirst) {
            app.shutDown();
            ASSERT_TRUE(app.launchSignedIn());
            ASSERT_TRUE(app.waitForNoLoading());
            ASSERT_TRUE(app.closeSplash());
            ASSERT_NE(openDiyTab(), nullptr);
        } else {
            // Verified, so that the activity may be joined.
            start(true);
        }
        ActivityDetailController* detail = openFirstActivity();
        ASSERT_NE(detail, nullptr);
        app.tap(detail->btnJoin);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        PageRingDIY* s = studio();
        closeHelp(s);
        ASSERT_EQ(PageRingDIY::diyMode(), PageRingDIY::ActivityMode);
        ASSERT_TRUE(backgroundLoaded(s, PageRingDIY::kNoBackgroundID));
        app.advance(PageRingDIY::kMonitorMs);
        shown[tabFirst] = s->view()->grab().toImage();
        test::renderToPng(s->view(), tabFirst ? QStringLiteral("studio-activity-after-tab")
                                              : QStringLiteral("studio-activity-first"));
    }
    ASSERT_EQ(shown[0].size(), shown[1].size());
    QRect differs;
    for (int y = 0; y < shown[0].height(); ++y)
        for (int x = 0; x < shown[0].width(); ++x)
            if (shown[0].pixel(x, y) != shown[1].pixel(x, y))
                differs |= QRect(x, y, 1, 1);
    EXPECT_TRUE(differs.isEmpty()) << "the two differ from (" << differs.x() << ", " << differs.y() << ") to ("
                                   << differs.right() << ", " << differs.bottom() << ")";
}

// Works may share a tone. Back from the upload of a work made after one was
// tapped, only that one looks selected, not another of the same tone.
TEST_F(StudioScenario, BackFromAnUploadedWorkOnlyTheTappedWorkLooksSelected)
{
    start(true);
    ActivityDetailController* detail = openFirstActivity();
    ASSERT_NE(detail, nullptr);
    const TrackInfoPtr tapped = detail->trackAt(0);
    ASSERT_TRUE(tapped);
    bool sharedOnScreen = false;
    for (plat::TableViewCell* c : detail->baseTableView->visibleCells()) {
        const TrackInfoPtr work = detail->trackAt(detail->baseTableView->indexPathForCell(c).row);
        sharedOnScreen = sharedOnScreen || (work && work != tapped && work->trkID == tapped->trkID);
    }
    ASSERT_TRUE(sharedOnScreen) << "another work of the tapped one's tone is on screen";

    app.tapRow(detail->baseTableView, 0);
    // The preview starts after its delay on the program clock.
    app.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return PlayUtil::getTrack() == tapped; }, 20000));
    ASSERT_TRUE(detail->trackAt(1) && detail->trackAt(1)->isMenu);
    EXPECT_EQ(test::tracksLookingSelected(detail), QList<TrackInfoPtr>{tapped});

    PageRingDIY* s = makeActivityWork(detail, QStringLiteral("我的活动作品"));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(test::alertSays(QStringLiteral("是否将铃声上传到活动作品区？")));
    app.tap(steps::topAlert()->btnDetermine);
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
    // The upload's success is told a moment after, on the program clock.
    ASSERT_TRUE(waitUntil(
        [&] {
            app.advance(CRBTUpload::kSuccessEventDelayMs);
            return test::alertSays(QStringLiteral("上传成功"));
        },
        30000));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
    app.tap(steps::topAlert()->btnOnly);
    app.advance(1000);
    QCoreApplication::processEvents();
    test::renderToPng(app.window(), QStringLiteral("activity-detail-after-upload"));

    const QList<TrackInfoPtr> selected = test::tracksLookingSelected(detail);
    EXPECT_LE(selected.size(), 1);
    for (const TrackInfoPtr& work : selected)
        EXPECT_EQ(work, tapped) << work->trkName.toStdString() << " was never tapped";
}

struct LaunchingApp
{
    const char* name;
    QString sourceApp;
    QString backurl;  // escaped, as the link carries it
    QString opened;   // empty: nothing goes out
};

// Shown by name in test listings and failures.
void PrintTo(const LaunchingApp& caller, std::ostream* os)
{
    *os << caller.name;
}

class StudioReturn : public StudioScenario, public ::testing::WithParamInterface<LaunchingApp>
{
};

// A "gtdiy://" link from another application: after the work, back asks
// whether to stay; "否" returns through the platform's opener, which lets
// only the allowed schemes out.
TEST_P(StudioReturn, BackAfterTheWorkReturnsToTheLaunchingApp)
{
    const LaunchingApp& caller = GetParam();
    start(false);
    const QString link = QStringLiteral("gtdiy://open?action=diy&name=%E6%AD%8C&code=1000&backurl=") + caller.backurl;
    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(link, caller.sourceApp));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    PageRingDIY* s = studio();
    // The import overlay lies over the help until the background is in.
    ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    closeHelp(s);
    recordOneTake(s, 1500);
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));

    const QStringList before = openedAddresses();
    app.tap(s->btnBack);
    NormAlertView* question = steps::topAlert();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->tag(), 500002);
    EXPECT_TRUE(test::alertSays(QStringLiteral("是否继续体验彩铃的其它功能？")));
    app.tap(question->btnCancel);

    QStringList expected = before;
    if (!caller.opened.isEmpty())
        expected << caller.opened;
    EXPECT_EQ(openedAddresses(), expected);
    // The keys go whatever was opened; the page stays.
    EXPECT_FALSE(plat::UserDefaults::contains(Global::kSourceAppIdKey));
    EXPECT_FALSE(plat::UserDefaults::contains(Global::kBackUrlKey));
    EXPECT_EQ(app.topPage(), s);
    // Back now leaves as from any studio: a ring-back tone work is offered for saving.
    app.tap(s->btnBack);
    EXPECT_EQ(steps::topAlert(), nullptr);
    EXPECT_NE(shownInputAlert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, StudioReturn,
    ::testing::Values(LaunchingApp{"browser", QStringLiteral("com.apple.mobilesafari"),
                                   QStringLiteral("http%3A%2F%2Fcaller.example%2Fback%3Fid%3D7"),
                                   QStringLiteral("http://caller.example/back?id=7")},
                      LaunchingApp{"browserWithOwnScheme", QStringLiteral("com.apple.mobilesafari"),
                                   QStringLiteral("javascript%3Aalert(1)"), QString()},
                      LaunchingApp{"messenger", QStringLiteral("com.tencent.xin"), QString(), QString()}),
    [](const ::testing::TestParamInfo<LaunchingApp>& info) { return std::string(info.param.name); });

// Two "gtdiy://" links in a row: one with a name (the studio is pushed) and
// one for free recording (the studio goes to the home page's DIY tab).
struct LinkPair
{
    const char* name;
    bool namedFirst;
    bool animated; // the pages slide as on the phone while the links are taken
};

void PrintTo(const LinkPair& pair, std::ostream* os)
{
    *os << pair.name;
}

class StudioLinkPair : public StudioScenario, public ::testing::WithParamInterface<LinkPair>
{
};

// Whichever order the links come in, the person sees one studio that answers
// and can leave it.
TEST_P(StudioLinkPair, OneWorkingStudioWithAWayOut)
{
    const LinkPair& pair = GetParam();
    start(false);
    const QString named = QStringLiteral("gtdiy://x?action=diy&name=%E6%B5%8B%E8%AF%95&code=1000&backurl=x");
    const QString free = QStringLiteral("gtdiy://x?action=x&action=diy");
    PageRingDIY* s = studio();
    ASSERT_NE(s, nullptr);
    plat::Animation::setInstant(!pair.animated);
    for (const QString& link : pair.namedFirst ? QStringList{named, free} : QStringList{free, named}) {
        ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(link, QString()));
        ASSERT_TRUE(waitUntil([&] { return !app.hub()->isTransitionRunning(); }, 10000));
        if (link == named) {
            ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
        }
    }
    plat::Animation::setInstant(true);
    test::renderToPng(app.window(), QStringLiteral("studio-links-%1").arg(QLatin1String(pair.name)));

    // The studio is on screen and its controls answer.
    ASSERT_TRUE(s->view()->isVisible());
    closeHelp(s);
    EXPECT_TRUE(underFinger(s->btnBottomLeft));
    ASSERT_TRUE(underFinger(s->btnVolume));
    app.tap(s->btnVolume);
    EXPECT_FALSE(s->viewVolume->isHidden());
    app.tap(s->btnVolume);
    EXPECT_TRUE(s->viewVolume->isHidden());
    if (app.topPage() != s) {
        EXPECT_EQ(app.home()->bodyContent(), s->view());
        EXPECT_TRUE(s->btnSelMusic->isEnabled()) << "on the DIY tab the background can be chosen";
    }

    // Back, when the studio is pushed, leads to the home page; its tabs to a
    // page on screen.
    if (app.topPage() == s) {
        ASSERT_TRUE(underFinger(s->btnBack));
        app.tap(s->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
        // Back on a DIY tab that was shown, the studio is the tab's again.
        if (app.home()->btnDIY->isSelected()) {
            EXPECT_EQ(app.home()->bodyContent(), s->view());
            EXPECT_TRUE(s->btnSelMusic->isEnabled()) << "on the DIY tab the background can be chosen";
        }
    }
    ASSERT_TRUE(app.home()->view()->isVisible());
    ASSERT_TRUE(underFinger(app.home()->btnChimLorup));
    app.tap(app.home()->btnChimLorup);
    QWidget* library = app.home()->libraryHome()->view();
    EXPECT_EQ(app.home()->bodyContent(), library);
    EXPECT_TRUE(library->isVisible());
    EXPECT_TRUE(underFinger(library));
    test::renderToPng(app.window(), QStringLiteral("studio-links-%1-left").arg(QLatin1String(pair.name)));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, StudioLinkPair,
    ::testing::Values(LinkPair{"namedThenFree", true, false}, LinkPair{"namedThenFreeSliding", true, true},
                      LinkPair{"freeThenNamed", false, false}, LinkPair{"freeThenNamedSliding", false, true}),
    [](const ::testing::TestParamInfo<LinkPair>& info) { return std::string(info.param.name); });

// A ring-back tone work finished on the DIY tab waits for its name; a link
// that would replace it first asks what leaving the tab asks, and its studio
// follows the answer.
struct LinkAnswer
{
    const char* name;
    bool save;
};

void PrintTo(const LinkAnswer& answer, std::ostream* os)
{
    *os << answer.name;
}


class StudioLinkOverWork : public StudioLink, public ::testing::WithParamInterface<LinkAnswer>
{
};

TEST_P(StudioLinkOverWork, AFinishedWorkIsOfferedForSavingBeforeTheLinksStudio)
{
    const LinkAnswer& answer = GetParam();
    // Verified, so that the drafts (草稿箱) open.
    start(true);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    recordOneTake(s, 1500);
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
    ASSERT_FALSE(s->canLeave());

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    InputAlertView* save = shownInputAlert();
    ASSERT_NE(save, nullptr) << "the work is not replaced without a word";
    EXPECT_TRUE(test::alertSays(QStringLiteral("保存已录制的文件")));
    EXPECT_EQ(save->txtField()->text(), work->trkName);
    EXPECT_EQ(app.topPage(), app.hub()->getMenuController()) << "the link waits for the answer";
    EXPECT_EQ(s->_curSelTrk, work);
    test::renderToPng(app.window(), QStringLiteral("studio-link-save-question"));
    const test::LogCapture log;
    const auto emptyRemovals = [] {
        return test::LogCapture::lines().filter(QStringLiteral("Empty or null file name")).size();
    };
    const qsizetype removalsBefore = emptyRemovals();
    answerAndFollow(s, save, answer.save);
    EXPECT_EQ(emptyRemovals(), removalsBefore) << "a file without a name is not removed";

    EXPECT_EQ(holds(drafts(), work), answer.save) << "草稿箱";
    EXPECT_EQ(inDiyList(work), answer.save);
    // Kept, its file is listed; let go, no file of it stays behind.
    EXPECT_EQ(filedFiles(work->trkRecordID),
              answer.save ? QStringList{QFileInfo(work->targetFilePath).fileName()} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Answers, StudioLinkOverWork,
                         ::testing::Values(LinkAnswer{"kept", true}, LinkAnswer{"letGo", false}),
                         [](const ::testing::TestParamInfo<LinkAnswer>& info) { return std::string(info.param.name); });

// A take still running when the link comes is finished and filed as 完成
// would, and then offered for saving.
TEST_F(StudioLink, ATakeRunningWhenTheLinkComesIsFinishedAndOfferedForSaving)
{
    // Verified, so that the drafts (草稿箱) open.
    start(true);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    app.advance(1500);

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    EXPECT_FALSE(s->isRecording());
    EXPECT_EQ(s->recordTracks.size(), 1) << "the take is kept";
    app.advance(100);
    app.advance(100);
    ASSERT_TRUE(waitUntil([&] { return shownInputAlert() != nullptr; }, 60000));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    EXPECT_TRUE(s->isCompressed);
    EXPECT_EQ(steps::sheetEntries(), QStringList{}) << "the question, not the set actions";
    InputAlertView* save = shownInputAlert();
    EXPECT_EQ(save->txtField()->text(), work->trkName);
    EXPECT_EQ(app.topPage(), app.hub()->getMenuController());
    save->txtField()->setText(QStringLiteral("链接前的录音"));
    answerAndFollow(s, save, true);

    EXPECT_EQ(work->trkName, QStringLiteral("链接前的录音"));
    EXPECT_TRUE(holds(drafts(), work)) << "草稿箱";
    EXPECT_EQ(filedFiles(work->trkRecordID), QStringList{QStringLiteral("链接前的录音.wav")});
}

// A work named for an activity and not uploaded is kept as Back keeps it
// when a link opens the studio over it, whether or not the upload question
// was answered; the question goes with it.
class StudioLinkOverActivityWork : public StudioLink, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StudioLinkOverActivityWork, KeepsTheWorkBeforeTheLinksStudio)
{
    const bool answered = GetParam();
    start(true);
    ActivityDetailController* detail = openFirstActivity();
    ASSERT_NE(detail, nullptr);
    PageRingDIY* s = makeActivityWork(detail, QStringLiteral("活动作品"));
    ASSERT_NE(s, nullptr);
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    NormAlertView* question = steps::topAlert();
    ASSERT_TRUE(question && question->tag() == 500001);
    if (answered)
        app.tap(question->btnCancel);
    ASSERT_FALSE(inDiyList(work));

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
    EXPECT_EQ(steps::topAlert(), nullptr) << "no question about a work the studio no longer holds";
    EXPECT_TRUE(inDiyList(work));
    EXPECT_EQ(filedFiles(work->trkRecordID), (QStringList{QStringLiteral("活动作品.mp3"), QStringLiteral("活动作品.wav")}));
    test::renderToPng(app.window(), QStringLiteral("studio-link-over-activity-work"));
}

INSTANTIATE_TEST_SUITE_P(Question, StudioLinkOverActivityWork, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "answered" : "open");
                         });

// A link comes while an activity work's naming dialog is open: the dialog
// goes with the work it names, which is finished and kept under 作品 with
// the name the program gives an unnamed work; the link's studio converts
// nothing of its own.
TEST_F(StudioLink, TheNamingDialogGoesWithTheActivityWork)
{
    start(true);
    ActivityDetailController* detail = openFirstActivity();
    ASSERT_NE(detail, nullptr);
    PageRingDIY* s = joinActivity(detail);
    ASSERT_NE(s, nullptr);
    recordOneTake(s, 1500);
    app.tap(s->btnBottomRight);
    app.advance(100);
    ASSERT_NE(shownInputAlert(), nullptr);

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    // The unnamed work is converted first, on the program clock.
    ASSERT_TRUE(waitUntil(
        [&] {
            app.advance(100);
            return !s->converter() && !s->compressAlert();
        },
        60000));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    if (InputAlertView* naming = shownInputAlert()) {
        ADD_FAILURE() << "the naming dialog stays over the link's studio";
        naming->txtField()->setText(QStringLiteral("链接后的名字"));
        app.tap(naming->btnDetermine);
        app.advance(100);
        app.advance(100);
        waitUntil([&] { return !s->compressAlert(); }, 60000);
    }
    app.advance(2000);
    EXPECT_EQ(app.topPage(), s);
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
    EXPECT_EQ(PageRingDIY::diyMode(), PageRingDIY::CustomMode);
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
    EXPECT_FALSE(s->isCompressed) << "nothing converted in the link's studio";
    const QList<TrackInfoPtr> kept = LocalRecordManager::getDIYActivityList();
    ASSERT_EQ(kept.size(), 1) << "the work waits under 作品";
    EXPECT_TRUE(kept.first()->trkName.startsWith(QStringLiteral("DIY-") + PageRingDIY::kNoBackgroundName))
        << kept.first()->trkName.toStdString();
}

// A link comes while an activity work's upload is in flight: the upload ends
// for that work alone (uploaded, it waits no more on the device and leaves no
// file there) and neither tells nor pops anything over the link's studio.
TEST_F(StudioLink, AnActivityUploadInFlightEndsForItsWorkAlone)
{
    start(true);
    ActivityDetailController* detail = openFirstActivity();
    ASSERT_NE(detail, nullptr);
    PageRingDIY* s = makeActivityWork(detail, QStringLiteral("上传中的作品"));
    ASSERT_NE(s, nullptr);
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    NormAlertView* question = steps::topAlert();
    ASSERT_TRUE(question && question->tag() == 500001);
    app.tap(question->btnDetermine);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    const CRBTOperationPtr upload = CRBTManager::instance()->registeredOperation(CRBTManager::kOperUpload);
    ASSERT_TRUE(upload);
    ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return upload->state() == CRBTOperation::StateSucceeded; }, 30000));
    // The upload's last event comes a moment after its reply.
    app.advance(CRBTUpload::kSuccessEventDelayMs);
    app.advance(2000);

    EXPECT_EQ(app.topPage(), s) << "the link's studio stays";
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
    EXPECT_FALSE(test::alertSays(QStringLiteral("上传成功")));
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
    EXPECT_FALSE(inDiyList(work)) << "an uploaded work is not listed as waiting";
    EXPECT_EQ(filedFiles(work->trkRecordID), QStringList{});
    EXPECT_EQ(app.commandCount(QStringLiteral("upload_userring")), 1);
}

// A link comes while the question to return to the launching application is
// open: the question goes, and the link's studio stays.
TEST_F(StudioLink, TheReturnQuestionGoesWithTheEarlierStudio)
{
    start(false);
    PageRingDIY* s = openLinkStudio(
        QStringLiteral("gtdiy://open?action=diy&name=%E6%AD%8C&code=1000&backurl=http%3A%2F%2Fcaller.example%2Fback"),
        QStringLiteral("com.apple.mobilesafari"));
    ASSERT_NE(s, nullptr);
    app.tap(s->btnBack);
    NormAlertView* question = steps::topAlert();
    ASSERT_TRUE(question && question->tag() == 500002);

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    if (NormAlertView* stays = steps::topAlert(); stays && stays->tag() == 500002) {
        ADD_FAILURE() << "the return question stays over the link's studio";
        app.tap(stays->btnDetermine);
    }
    ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    app.advance(2000);
    EXPECT_EQ(app.topPage(), s);
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
}

// A link for free recording comes while the DIY tab imports a background
// from the server: the import ends with the earlier studio, and its download,
// when it ends, changes nothing in the link's studio.
TEST_F(StudioLink, AnImportUnderWayEndsWithTheEarlierStudio)
{
    // Slow enough that the link surely comes while the background downloads.
    app.setServerArgs(
        {QStringLiteral("--throttle"), QStringLiteral("40000"), QStringLiteral("--only"), QStringLiteral("/audio/")});
    start(false);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    const TrackInfoPtr background = pickServerBackground(s, 1);
    ASSERT_TRUE(background);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    ASSERT_FALSE(s->viewImport->isHidden()) << "the background is being imported";

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(
        QStringLiteral("gtdiy://x?action=diy&backurl=x"), QString()));
    EXPECT_TRUE(s->viewImport->isHidden()) << "the import notice over the link's studio";
    ASSERT_TRUE(waitUntil([&] { return DownList::instance()->isDownload(background); }, 150000));
    app.advance(1000);
    EXPECT_EQ(app.home()->bodyContent(), s->view());
    EXPECT_EQ(s->_trk->trkID, PageRingDIY::kNoBackgroundID) << "the earlier background in the link's studio";
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("选择背景音"));
    EXPECT_TRUE(s->viewImport->isHidden());
}

// The activity works waiting on the device for their upload, whichever way
// the studio was left, are listed by name under 作品 on the 活动 tab; from
// there one goes to its activity and another is deleted.
class StudioMyWorks : public StudioLink
{
protected:
    // The names the page's rows show for the works on the device.
    static QStringList localNames(ActivityCaseListController* page)
    {
        QStringList names;
        plat::TableView* table = page->baseTableView;
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            table->scrollToRowAtIndexPath({0, row}, plat::TableView::ScrollPosition::Top, false);
            auto* cell = qobject_cast<UCTrackCell*>(table->cellForRowAtIndexPath({0, row}));
            if (cell && cell->trk() && cell->trk()->state == ActivityCaseListController::kLocalState)
                names << cell->labelTrackName->text();
        }
        table->scrollToRowAtIndexPath({0, 0}, plat::TableView::ScrollPosition::Top, false);
        names.sort();
        return names;
    }

    static int rowNamed(ActivityCaseListController* page, const QString& name)
    {
        for (int row = 0; row < page->_listData.size(); ++row)
            if (const TrackInfoPtr t = page->trackAt(row); t && !t->isMenu && t->trkName == name)
                return row;
        return -1;
    }

    static bool settled(ActivityCaseListController* page)
    {
        return !page->_cmdGetWorksList && (!PageBase::lockOverlay() || !PageBase::lockOverlay()->isVisible());
    }
};

TEST_F(StudioMyWorks, TheWorksLeftInTheStudioAreListedAndOneIsUploadedToItsActivity)
{
    start(true);
    ActivityDetailController* detail = openFirstActivity();
    ASSERT_NE(detail, nullptr);
    const ActivityInfoPtr activity = detail->_activityInfo;
    ASSERT_TRUE(activity);
    struct Leaving
    {
        QString name;
        bool answered; // 否 to the upload question
        bool byLink;
    };
    const QList<Leaving> leavings{{QStringLiteral("否后返回的作品"), true, false},
                                  {QStringLiteral("否后链接的作品"), true, true},
                                  {QStringLiteral("链接来时的作品"), false, true}};
    QMap<QString, TrackInfoPtr> made;
    for (const Leaving& l : leavings) {
        SCOPED_TRACE(l.name.toStdString());
        PageRingDIY* s = makeActivityWork(detail, l.name);
        ASSERT_NE(s, nullptr);
        made.insert(l.name, s->_curSelTrk);
        NormAlertView* question = steps::topAlert();
        ASSERT_TRUE(question && question->tag() == 500001);
        if (l.answered)
            app.tap(question->btnCancel);
        if (l.byLink) {
            ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
            ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
        }
        app.tap(s->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
    }
    app.tap(detail->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    MainViewController* home = app.home();
    ASSERT_TRUE(home->btnActivity->isSelected());
    ASSERT_TRUE(home->btnMyCase->isVisible()) << "作品 on the 活动 tab";
    test::renderToPng(app.window(), QStringLiteral("home-activity-tab"));

    app.tap(home->btnMyCase);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityCaseListController")));
    auto* works = qobject_cast<ActivityCaseListController*>(app.topPage());
    ASSERT_TRUE(waitUntil([&] { return settled(works); }, 20000));
    QStringList names = made.keys();
    names.sort();
    EXPECT_EQ(localNames(works), names);
    test::renderToPng(app.window(), QStringLiteral("my-works"));

    // A tap previews the work and opens its menu; its upload goes to its activity.
    const QString uploaded = leavings.at(0).name;
    const int row = rowNamed(works, uploaded);
    ASSERT_GE(row, 0);
    app.tapRow(works->baseTableView, row);
    app.advance(1000);
    EXPECT_TRUE(waitUntil([&] { return PlayUtil::getTrackRecordID() == made.value(uploaded)->trkRecordID; }, 20000));
    EXPECT_EQ(test::cellMenuTitles(works), QStringList{QStringLiteral("上传至活动区")});
    test::renderToPng(app.window(), QStringLiteral("my-works-menu"));
    plat::Button* upload = nullptr;
    for (plat::Button* b : works->cellMenu()->findChildren<plat::Button*>())
        if (b->isVisible() && b->title() == QStringLiteral("上传至活动区"))
            upload = b;
    ASSERT_NE(upload, nullptr);
    app.tap(upload);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
    const QMap<QString, QString> sent = loggedArguments(app.requestLog(), QStringLiteral("upload_userring"));
    EXPECT_EQ(sent.value(QStringLiteral("title")), uploaded);
    EXPECT_EQ(sent.value(QStringLiteral("usetype")), QStringLiteral("2"));
    EXPECT_EQ(sent.value(QStringLiteral("objid")), QString::number(activity->actid));
    // Told a moment after, on the program clock: the works are fetched again.
    // The clock stops once they are, so the request's own time-out never runs.
    const int lists = app.commandCount(QStringLiteral("act_getworkslist"));
    ASSERT_TRUE(waitUntil(
        [&] {
            if (app.commandCount(QStringLiteral("act_getworkslist")) > lists)
                return true;
            app.advance(CRBTUpload::kSuccessEventDelayMs);
            return false;
        },
        30000));
    // The work leaves the device and comes back as the server's.
    ASSERT_TRUE(waitUntil(
        [&] {
            const int at = rowNamed(works, uploaded);
            return settled(works) && at >= 0
                   && works->trackAt(at)->state != ActivityCaseListController::kLocalState;
        },
        30000));
    names.removeOne(uploaded);
    EXPECT_EQ(localNames(works), names);
    test::renderToPng(app.window(), QStringLiteral("my-works-after-upload"));

    // Deleted, a work on the device goes with its files.
    const TrackInfoPtr deleted = made.value(leavings.at(2).name);
    ASSERT_TRUE(app.swipeDelete(works->baseTableView, rowNamed(works, deleted->trkName)));
    names.removeOne(deleted->trkName);
    EXPECT_EQ(localNames(works), names);
    EXPECT_EQ(filedFiles(deleted->trkRecordID), QStringList{});
    QStringList stored;
    for (const TrackInfoPtr& w : LocalRecordManager::getDIYActivityList())
        stored << w->trkName;
    EXPECT_EQ(stored, names);
}

// 取消 on the upload dialog once the registration went: the server took it,
// so the work is uploaded, listed once under 作品, and nothing of it waits on
// the device.
TEST_F(StudioMyWorks, CancelAfterTheRegistrationWentLeavesTheWorkUploadedOnce)
{
    app.setServerArgs({QStringLiteral("--test-control")});
    start(true);
    ActivityDetailController* detail = openFirstActivity();
    ASSERT_NE(detail, nullptr);
    const QString name = QStringLiteral("取消后的作品");
    PageRingDIY* s = makeActivityWork(detail, name);
    ASSERT_NE(s, nullptr);
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    NormAlertView* question = steps::topAlert();
    ASSERT_TRUE(question && question->tag() == 500001);
    const QString registration = QStringLiteral("upload_userring");
    ASSERT_TRUE(app.server().hold(registration));
    app.tap(question->btnDetermine);
    ASSERT_TRUE(waitUntil([&] { return app.server().held(registration) == 1; }, 30000));
    UploadAlertView* dialog = shownUploadDialog();
    ASSERT_NE(dialog, nullptr);
    app.tap(dialog->btnCancel);
    EXPECT_EQ(shownUploadDialog(), nullptr);
    ASSERT_TRUE(app.server().release(registration));
    ASSERT_TRUE(app.waitForCommand(registration, 1, 30000));
    // The upload tells its end a moment after its reply.
    ASSERT_TRUE(waitUntil(
        [&] {
            app.advance(100);
            return !CRBTManager::instance()->registeredOperation(CRBTManager::kOperUpload);
        },
        30000));
    app.advance(1000);
    EXPECT_TRUE(LocalRecordManager::getDIYActivityList().isEmpty()) << "no copy waits on the device";
    EXPECT_EQ(filedFiles(work->trkRecordID), QStringList{});

    // Whatever the studio said, its activity and then 作品.
    if (NormAlertView* told = steps::topAlert())
        app.tap(told->btnOnly && !told->btnOnly->isHidden() ? told->btnOnly : told->btnDetermine);
    if (app.topPage() == s)
        app.tap(s->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
    app.tap(detail->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    app.tap(app.home()->btnMyCase);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityCaseListController")));
    auto* works = qobject_cast<ActivityCaseListController*>(app.topPage());
    ASSERT_TRUE(waitUntil([&] { return settled(works) && rowNamed(works, name) >= 0; }, 20000));
    int listed = 0;
    for (int row = 0; row < works->_listData.size(); ++row)
        if (const TrackInfoPtr t = works->trackAt(row); t && !t->isMenu && t->trkName == name)
            ++listed;
    EXPECT_EQ(listed, 1) << "listed once";
    EXPECT_EQ(localNames(works), QStringList{}) << "none of it as a draft";
    EXPECT_EQ(app.commandCount(registration), 1);
}

// A work named for an activity and not uploaded is kept when the studio
// records afresh over it, and kept once whichever way the studio is left
// afterwards.
TEST_F(StudioScenario, RecordingAgainOverAnActivityWorkKeepsTheWorkOnce)
{
    start(true);
    ActivityDetailController* detail = openFirstActivity();
    ASSERT_NE(detail, nullptr);
    PageRingDIY* s = makeActivityWork(detail, QStringLiteral("重录前的作品"));
    ASSERT_NE(s, nullptr);
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    NormAlertView* upload = steps::topAlert();
    ASSERT_TRUE(upload && upload->tag() == 500001);
    app.tap(upload->btnCancel);
    ASSERT_FALSE(inDiyList(work));

    app.tap(s->btnRecordRedo);
    NormAlertView* again = steps::topAlert();
    ASSERT_TRUE(again && again->tag() == 100505);
    app.tap(again->btnDetermine);
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseInitial);
    EXPECT_TRUE(inDiyList(work));
    EXPECT_EQ(filedFiles(work->trkRecordID),
              (QStringList{QStringLiteral("重录前的作品.mp3"), QStringLiteral("重录前的作品.wav")}));

    app.tap(s->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
    int entries = 0;
    for (const TrackInfoPtr& w : LocalRecordManager::getDIYActivityList())
        entries += w->trkRecordID == work->trkRecordID;
    EXPECT_EQ(entries, 1);
}

// 重新录制 → 是 lets the finished work go: one no list holds (a ring-back
// tone work on the DIY tab) leaves no file behind; a call tone, listed when
// it was filed, stays listed with its file.
class StudioRedo : public StudioScenario, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StudioRedo, RecordingAgainLetsTheWorkGo)
{
    const bool listed = GetParam();
    TrackInfoPtr work;
    PageRingDIY* s = nullptr;
    if (listed) {
        work = callToneWorkFromRingList();
        s = studio();
    } else {
        start(false);
        s = openDiyTab();
        ASSERT_NE(s, nullptr);
        recordOneTake(s, 1500);
        work = convertedWork(s);
    }
    ASSERT_TRUE(work);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
    const QStringList files = filedFiles(work->trkRecordID);
    ASSERT_EQ(files.size(), 1);

    app.tap(s->btnRecordRedo);
    NormAlertView* again = steps::topAlert();
    ASSERT_TRUE(again && again->tag() == 100505);
    app.tap(again->btnDetermine);
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseInitial);
    EXPECT_EQ(inDiyList(work), listed);
    EXPECT_EQ(filedFiles(work->trkRecordID), listed ? files : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Works, StudioRedo, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "listedCallTone" : "ringBackToneOnTab");
});

// A ring-back tone set from the studio is done with, whichever way the notify
// page is left: the tabs offer nothing for saving afterwards.
TEST_F(StudioScenario, AWorkSetAsTheRingBackToneIsNotOfferedForSavingAfterGoingHome)
{
    start(true);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    recordOneTake(s, 1500);
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);
    ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
    EXPECT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
    EXPECT_TRUE(waitUntil(
        [&] {
            app.advance(CRBTUpload::kSuccessEventDelayMs);
            return s->isUploaded;
        },
        30000));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 30000));
    auto* notify = qobject_cast<NotificationViewController*>(app.topPage());
    ASSERT_NE(notify, nullptr);
    EXPECT_EQ(notify->lblSetDone->text(), QStringLiteral("彩铃已设置成功！"));

    app.tap(notify->btnHome);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    EXPECT_TRUE(s->canLeave());
    app.tap(app.home()->btnChimLorup);
    EXPECT_EQ(shownInputAlert(), nullptr) << "保存已录制的文件 for a work already set";
    EXPECT_FALSE(inDiyList(work));
}

// The save question proposes a name no work of the device has: a work of
// the DIY tab that took the program's name first, of whatever kind, keeps it
// to itself.
struct EarlierWork
{
    const char* name;
    enum Kind { SetFromTheStudio, Draft, Recording, ActivityWork } kind;
};

void PrintTo(const EarlierWork& earlier, std::ostream* os)
{
    *os << earlier.name;
}

class StudioProposedName : public StudioScenario, public ::testing::WithParamInterface<EarlierWork>
{
protected:
    // A work kept on the device under the name, as its kind is kept.
    static void keep(EarlierWork::Kind kind, const QString& name)
    {
        auto work = std::make_shared<TrackInfo>();
        work->trkName = name;
        work->trkRecordID = QStringLiteral("20260101120000");
        work->isdiy = 1;
        work->ringType = kind == EarlierWork::Recording ? 1 : 3;
        if (kind == EarlierWork::ActivityWork) {
            work->isActivity = true;
            work->activityType = 1;
        }
        if (kind == EarlierWork::Draft)
            LocalRecordManager::doAddCrbtTrkDIY(work);
        else
            LocalRecordManager::doAddTrkDIY(work);
    }
};

TEST_P(StudioProposedName, TheSaveQuestionProposesANameNoWorkOfTheDeviceHas)
{
    const EarlierWork& earlier = GetParam();
    start(true);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    const QString prefix = QStringLiteral("DIY-%1").arg(s->_trk ? s->_trk->trkName : QString());
    QString taken;
    if (earlier.kind == EarlierWork::SetFromTheStudio) {
        recordOneTake(s, 1500);
        const TrackInfoPtr first = convertedWork(s);
        ASSERT_TRUE(first);
        taken = first->trkName;
        ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
        ASSERT_TRUE(workUploaded(s));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 30000));
        app.tap(qobject_cast<NotificationViewController*>(app.topPage())->btnHome);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
        ASSERT_EQ(openDiyTab(), s);
        // 重新录制 starts the next work.
        app.tap(s->btnRecordRedo);
        NormAlertView* again = steps::topAlert();
        ASSERT_TRUE(again && again->tag() == 100505);
        app.tap(again->btnDetermine);
    } else {
        taken = prefix + QStringLiteral("001");
        keep(earlier.kind, taken);
    }
    ASSERT_EQ(taken, prefix + QStringLiteral("001"));

    recordOneTake(s, 1500);
    ASSERT_TRUE(convertedWork(s));
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
    app.tap(app.home()->btnChimLorup);
    InputAlertView* save = shownInputAlert();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->txtField()->text(), prefix + QStringLiteral("002"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StudioProposedName,
                         ::testing::Values(EarlierWork{"setFromTheStudio", EarlierWork::SetFromTheStudio},
                                           EarlierWork{"draft", EarlierWork::Draft},
                                           EarlierWork{"recording", EarlierWork::Recording},
                                           EarlierWork{"activityWork", EarlierWork::ActivityWork}),
                         [](const ::testing::TestParamInfo<EarlierWork>& info) { return std::string(info.param.name); });

// An activity work uploaded (or kept on the device by Back) is done with:
// another tab asks nothing about it, also for someone who never opened the
// DIY tab, and the store on disk is left as it was.
struct SettledActivityWork
{
    const char* name;
    bool upload;
};

void PrintTo(const SettledActivityWork& way, std::ostream* os)
{
    *os << way.name;
}

class StudioSettledActivityWork : public StudioScenario, public ::testing::WithParamInterface<SettledActivityWork>
{
};

TEST_P(StudioSettledActivityWork, AnotherTabAsksNothingAndStoresNothing)
{
    const bool upload = GetParam().upload;
    start(true);
    ActivityDetailController* detail = openFirstActivity();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->_activityInfo->name, QStringLiteral("我的铃声我做主"));
    PageRingDIY* s = makeActivityWork(detail, QStringLiteral("做完的作品"));
    ASSERT_NE(s, nullptr);
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    NormAlertView* question = steps::topAlert();
    ASSERT_TRUE(question && question->tag() == 500001);
    if (upload) {
        app.tap(question->btnDetermine);
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
        ASSERT_TRUE(waitUntil(
            [&] {
                app.advance(CRBTUpload::kSuccessEventDelayMs);
                return test::alertSays(QStringLiteral("上传成功"));
            },
            30000));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
        NormAlertView* told = steps::topAlert();
        ASSERT_TRUE(told && told->btnOnly);
        EXPECT_EQ(told->btnOnly->title(), QStringLiteral("知道了"));
        app.tap(told->btnOnly);
    } else {
        app.tap(question->btnCancel);
        app.tap(s->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
    }
    app.advance(1000);
    EXPECT_EQ(storedDiyRecords().count(work->trkRecordID), upload ? 0 : 1);
    // The home page asks this before it takes the studio back into the DIY tab.
    EXPECT_TRUE(s->canLeave()) << "the studio holds the work back";
    const QByteArray stored = readAll(diyStoreFile());

    app.tap(detail->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    app.tap(app.home()->btnChimLorup);
    EXPECT_EQ(app.home()->bodyContent(), app.home()->libraryHome()->view());
    if (InputAlertView* save = shownInputAlert()) {
        ADD_FAILURE() << "保存已录制的文件 for a work done with: " << save->txtField()->text().toStdString();
        // 是, as a person would answer it.
        app.tap(save->btnDetermine);
    }
    EXPECT_TRUE(readAll(diyStoreFile()) == stored) << "the store on disk is untouched";
    EXPECT_EQ(storedDiyRecords().count(work->trkRecordID), upload ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StudioSettledActivityWork,
    ::testing::Values(SettledActivityWork{"uploaded", true}, SettledActivityWork{"keptByBack", false}),
    [](const ::testing::TestParamInfo<SettledActivityWork>& info) { return std::string(info.param.name); });

// The save question is on screen (leaving the DIY tab, Back in a link's
// studio) or the finish sheet is, when a link comes: one question, on top
// and answerable; after its answer the link's studio opens and stays, and
// the work is filed, or let go, once.
struct QuestionOrigin
{
    const char* name;
    enum Kind { TabSwitch, BackInLinkStudio, FinishSheet } from;
    bool save;
};

void PrintTo(const QuestionOrigin& origin, std::ostream* os)
{
    *os << origin.name;
}

class StudioLinkOverQuestion : public StudioLink, public ::testing::WithParamInterface<QuestionOrigin>
{
protected:
    static QList<InputAlertView*> openInputAlerts()
    {
        QList<InputAlertView*> open;
        for (VJDialog* d : VJDialog::dialogStack())
            if (auto* input = qobject_cast<InputAlertView*>(d))
                open << input;
        return open;
    }
};

TEST_P(StudioLinkOverQuestion, OneQuestionThenTheLinksStudioStays)
{
    const QuestionOrigin& origin = GetParam();
    start(false);
    PageRingDIY* s = nullptr;
    if (origin.from == QuestionOrigin::BackInLinkStudio)
        s = openLinkStudio(QStringLiteral("gtdiy://open?action=diy&name=%E6%AD%8C&code=1000"));
    else
        s = openDiyTab();
    ASSERT_NE(s, nullptr);
    recordOneTake(s, 1500);
    const TrackInfoPtr work = convertedWork(s);
    ASSERT_TRUE(work);
    switch (origin.from) {
    case QuestionOrigin::TabSwitch:
        ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
        app.tap(app.home()->btnChimLorup);
        ASSERT_NE(shownInputAlert(), nullptr);
        break;
    case QuestionOrigin::BackInLinkStudio:
        ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
        app.tap(s->btnBack);
        ASSERT_NE(shownInputAlert(), nullptr);
        break;
    case QuestionOrigin::FinishSheet:
        ASSERT_FALSE(steps::sheetEntries().isEmpty());
        break;
    }

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    test::renderToPng(app.window(), QStringLiteral("studio-link-over-question-%1").arg(QLatin1String(origin.name)));
    EXPECT_EQ(openInputAlerts().size(), 1) << "one question";
    EXPECT_EQ(steps::sheetEntries(), QStringList{}) << "nothing over the question";
    InputAlertView* save = shownInputAlert();
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(test::alertSays(QStringLiteral("保存已录制的文件")));
    EXPECT_EQ(VJDialog::dialogStack().last(), save);
    EXPECT_TRUE(underFinger(save->btnDetermine)) << "answerable";
    EXPECT_EQ(save->txtField()->text(), work->trkName);
    answerAndFollow(s, save, origin.save);

    // The link's studio stays, nothing more asked.
    app.advance(2000);
    EXPECT_EQ(app.topPage(), s);
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
    EXPECT_EQ(storedDiyRecords().count(work->trkRecordID), origin.save ? 1 : 0);
    EXPECT_EQ(filedFiles(work->trkRecordID),
              origin.save ? QStringList{QFileInfo(work->targetFilePath).fileName()} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Origins, StudioLinkOverQuestion,
    ::testing::Values(QuestionOrigin{"tabSwitchKept", QuestionOrigin::TabSwitch, true},
                      QuestionOrigin{"tabSwitchLetGo", QuestionOrigin::TabSwitch, false},
                      QuestionOrigin{"backInLinkStudioKept", QuestionOrigin::BackInLinkStudio, true},
                      QuestionOrigin{"finishSheetKept", QuestionOrigin::FinishSheet, true}),
    [](const ::testing::TestParamInfo<QuestionOrigin>& info) { return std::string(info.param.name); });

// The DIY library full: the studio warns that setting the work replaces a
// tone, uploads it, and the setting offers the tone to give up (the replace
// page, the set-after-delete page for contacts, or the one-place prompt when
// the carrier has a single DIY place); the work then takes the chosen one's place.
struct DiyFullCase
{
    const char* name;
    int diymax;
    bool forContacts;
};

void PrintTo(const DiyFullCase& c, std::ostream* os)
{
    *os << c.name;
}

class StudioDiyLibraryFull : public StudioFullLibrary, public ::testing::WithParamInterface<DiyFullCase>
{
};

TEST_P(StudioDiyLibraryFull, TheWarnedSettingReplacesAChosenDiyToneWithTheWork)
{
    const DiyFullCase& c = GetParam();
    // Pages left here drop their pictures while the server's refusals of
    // them are on their way: Qt must not be made to report a second error.
    const test::LogCapture log;
    auto secondErrors = [] {
        return test::LogCapture::lines().filter(QStringLiteral("this method must only be called once")).size();
    };
    const qsizetype secondErrorsBefore = secondErrors();
    app.setServerArgs({QStringLiteral("--diymax"), QString::number(c.diymax)});
    start(true);
    const QList<qint64> held = fillDiyLibrary(c.diymax);
    ASSERT_TRUE(CRBTManager::instance()->isDIYColorRingFull());

    PageRingDIY* s =
        workPastFullLibraryWarning(CRBTManager::kTagDIYFull, QStringLiteral("彩铃库DIY彩铃已满，继续设置将替换现有彩铃。"));
    ASSERT_NE(s, nullptr);
    const TrackInfoPtr work = s->_curSelTrk;
    EXPECT_EQ(steps::sheetEntries(), (QStringList{QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"),
                                                  QStringLiteral("取消")}));
    ABContactPtr contact;
    if (c.forContacts) {
        ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("联系人彩铃")));
    } else {
        ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
    }
    // Uploaded whatever the DIY library holds.
    ASSERT_TRUE(workUploaded(s)) << topAlertText();
    const qint64 workId = work->trkID;
    EXPECT_FALSE(held.contains(workId));
    if (c.forContacts) {
        ContactHomeController* picker = contactPicker();
        ASSERT_NE(picker, nullptr);
        contact = ContactData::contactsArray().value(0);
        ASSERT_TRUE(contact);
        steps::tapContact(picker, contact);
        app.tap(picker->btnDone);
        NormAlertView* confirm = steps::topAlert();
        ASSERT_NE(confirm, nullptr);
        app.tap(confirm->btnDetermine);
    }

    qint64 chosen = 0;
    if (c.diymax == 1) {
        // The one place: the prompt names the tone that gives it up.
        ASSERT_TRUE(waitUntil([] { return steps::topAlert(); }));
        NormAlertView* prompt = steps::topAlert();
        ASSERT_TRUE(prompt && prompt->tag() == SPProcGeneral::kTagOnePlace)
            << (prompt ? prompt->lblMsg->text().toStdString() : std::string());
        EXPECT_TRUE(test::alertSays(
            QStringLiteral("受限于运营商彩铃容量，须替代个人彩铃库中\"早先的作品1\"彩铃才能生效，是否继续？")));
        test::renderToPng(app.window(), QStringLiteral("studio-diy-full-one-place-") + QString::fromLatin1(c.name));
        chosen = held.first();
        app.tap(prompt->btnDetermine);
    } else {
        const QString pageClass = c.forContacts ? QStringLiteral("CRBTSettingAfterDeletedController")
                                                : QStringLiteral("CRBTReplaceController");
        ASSERT_TRUE(app.waitForTopPage(pageClass, 20000))
            << topAlertText();
        auto* page = qobject_cast<CRBTReplaceController*>(app.topPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->replaceType(), 2);
        EXPECT_EQ(page->labelDesc->text(),
                  QStringLiteral("您的DIY彩铃设置数量已达到上限%1，需从以下列表中选择一首进行替换。").arg(c.diymax));
        // The library's DIY tones, not the work waiting for a place.
        QList<TrackInfoPtr> rows;
        for (int i = 0; i < page->_listData.size(); ++i)
            rows << page->trackAt(i);
        EXPECT_EQ(idsOf(rows), held);
        test::renderToPng(app.window(), QStringLiteral("studio-diy-full-replace-") + QString::fromLatin1(c.name));
        const TrackInfoPtr pick = page->trackAt(2);
        ASSERT_TRUE(pick);
        chosen = pick->trkID;
        ASSERT_NO_FATAL_FAILURE(replaceRow(page, 2));
    }
    ASSERT_TRUE(settled([&] { return app.topPage() && app.topPage()->metaObject()->className() == QByteArray("NotificationViewController"); }))
        << topAlertText();
    EXPECT_TRUE(app.waitForNoLoading());

    // The library holds as many DIY tones as before, the work in the chosen one's place, set as asked.
    QList<qint64> expected = held;
    expected.replace(held.indexOf(chosen), workId);
    std::sort(expected.begin(), expected.end());
    const QMap<qint64, QString> atServer = serverDiyTones();
    EXPECT_EQ(atServer.keys(), expected);
    const QString callers = c.forContacts
        ? ContactData::getAllPhoneNumberWithContacts({contact}).value(ContactData::kCallerKey).toString()
        : QStringLiteral("0");
    EXPECT_EQ(atServer.value(workId), callers);
    EXPECT_EQ(idsOf(CRBTManager::instance()->diyColorRingList()), expected);
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 1);
    EXPECT_EQ(secondErrors(), secondErrorsBefore);
}

INSTANTIATE_TEST_SUITE_P(Settings, StudioDiyLibraryFull,
                         ::testing::Values(DiyFullCase{"DefaultFivePlaces", 5, false},
                                           DiyFullCase{"ContactsFivePlaces", 5, true},
                                           DiyFullCase{"DefaultOnePlace", 1, false},
                                           DiyFullCase{"ContactsOnePlace", 1, true}),
                         [](const ::testing::TestParamInfo<DiyFullCase>& info) { return std::string(info.param.name); });

// The DIY library full: a ring-back tone work uploaded and then left on the
// replace page waits aside at the server, not in its place. Leaving the tab
// offers it for saving; its draft keeps its carrier identifier, so that
// setting it from the drafts later replaces a tone without a second upload.
TEST_F(StudioFullLibrary, AnUploadedWorkWaitingAsideIsOfferedAndSetLaterFromTheDrafts)
{
    app.setServerArgs({QStringLiteral("--diymax"), QStringLiteral("5")});
    start(true);
    const QList<qint64> held = fillDiyLibrary(5);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    recordOneTake(s, 1500);
    ASSERT_TRUE(finishAndConvert(s));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    ASSERT_TRUE(waitUntil([] { return steps::topAlert(); }));
    NormAlertView* warning = steps::topAlert();
    ASSERT_EQ(warning->tag(), CRBTManager::kTagDIYFull);
    app.tap(warning->btnOnly);
    ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
    ASSERT_TRUE(settled([&] { return s->isUploaded; }));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CRBTReplaceController"), 20000));
    const int uploads = app.commandCount(QStringLiteral("upload_userring"));
    const qint64 workId = work->trkID;
    EXPECT_FALSE(held.contains(workId));
    app.tap(qobject_cast<PageBase*>(app.topPage())->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));

    app.tap(app.home()->btnChimLorup);
    InputAlertView* save = shownInputAlert();
    ASSERT_NE(save, nullptr) << "保存已录制的文件 for the work waiting aside";
    EXPECT_EQ(save->txtField()->text(), work->trkName);
    app.tap(save->btnDetermine);
    TrackInfoPtr draft;
    for (const TrackInfoPtr& t : drafts())
        if (t->trkRecordID == work->trkRecordID)
            draft = t;
    ASSERT_TRUE(draft) << "草稿箱";
    EXPECT_EQ(draft->trkID, workId) << "the draft keeps its carrier identifier";

    // Set from the drafts: the replace page offers the library's DIY tones again.
    auto* manager = qobject_cast<ColorRingMainMgrController*>(app.topPage());
    ASSERT_NE(manager, nullptr);
    ColorRingLocalMgrController* local = manager->localCtrl;
    // The page fetches the carrier's list as it opens: the draft is tapped once that is in.
    ASSERT_TRUE(waitUntil([] { return !CRBTManager::instance()->registeredOperation(CRBTManager::kOperGetColorRingList); }));
    const int row = int(local->_listData.indexOf(QVariant::fromValue(draft)));
    ASSERT_GE(row, 0);
    qint64 chosen = 0;
    ASSERT_NO_FATAL_FAILURE(setDraftInPlaceOfThirdRow(local, row, &chosen));

    QList<qint64> expected = held;
    expected.replace(held.indexOf(chosen), workId);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(serverDiyTones().keys(), expected);
    EXPECT_EQ(app.commandCount(QStringLiteral("upload_userring")), uploads) << "no second upload";
}

// One of the studio's own questions about its work (set it, record again) is
// open when a link comes: the question goes with the work, only the link's
// studio (after the save question, while the work waits for its name) stays,
// and nothing was set.
struct OwnQuestion
{
    const char* name;
    enum Kind { CallRingFromRingList, RingBackToneOnTab, RedoOnTab } from;
    int tag;
};

void PrintTo(const OwnQuestion& question, std::ostream* os)
{
    *os << question.name;
}

class StudioLinkOverOwnQuestion : public StudioLink, public ::testing::WithParamInterface<OwnQuestion>
{
};

TEST_P(StudioLinkOverOwnQuestion, TheQuestionGoesAndTheLinksStudioStays)
{
    const OwnQuestion& question = GetParam();
    PageRingDIY* s = nullptr;
    TrackInfoPtr work;
    if (question.from == OwnQuestion::CallRingFromRingList) {
        work = callToneWorkFromRingList();
        ASSERT_TRUE(work);
        s = studio();
        ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为电话铃声")));
    } else {
        start(false);
        s = openDiyTab();
        ASSERT_NE(s, nullptr);
        recordOneTake(s, 1500);
        work = convertedWork(s);
        ASSERT_TRUE(work);
        if (question.from == OwnQuestion::RingBackToneOnTab) {
            ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为默认彩铃")));
        } else {
            ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
            app.tap(s->btnRecordRedo);
        }
    }
    NormAlertView* open = steps::topAlert();
    ASSERT_TRUE(open && open->tag() == question.tag);
    const QString callRing = preference(RingtonesManager::kRingtonePrefKey);

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    if (InputAlertView* save = shownInputAlert()) {
        EXPECT_NE(question.from, OwnQuestion::CallRingFromRingList) << "a listed work is not asked for";
        EXPECT_EQ(VJDialog::dialogStack(), QList<VJDialog*>{save}) << "the save question alone";
        EXPECT_TRUE(underFinger(save->btnDetermine));
        answerAndFollow(s, save, false);
    } else {
        EXPECT_EQ(question.from, OwnQuestion::CallRingFromRingList) << "保存已录制的文件 for the unsaved work";
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    }

    // The link's studio stays, with no question about the work it let go.
    app.advance(2000);
    EXPECT_EQ(app.topPage(), s);
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty()) << "the question about the earlier work is gone";
    EXPECT_EQ(preference(RingtonesManager::kRingtonePrefKey), callRing);
    EXPECT_FALSE(app.commands().contains(QStringLiteral("upload_userring")));
}

INSTANTIATE_TEST_SUITE_P(
    Questions, StudioLinkOverOwnQuestion,
    ::testing::Values(OwnQuestion{"callRingFromRingList", OwnQuestion::CallRingFromRingList, 100501},
                      OwnQuestion{"ringBackToneOnTab", OwnQuestion::RingBackToneOnTab, 100503},
                      OwnQuestion{"redoOnTab", OwnQuestion::RedoOnTab, 100505}),
    [](const ::testing::TestParamInfo<OwnQuestion>& info) { return std::string(info.param.name); });

// A work whose conversion was cancelled has no files: leaving the studio
// (another tab, Back in an activity's or a link's studio) leaves nothing of it
// for anyone to offer for saving, and no half-made file, whether it was
// cancelled in a conversion pass or in an activity work's MP3 step. A named
// activity work keeps its name until it is filed.
struct CancelledWork
{
    const char* name;
    enum Studio { DiyTab, Activity, PushedByLink } studio;
    bool inMp3Step;
};

void PrintTo(const CancelledWork& row, std::ostream* os)
{
    *os << row.name;
}

class StudioCancelledConversion : public StudioScenario, public ::testing::WithParamInterface<CancelledWork>
{
};

TEST_P(StudioCancelledConversion, LeavesNothingToOfferForSaving)
{
    const CancelledWork& row = GetParam();
    const bool activity = row.studio == CancelledWork::Activity;
    start(true);
    ActivityDetailController* detail = nullptr;
    PageRingDIY* s = nullptr;
    if (activity) {
        detail = openFirstActivity();
        ASSERT_NE(detail, nullptr);
        s = joinActivity(detail);
    } else if (row.studio == CancelledWork::PushedByLink) {
        s = openLinkStudio(QStringLiteral("gtdiy://open?action=diy&name=%E6%AD%8C&code=1000"));
    } else {
        s = openDiyTab();
    }
    ASSERT_NE(s, nullptr);
    recordOneTake(s, 1500);
    app.advance(1000);
    const QByteArray stored = readAll(diyStoreFile());

    PassGate gate(AudioConverter::kAudioFormatLinearPCM);
    app.tap(s->btnBottomRight);
    app.advance(100);
    if (activity) {
        InputAlertView* naming = shownInputAlert();
        ASSERT_NE(naming, nullptr);
        naming->txtField()->setText(QStringLiteral("取消的作品"));
        app.tap(naming->btnDetermine);
        app.advance(100);
    }
    app.advance(100);
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    ASSERT_TRUE(waitUntil([&] { return gate.held(); }, 60000));
    ASSERT_TRUE(s->compressAlert());
    if (row.inMp3Step) {
        // Both passes run; in the turn of the loop that files the work's file
        // in its folder the MP3 step starts, and its answer can come only in
        // a later turn: cancel is pressed in between.
        gate.open();
        bool pressed = false;
        const QDeadlineTimer deadline(60000);
        while (!pressed && s->compressAlert() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            if (!s->converter() && !work->targetFilePath.isEmpty() && s->compressAlert()) {
                s->compressAlert()->onCancelClick();
                pressed = true;
            }
        }
        ASSERT_TRUE(pressed);
    } else {
        app.tap(s->compressAlert()->btnCancel);
        gate.open();
    }
    ASSERT_TRUE(waitUntil([&] { return !s->converter() && QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000));
    app.advance(100);
    ASSERT_FALSE(s->isCompressed);
    if (activity) {
        EXPECT_EQ(s->_curRecordCustomName.value_or(QString()), QStringLiteral("取消的作品"))
            << "the name waits for the work's next finish";
    }

    if (activity) {
        app.tap(s->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ActivityDetailController")));
        app.tap(detail->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    } else if (row.studio == CancelledWork::PushedByLink) {
        app.tap(s->btnBack);
        if (InputAlertView* save = shownInputAlert()) {
            ADD_FAILURE() << "Back offers a work without files: " << save->txtField()->text().toStdString();
            app.tap(save->btnDetermine);
        }
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    }
    app.tap(app.home()->btnChimLorup);
    if (InputAlertView* save = shownInputAlert()) {
        ADD_FAILURE() << "保存已录制的文件 for a work without files: " << save->txtField()->text().toStdString();
        // 是, as a person would answer it.
        app.tap(save->btnDetermine);
    }
    EXPECT_TRUE(readAll(diyStoreFile()) == stored) << "the store on disk is untouched";
    EXPECT_EQ(filedFiles(work->trkRecordID), QStringList{}) << "no half-made file";
}

INSTANTIATE_TEST_SUITE_P(
    Studios, StudioCancelledConversion,
    ::testing::Values(CancelledWork{"diyTab", CancelledWork::DiyTab, false},
                      CancelledWork{"activity", CancelledWork::Activity, false},
                      CancelledWork{"activityMp3Step", CancelledWork::Activity, true},
                      CancelledWork{"pushedByLink", CancelledWork::PushedByLink, false}),
    [](const ::testing::TestParamInfo<CancelledWork>& info) { return std::string(info.param.name); });

// A link's studio over the library tab, the DIY library full: the work set
// for a contact in the place of a chosen DIY tone reaches the notify page,
// and the notify page leads back to the home page, the library hidden behind
// the studio taking no part.
class StudioLinkOverFullLibrary : public StudioDiyLibraryFull
{
protected:
    NotificationViewController* notifyPageAfterReplacement()
    {
        app.setServerArgs({QStringLiteral("--diymax"), QStringLiteral("5")});
        start(true);
        held = fillDiyLibrary(5);
        EXPECT_TRUE(CRBTManager::instance()->isDIYColorRingFull());
        EXPECT_TRUE(app.home()->btnChimLorup->isSelected());
        EXPECT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(
            QStringLiteral("gtdiy://x?action=diy&backurl=x"), QString()));
        PageRingDIY* s = studio();
        EXPECT_EQ(app.home()->bodyContent(), s->view());
        closeHelp(s);
        recordOneTake(s, 1500);
        EXPECT_TRUE(finishAndConvert(s));
        work = s->_curSelTrk;
        EXPECT_TRUE(waitUntil([] { return steps::topAlert(); }));
        NormAlertView* warning = steps::topAlert();
        if (!work || !warning || warning->tag() != CRBTManager::kTagDIYFull)
            return nullptr;
        app.tap(warning->btnOnly);
        EXPECT_TRUE(steps::tapSheetEntry(QStringLiteral("联系人彩铃")));
        EXPECT_TRUE(settled([&] { return s->isUploaded || steps::topAlert(); }));
        ContactHomeController* picker = s->isUploaded ? contactPicker() : nullptr;
        if (!picker)
            return nullptr;
        steps::tapContact(picker, ContactData::contactsArray().value(0));
        app.tap(picker->btnDone);
        if (NormAlertView* confirm = steps::topAlert())
            app.tap(confirm->btnDetermine);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("CRBTSettingAfterDeletedController"), 20000));
        auto* page = qobject_cast<CRBTReplaceController*>(app.topPage());
        if (!page)
            return nullptr;
        chosen = page->trackAt(1)->trkID;
        app.tapRow(page->baseTableView, 1, 12);
        auto* cell = dynamic_cast<UCColorRingRemoteCell*>(page->baseTableView->cellForRowAtIndexPath({0, 1}));
        if (!cell)
            return nullptr;
        app.tap(cell->btnConfirmChange);
        NormAlertView* confirm = steps::topAlert();
        if (!confirm || confirm->tag() != CRBTReplaceController::kTagConfirm)
            return nullptr;
        app.tap(confirm->btnDetermine);
        EXPECT_TRUE(settled([&] { return app.topPage() && app.topPage()->metaObject()->className() == QByteArray("NotificationViewController"); }))
            << "on top: " << app.topPage()->metaObject()->className();
        EXPECT_TRUE(app.waitForNoLoading());
        // Whatever the page says over it is answered, as a person would.
        while (NormAlertView* said = steps::topAlert()) {
            ADD_FAILURE() << "over the notify page: " << said->lblMsg->text().toStdString();
            app.tap(said->btnOnly->isVisible() ? said->btnOnly : said->btnDetermine);
            app.advance(100);
        }
        return qobject_cast<NotificationViewController*>(app.topPage());
    }

    // Back on the home page, the link's studio in its body, nothing holding
    // touches: the library tab answers a tap.
    void expectHomeAnswering()
    {
        ASSERT_TRUE(settled([&] { return app.topPage() && app.topPage()->metaObject()->className() == QByteArray("QzMenuController"); }))
            << app.topPage()->metaObject()->className();
        EXPECT_TRUE(app.waitForNoLoading());
        EXPECT_FALSE(PageBase::lockOverlay() && PageBase::lockOverlay()->isVisible());
        EXPECT_EQ(app.home()->bodyContent(), studio()->view());
        EXPECT_FALSE(app.home()->libraryHome()->view()->isVisible());
        app.tap(app.home()->btnChimLorup);
        EXPECT_EQ(app.home()->bodyContent(), app.home()->libraryHome()->view());
        // The chosen tone gave its place to the work, once.
        EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 1);
        const QMap<qint64, QString> atServer = serverDiyTones();
        EXPECT_TRUE(atServer.contains(work->trkID));
        EXPECT_FALSE(atServer.contains(chosen));
        EXPECT_EQ(atServer.size(), held.size());
    }

    QList<qint64> held;
    TrackInfoPtr work;
    qint64 chosen = 0;
};

TEST_F(StudioLinkOverFullLibrary, TheNotifyPageLeadsBackByItsBackArrow)
{
    NotificationViewController* notify = notifyPageAfterReplacement();
    ASSERT_NE(notify, nullptr);
    app.tap(notify->btnBack);
    expectHomeAnswering();
}

TEST_F(StudioLinkOverFullLibrary, TheNotifyPageLeadsBackByHome)
{
    NotificationViewController* notify = notifyPageAfterReplacement();
    ASSERT_NE(notify, nullptr);
    app.tap(notify->btnHome);
    expectHomeAnswering();
}

} // namespace
