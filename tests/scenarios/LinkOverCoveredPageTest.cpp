/*
 * Covers a list page with the studio that a link opens, changes what the list should hold while
 * the studio is on top, and checks that the page shows the change after Back. For each row,
 * reach() brings up the page and stores what it shows in shownBefore, and changeUnder() then makes
 * the change under the studio. The test compares shown(), read from the pages, with expected(),
 * worked out from the managers behind them. Both depend on the pointers that reach() fills, so
 * reach() has to come first.
 */
#include "catalogue/pages/LocalLibHomeController.h"
#include "catalogue/pages/LocalRecListController.h"
#include "contacts/ContactData.h"
#include "crbt/pages/ColorRingMainMgrController.h"
#include "crbt/pages/ColorRingRemoteMgrController.h"
#include "crbt/pages/UCColorRingRemoteCell.h"
#include "ringtones/pages/FriendDetailController.h"
#include "tests/scenarios/CategoryPageSteps.h"
#include "tests/scenarios/StudioLeaving.h"

namespace {

using namespace studioscenario;

// A page under the link's studio whose list changes while the studio is on
// top shows the change once the studio leaves by Back, without being opened
// again.
enum class Change {
    // 好友 → a friend → 彩铃 更换 → a tone → 确认更换 → 是, `set_user_crbt`
    // held: the reply comes under the studio.
    FriendsToneSet,
    // 振铃, then 本地铃声库管理 → 个性录制: the link's studio makes a call
    // tone there and files the work.
    RecordingFiled,
};

struct CoveredChange
{
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    Change change;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CoveredChange; without it a failing row is printed as raw bytes.
void PrintTo(const CoveredChange& row, std::ostream* os)
{
    *os << row.name;
}

class LinkOverCoveredPage : public StudioLeaving, public ::testing::WithParamInterface<CoveredChange>
{
protected:
    // The code in this link is the number the test passes to backgroundLoaded(), so the two change
    // together.
    static inline const QString kCoverLink = QStringLiteral("gtdiy://x?action=diy&name=A&code=1000&backurl=x");
    static constexpr qint64 kDefaultTone = 1001;
    // The tone the friend is given. It starts out with one unrelated caller, so the friend's
    // numbers are new to it.
    static constexpr qint64 kOtherTone = 1002;

    void TearDown() override
    {
        // Still set only if the test stopped between hold and release; the request is then let go
        // before the base class tears the rest down.
        if (!held.isEmpty())
            app.server().release(held);
        StudioLeaving::TearDown();
    }

    // The carrier holds a default tone and one for a caller not in the
    // address book; the program learns of them with its next fetch.
    void carrierHoldsTwoTones()
    {
        // The second client logs in with the program's own device identifier and push token, so
        // the tones it sets are the program user's.
        carrier.usercode = Global::getDeviceIdentifier();
        carrier.login(plat::UserDefaults::value(Global::kPushTokenKey).toString());
        // An empty caller makes 1001 the default tone, while 1002 is set for the one number
        // 13800000009.
        for (const auto& [ringid, caller] : {std::pair{kDefaultTone, QString()}, std::pair{kOtherTone, QStringLiteral("13800000009")}}) {
            const QJsonObject set = data(carrier.command(QStringLiteral("set_user_crbt"),
                                                         {{QStringLiteral("caller"), caller},
                                                          {QStringLiteral("callername"), QString()},
                                                          {QStringLiteral("ringid"), QString::number(ringid)},
                                                          {QStringLiteral("idtype"), QStringLiteral("1")},
                                                          {QStringLiteral("mode"), QStringLiteral("1")},
                                                          {QStringLiteral("issyn"), QStringLiteral("1")}}));
            ASSERT_EQ(set.value(QStringLiteral("res")).toInt(), 1) << ringid;
        }
        // The tones were set without the program's doing, so its list has to be marked stale or
        // the next page could show the old one.
        CRBTManager::instance()->setColorRingListDirty(true);
    }

    // Gives the first row that holds the tone, or -1 while it is not listed, which lets callers
    // poll until it arrives.
    static int rowOf(PageBaseAlert* list, qint64 trkID)
    {
        for (int i = 0; i < list->_listData.size(); ++i)
            if (const TrackInfoPtr t = list->trackAt(i); t && t->trkID == trkID)
                return i;
        return -1;
    }

