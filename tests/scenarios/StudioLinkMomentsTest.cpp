#include "tests/scenarios/CategoryPageSteps.h"
#include "tests/scenarios/StudioLeaving.h"

namespace {

using namespace studioscenario;
using test::preference;

// A link arrives at one moment of the studio's work: the link's studio comes
// on top with the link's background and stays there through every answer and
// the earlier work's last reply; one question at most is on screen; the
// earlier work ends in one place with its files; nothing more is asked of the
// server about it than what was already in flight.
enum class Moment {
    Idle,
    Importing,
    Recording,
    FinishSheet,
    Naming,
    ConversionDialog,
    Converting,
    SaveQuestion,
    CallRingQuestion,
    RingBackQuestion,
    RedoQuestion,
    UploadQuestion,
    ReturnQuestion,
    ActivityUploadInFlight,
    RingBackUploadInFlight,
    SettingInFlight,
    // The held setting's reply comes while the save question is still open.
    SettingRepliedUnderQuestion,
    MusicPicker,
    Help,
    VolumePanel,
    // The upload's registration sent and held at the server, not answered.
    ActivityUploadHeld,
    RingBackUploadHeld,
    // The work's setting, outside the studio's page: the one-place prompt of
    // a full library with a single DIY place, the contact picker with a
    // contact ticked, the replace page, the set-after-delete page.
    OnePlacePrompt,
    ContactPicker,
    ReplacePage,
    SetAfterDeletePage,
    // The upload's dialog up, its file transfer held by the server.
    UploadDialogTransfer,
    // The 40-second cutter over the phone's music library, over the picker.
    MusicCutter,
    // The picker with its list on its way: its loading notice shows.
    MusicPickerLoading,
    // An activity work named with nothing: "铃声名称不能为空".
    EmptyName,
    // A full DIY library's work asked about outside the studio and not yet
    // answered: the contact picker's "设置为所选联系人的彩铃?", the replace
    // page's "确认替换该条彩铃？".
    ContactQuestion,
    ReplaceQuestion,
    // A call-tone work's contact picker asks "设置为所选联系人的来电铃声?".
    CallToneContactQuestion,
    // The one-place prompt answered 是: its replacement held at the server,
    // the program locked and its notice up.
    OnePlaceReplacing,
    // The DIY library full: the work set as the default tone, its
    // registration (which would wait aside) held at the server; the upload's
    // dialog answered 取消 or still up. The work is let go at the link.
    UploadCancelledHeld,
    FullLibraryUploadHeld,
    // No work: 个人中心 over the home page (on a 480 or a 568 high screen),
    // or the home page back from a friend's page on 好友.
    UserCentre,
    UserCentreTall,
    AfterFriendPage,
    // 作品 over a take left by Back, waiting there: its row's strip open;
    // its upload from the strip, the registration held at the server; its
    // upload, the first file's transfer held.
    WorksStrip,
    WorksUploadHeld,
    WorksTransferHeld,
    // A full DIY library's replacement confirmed on the replace page (the
    // default tone) or the set-after-delete page (a contact's), its deletion
    // or its setting held at the server; a contact setting confirmed in the
    // picker of a library with room, its setting held.
    ReplaceConfirmed,
    ReplaceSettingHeld,
    ContactReplaceConfirmed,
    ContactReplaceSettingHeld,
    ContactSettingHeld,
};

bool onMyWorks(Moment moment)
{
    return moment == Moment::WorksStrip || moment == Moment::WorksUploadHeld || moment == Moment::WorksTransferHeld;
}

// The DIY places the server gives for a moment of the work's setting, all
// taken before the work is made; 0: the server's own limit, none taken.
int diyPlaces(Moment moment)
{
    switch (moment) {
    case Moment::OnePlacePrompt:
    case Moment::OnePlaceReplacing: return 1;
    case Moment::ReplacePage:
    case Moment::SetAfterDeletePage:
    case Moment::ContactQuestion:
    case Moment::ReplaceQuestion:
    case Moment::UploadCancelledHeld:
    case Moment::FullLibraryUploadHeld: return 5;
    case Moment::ReplaceConfirmed:
    case Moment::ReplaceSettingHeld:
    case Moment::ContactReplaceConfirmed:
    case Moment::ContactReplaceSettingHeld: return 2;
    default: return 0;
    }
}

bool outsideTheStudio(Moment moment)
{
    switch (moment) {
    case Moment::CallToneContactQuestion:
    case Moment::UserCentre:
    case Moment::UserCentreTall:
    case Moment::AfterFriendPage: return false;
    default: return moment >= Moment::OnePlacePrompt;
    }
}

int screenHeight(Moment moment)
{
    return moment == Moment::UserCentreTall ? 568 : 480;
}

struct LinkMoment
{
    const char* name;
    Studio studio;
    Moment moment;
    bool keep; // the answer to the save question, when it is asked
    Place place;
};

void PrintTo(const LinkMoment& row, std::ostream* os)
{
    *os << row.name;
}

class StudioLinkMoment : public StudioLeaving, public ::testing::WithParamInterface<LinkMoment>
{
protected:
    void TearDown() override
    {
        gate.reset();
        releaseHeld();
        StudioLeaving::TearDown();
    }

    // The server holds `what` (a command, or a path when it starts with "/")
    // before its reply until the test releases it.
    void holdAtServer(const QString& what)
    {
        ASSERT_TRUE(app.server().hold(what));
        held = what;
    }
    bool heldAtServer() { return waitUntil([&] { return app.server().held(held) == 1; }, 60000); }
    void releaseHeld()
    {
        if (!held.isEmpty()) {
            EXPECT_TRUE(app.server().release(held));
        }
        held.clear();
    }

