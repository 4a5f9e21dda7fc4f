#include "tests/scenarios/StudioLeaving.h"

namespace {

using namespace studioscenario;

// Every way out of the studio asks the same of the same work and sends it to
// the same place: a work with a file not yet settled is offered for saving
// (kept: 草稿箱); nothing else is asked; a work without a file, or none, goes
// nowhere; a set work stays the library's; a named activity work, or an
// activity take, waits under 作品; a stopped take stays on the DIY tab, and
// a link that replaces it, or Back from a pushed studio that lets it go,
// finishes it into a work offered for saving; so does a take still recording,
// and the studio a web page opens is no different.
// 否 to the question lets the work go whichever way asked it: the next studio
// that opens finds nothing of it to keep.
enum class Way { Back, Tab, SideMenu, Home, Link };
enum class WorkState { None, TakeUnfinished, Recording, ConvertedNamed, ConversionCancelled, UploadedAside, Set, ActivityNamed };

struct WayOut
{
    const char* name;
    Studio studio;
    WorkState state;
    Way way;
    bool asked;
    Place place;
    bool declined = false;
};

void PrintTo(const WayOut& row, std::ostream* os)
{
    *os << row.name;
}

class StudioWayOut : public StudioLeaving, public ::testing::WithParamInterface<WayOut>
{
protected:
    // The work brought to the row's state; the studio (or the notify page
    // of its setting) on screen.
    void reach(PageRingDIY* s, const WayOut& row)
    {
        switch (row.state) {
        case WorkState::None:
            break;
        case WorkState::TakeUnfinished:
            recordOneTake(s, 1500);
            break;
        case WorkState::Recording:
            app.tap(s->btnBottomLeft);
            app.advance(100);
            ASSERT_TRUE(s->isRecording());
            app.advance(1500);
            break;
        case WorkState::ConvertedNamed:
            recordOneTake(s, 1500);
            ASSERT_TRUE(converted(s, row.studio));
            ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
            break;
        case WorkState::ActivityNamed: {
            recordOneTake(s, 1500);
            ASSERT_TRUE(converted(s, row.studio));
            NormAlertView* upload = steps::topAlert();
            ASSERT_TRUE(upload && upload->tag() == 500001);
            app.tap(upload->btnCancel);
            break;
        }
        case WorkState::ConversionCancelled: {
            recordOneTake(s, 1500);
            PassGate gate(AudioConverter::kAudioFormatLinearPCM);
            finish(s, row.studio);
            app.advance(100);
            ASSERT_TRUE(waitUntil([&] { return gate.held(); }, 60000));
            app.tap(s->compressAlert()->btnCancel);
            gate.open();
            ASSERT_TRUE(waitUntil([&] { return !s->converter(); }, 60000));
            app.advance(100);
            ASSERT_FALSE(s->isCompressed);
            break;
        }
        case WorkState::UploadedAside: {
            recordOneTake(s, 1500);
            ASSERT_TRUE(converted(s, row.studio));
            ASSERT_TRUE(waitUntil([] { return steps::topAlert(); }));
            NormAlertView* full = steps::topAlert();
            ASSERT_EQ(full->tag(), CRBTManager::kTagDIYFull);
            app.tap(full->btnOnly);
            ASSERT_TRUE(setDefault(s));
            // The replace page offers the library's DIY tones; Back abandons the replacement.
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CRBTReplaceController"), 20000));
            app.tap(qobject_cast<PageBase*>(app.topPage())->btnBack);
            ASSERT_TRUE(app.waitForTopPage(row.studio == Studio::DiyTab ? QStringLiteral("QzMenuController")
                                                                         : QStringLiteral("PageRingDIY")));
            break;
        }
        case WorkState::Set:
            recordOneTake(s, 1500);
            ASSERT_TRUE(converted(s, row.studio));
            ASSERT_TRUE(setDefault(s));
            ASSERT_TRUE(settled([&] {
                return app.topPage() && app.topPage()->metaObject()->className() == QByteArray("NotificationViewController");
            }));
            break;
        }
    }