    // A friend's page (a contact with numbers made a friend), its 彩铃 更换,
    // the other tone's 确认更换 and 是: the setting held at the server.
    void setFriendsToneHeld()
    {
        // An ASSERT in a helper returns from that helper only; this wrapper makes the caller stop
        // as well.
        ASSERT_NO_FATAL_FAILURE(carrierHoldsTwoTones());
        app.tap(app.home()->btnUserManager);
        ASSERT_NE(steps::friendItem(app, -8), nullptr);
        app.tap(steps::friendItem(app, -8)->viewTap);
        ContactHomeController* picker = contactPicker();
        ASSERT_NE(picker, nullptr);
        // With fewer than three contacts value(2) gives an empty pointer, which the next check
        // reports.
        contact = ContactData::contactsArray().value(2);
        ASSERT_TRUE(contact);
        ASSERT_FALSE(ContactData::getAllPhoneNumbersWithContact(contact).isEmpty());
        steps::tapContact(picker, contact);
        app.tap(picker->btnDone);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
        detail = qobject_cast<FriendDetailController*>(app.topPage());
        ASSERT_TRUE(settled([&] { return detail->btnSets[2]->isEnabled(); }));
        app.tap(detail->btnSets[2]);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")));
        manager = qobject_cast<ColorRingMainMgrController*>(app.topPage());
        ColorRingRemoteMgrController* online = manager->remoteCtrl;
        ASSERT_TRUE(settled([&] { return rowOf(online, kOtherTone) >= 0 && !online->listLoading; }));
        ASSERT_TRUE(app.waitForNoLoading());
        // Taken once the list has loaded; an earlier snapshot would differ from the final one
        // through loading alone.
        shownBefore = shown();

        const int row = rowOf(online, kOtherTone);
        app.tapRow(online->baseTableView, row, 12);
        auto* cell = dynamic_cast<UCColorRingRemoteCell*>(online->baseTableView->cellForRowAtIndexPath({0, row}));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(settled([&] { return cell->btnConfirmChange->isVisible() && underFinger(cell->btnConfirmChange); }));
        // The hold comes before the taps that send the request, so the reply cannot slip through
        // first.
        ASSERT_TRUE(app.server().hold(QStringLiteral("set_user_crbt")));
        held = QStringLiteral("set_user_crbt");
        app.tap(cell->btnConfirmChange);
        ASSERT_TRUE(settled([] { return steps::topAlert() && steps::topAlert()->tag() == SetAsActions::kTagDefault; }));
        app.tap(steps::topAlert()->btnDetermine);
        // A count of 1 means the request has reached the server and waits there, so the link is
        // opened with the setting still pending.
        ASSERT_TRUE(waitUntil([&] { return app.server().held(held) == 1; }, 30000)) << topAlertText();
    }

    // 本地铃声库管理 (the settings page's entry makes this call) on its
    // recordings, after the 振铃 segment: a link there makes call tones.
    void openRecordings()
    {
        selectSegment(CallTone);
        app.hub()->gotoLocalHomeView();
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("LocalLibHomeController")));
        local = qobject_cast<LocalLibHomeController*>(app.topPage());
        ASSERT_TRUE(app.waitForNoLoading());
        app.tap(local->btnReclist);
        ASSERT_EQ(local->flagTag(), LocalLibHomeController::kRecTag);
        shownBefore = shown();
    }

    void reach(Change change)
    {
        switch (change) {
        case Change::FriendsToneSet: ASSERT_NO_FATAL_FAILURE(setFriendsToneHeld()); break;
        case Change::RecordingFiled: ASSERT_NO_FATAL_FAILURE(openRecordings()); break;
        }
    }