    // The earlier work brought to the row's moment.
    void reach(PageRingDIY* s, const LinkMoment& row)
    {
        const bool activityStudio = row.studio == Studio::Activity;
        const bool setting = row.moment == Moment::SettingInFlight || row.moment == Moment::SettingRepliedUnderQuestion;
        switch (row.moment) {
        case Moment::Idle:
        case Moment::Help:
        case Moment::Importing:
            break;
        case Moment::Recording:
            app.tap(s->btnBottomLeft);
            app.advance(100);
            ASSERT_TRUE(s->isRecording());
            app.advance(1500);
            break;
        case Moment::Naming: {
            recordOneTake(s, 1500);
            app.tap(s->btnBottomRight);
            app.advance(100);
            InputAlertView* naming = shownInputAlert();
            ASSERT_NE(naming, nullptr);
            EXPECT_EQ(naming->txtField()->text(), QString()) << "the naming dialog opens empty";
            EXPECT_EQ(naming->txtField()->placeholder(), QString());
            break;
        }
        case Moment::ConversionDialog:
            recordOneTake(s, 1500);
            finish(s, row.studio);
            break;
        case Moment::Converting:
            recordOneTake(s, 1500);
            gate = std::make_unique<PassGate>(AudioConverter::kAudioFormatLinearPCM);
            finish(s, row.studio);
            app.advance(100);
            ASSERT_TRUE(waitUntil([&] { return gate->held(); }, 60000));
            break;
        case Moment::FinishSheet:
        case Moment::SaveQuestion:
        case Moment::CallRingQuestion:
        case Moment::RingBackQuestion:
        case Moment::RedoQuestion:
        case Moment::UploadQuestion:
        case Moment::ActivityUploadInFlight:
        case Moment::RingBackUploadInFlight:
        case Moment::SettingInFlight:
        case Moment::SettingRepliedUnderQuestion:
        case Moment::ActivityUploadHeld:
        case Moment::RingBackUploadHeld:
        case Moment::UploadDialogTransfer: {
            recordOneTake(s, 1500);
            ASSERT_TRUE(converted(s, row.studio));
            NormAlertView* upload = activityStudio ? steps::topAlert() : nullptr;
            if (activityStudio) {
                ASSERT_TRUE(upload && upload->tag() == 500001);
            }
            if (row.moment == Moment::SaveQuestion) {
                ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
                if (row.studio == Studio::DiyTab)
                    app.tap(app.home()->btnChimLorup);
                else
                    app.tap(s->btnBack);
                ASSERT_NE(shownInputAlert(), nullptr);
            } else if (row.moment == Moment::CallRingQuestion) {
                ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为电话铃声")));
            } else if (row.moment == Moment::RedoQuestion) {
                if (activityStudio)
                    app.tap(upload->btnCancel);
                else
                    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
                app.tap(s->btnRecordRedo);
            } else if (row.moment == Moment::ActivityUploadInFlight || row.moment == Moment::ActivityUploadHeld) {
                if (row.moment == Moment::ActivityUploadHeld)
                    holdAtServer(QStringLiteral("upload_userring"));
                app.tap(upload->btnDetermine);
            } else if (row.moment == Moment::RingBackQuestion || row.moment == Moment::RingBackUploadInFlight
                       || row.moment == Moment::RingBackUploadHeld || setting) {
                ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为默认彩铃")));
            }
            if (row.moment == Moment::RingBackUploadInFlight || row.moment == Moment::RingBackUploadHeld || setting) {
                NormAlertView* confirm = steps::topAlert();
                ASSERT_TRUE(confirm && confirm->tag() == 100503);
                if (row.moment == Moment::RingBackUploadHeld)
                    holdAtServer(QStringLiteral("upload_userring"));
                else if (setting)
                    holdAtServer(QStringLiteral("set_user_crbt"));
                app.tap(confirm->btnDetermine);
            }
            if (row.moment == Moment::ActivityUploadHeld || row.moment == Moment::RingBackUploadHeld) {
                ASSERT_TRUE(heldAtServer()) << "the registration held";
            } else if (row.moment == Moment::ActivityUploadInFlight || row.moment == Moment::RingBackUploadInFlight
                       || setting) {
                ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
                ASSERT_TRUE(uploadReplied());
            }
            if (setting) {
                // The upload told, the setting goes out and waits for its reply.
                ASSERT_TRUE(waitUntil(
                    [&] {
                        app.advance(CRBTUpload::kSuccessEventDelayMs);
                        return app.server().held(held) == 1;
                    },
                    30000))
                    << "the setting held";
            }
            if (row.moment == Moment::UploadDialogTransfer) {
                holdAtServer(QStringLiteral("/upload"));
                if (activityStudio) {
                    app.tap(upload->btnDetermine);
                } else {
                    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为默认彩铃")));
                    NormAlertView* confirm = steps::topAlert();
                    ASSERT_TRUE(confirm && confirm->tag() == 100503);
                    app.tap(confirm->btnDetermine);
                }
                ASSERT_TRUE(heldAtServer()) << "the file's transfer held";
                ASSERT_NE(shownUploadDialog(), nullptr);
            }
            break;
        }
        case Moment::ReturnQuestion:
            app.tap(s->btnBack);
            ASSERT_TRUE(steps::topAlert() && steps::topAlert()->tag() == 500002);
            break;
        case Moment::MusicPicker:
            app.tap(s->btnSelMusic);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
            break;
        case Moment::VolumePanel:
            app.tap(s->btnVolume);
            ASSERT_FALSE(s->viewVolume->isHidden());
            break;
        case Moment::OnePlacePrompt:
        case Moment::ContactPicker:
        case Moment::ReplacePage:
        case Moment::SetAfterDeletePage:
        case Moment::ContactQuestion:
        case Moment::ReplaceQuestion:
        case Moment::OnePlaceReplacing:
        case Moment::ReplaceConfirmed:
        case Moment::ReplaceSettingHeld:
        case Moment::ContactReplaceConfirmed:
        case Moment::ContactReplaceSettingHeld:
        case Moment::ContactSettingHeld:
            reachSetting(s, row);
            break;
        case Moment::CallToneContactQuestion: {
            recordOneTake(s, 1500);
            ASSERT_TRUE(converted(s, row.studio));
            ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("联系人铃声")));
            ASSERT_NO_FATAL_FAILURE(askForFirstContact(QStringLiteral("是否将'%1'设置为所选联系人的来电铃声?")
                                                           .arg(s->_curSelTrk->trkName)));
            break;
        }
        case Moment::MusicCutter: {
            IPodMusicViewController* library = nullptr;
            ASSERT_NO_FATAL_FAILURE(openCutter(s, &library));
            break;
        }
        case Moment::MusicPickerLoading:
            ASSERT_NO_FATAL_FAILURE(nothingAskedAfterLink());
            holdAtServer(kPickerList);
            app.tap(s->btnSelMusic);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
            ASSERT_TRUE(heldAtServer());
            ASSERT_TRUE(waitUntil([] { return loadingShown(); }));
            break;
        case Moment::UploadCancelledHeld:
        case Moment::FullLibraryUploadHeld:
            reachHeldRegistration(s, row);
            break;
        case Moment::EmptyName: {
            recordOneTake(s, 1500);
            app.tap(s->btnBottomRight);
            app.advance(100);
            InputAlertView* naming = shownInputAlert();
            ASSERT_NE(naming, nullptr);
            naming->txtField()->setText(QString());
            app.tap(naming->btnDetermine);
            ASSERT_TRUE(test::alertSays(QStringLiteral("铃声名称不能为空")));
            break;
        }
        case Moment::UserCentre:
        case Moment::UserCentreTall:
            ASSERT_NO_FATAL_FAILURE(steps::openUserCentre(app));
            break;
        case Moment::AfterFriendPage:
            ASSERT_NO_FATAL_FAILURE(steps::openOwnFriendPage(app));
            app.tap(qobject_cast<FriendDetailController*>(app.topPage())->btnBack);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
            break;
        case Moment::WorksStrip:
        case Moment::WorksUploadHeld:
        case Moment::WorksTransferHeld:
            reachMyWorks(s, row);
            break;
        }
    }

    // The library filled, the work set as the default tone, its registration
    // held at the server; the upload's dialog answered 取消 when the row says.
    void reachHeldRegistration(PageRingDIY* s, const LinkMoment& row)
    {
        ASSERT_TRUE(settled([] { return PageBase::loadingCount() == 0; }));
        heldTones = fillDiyLibrary(diyPlaces(row.moment));
        std::sort(heldTones.begin(), heldTones.end());
        recordOneTake(s, 1500);
        ASSERT_TRUE(converted(s, row.studio));
        ASSERT_NO_FATAL_FAILURE(acknowledgeFullLibrary());
        holdAtServer(QStringLiteral("upload_userring"));
        ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
        ASSERT_TRUE(heldAtServer()) << "the registration held";
        earlierWork = s->_curSelTrk;
        if (row.moment == Moment::UploadCancelledHeld) {
            UploadAlertView* dialog = shownUploadDialog();
            ASSERT_NE(dialog, nullptr);
            app.tap(dialog->btnCancel);
            ASSERT_EQ(shownUploadDialog(), nullptr);
        }
    }

    // Rows whose earlier work's registration is held at the link.
    static bool registrationHeld(const LinkMoment& row)
    {
        return row.moment == Moment::UploadCancelledHeld || row.moment == Moment::FullLibraryUploadHeld;
    }

    // The server's holding of the earlier work, let go, once its
    // registration was answered: withdrawn, none waits aside, nothing set.
    void expectWithdrawnAtServer()
    {
        ASSERT_TRUE(earlierWork);
        ASSERT_TRUE(earlierWork->isPersonalCRBT) << "the registration answered";
        EXPECT_TRUE(app.waitForCommand(QStringLiteral("del_crbt_setting"), 1, 30000)) << "the work let go is withdrawn";
        const auto db = plat::SqlDatabase::open(app.server().dataDir() + QStringLiteral("/catalogue.sqlite"));
        ASSERT_TRUE(db);
        auto count = [&](const QString& sql, const QVariantList& args) {
            QList<QVariantMap> rows;
            EXPECT_TRUE(db->exec(sql, args, &rows) && rows.size() == 1);
            return rows.value(0).value(QStringLiteral("n")).toLongLong();
        };
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM user_crbt WHERE ringid = ?"), {earlierWork->trkID}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM carrier_aside"), {}), 0) << "nothing waits aside";
        EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 1);
        EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), 0) << "nothing set for the earlier work";
    }

    // A take left by Back waits under 作品; its row's strip open, its upload
    // tapped as the row asks.
    void reachMyWorks(PageRingDIY* s, const LinkMoment& row)
    {
        recordOneTake(s, 1500);
        app.tap(s->btnBack);
        ASSERT_TRUE(settled([&] { return app.topPage() == activity && !s->converter() && !s->compressAlert(); }));
        ASSERT_EQ(LocalRecordManager::getDIYActivityList().size(), 1);
        waitingWork = LocalRecordManager::getDIYActivityList().first();
        app.tap(activity->btnBack);
        ActivityCaseListController* works = openMyWorks();
        ASSERT_NE(works, nullptr);
        const int at = rowOf(works, waitingWork);
        ASSERT_GE(at, 0);
        plat::Button* upload = openStrip(works, at);
        ASSERT_NE(upload, nullptr);
        if (row.moment == Moment::WorksStrip)
            return;
        holdAtServer(row.moment == Moment::WorksUploadHeld ? QStringLiteral("upload_userring") : QStringLiteral("/upload"));
        app.tap(upload);
        ASSERT_TRUE(heldAtServer());
        ASSERT_NE(shownUploadDialog(), nullptr);
    }

    // Back home from the second work's notify page, 作品 shows the row's
    // work where it is.
    void expectMyWorksAfterLink(const LinkMoment& row)
    {
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 30000));
        app.tap(qobject_cast<NotificationViewController*>(app.topPage())->btnHome);
        ActivityCaseListController* works = openMyWorks();
        ASSERT_NE(works, nullptr);
        test::renderToPng(app.window(), QStringLiteral("my-works-after-link-") + QString::fromLatin1(row.name));
        if (row.place == Place::Uploaded)
            expectMyWorksTrue(works, {waitingWork}, {});
        else
            expectMyWorksTrue(works, {}, {waitingWork});
    }

    static bool loadingShown() { return PageBase::loadingToast() && PageBase::loadingToast()->isVisible(); }
    static bool lockShown() { return PageBase::lockOverlay() && PageBase::lockOverlay()->isVisible(); }

    // While the earlier work's request still waits at the server, what it
    // put over the program is gone from the link's studio.
    void expectGoneWhileHeld(const std::function<bool()>& shown, const char* what)
    {
        app.advance(100);
        app.advance(100);
        EXPECT_EQ(app.server().held(held), 1) << "the earlier request still waits";
        EXPECT_FALSE(shown()) << what;
    }

    static inline const QString kPickerList = QStringLiteral("get_partlist");
    // The one-place replacement's first request: the library tone given up.
    static inline const QString kReplacement = QStringLiteral("del_crbt_setting");

    // The contact picker on top: its first contact ticked and 完成; the
    // question it asks.
    void askForFirstContact(const QString& question)
    {
        ContactHomeController* picker = contactPicker();
        ASSERT_NE(picker, nullptr);
        contactTonesBefore = contactTonesOnDevice();
        const ABContactPtr contact = ContactData::contactsArray().value(0);
        ASSERT_TRUE(contact);
        steps::tapContact(picker, contact);
        ASSERT_TRUE(contact->isSel());
        app.tap(picker->btnDone);
        ASSERT_TRUE(waitUntil([] { return steps::topAlert(); }));
        EXPECT_TRUE(test::alertSays(question)) << topAlertText();
    }

    // Rows whose earlier work was asked about outside the studio: the
    // question never comes back, and the server keeps nothing of a work let go.
    static bool questionOutsideRow(const LinkMoment& row)
    {
        return row.moment >= Moment::ContactQuestion && row.moment <= Moment::OnePlaceReplacing;
    }

    // The work set as the default tone or for a contact, up to the row's
    // prompt or page; the library filled first when the row needs it full.
    void reachSetting(PageRingDIY* s, const LinkMoment& row)
    {
        if (const int places = diyPlaces(row.moment)) {
            // The pushed studio's notices end first (a result's on the program clock).
            ASSERT_TRUE(settled([] { return PageBase::loadingCount() == 0; }));
            heldTones = fillDiyLibrary(places);
            std::sort(heldTones.begin(), heldTones.end());
            ASSERT_TRUE(CRBTManager::instance()->isDIYColorRingFull());
        }
        recordOneTake(s, 1500);
        ASSERT_TRUE(converted(s, row.studio));
        if (diyPlaces(row.moment)) {
            ASSERT_NO_FATAL_FAILURE(acknowledgeFullLibrary());
        }
        const bool contactReplacement =
            row.moment == Moment::ContactReplaceConfirmed || row.moment == Moment::ContactReplaceSettingHeld;
        const bool forContacts = row.moment == Moment::ContactPicker || row.moment == Moment::SetAfterDeletePage
                                 || row.moment == Moment::ContactQuestion || row.moment == Moment::ContactSettingHeld
                                 || contactReplacement;
        if (forContacts) {
            ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("联系人彩铃")));
        } else {
            ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
        }
        ASSERT_TRUE(workUploaded(s)) << (steps::topAlert() ? steps::topAlert()->lblMsg->text().toStdString() : "");
        if (row.moment == Moment::ContactQuestion || row.moment == Moment::ContactSettingHeld) {
            ASSERT_NO_FATAL_FAILURE(askForFirstContact(
                QStringLiteral("是否将'%1'设置为所选联系人的彩铃?").arg(s->_curSelTrk->trkName)));
            if (row.moment == Moment::ContactSettingHeld) {
                holdAtServer(QStringLiteral("set_user_crbt"));
                app.tap(steps::topAlert()->btnDetermine);
                ASSERT_TRUE(heldAtServer()) << "the contact setting held";
            }
            return;
        }
        if (forContacts) {
            ContactHomeController* picker = contactPicker();
            ASSERT_NE(picker, nullptr);
            const ABContactPtr contact = ContactData::contactsArray().value(0);
            ASSERT_TRUE(contact);
            steps::tapContact(picker, contact);
            ASSERT_TRUE(contact->isSel());
            if (row.moment == Moment::SetAfterDeletePage || contactReplacement) {
                app.tap(picker->btnDone);
                NormAlertView* confirm = steps::topAlert();
                ASSERT_NE(confirm, nullptr);
                app.tap(confirm->btnDetermine);
            }
        }
        switch (row.moment) {
        case Moment::OnePlacePrompt:
            ASSERT_TRUE(waitUntil([] { return steps::topAlert() && steps::topAlert()->tag() == SPProcGeneral::kTagOnePlace; }));
            break;
        case Moment::OnePlaceReplacing:
            ASSERT_TRUE(waitUntil([] { return steps::topAlert() && steps::topAlert()->tag() == SPProcGeneral::kTagOnePlace; }));
            ASSERT_NO_FATAL_FAILURE(nothingAskedAfterLink());
            holdAtServer(kReplacement);
            app.tap(steps::topAlert()->btnDetermine);
            ASSERT_TRUE(heldAtServer()) << "the replacement held";
            ASSERT_TRUE(waitUntil([] { return lockShown() && loadingShown(); }));
            return;
        case Moment::ReplaceQuestion: {
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CRBTReplaceController"), 20000));
            ASSERT_TRUE(app.waitForNoLoading());
            NormAlertView* confirm = nullptr;
            ASSERT_NO_FATAL_FAILURE(confirm = askToReplaceRow(qobject_cast<CRBTReplaceController*>(app.topPage()), 0));
            ASSERT_NE(confirm, nullptr);
            EXPECT_TRUE(test::alertSays(QStringLiteral("确认替换该条彩铃？")));
            return;
        }
        case Moment::ReplacePage:
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CRBTReplaceController"), 20000));
            break;
        case Moment::ReplaceConfirmed:
        case Moment::ReplaceSettingHeld:
        case Moment::ContactReplaceConfirmed:
        case Moment::ContactReplaceSettingHeld: {
            ASSERT_TRUE(app.waitForTopPage(contactReplacement ? QStringLiteral("CRBTSettingAfterDeletedController")
                                                              : QStringLiteral("CRBTReplaceController"),
                                           20000));
            ASSERT_TRUE(app.waitForNoLoading());
            auto* page = qobject_cast<CRBTReplaceController*>(app.topPage());
            ASSERT_TRUE(page && page->trackAt(0));
            replacedTone = page->trackAt(0)->trkID;
            NormAlertView* confirm = nullptr;
            ASSERT_NO_FATAL_FAILURE(confirm = askToReplaceRow(page, 0));
            ASSERT_NE(confirm, nullptr);
            const bool deletionHeld =
                row.moment == Moment::ReplaceConfirmed || row.moment == Moment::ContactReplaceConfirmed;
            holdAtServer(deletionHeld ? kReplacement : QStringLiteral("set_user_crbt"));
            app.tap(confirm->btnDetermine);
            ASSERT_TRUE(heldAtServer()) << held.toStdString() << " held";
            return;
        }
        case Moment::SetAfterDeletePage:
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CRBTSettingAfterDeletedController"), 20000));
            break;
        default:
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ContactHomeController")));
            break;
        }
        ASSERT_TRUE(app.waitForNoLoading());
    }

    // The warning that setting the work replaces a tone of the full library.
    void acknowledgeFullLibrary()
    {
        ASSERT_TRUE(waitUntil([] { return steps::topAlert(); }));
        NormAlertView* warning = steps::topAlert();
        ASSERT_EQ(warning->tag(), CRBTManager::kTagDIYFull);
        app.tap(warning->btnOnly);
    }

    // Nothing of the earlier work's setting is left: none of its pages on
    // the stack, no notice; the library holds what it held. A second work
    // made in the link's studio is offered for saving and is set as the
    // default tone, in the place the library gives it.
    void expectSettingEndedWithWork(PageRingDIY* s, const LinkMoment& row)
    {
        for (const QString& page : {QStringLiteral("ContactHomeController"), QStringLiteral("CRBTReplaceController"),
                                   QStringLiteral("CRBTSettingAfterDeletedController"),
                                   QStringLiteral("NotificationViewController")})
            EXPECT_FALSE(app.hub()->isControllerExist(page)) << page.toStdString() << " stays under the link's studio";
        EXPECT_TRUE(settled([] { return PageBase::loadingCount() == 0; })) << "a notice stays over the link's studio";
        // A replacement already sent finishes for the earlier work alone.
        if (diyPlaces(row.moment) && row.place != Place::Set) {
            EXPECT_EQ(serverDiyTones().keys(), heldTones) << "the library as it was";
        }

        recordOneTake(s, 1500);
        ASSERT_TRUE(converted(s, Studio::Pushed));
        const TrackInfoPtr second = s->_curSelTrk;
        ASSERT_TRUE(second);
        EXPECT_FALSE(s->canLeave()) << "the second work is offered for saving";
        if (diyPlaces(row.moment)) {
            ASSERT_NO_FATAL_FAILURE(acknowledgeFullLibrary());
        }
        ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
        ASSERT_TRUE(workUploaded(s)) << (steps::topAlert() ? steps::topAlert()->lblMsg->text().toStdString() : "");
        if (row.moment == Moment::OnePlacePrompt || row.moment == Moment::OnePlaceReplacing) {
            ASSERT_TRUE(waitUntil([] { return steps::topAlert() && steps::topAlert()->tag() == SPProcGeneral::kTagOnePlace; }));
            app.tap(steps::topAlert()->btnDetermine);
        } else if (diyPlaces(row.moment)) {
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CRBTReplaceController"), 20000));
            ASSERT_NO_FATAL_FAILURE(replaceRow(qobject_cast<CRBTReplaceController*>(app.topPage()), 0));
        }
        ASSERT_TRUE(operationsDone());
        const QString setLine = app.loggedQueries(QStringLiteral("set_user_crbt")).value(0 + (row.place == Place::Set));
        EXPECT_EQ(app.loggedQueries(QStringLiteral("set_user_crbt")).size(), 1 + (row.place == Place::Set))
            << "the second work's setting alone";
        EXPECT_TRUE(setLine.contains(QStringLiteral("ringid=%1").arg(second->trkID))) << setLine.toStdString();
        if (diyPlaces(row.moment)) {
            EXPECT_TRUE(serverDiyTones().contains(second->trkID)) << "the second work in the library";
        }
    }

    // The launch downloads the first three tones of the studio's list ahead;
    // the fourth is fetched only when asked for.
    static constexpr int kToneNotAhead = 3;

    // The link's background is on the device from an earlier visit: the
    // link's studio loads it at once and downloads nothing of its own.
    void linkBackgroundOnDevice()
    {
        auto background = std::make_shared<TrackInfo>();
        background->trkID = 1000;
        background->trkName = QStringLiteral("Link2");
        ASSERT_TRUE(studiotest::writeWav(DownList::instance()->getTrackPath(background),
                                         studiotest::stereo(44100 * 20, [](qint64 i) {
                                             return int16_t(std::lround(6000 * std::sin(2 * M_PI * 262.0 * double(i) / 44100)));
                                         })));
    }

    // Every request shows the one shared notice while it is out. The launch's
    // three downloads are over and the link's background is on the device:
    // after the link the program asks the server nothing, so a notice then
    // can only be the earlier work's, whenever the server answers.
    void nothingAskedAfterLink()
    {
        ASSERT_NO_FATAL_FAILURE(linkBackgroundOnDevice());
        ASSERT_TRUE(waitUntil([&] { return app.audioFetched().size() >= 3 && DownList::instance()->batchQueue().isEmpty(); },
                              150000))
            << app.audioFetched().join(u' ').toStdString();
    }

    // The tone's download, held at the server before its reply.
    void holdDownloadOf(qint64 trkID) { holdAtServer(QStringLiteral("/audio/%1.m4a").arg(trkID)); }

    // The DIY tab's studio imports a background of the picker's list, its
    // download held.
    void startHeldImport(PageRingDIY* s)
    {
        app.tap(s->btnSelMusic);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
        SelMusicViewController* picker = s->musicPicker();
        // The picker's first row is no background.
        const int row = kToneNotAhead + 1;
        ASSERT_TRUE(waitUntil([&] { return picker->_listData.size() > row; }, 20000));
        const TrackInfoPtr background = picker->trackAt(row);
        ASSERT_TRUE(background && !DownList::instance()->isDownload(background));
        holdDownloadOf(background->trkID);
        pressMenu(picker, row, QStringLiteral("选择"));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
        ASSERT_TRUE(heldAtServer());
    }

    // A link's studio pushed over the home page, importing its background
    // (another tone than the next link's), its download held.
    PageRingDIY* openImportingStudio()
    {
        const QJsonArray tones = data(carrier.command(QStringLiteral("get_partlist"),
                                                      {{QStringLiteral("superiorid"), QStringLiteral("-1")},
                                                       {QStringLiteral("type"), QStringLiteral("4")},
                                                       {QStringLiteral("childobjtype"), QStringLiteral("4")}}))
                                     .value(QStringLiteral("list"))
                                     .toArray();
        const qint64 trkID = tones.at(kToneNotAhead).toObject().value(QStringLiteral("objid")).toInteger();
        EXPECT_NE(trkID, 0);
        holdDownloadOf(trkID);
        const QString link = QStringLiteral("gtdiy://open?action=diy&name=%E6%AD%8C&code=") + QString::number(trkID);
        EXPECT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(link, QString()));
        if (!app.waitForTopPage(QStringLiteral("PageRingDIY")) || !heldAtServer())
            return nullptr;
        return studio();
    }

    // What the earlier work still has open is answered as a person would
    // answer it (the save question as the row says, any other yes), each
    // time with one question at most on screen and the link's studio kept.
    void answerEverything(PageRingDIY* s, const LinkMoment& row)
    {
        for (int step = 0; step < 8; ++step) {
            if (gate && gate->held()) {
                gate->open();
                ASSERT_TRUE(waitUntil([&] { return !s->converter(); }, 60000));
            }
            app.advance(100);
            app.advance(100);
            waitUntil([&] { return !s->converter() && !s->compressAlert(); }, 60000);
            EXPECT_LE(questionsOnScreen(), 1) << "step " << step;
            if (InputAlertView* input = shownInputAlert()) {
                if (test::alertSays(QStringLiteral("保存已录制的文件"))) {
                    saveAsked = true;
                    app.tap(row.keep ? input->btnDetermine : input->btnCancel);
                } else {
                    ADD_FAILURE() << "a naming dialog of the earlier work over the link's studio";
                    input->txtField()->setText(QStringLiteral("链接后的名字"));
                    app.tap(input->btnDetermine);
                }
                continue;
            }
            if (NormAlertView* alert = steps::topAlert()) {
                ADD_FAILURE() << "a question of the earlier work over the link's studio: " << alert->lblMsg->text().toStdString();
                app.tap(alert->btnOnly && !alert->btnOnly->isHidden() ? alert->btnOnly : alert->btnDetermine);
                continue;
            }
            if (!steps::sheetEntries().isEmpty()) {
                ADD_FAILURE() << "the earlier work's sheet over the link's studio";
                steps::tapSheetEntry(steps::sheetEntries().first());
                continue;
            }
            return;
        }
        ADD_FAILURE() << "questions kept coming";
    }

    // Nothing of the earlier work is left in the link's studio (no question,
    // sheet or lock), and a second work made there is offered as any work
    // is and can be set: a call ringtone over a call-tone list's studio, else
    // a ring-back tone.
    void expectSecondWorkSet(PageRingDIY* s, Segment segment)
    {
        ASSERT_EQ(app.topPage(), s);
        EXPECT_EQ(questionsOnScreen(), 0);
        EXPECT_FALSE(PageBase::lockOverlay() && PageBase::lockOverlay()->isVisible()) << "the studio is locked";
        recordOneTake(s, 1500);
        ASSERT_TRUE(converted(s, Studio::Pushed));
        const TrackInfoPtr work = s->_curSelTrk;
        ASSERT_TRUE(work);
        if (segment == CallTone) {
            EXPECT_EQ(steps::sheetEntries(), (QStringList{QStringLiteral("设为电话铃声"), QStringLiteral("联系人铃声"),
                                                          QStringLiteral("取消")}));
            const QString before = preference(RingtonesManager::kRingtonePrefKey);
            ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为电话铃声")));
            NormAlertView* confirm = steps::topAlert();
            ASSERT_NE(confirm, nullptr);
            app.tap(confirm->btnDetermine);
            EXPECT_TRUE(waitUntil(
                [&] {
                    app.advance(100);
                    return preference(RingtonesManager::kRingtonePrefKey) != before;
                },
                30000));
            return;
        }
        EXPECT_EQ(steps::sheetEntries(),
                  (QStringList{QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"), QStringLiteral("取消")}));
        const int uploads = app.commandCount(QStringLiteral("upload_userring"));
        const int settings = app.commandCount(QStringLiteral("set_user_crbt"));
        ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), uploads + 1, 30000));
        ASSERT_TRUE(waitUntil(
            [&] {
                app.advance(CRBTUpload::kSuccessEventDelayMs);
                return app.commandCount(QStringLiteral("set_user_crbt")) == settings + 1;
            },
            30000));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 30000));
        EXPECT_EQ(qobject_cast<NotificationViewController*>(app.topPage())->lblSetDone->text(),
                  QStringLiteral("彩铃已设置成功！"));
        carrier.usercode = Global::getDeviceIdentifier();
        carrier.login(plat::UserDefaults::value(Global::kPushTokenKey).toString());
        EXPECT_TRUE(serverDiyTones().contains(work->trkID)) << "the second work in the library";
    }

    // What a finger on the view's middle touches.
    static std::string touchedAt(QWidget* view)
    {
        QWidget* touched = view->window()->childAt(view->mapTo(view->window(), view->rect().center()));
        std::string path;
        for (QWidget* w = touched; w; w = w->parentWidget())
            path += std::string(w->metaObject()->className()) + "/" + w->objectName().toStdString() + " < ";
        return path;
    }

    // Rows whose upload's dialog is up at the link, its request held.
    static bool uploadDialogRow(const LinkMoment& row)
    {
        return row.moment == Moment::UploadDialogTransfer || row.moment == Moment::ActivityUploadHeld
               || row.moment == Moment::RingBackUploadHeld || row.moment == Moment::WorksUploadHeld
               || row.moment == Moment::WorksTransferHeld;
    }

    // The question the earlier work's setting asked went with the link and
    // did nothing: no lock or notice over the link's studio, no contact given
    // the work, and a work let go no longer waits aside at the carrier.
    void expectQuestionEnded(const LinkMoment& row)
    {
        EXPECT_FALSE(lockShown()) << "the earlier lock over the link's studio";
        EXPECT_TRUE(settled([] { return !loadingShown(); })) << "a notice stays over the link's studio";
        EXPECT_EQ(contactTonesOnDevice(), contactTonesBefore) << "a contact was given the earlier work";
        // A kept work waits aside unless a replacement already sent set it.
        if (row.moment != Moment::CallToneContactQuestion) {
            EXPECT_TRUE(waitUntil([&] { return asideAtServer() == (row.keep && row.place != Place::Set ? 1 : 0); }))
                << asideAtServer() << " works aside at the carrier";
        }
        if (row.place != Place::Set) {
            EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), 0) << "the earlier work set";
        }
    }

    std::unique_ptr<PassGate> gate;
    int contactTonesBefore = 0;
    bool saveAsked = false;
    QString held; // what the server holds for the row
    TrackInfoPtr waitingWork; // the work 作品 lists for the row
    QList<qint64> heldTones;
    TrackInfoPtr earlierWork; // the work whose registration the row holds
    qint64 replacedTone = 0;  // the library tone the row's replacement gives up
};