    // 设为默认彩铃 and 是: the work is uploaded; its carrier identifier.
    bool setDefault(PageRingDIY* s)
    {
        if (!steps::tapSheetEntry(QStringLiteral("设为默认彩铃")))
            return false;
        NormAlertView* confirm = steps::topAlert();
        if (!confirm || confirm->tag() != 100503)
            return false;
        app.tap(confirm->btnDetermine);
        if (!app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000))
            return false;
        if (!settled([&] { return s->isUploaded; }))
            return false;
        uploadedId = s->_curSelTrk ? s->_curSelTrk->trkID : 0;
        return true;
    }

    void leave(PageRingDIY* s, Way way)
    {
        switch (way) {
        case Way::Back:
            app.tap(s->btnBack);
            break;
        case Way::Tab:
            app.tap(app.home()->btnChimLorup);
            break;
        case Way::SideMenu:
            leaveBySideMenu();
            break;
        case Way::Home: {
            auto* notify = qobject_cast<NotificationViewController*>(app.topPage());
            ASSERT_NE(notify, nullptr);
            app.tap(notify->btnHome);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
            // And on to another tab, from a DIY tab that was left with the work.
            app.tap(app.home()->btnChimLorup);
            break;
        }
        case Way::Link:
            ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
            break;
        }
    }

    qint64 uploadedId = 0;
};

TEST_P(StudioWayOut, AsksTheSameAndSendsTheWorkToOnePlace)
{
    const WayOut& row = GetParam();
    if (row.state == WorkState::UploadedAside)
        app.setServerArgs({QStringLiteral("--diymax"), QStringLiteral("5")});
    start(true);
    if (row.state == WorkState::UploadedAside) {
        fillDiyLibrary(5);
        ASSERT_TRUE(CRBTManager::instance()->isDIYColorRingFull());
    }
    PageRingDIY* s = enter(row.studio);
    ASSERT_NE(s, nullptr);
    reach(s, row);
    if (HasFatalFailure())
        return;
    if (row.state == WorkState::UploadedAside && row.studio == Studio::DiyTab && row.way != Way::Link) {
        // Back on the replace page shows the home page with the studio in its body.
        ASSERT_EQ(app.home()->bodyContent(), s->view());
    }

    leave(s, row.way);
    if (HasFatalFailure())
        return;
    app.advance(100);
    if (row.state == WorkState::Recording
        || (row.state == WorkState::TakeUnfinished && (row.studio != Studio::DiyTab || row.way == Way::Link))) {
        // The take is finished into a work first: its conversion runs to its end.
        ASSERT_TRUE(waitUntil(
            [&] {
                app.advance(100);
                return !s->converter() && !s->compressAlert();
            },
            60000));
    }
    InputAlertView* save = shownInputAlert();
    const bool asked = save && test::alertSays(QStringLiteral("保存已录制的文件"));
    EXPECT_EQ(asked, row.asked) << (save ? save->txtField()->text().toStdString() : std::string());
    EXPECT_LE(questionsOnScreen(), 1);
    if (save && row.studio == Studio::Share)
        test::renderToPng(app.window(), QStringLiteral("share-studio-save-question-") + QString::fromLatin1(row.name));
    if (save)
        app.tap(row.declined ? save->btnCancel : save->btnDetermine);
    ASSERT_TRUE(operationsDone());
    app.advance(1000);
    EXPECT_EQ(questionsOnScreen(), 0);

    // The way led where it leads.
    switch (row.way) {
    case Way::Back:
        EXPECT_TRUE(app.waitForTopPage(row.studio == Studio::Activity ? QStringLiteral("ActivityDetailController")
                                       : row.studio == Studio::Share  ? QStringLiteral("ZetWebViewController")
                                                                      : QStringLiteral("QzMenuController")));
        break;
    case Way::Tab:
    case Way::Home:
        EXPECT_EQ(app.home()->bodyContent(), app.home()->libraryHome()->view());
        break;
    case Way::SideMenu:
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")));
        // The home page shows the studio set up anew when the page goes, not the ended work.
        EXPECT_EQ(s->_curSelTrk, nullptr);
        if (row.state != WorkState::TakeUnfinished) {
            EXPECT_TRUE(s->recordTracks.isEmpty());
        }
        break;
    case Way::Link:
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        EXPECT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
        EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
        break;
    }

    if (row.declined) {
        // Home, then the next studio: an activity's, which keeps an activity work it finds.
        while (app.topPage()->metaObject()->className() != QByteArray("QzMenuController")) {
            auto* page = qobject_cast<PageBase*>(app.topPage());
            ASSERT_NE(page, nullptr);
            app.tap(page->btnBack);
            ASSERT_TRUE(waitUntil([&] { return app.topPage() != page; }));
        }
        ASSERT_NE(enter(Studio::Activity), nullptr);
        EXPECT_EQ(drafts(), QList<TrackInfoPtr>{}) << "草稿箱";
    }
    const bool takesGone = row.declined || row.way == Way::Back || row.way == Way::Link;
    expectPlace(row.place, takesGone);
    if (row.state == WorkState::TakeUnfinished && (row.way == Way::SideMenu || row.way == Way::Tab)) {
        // Back from the page, or the DIY tab tapped again: the tab still
        // holds its take, ready to finish.
        if (row.way == Way::Tab) {
            app.tap(app.home()->btnDIY);
        } else {
            auto* page = qobject_cast<PageBase*>(app.topPage());
            ASSERT_NE(page, nullptr);
            app.tap(page->btnBack);
        }
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
        EXPECT_EQ(app.home()->bodyContent(), s->view());
        EXPECT_EQ(s->recordTracks.size(), 1);
        EXPECT_EQ(takesOnDisk().size(), 1);
        EXPECT_TRUE(s->btnBottomRight->isVisible()) << "完成";
    }
    if (row.state == WorkState::UploadedAside) {
        // Its draft keeps the carrier's identifier: setting it later uploads nothing new.
        const QList<TrackInfoPtr> drafts = LocalRecordManager::getDIYListWithType(3);
        ASSERT_EQ(drafts.size(), 1);
        EXPECT_NE(uploadedId, 0);
        EXPECT_EQ(drafts.first()->trkID, uploadedId);
        EXPECT_EQ(app.commandCount(QStringLiteral("upload_userring")), 5 + 1);
    }
    if (row.state == WorkState::Set) {
        EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), 1);
    }
}