    // The change, made while the link's studio is on top.
    void changeUnder(Change change, PageRingDIY* s)
    {
        switch (change) {
        case Change::FriendsToneSet: {
            // Counted before the release, since the reply may start the fetch at once: after two
            // earlier fetches, the wait below is for the third.
            const int lists = app.commandCount(QStringLiteral("get_crbt_list"));
            // The exchange empties held as it passes the name on, so TearDown does not release the
            // command a second time.
            ASSERT_TRUE(app.server().release(std::exchange(held, QString())));
            ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_crbt_list"), lists + 1, 30000));
            // A fetch that was sent is not yet a list that was taken in; the setting has to end
            // before its result is read.
            ASSERT_TRUE(settled([] { return !CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting); }));
            const TrackInfoPtr set = CRBTManager::instance()->colorRingWithTrkID(qint32(kOtherTone));
            ASSERT_TRUE(set);
            // all_of is true for an empty list; setFriendsToneHeld() has already made sure that
            // the contact has numbers.
            const QStringList numbers = ContactData::getAllPhoneNumbersWithContact(contact);
            EXPECT_TRUE(std::all_of(numbers.cbegin(), numbers.cend(),
                                    [&](const QString& n) { return set->callerDictionary().contains(n); }))
                << "the friend's numbers are the tone's callers";
            break;
        }
        case Change::RecordingFiled: {
            recordOneTake(s, 1500);
            work = converted(s, Studio::Pushed);
            ASSERT_TRUE(work);
            ASSERT_TRUE(LocalRecordManager::getDIYListWithType(1).contains(work)) << "filed as a call tone";
            // The sheet that follows the conversion is cancelled, or it would lie over the Back
            // button the test taps later.
            ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
            app.advance(100);
            break;
        }
        }
    }

    // What the pages under the studio show of the change.
    QStringList shown() const
    {
        QStringList texts;
        switch (GetParam().change) {
        case Change::FriendsToneSet: {
            texts << QStringLiteral("friend: ") + detail->lblRows[2]->text();
            ColorRingRemoteMgrController* online = manager->remoteCtrl;
            // Before the change the other tone reads "manager: 1002 13800000009"; afterwards the
            // friend's numbers stand among its callers. Rows without a track are skipped.
            for (int i = 0; i < online->_listData.size(); ++i)
                if (const TrackInfoPtr t = online->trackAt(i))
                    texts << QStringLiteral("manager: %1 %2").arg(t->trkID).arg(t->callerDictionary().keys().join(u','));
            break;
        }
        case Change::RecordingFiled:
            for (const TrackInfoPtr& t : rows(local->_localReclist))
                texts << t->trkRecordID;
            break;
        }
        return texts;
    }

    // What they show once the change went through.
    QStringList expected() const
    {
        QStringList texts;
        switch (GetParam().change) {
        case Change::FriendsToneSet: {
            // Uses the page's own title function, so a change of wording there does not break the
            // comparison.
            texts << QStringLiteral("friend: ")
                         + FriendDetailController::crbtTitleWithTrk(CRBTManager::instance()->colorRingWithTrkID(qint32(kOtherTone)));
            for (const TrackInfoPtr& t : CRBTManager::instance()->colorRingList())
                texts << QStringLiteral("manager: %1 %2").arg(t->trkID).arg(t->callerDictionary().keys().join(u','));
            break;
        }
        case Change::RecordingFiled:
            // The lists are compared in order: the page must show the recordings of type 1 before
            // those of type 2.
            for (int type : {1, 2})
                for (const TrackInfoPtr& t : LocalRecordManager::getDIYListWithType(type))
                    texts << t->trkRecordID;
            break;
        }
        return texts;
    }

    // Name of the command held at the server, empty when none is.
    QString held;
    ABContactPtr contact;
    // These pages belong to the program; a QPointer turns null when its page is destroyed instead
    // of dangling.
    QPointer<FriendDetailController> detail;
    QPointer<ColorRingMainMgrController> manager;
    QPointer<LocalLibHomeController> local;
    TrackInfoPtr work;
    QStringList shownBefore;
};

TEST_P(LinkOverCoveredPage, ShowsTheChangeOnceTheStudioLeaves)
{
    const CoveredChange& row = GetParam();
    app.setServerArgs({QStringLiteral("--test-control")});
    start(true);
    ASSERT_NO_FATAL_FAILURE(reach(row.change));
    // Kept to check that Back returns to this very page object and not to a newly opened one.
    plat::ViewController* under = app.topPage();

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kCoverLink, QString()));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    PageRingDIY* s = studio();
    ASSERT_TRUE(backgroundLoaded(s, 1000));
    closeHelp(s);

    ASSERT_NO_FATAL_FAILURE(changeUnder(row.change, s));
    EXPECT_EQ(app.topPage(), s);
    // The page's own refresh runs as the change's events reach it.
    EXPECT_TRUE(waitUntil([&] { return shown() == expected(); })) << "under the studio: " << shown().join(u' ').toStdString();

    app.tap(s->btnBack);
    ASSERT_TRUE(waitUntil([&] { return app.topPage() != s; }, 20000));
    // Ten steps of 100 ms give the return to the page time to finish before anything is read.
    for (int ms = 0; ms < 1000; ms += 100)
        app.advance(100);
    EXPECT_EQ(app.topPage(), under);
    // Guards against a change that had no effect, where the page and the managers would agree on
    // the old state.
    EXPECT_NE(shown(), shownBefore);
    EXPECT_EQ(shown(), expected()) << row.name;
}

// A new kind of change needs a row here and its own case in reach(), changeUnder(), shown() and
// expected(), whose switches have no default.
INSTANTIATE_TEST_SUITE_P(Pages, LinkOverCoveredPage,
                         ::testing::Values(CoveredChange{"friendsToneSet", Change::FriendsToneSet},
                                           CoveredChange{"recordingFiled", Change::RecordingFiled}),
                         [](const ::testing::TestParamInfo<CoveredChange>& info) { return std::string(info.param.name); });

} // namespace