TEST_P(StudioLinkMoment, TheLinksStudioStaysAndTheEarlierWorkEndsInOnePlace)
{
    const LinkMoment& row = GetParam();
    QStringList serverArgs{QStringLiteral("--test-control")};
    if (const int places = diyPlaces(row.moment))
        serverArgs << QStringLiteral("--diymax") << QString::number(places);
    app.setServerArgs(serverArgs);
    app.setProfileValue(QStringLiteral("screenHeight"), screenHeight(row.moment));
    start(true);
    const Segment segment =
        row.moment == Moment::CallRingQuestion || row.moment == Moment::CallToneContactQuestion ? CallTone : RingBack;
    const QString sourceApp = row.moment == Moment::ReturnQuestion ? QStringLiteral("com.example.caller") : QString();
    const bool importing = row.moment == Moment::Importing;
    if (importing) {
        ASSERT_NO_FATAL_FAILURE(linkBackgroundOnDevice());
    }
    PageRingDIY* s = importing && row.studio == Studio::Pushed
                         ? openImportingStudio()
                         : enter(row.studio, segment, sourceApp, row.moment == Moment::Help);
    ASSERT_NE(s, nullptr);
    if (importing && row.studio == Studio::DiyTab)
        startHeldImport(s);
    if (row.moment == Moment::Help) {
        ASSERT_TRUE(s->viewHelp->isVisible());
    }
    const QStringList worksBefore = serverWorks();
    reach(s, row);
    if (HasFatalFailure())
        return;
    const QString callRing = preference(RingtonesManager::kRingtonePrefKey);
    const QString smsTone = preference(RingtonesManager::kSmsPrefKey);
    const int logged = app.commands().size();
    // The request the row holds is out at the link, unanswered.
    if (!held.isEmpty()) {
        ASSERT_EQ(app.server().held(held), 1) << held.toStdString();
    }
    if (importing) {
        ASSERT_FALSE(s->viewImport->isHidden()) << "importing";
    }

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    EXPECT_LE(questionsOnScreen(), 1) << "one question at most";
    // The earlier import's reply comes after the link; the others' after
    // every answer, as a carrier slower than the person gives it.
    if (importing) {
        EXPECT_TRUE(s->viewImport->isHidden()) << "the earlier import's notice over the link's studio";
        releaseHeld();
    }
    if (row.moment == Moment::SettingRepliedUnderQuestion) {
        releaseHeld();
        ASSERT_TRUE(operationsDone());
    }
    answerEverything(s, row);
    if (uploadDialogRow(row) || registrationHeld(row)) {
        EXPECT_EQ(shownUploadDialog(), nullptr) << "the upload's dialog went with the earlier work";
    }
    if (row.moment == Moment::SettingInFlight)
        expectGoneWhileHeld(lockShown, "the earlier setting's lock");
    if (row.moment == Moment::MusicPickerLoading)
        expectGoneWhileHeld(loadingShown, "the closed picker's loading notice");
    if (row.moment == Moment::OnePlaceReplacing) {
        expectGoneWhileHeld(lockShown, "the replacement's lock");
        expectGoneWhileHeld(loadingShown, "the replacement's notice");
    }
    releaseHeld();

    // The link's studio, with the link's background.
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
    // The earlier work's last replies come and change nothing on screen.
    ASSERT_TRUE(operationsDone());
    app.advance(2000);
    EXPECT_EQ(app.topPage(), s) << (app.topPage() ? app.topPage()->metaObject()->className() : "no page");
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
    EXPECT_EQ(s->_trk ? s->_trk->trkID : 0, 1000);
    EXPECT_EQ(questionsOnScreen(), 0) << (steps::topAlert() ? steps::topAlert()->lblMsg->text().toStdString() : std::string());
    if (row.moment == Moment::Help) {
        EXPECT_TRUE(s->viewHelp->isHidden()) << "the help closed with the earlier work";
    }
    if (row.moment == Moment::VolumePanel) {
        EXPECT_TRUE(s->viewVolume->isHidden()) << "the volume panel closed with the earlier work";
    }
    closeHelp(s);
    EXPECT_TRUE(s->recordTracks.isEmpty());
    EXPECT_TRUE(s->canLeave()) << "the link's studio holds no work";
    EXPECT_TRUE(underFinger(s->btnBottomLeft)) << "the link's studio answers, not " << touchedAt(s->btnBottomLeft);

    // The earlier work, in its one place; nothing set that was not asked for.
    expectPlace(row.place);
    if (row.moment == Moment::Naming && !LocalRecordManager::getDIYActivityList().isEmpty()) {
        // Kept under the name the program gives an unnamed work, as the save question shows it.
        const QString name = LocalRecordManager::getDIYActivityList().first()->trkName;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^DIY-%1\\d{3}$").arg(PageRingDIY::kNoBackgroundName)).match(name).hasMatch()) << name.toStdString();
    }
    // The server holds the work once it was uploaded, and nothing else of it.
    const QStringList works = serverWorks();
    EXPECT_EQ(works.size(), worksBefore.size() + (row.place == Place::Uploaded ? 1 : 0)) << works.join(u' ').toStdString();
    if (waitingWork) {
        EXPECT_EQ(works.contains(waitingWork->trkName), row.place == Place::Uploaded);
    }
    if (row.place == Place::Waiting || row.place == Place::Uploaded) {
        EXPECT_EQ(LocalRecordManager::getDIYActivityList().size(), row.place == Place::Waiting ? 1 : 0);
    }
    if (row.place == Place::Set) {
        const QStringList settings = app.loggedQueries(QStringLiteral("set_user_crbt"));
        EXPECT_EQ(settings.size(), 1);
        // The setting confirmed before the link stands, whatever the save question's answer.
        const qint64 set =
            QRegularExpression(QStringLiteral("ringid=(\\d+)")).match(settings.value(0)).captured(1).toLongLong();
        EXPECT_NE(registrationCallers(set).value_or(QString()), QString()) << "the earlier work is set at the server";
    }
    EXPECT_EQ(preference(RingtonesManager::kRingtonePrefKey), callRing);
    EXPECT_EQ(preference(RingtonesManager::kSmsPrefKey), smsTone);
    // A held upload finishes for the earlier work once released (an
    // activity work's second file first); a held request is logged once
    // answered, after the link.
    QStringList inFlight;
    if (row.moment == Moment::UploadDialogTransfer && row.studio == Studio::Activity)
        inFlight << QStringLiteral("get_uploadurl");
    // 作品's upload stops as the page goes, unless its registration went.
    if ((uploadDialogRow(row) && row.moment != Moment::WorksTransferHeld) || registrationHeld(row))
        inFlight << QStringLiteral("upload_userring");
    if (row.place == Place::Set)
        inFlight << QStringLiteral("set_user_crbt");
    EXPECT_EQ(workRequestsFrom(logged), inFlight) << "only the request already in flight";
    if (questionOutsideRow(row))
        expectQuestionEnded(row);

    if (registrationHeld(row)) {
        ASSERT_NO_FATAL_FAILURE(expectWithdrawnAtServer());
    }

    // A second work in the link's studio is offered and can be set; a full
    // library's rows set it through the library's own flow.
    if (outsideTheStudio(row.moment))
        expectSettingEndedWithWork(s, row);
    else
        expectSecondWorkSet(s, segment);
    if (onMyWorks(row.moment))
        expectMyWorksAfterLink(row);
}