// A link over the web page's studio opens a link's studio: its work is a
// ring-back tone offered for setting, not a greeting sent to the page.
TEST_F(StudioLeaving, ALinkOverAWebPagesStudioOpensALinksStudio)
{
    start(true);
    PageRingDIY* s = enter(Studio::Share);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
    recordOneTake(s, 1500);
    ASSERT_NE(convertedWork(s), nullptr);
    EXPECT_EQ(steps::sheetEntries(),
              (QStringList{QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"), QStringLiteral("取消")}));
    app.advance(1000);
    EXPECT_EQ(app.commandCount(QStringLiteral("/weixinclient/fileupload.htm")), 0) << "nothing sent to the page";
    EXPECT_EQ(app.topPage(), s);
}

// The greeting a web page's studio sends, answered after a link gave the
// studio another work: the page has its greeting, and the link's studio stays
// on top as it is.
TEST_F(StudioLeaving, AGreetingAnsweredAfterALinkLeavesTheLinksStudioAsItIs)
{
    const QString greeting = QStringLiteral("/weixinclient/fileupload.htm");
    app.setServerArgs({QStringLiteral("--test-control")});
    start(true);
    PageRingDIY* s = enter(Studio::Share);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(app.server().hold(greeting));
    recordOneTake(s, 1500);
    app.tap(s->btnBottomRight);
    ASSERT_TRUE(waitUntil([&] {
        app.advance(100);
        return app.server().held(greeting) == 1;
    }, 60000)) << "the greeting held";
    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    ASSERT_TRUE(waitUntil([] { return shownInputAlert() && test::alertSays(QStringLiteral("保存已录制的文件")); }));
    app.tap(shownInputAlert()->btnCancel);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    ASSERT_TRUE(app.server().release(greeting));
    ASSERT_TRUE(app.waitForCommand(greeting, 1, 30000));
    app.advance(1000);
    EXPECT_EQ(app.topPage(), s) << (app.topPage() ? app.topPage()->metaObject()->className() : "no page");
    EXPECT_EQ(s->_trk ? s->_trk->trkID : 0, 1000);
    EXPECT_EQ(questionsOnScreen(), 0) << topAlertText();
}

// A work filed as soon as it is made (a call tone), left by Back and then
// deleted from the recordings, stays deleted when the next studio opens.
TEST_F(StudioLeaving, AFiledWorkDeletedAfterItsStudioStaysDeletedWhenTheNextStudioOpens)
{
    start(true);
    PageRingDIY* s = enter(Studio::Pushed, CallTone);
    ASSERT_NE(s, nullptr);
    recordOneTake(s, 1500);
    const TrackInfoPtr work = converted(s, Studio::Pushed);
    ASSERT_TRUE(work);
    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
    app.tap(s->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("RingListController")));
    EXPECT_EQ(shownInputAlert(), nullptr) << "a listed work is not offered for saving";

    ASSERT_EQ(recordings().size(), 1);
    auto* local = qobject_cast<LocalLibHomeController*>(app.topPage());
    ASSERT_NE(local, nullptr);
    // Never set as a ringtone, it goes without a question about the system's copy.
    ASSERT_TRUE(app.swipeDelete(local->_localReclist->baseTableView, 0));
    ASSERT_EQ(storedDiyRecords(), QStringList{});

    app.hub()->doPopToRootViewControllerAnimated(false);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    ASSERT_NE(enter(Studio::Activity), nullptr);
    EXPECT_EQ(storedDiyRecords(), QStringList{}) << "filed again by the activity's studio";
    EXPECT_TRUE(recordings().isEmpty());
    EXPECT_FALSE(QFile::exists(work->targetFilePath));
}

// A take stopped on the DIY tab waits there while the person goes on
// elsewhere, whatever studios were opened and left before; another way into
// the studio (an activity's 我要参加, a ring list's DIY menu, a link) would
// replace it: the take is finished into a work of the tab's kind and offered
// for saving first, and the new studio is bound only once that is answered.
// The DIY tab itself keeps it, ready to finish.
enum class WayIn { Activity, CallToneList, Link, DiyTab };
// The studio opened and left by Back before the take: none, an activity's, a link's, a tone's.
enum class Earlier { None, Activity, Link, Tone };

struct TakeReplaced
{
    const char* name;
    Earlier earlier;
    WayIn way;
    bool keep;
};

void PrintTo(const TakeReplaced& row, std::ostream* os)
{
    *os << row.name;
}

class StudioWayIn : public StudioLeaving, public ::testing::WithParamInterface<TakeReplaced>
{
protected:
    // The studio entered (a link's, a call-tone list's, an activity's) and
    // left by Back, and each page it came from too: the home page on top.
    void openAndLeave(Earlier earlier)
    {
        if (earlier == Earlier::None)
            return;
        PageRingDIY* s = earlier == Earlier::Activity
                             ? enter(Studio::Activity)
                             : enter(Studio::Pushed, earlier == Earlier::Tone ? CallTone : RingBack);
        ASSERT_NE(s, nullptr);
        app.tap(s->btnBack);
        ASSERT_TRUE(waitUntil([&] { return app.topPage() != s; }));
        while (auto* page = qobject_cast<PageBase*>(app.topPage())) {
            if (page->metaObject()->className() == QByteArray("QzMenuController"))
                break;
            app.tap(page->btnBack);
            ASSERT_TRUE(waitUntil([&] { return app.topPage() != page; }));
        }
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
        EXPECT_EQ(questionsOnScreen(), 0);
        // The notices the studio left (a link's "导入成功") have their time.
        ASSERT_TRUE(settled([] { return PageBase::loadingCount() == 0; }));
    }
};

TEST_P(StudioWayIn, OffersAWaitingTakeForSavingBeforeTheNewBinding)
{
    const TakeReplaced& row = GetParam();
    start(true);
    ASSERT_NO_FATAL_FAILURE(openAndLeave(row.earlier));
    PageRingDIY* s = enter(Studio::DiyTab);
    ASSERT_NE(s, nullptr);
    recordOneTake(s, 1500);

    // Another tab asks nothing: the take stays on the DIY tab.
    if (row.way == WayIn::Activity) {
        activity = openFirstActivity();
        ASSERT_NE(activity, nullptr);
    } else {
        app.tap(app.home()->btnChimLorup);
    }
    EXPECT_EQ(shownInputAlert(), nullptr);
    ASSERT_EQ(s->recordTracks.size(), 1);

    TrackInfoPtr background;
    switch (row.way) {
    case WayIn::Activity:
        app.tap(activity->btnJoin);
        break;
    case WayIn::CallToneList: {
        RingListController* list = openRingList(CallTone);
        ASSERT_NE(list, nullptr);
        const int tone = firstToneRow(list);
        background = list->trackAt(tone);
        pressMenu(list, tone, QStringLiteral("DIY铃声制作"));
        ASSERT_TRUE(actedAfterDownload(list, background));
        break;
    }
    case WayIn::Link:
        ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
        break;
    case WayIn::DiyTab: {
        // Back on the tab: the take is there, and 完成 finishes it as a work of the tab.
        app.tap(app.home()->btnDIY);
        ASSERT_EQ(app.home()->bodyContent(), s->view());
        EXPECT_EQ(s->recordTracks.size(), 1);
        EXPECT_EQ(takesOnDisk().size(), 1);
        ASSERT_TRUE(s->btnBottomRight->isVisible()) << "完成";
        EXPECT_NE(convertedWork(s), nullptr);
        EXPECT_EQ(shownInputAlert(), nullptr);
        EXPECT_EQ(steps::sheetEntries(),
                  (QStringList{QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"), QStringLiteral("取消")}));
        return;
    }
    }
    // The take is converted first; the question follows.
    ASSERT_TRUE(waitUntil(
        [&] {
            app.advance(100);
            return shownInputAlert() || app.topPage() == s;
        },
        60000));
    InputAlertView* save = shownInputAlert();
    ASSERT_NE(save, nullptr) << "the take was replaced without a question; takes left: " << s->recordTracks.size()
                             << ", takes on disk: " << takesOnDisk().size();
    EXPECT_TRUE(test::alertSays(QStringLiteral("保存已录制的文件")));
    EXPECT_NE(app.topPage(), s) << "the new studio came before the answer";
    const QString name = save->txtField()->text();
    EXPECT_TRUE(name.startsWith(QStringLiteral("DIY-"))) << name.toStdString();
    test::renderToPng(app.window(), QStringLiteral("studio-way-in-save-question"));
    app.tap(row.keep ? save->btnDetermine : save->btnCancel);

    // The new studio, bound for its way once the question is answered.
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    switch (row.way) {
    case WayIn::Activity:
        EXPECT_EQ(PageRingDIY::diyMode(), PageRingDIY::ActivityMode);
        EXPECT_TRUE(backgroundLoaded(s, PageRingDIY::kNoBackgroundID));
        break;
    case WayIn::CallToneList:
        EXPECT_EQ(PageRingDIY::diyMode(), PageRingDIY::ListMode);
        EXPECT_TRUE(backgroundLoaded(s, background->trkID));
        break;
    default:
        EXPECT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
        EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
        break;
    }
    EXPECT_TRUE(s->recordTracks.isEmpty());
    EXPECT_TRUE(s->canLeave()) << "the new studio holds no work";
    EXPECT_EQ(questionsOnScreen(), 0);

    // Kept, the take is a draft under the name the question showed; let go, nothing of it stays.
    expectPlace(row.keep ? Place::Drafts : Place::Nowhere);
    const QList<TrackInfoPtr> drafts = LocalRecordManager::getDIYListWithType(3);
    if (row.keep) {
        ASSERT_EQ(drafts.size(), 1);
        EXPECT_EQ(drafts.first()->trkName, name);
    } else {
        EXPECT_TRUE(drafts.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StudioWayIn,
    ::testing::Values(TakeReplaced{"activityKept", Earlier::None, WayIn::Activity, true},
                      TakeReplaced{"activityDeclined", Earlier::None, WayIn::Activity, false},
                      TakeReplaced{"callToneListKept", Earlier::None, WayIn::CallToneList, true},
                      TakeReplaced{"linkDeclined", Earlier::None, WayIn::Link, false},
                      TakeReplaced{"diyTab", Earlier::None, WayIn::DiyTab, true},
                      TakeReplaced{"afterActivityActivityKept", Earlier::Activity, WayIn::Activity, true},
                      TakeReplaced{"afterActivityCallToneListDeclined", Earlier::Activity, WayIn::CallToneList, false},
                      TakeReplaced{"afterActivityLinkKept", Earlier::Activity, WayIn::Link, true},
                      TakeReplaced{"afterActivityDiyTab", Earlier::Activity, WayIn::DiyTab, true},
                      TakeReplaced{"afterLinkActivityDeclined", Earlier::Link, WayIn::Activity, false},
                      TakeReplaced{"afterLinkCallToneListKept", Earlier::Link, WayIn::CallToneList, true},
                      TakeReplaced{"afterLinkLinkDeclined", Earlier::Link, WayIn::Link, false},
                      TakeReplaced{"afterLinkDiyTab", Earlier::Link, WayIn::DiyTab, true},
                      TakeReplaced{"afterToneActivityKept", Earlier::Tone, WayIn::Activity, true},
                      TakeReplaced{"afterToneCallToneListDeclined", Earlier::Tone, WayIn::CallToneList, false},
                      TakeReplaced{"afterToneLinkKept", Earlier::Tone, WayIn::Link, true},
                      TakeReplaced{"afterToneDiyTab", Earlier::Tone, WayIn::DiyTab, true}),
    [](const ::testing::TestParamInfo<TakeReplaced>& info) { return std::string(info.param.name); });

using S = Studio;
using P = Place;
using W = WorkState;

INSTANTIATE_TEST_SUITE_P(
    Ways, StudioWayOut,
    ::testing::Values(
        // The DIY tab: another tab, the side menu, a link.
        WayOut{"tabNoneByTab", S::DiyTab, W::None, Way::Tab, false, P::Nowhere},
        WayOut{"tabNoneBySideMenu", S::DiyTab, W::None, Way::SideMenu, false, P::Nowhere},
        WayOut{"tabNoneByLink", S::DiyTab, W::None, Way::Link, false, P::Nowhere},
        WayOut{"tabTakeByTab", S::DiyTab, W::TakeUnfinished, Way::Tab, false, P::Nowhere},
        WayOut{"tabTakeBySideMenu", S::DiyTab, W::TakeUnfinished, Way::SideMenu, false, P::Nowhere},
        WayOut{"tabTakeByLink", S::DiyTab, W::TakeUnfinished, Way::Link, true, P::Drafts},
        WayOut{"tabNamedByTab", S::DiyTab, W::ConvertedNamed, Way::Tab, true, P::Drafts},
        WayOut{"tabNamedBySideMenu", S::DiyTab, W::ConvertedNamed, Way::SideMenu, true, P::Drafts},
        WayOut{"tabNamedByLink", S::DiyTab, W::ConvertedNamed, Way::Link, true, P::Drafts},
        WayOut{"tabNamedByTabDeclined", S::DiyTab, W::ConvertedNamed, Way::Tab, true, P::Nowhere, true},
        WayOut{"tabCancelledByTab", S::DiyTab, W::ConversionCancelled, Way::Tab, false, P::Nowhere},
        WayOut{"tabCancelledBySideMenu", S::DiyTab, W::ConversionCancelled, Way::SideMenu, false, P::Nowhere},
        WayOut{"tabCancelledByLink", S::DiyTab, W::ConversionCancelled, Way::Link, false, P::Nowhere},
        WayOut{"tabAsideByTab", S::DiyTab, W::UploadedAside, Way::Tab, true, P::Drafts},
        WayOut{"tabAsideBySideMenu", S::DiyTab, W::UploadedAside, Way::SideMenu, true, P::Drafts},
        WayOut{"tabAsideByLink", S::DiyTab, W::UploadedAside, Way::Link, true, P::Drafts},
        WayOut{"tabSetByHome", S::DiyTab, W::Set, Way::Home, false, P::Set},
        WayOut{"tabSetByLink", S::DiyTab, W::Set, Way::Link, false, P::Set},
        // A link's pushed studio: Back, a link.
        WayOut{"pushedNoneByBack", S::Pushed, W::None, Way::Back, false, P::Nowhere},
        WayOut{"pushedNoneByLink", S::Pushed, W::None, Way::Link, false, P::Nowhere},
        WayOut{"pushedTakeByBack", S::Pushed, W::TakeUnfinished, Way::Back, true, P::Drafts},
        WayOut{"pushedTakeByBackDeclined", S::Pushed, W::TakeUnfinished, Way::Back, true, P::Nowhere, true},
        WayOut{"pushedTakeByLink", S::Pushed, W::TakeUnfinished, Way::Link, true, P::Drafts},
        WayOut{"pushedNamedByBack", S::Pushed, W::ConvertedNamed, Way::Back, true, P::Drafts},
        WayOut{"pushedNamedByLink", S::Pushed, W::ConvertedNamed, Way::Link, true, P::Drafts},
        WayOut{"pushedNamedByBackDeclined", S::Pushed, W::ConvertedNamed, Way::Back, true, P::Nowhere, true},
        WayOut{"pushedCancelledByBack", S::Pushed, W::ConversionCancelled, Way::Back, false, P::Nowhere},
        WayOut{"pushedCancelledByLink", S::Pushed, W::ConversionCancelled, Way::Link, false, P::Nowhere},
        WayOut{"pushedAsideByBack", S::Pushed, W::UploadedAside, Way::Back, true, P::Drafts},
        WayOut{"pushedAsideByLink", S::Pushed, W::UploadedAside, Way::Link, true, P::Drafts},
        WayOut{"pushedSetByHome", S::Pushed, W::Set, Way::Home, false, P::Set},
        // An activity's studio: Back, a link.
        WayOut{"activityNoneByBack", S::Activity, W::None, Way::Back, false, P::Nowhere},
        WayOut{"activityNoneByLink", S::Activity, W::None, Way::Link, false, P::Nowhere},
        WayOut{"activityTakeByBack", S::Activity, W::TakeUnfinished, Way::Back, false, P::Waiting},
        WayOut{"activityTakeByLink", S::Activity, W::TakeUnfinished, Way::Link, false, P::Waiting},
        WayOut{"activityCancelledByBack", S::Activity, W::ConversionCancelled, Way::Back, false, P::Nowhere},
        WayOut{"activityCancelledByLink", S::Activity, W::ConversionCancelled, Way::Link, false, P::Nowhere},
        WayOut{"activityNamedByBack", S::Activity, W::ActivityNamed, Way::Back, false, P::Waiting},
        WayOut{"activityNamedByLink", S::Activity, W::ActivityNamed, Way::Link, false, P::Waiting},
        // A web page's studio: Back, a link.
        WayOut{"shareTakeByBack", S::Share, W::TakeUnfinished, Way::Back, true, P::Drafts},
        WayOut{"shareTakeByBackDeclined", S::Share, W::TakeUnfinished, Way::Back, true, P::Nowhere, true},
        WayOut{"shareRecordingByBack", S::Share, W::Recording, Way::Back, true, P::Drafts},
        WayOut{"shareRecordingByBackDeclined", S::Share, W::Recording, Way::Back, true, P::Nowhere, true},
        WayOut{"shareTakeByLink", S::Share, W::TakeUnfinished, Way::Link, true, P::Drafts},
        WayOut{"shareTakeByLinkDeclined", S::Share, W::TakeUnfinished, Way::Link, true, P::Nowhere, true}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

} // namespace