using S = Studio;
using P = Place;

INSTANTIATE_TEST_SUITE_P(
    Moments, StudioLinkMoment,
    ::testing::Values(
        LinkMoment{"idleOnTab", S::DiyTab, Moment::Idle, true, P::Nowhere},
        LinkMoment{"idlePushed", S::Pushed, Moment::Idle, true, P::Nowhere},
        LinkMoment{"idleActivity", S::Activity, Moment::Idle, true, P::Nowhere},
        LinkMoment{"importingOnTab", S::DiyTab, Moment::Importing, true, P::Nowhere},
        LinkMoment{"importingPushed", S::Pushed, Moment::Importing, true, P::Nowhere},
        LinkMoment{"recordingOnTab", S::DiyTab, Moment::Recording, true, P::Drafts},
        LinkMoment{"recordingPushed", S::Pushed, Moment::Recording, false, P::Nowhere},
        LinkMoment{"recordingActivity", S::Activity, Moment::Recording, true, P::Waiting},
        LinkMoment{"finishSheetOnTab", S::DiyTab, Moment::FinishSheet, true, P::Drafts},
        LinkMoment{"finishSheetPushed", S::Pushed, Moment::FinishSheet, false, P::Nowhere},
        LinkMoment{"namingActivity", S::Activity, Moment::Naming, true, P::Waiting},
        LinkMoment{"conversionDialogOnTab", S::DiyTab, Moment::ConversionDialog, true, P::Drafts},
        LinkMoment{"conversionDialogPushed", S::Pushed, Moment::ConversionDialog, false, P::Nowhere},
        LinkMoment{"conversionDialogActivity", S::Activity, Moment::ConversionDialog, true, P::Waiting},
        LinkMoment{"convertingOnTab", S::DiyTab, Moment::Converting, false, P::Nowhere},
        LinkMoment{"convertingPushed", S::Pushed, Moment::Converting, true, P::Drafts},
        LinkMoment{"convertingActivity", S::Activity, Moment::Converting, true, P::Waiting},
        LinkMoment{"saveQuestionOnTab", S::DiyTab, Moment::SaveQuestion, false, P::Nowhere},
        LinkMoment{"saveQuestionPushed", S::Pushed, Moment::SaveQuestion, true, P::Drafts},
        LinkMoment{"callRingQuestionPushed", S::Pushed, Moment::CallRingQuestion, true, P::Listed},
        LinkMoment{"ringBackQuestionOnTab", S::DiyTab, Moment::RingBackQuestion, true, P::Drafts},
        LinkMoment{"ringBackQuestionPushed", S::Pushed, Moment::RingBackQuestion, false, P::Nowhere},
        LinkMoment{"redoQuestionOnTab", S::DiyTab, Moment::RedoQuestion, true, P::Drafts},
        LinkMoment{"redoQuestionPushed", S::Pushed, Moment::RedoQuestion, false, P::Nowhere},
        LinkMoment{"redoQuestionActivity", S::Activity, Moment::RedoQuestion, true, P::Waiting},
        LinkMoment{"uploadQuestionActivity", S::Activity, Moment::UploadQuestion, true, P::Waiting},
        LinkMoment{"returnQuestionPushed", S::Pushed, Moment::ReturnQuestion, true, P::Nowhere},
        LinkMoment{"uploadInFlightActivity", S::Activity, Moment::ActivityUploadInFlight, true, P::Uploaded},
        LinkMoment{"ringBackUploadInFlightOnTab", S::DiyTab, Moment::RingBackUploadInFlight, true, P::Drafts},
        LinkMoment{"ringBackUploadInFlightPushed", S::Pushed, Moment::RingBackUploadInFlight, true, P::Drafts},
        LinkMoment{"settingInFlightOnTab", S::DiyTab, Moment::SettingInFlight, true, P::Set},
        LinkMoment{"settingInFlightPushed", S::Pushed, Moment::SettingInFlight, true, P::Set},
        LinkMoment{"settingInFlightPushedLetGo", S::Pushed, Moment::SettingInFlight, false, P::Set},
        LinkMoment{"settingRepliedUnderQuestionOnTab", S::DiyTab, Moment::SettingRepliedUnderQuestion, true, P::Set},
        LinkMoment{"musicPickerOnTab", S::DiyTab, Moment::MusicPicker, true, P::Nowhere},
        LinkMoment{"helpOnTab", S::DiyTab, Moment::Help, true, P::Nowhere},
        LinkMoment{"helpPushed", S::Pushed, Moment::Help, true, P::Nowhere},
        LinkMoment{"helpActivity", S::Activity, Moment::Help, true, P::Nowhere},
        LinkMoment{"volumePanelOnTab", S::DiyTab, Moment::VolumePanel, true, P::Nowhere},
        LinkMoment{"volumePanelPushed", S::Pushed, Moment::VolumePanel, true, P::Nowhere},
        LinkMoment{"volumePanelActivity", S::Activity, Moment::VolumePanel, true, P::Nowhere},
        LinkMoment{"uploadHeldActivity", S::Activity, Moment::ActivityUploadHeld, true, P::Uploaded},
        LinkMoment{"ringBackUploadHeldOnTab", S::DiyTab, Moment::RingBackUploadHeld, true, P::Drafts},
        LinkMoment{"ringBackUploadHeldPushed", S::Pushed, Moment::RingBackUploadHeld, false, P::Nowhere},
        LinkMoment{"onePlacePromptOnTabLetGo", S::DiyTab, Moment::OnePlacePrompt, false, P::Nowhere},
        LinkMoment{"onePlacePromptOnTabKept", S::DiyTab, Moment::OnePlacePrompt, true, P::Drafts},
        LinkMoment{"onePlacePromptPushedLetGo", S::Pushed, Moment::OnePlacePrompt, false, P::Nowhere},
        LinkMoment{"onePlacePromptPushedKept", S::Pushed, Moment::OnePlacePrompt, true, P::Drafts},
        LinkMoment{"contactPickerOnTabLetGo", S::DiyTab, Moment::ContactPicker, false, P::Nowhere},
        LinkMoment{"contactPickerOnTabKept", S::DiyTab, Moment::ContactPicker, true, P::Drafts},
        LinkMoment{"contactPickerPushedLetGo", S::Pushed, Moment::ContactPicker, false, P::Nowhere},
        LinkMoment{"contactPickerPushedKept", S::Pushed, Moment::ContactPicker, true, P::Drafts},
        LinkMoment{"replacePageOnTabLetGo", S::DiyTab, Moment::ReplacePage, false, P::Nowhere},
        LinkMoment{"replacePageOnTabKept", S::DiyTab, Moment::ReplacePage, true, P::Drafts},
        LinkMoment{"replacePagePushedLetGo", S::Pushed, Moment::ReplacePage, false, P::Nowhere},
        LinkMoment{"setAfterDeletePageOnTabLetGo", S::DiyTab, Moment::SetAfterDeletePage, false, P::Nowhere},
        LinkMoment{"setAfterDeletePagePushedKept", S::Pushed, Moment::SetAfterDeletePage, true, P::Drafts},
        LinkMoment{"uploadDialogTransferActivity", S::Activity, Moment::UploadDialogTransfer, true, P::Uploaded},
        LinkMoment{"uploadDialogTransferOnTab", S::DiyTab, Moment::UploadDialogTransfer, true, P::Drafts},
        LinkMoment{"uploadDialogTransferPushed", S::Pushed, Moment::UploadDialogTransfer, true, P::Drafts},
        LinkMoment{"musicPickerActivity", S::Activity, Moment::MusicPicker, true, P::Nowhere},
        LinkMoment{"musicCutterOnTab", S::DiyTab, Moment::MusicCutter, true, P::Nowhere},
        LinkMoment{"musicPickerLoadingActivity", S::Activity, Moment::MusicPickerLoading, true, P::Nowhere},
        LinkMoment{"emptyNameActivity", S::Activity, Moment::EmptyName, true, P::Nowhere},
        LinkMoment{"contactQuestionOnTabLetGo", S::DiyTab, Moment::ContactQuestion, false, P::Nowhere},
        LinkMoment{"contactQuestionPushedKept", S::Pushed, Moment::ContactQuestion, true, P::Drafts},
        LinkMoment{"replaceQuestionOnTabLetGo", S::DiyTab, Moment::ReplaceQuestion, false, P::Nowhere},
        LinkMoment{"replaceQuestionPushedKept", S::Pushed, Moment::ReplaceQuestion, true, P::Drafts},
        LinkMoment{"callToneContactQuestionPushed", S::Pushed, Moment::CallToneContactQuestion, true, P::Listed},
        LinkMoment{"onePlaceReplacingOnTabKept", S::DiyTab, Moment::OnePlaceReplacing, true, P::Set},
        LinkMoment{"uploadCancelledHeldOnTabLetGo", S::DiyTab, Moment::UploadCancelledHeld, false, P::Nowhere},
        LinkMoment{"fullLibraryUploadHeldOnTabLetGo", S::DiyTab, Moment::FullLibraryUploadHeld, false, P::Nowhere},
        LinkMoment{"fullLibraryUploadHeldPushedLetGo", S::Pushed, Moment::FullLibraryUploadHeld, false, P::Nowhere},
        LinkMoment{"userCentre", S::DiyTab, Moment::UserCentre, true, P::Nowhere},
        LinkMoment{"userCentreTall", S::DiyTab, Moment::UserCentreTall, true, P::Nowhere},
        LinkMoment{"afterFriendPage", S::DiyTab, Moment::AfterFriendPage, true, P::Nowhere},
        LinkMoment{"myWorksStrip", S::Activity, Moment::WorksStrip, true, P::Waiting},
        LinkMoment{"myWorksUploadHeld", S::Activity, Moment::WorksUploadHeld, true, P::Uploaded},
        LinkMoment{"myWorksTransferHeld", S::Activity, Moment::WorksTransferHeld, true, P::Waiting}),
    [](const ::testing::TestParamInfo<LinkMoment>& info) { return std::string(info.param.name); });

// The earlier work's setting or upload, confirmed before the link, is
// answered while a take records in the link's studio: it finishes at the
// server as the user confirmed it, whatever the save question's answer, and
// the link's studio, its take and its screen stay as they are.
class StudioLinkUnderTake : public StudioLinkMoment
{
protected:
    static bool replacement(Moment moment)
    {
        return moment == Moment::ReplaceConfirmed || moment == Moment::ReplaceSettingHeld
               || moment == Moment::ContactReplaceConfirmed || moment == Moment::ContactReplaceSettingHeld
               || moment == Moment::OnePlaceReplacing;
    }

    // Nothing of the earlier work over the link's studio, whose take records on.
    void expectStudioUntouched(PageRingDIY* s, const char* when)
    {
        EXPECT_EQ(app.topPage(), s) << when << ": " << (app.topPage() ? app.topPage()->metaObject()->className() : "no page");
        EXPECT_TRUE(s->isRecording()) << when << ": the take stopped";
        EXPECT_EQ(questionsOnScreen(), 0) << when << ": " << topAlertText();
        EXPECT_FALSE(app.hub()->isControllerExist(QStringLiteral("NotificationViewController"))) << when;
        EXPECT_FALSE(lockShown()) << when << ": locked";
        const plat::Label* notice = PageBase::loadingToast() ? PageBase::loadingToast()->findChild<plat::Label*>() : nullptr;
        EXPECT_FALSE(loadingShown()) << when << ": " << (notice ? notice->text().toStdString() : std::string());
        EXPECT_EQ(s->_trk ? s->_trk->trkID : 0, 1000) << when;
    }
};

TEST_P(StudioLinkUnderTake, TheConfirmedStepFinishesAtTheServerAndLeavesTheTakeAlone)
{
    const LinkMoment& row = GetParam();
    QStringList serverArgs{QStringLiteral("--test-control")};
    if (const int places = diyPlaces(row.moment))
        serverArgs << QStringLiteral("--diymax") << QString::number(places);
    app.setServerArgs(serverArgs);
    start(true);
    PageRingDIY* s = enter(row.studio);
    ASSERT_NE(s, nullptr);
    reach(s, row);
    if (HasFatalFailure())
        return;
    const TrackInfoPtr earlier = s->_curSelTrk;
    ASSERT_TRUE(earlier);
    if (row.moment == Moment::OnePlaceReplacing)
        replacedTone = heldTones.value(0);

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    // A work set straight into a free place has nothing left to save.
    if (row.moment != Moment::ContactSettingHeld) {
        ASSERT_TRUE(waitUntil([] { return shownInputAlert() && test::alertSays(QStringLiteral("保存已录制的文件")); }))
            << topAlertText();
        app.tap(row.keep ? shownInputAlert()->btnDetermine : shownInputAlert()->btnCancel);
    }
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
    closeHelp(s);
    ASSERT_EQ(app.server().held(held), 1) << "the earlier step still waits";
    // The link's own notice ("导入成功") has its time first.
    ASSERT_TRUE(settled([] { return !loadingShown(); }));

    // A take in the link's studio; the earlier step's answers come meanwhile.
    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    app.advance(500);
    releaseHeld();
    // A work declined while its file went stops its upload there.
    if (row.moment == Moment::UploadDialogTransfer && row.keep) {
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
        ASSERT_TRUE(uploadReplied());
        app.advance(CRBTUpload::kSuccessEventDelayMs);
    }
    // Only replies move the earlier work on from here: the program clock
    // stays, so the take cannot reach its background's end.
    ASSERT_TRUE(waitUntil([] {
        return !CRBTManager::instance()->registeredOperation(CRBTManager::kOperUpload)
               && !CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting);
    }, 60000));
    expectStudioUntouched(s, "the earlier step answered");
    app.advance(300);
    expectStudioUntouched(s, "a moment later");
    test::renderToPng(app.window(), QStringLiteral("link-take-after-earlier-step-") + QString::fromLatin1(row.name));

    // The take is the link's studio's, finished and kept there.
    app.tap(s->btnStop);
    EXPECT_EQ(s->recordTracks.size(), 1);
    EXPECT_FALSE(s->isRecording());

    // What the user confirmed stands at the server, and nothing else went.
    expectPlace(row.place, false);
    if (row.moment == Moment::UploadDialogTransfer) {
        EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 0) << "a work withdrawn";
        EXPECT_EQ(earlier->isPersonalCRBT, row.keep) << "registered";
        EXPECT_EQ(app.commandCount(QStringLiteral("upload_userring")), row.keep ? 1 : 0);
        return;
    }
    ASSERT_TRUE(earlier->isPersonalCRBT) << "the earlier work registered";
    const QMap<qint64, QString> library = serverDiyTones();
    EXPECT_NE(registrationCallers(earlier->trkID).value_or(QString()), QString()) << "the earlier work is not set";
    if (replacement(row.moment)) {
        EXPECT_TRUE(library.contains(earlier->trkID)) << "the earlier work is not in the library";
        EXPECT_FALSE(library.contains(replacedTone)) << "the replaced tone stays";
        EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 1) << "more than the replacement went";
        EXPECT_EQ(library.size(), diyPlaces(row.moment)) << "a place lost";
    } else {
        EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 0) << "something withdrawn";
    }
    // The program's own read of the library holds it too.
    CRBTManager::instance()->doGetColorRingList(1);
    EXPECT_TRUE(waitUntil([&] { return idsOf(CRBTManager::instance()->diyColorRingList()).contains(earlier->trkID); }));
}

INSTANTIATE_TEST_SUITE_P(
    Confirmed, StudioLinkUnderTake,
    ::testing::Values(
        LinkMoment{"replaceConfirmedKept", S::Pushed, Moment::ReplaceConfirmed, true, P::Set},
        LinkMoment{"replaceConfirmedLetGo", S::Pushed, Moment::ReplaceConfirmed, false, P::Set},
        LinkMoment{"replaceConfirmedOnTabLetGo", S::DiyTab, Moment::ReplaceConfirmed, false, P::Set},
        LinkMoment{"replaceSettingHeldKept", S::Pushed, Moment::ReplaceSettingHeld, true, P::Set},
        LinkMoment{"replaceSettingHeldLetGo", S::Pushed, Moment::ReplaceSettingHeld, false, P::Set},
        LinkMoment{"contactReplaceConfirmedKept", S::Pushed, Moment::ContactReplaceConfirmed, true, P::Set},
        LinkMoment{"contactReplaceConfirmedLetGo", S::Pushed, Moment::ContactReplaceConfirmed, false, P::Set},
        LinkMoment{"contactReplaceSettingHeldKept", S::Pushed, Moment::ContactReplaceSettingHeld, true, P::Set},
        LinkMoment{"contactReplaceSettingHeldLetGo", S::Pushed, Moment::ContactReplaceSettingHeld, false, P::Set},
        LinkMoment{"onePlaceReplacingKept", S::Pushed, Moment::OnePlaceReplacing, true, P::Set},
        LinkMoment{"onePlaceReplacingLetGo", S::Pushed, Moment::OnePlaceReplacing, false, P::Set},
        LinkMoment{"uploadDialogTransferKept", S::Pushed, Moment::UploadDialogTransfer, true, P::Drafts},
        LinkMoment{"uploadDialogTransferLetGo", S::Pushed, Moment::UploadDialogTransfer, false, P::Nowhere},
        LinkMoment{"contactSettingHeld", S::Pushed, Moment::ContactSettingHeld, true, P::Set}),
    [](const ::testing::TestParamInfo<LinkMoment>& info) { return std::string(info.param.name); });

} // namespace
