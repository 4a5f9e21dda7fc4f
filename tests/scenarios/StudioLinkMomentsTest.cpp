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
    SmsToneQuestion,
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
    // The 40-second cutter over the phone's music library, over the picker.
    MusicCutter,
    // The picker with its list on its way: its loading notice shows.
    MusicPickerLoading,
    // An activity work named with nothing: "铃声名称不能为空".
    EmptyName,
    // The setting held by the server, its lock over the studio.
    SettingHeld,
};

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
        StudioLeaving::TearDown();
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
        case Moment::Naming:
            recordOneTake(s, 1500);
            app.tap(s->btnBottomRight);
            app.advance(100);
            ASSERT_NE(shownInputAlert(), nullptr);
            break;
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
        case Moment::SmsToneQuestion:
        case Moment::RingBackQuestion:
        case Moment::RedoQuestion:
        case Moment::UploadQuestion:
        case Moment::ActivityUploadInFlight:
        case Moment::RingBackUploadInFlight:
        case Moment::SettingInFlight:
        case Moment::SettingRepliedUnderQuestion: {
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
            } else if (row.moment == Moment::SmsToneQuestion) {
                ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为短信铃声")));
            } else if (row.moment == Moment::RedoQuestion) {
                if (activityStudio)
                    app.tap(upload->btnCancel);
                else
                    ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("取消")));
                app.tap(s->btnRecordRedo);
            } else if (row.moment == Moment::ActivityUploadInFlight) {
                app.tap(upload->btnDetermine);
                ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
                ASSERT_TRUE(uploadReplied());
            } else if (row.moment == Moment::RingBackQuestion || row.moment == Moment::RingBackUploadInFlight
                       || setting) {
                ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为默认彩铃")));
            }
            if (row.moment == Moment::RingBackUploadInFlight || setting) {
                NormAlertView* confirm = steps::topAlert();
                ASSERT_TRUE(confirm && confirm->tag() == 100503);
                app.tap(confirm->btnDetermine);
                ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000));
                ASSERT_TRUE(uploadReplied());
            }
            if (setting) {
                // The upload told, the setting goes out to a server that does not answer yet.
                holdServer();
                ASSERT_TRUE(waitUntil(
                    [&] {
                        app.advance(CRBTUpload::kSuccessEventDelayMs);
                        const CRBTOperationPtr setting = CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting);
                        return setting && setting->state() < CRBTOperation::StateSucceeded;
                    },
                    30000));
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
        case Moment::MusicCutter: {
            app.tap(s->btnSelMusic);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
            app.tap(s->musicPicker()->btnIPod);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("IPodMusicViewController")));
            auto* library = qobject_cast<IPodMusicViewController*>(app.topPage());
            ASSERT_FALSE(library->mediaItems.isEmpty());
            pressMenu(library, 0, QStringLiteral("选择"));
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CutMusicViewController")));
            break;
        }
        case Moment::MusicPickerLoading:
            ASSERT_TRUE(app.server().hold(kPickerList));
            app.tap(s->btnSelMusic);
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
            ASSERT_TRUE(waitUntil([&] { return app.server().held(kPickerList) == 1; }));
            ASSERT_TRUE(waitUntil([] { return loadingShown(); }));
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
        case Moment::SettingHeld:
            recordOneTake(s, 1500);
            ASSERT_TRUE(converted(s, row.studio));
            ASSERT_TRUE(app.server().hold(kSetting));
            setAsDefaultFromSheet();
            ASSERT_TRUE(waitUntil(
                [&] {
                    app.advance(CRBTUpload::kSuccessEventDelayMs);
                    return app.server().held(kSetting) == 1;
                },
                30000));
            ASSERT_TRUE(waitUntil([] { return lockShown(); }));
            break;
        }
    }

    static bool loadingShown() { return PageBase::loadingToast() && PageBase::loadingToast()->isVisible(); }
    static bool lockShown() { return PageBase::lockOverlay() && PageBase::lockOverlay()->isVisible(); }

    // While the earlier work's request still waits at the server, what it
    // put over the program is gone from the link's studio.
    void expectGoneWhileHeld(const QString& held, const std::function<bool()>& shown, const char* what)
    {
        app.advance(100);
        app.advance(100);
        EXPECT_EQ(app.server().held(held), 1) << "the earlier request still waits";
        EXPECT_FALSE(shown()) << what;
        app.server().release(held);
    }

    // A second work recorded in the link's studio is a ring-back tone work:
    // offered for saving, and set when asked.
    void expectSecondWorkSettable(PageRingDIY* s)
    {
        recordOneTake(s, 1500);
        ASSERT_TRUE(finishAndConvert(s));
        ASSERT_TRUE(s->_curSelTrk);
        EXPECT_EQ(s->_curSelTrk->ringType, 3);
        EXPECT_FALSE(s->canLeave()) << "offered for saving";
        EXPECT_EQ(steps::sheetEntries(),
                  (QStringList{QStringLiteral("设为默认彩铃"), QStringLiteral("联系人彩铃"), QStringLiteral("取消")}));
        const qsizetype sets = app.loggedQueries(kSetting).size();
        setAsDefaultFromSheet();
        EXPECT_TRUE(settled([&] { return app.loggedQueries(kSetting).size() == sets + 1; })) << "the second work set";
        EXPECT_EQ(app.topPage(), s);
    }

    static inline const QString kPickerList = QStringLiteral("get_partlist");
    static inline const QString kSetting = QStringLiteral("set_user_crbt");

    // A background import stays in flight: the picker's list is loaded, the
    // server stops answering, and a row is chosen.
    void startHeldImport(PageRingDIY* s)
    {
        app.tap(s->btnSelMusic);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
        SelMusicViewController* picker = s->musicPicker();
        ASSERT_TRUE(waitUntil([&] { return picker->_listData.size() > 1; }, 20000));
        holdServer();
        pressMenu(picker, 1, QStringLiteral("选择"));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
        // A message on top says why an import ended before the link could come.
        ASSERT_FALSE(s->viewImport->isHidden())
            << "importing; on top: " << (steps::topAlert() ? steps::topAlert()->lblMsg->text().toStdString() : "nothing");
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

    // What a finger on the view's middle touches.
    static std::string touchedAt(QWidget* view)
    {
        QWidget* touched = view->window()->childAt(view->mapTo(view->window(), view->rect().center()));
        std::string path;
        for (QWidget* w = touched; w; w = w->parentWidget())
            path += std::string(w->metaObject()->className()) + "/" + w->objectName().toStdString() + " < ";
        return path;
    }

    std::unique_ptr<PassGate> gate;
    bool saveAsked = false;
};

TEST_P(StudioLinkMoment, TheLinksStudioStaysAndTheEarlierWorkEndsInOnePlace)
{
    const LinkMoment& row = GetParam();
    app.setServerArgs({QStringLiteral("--test-control")});
    start(true);
    const Segment segment = row.moment == Moment::CallRingQuestion ? CallTone
                            : row.moment == Moment::SmsToneQuestion ? SmsTone
                                                                    : RingBack;
    const QString sourceApp = row.moment == Moment::ReturnQuestion ? QStringLiteral("com.example.caller") : QString();
    if (row.moment == Moment::Importing && row.studio == Studio::Pushed)
        holdServer();
    PageRingDIY* s = enter(row.studio, segment, sourceApp, row.moment == Moment::Help);
    ASSERT_NE(s, nullptr);
    if (row.moment == Moment::Importing && row.studio == Studio::DiyTab)
        startHeldImport(s);
    if (row.moment == Moment::Help) {
        ASSERT_TRUE(s->viewHelp->isVisible());
    }
    reach(s, row);
    if (HasFatalFailure())
        return;
    const QString callRing = preference(RingtonesManager::kRingtonePrefKey);
    const QString smsTone = preference(RingtonesManager::kSmsPrefKey);
    const int logged = app.commands().size();

    ASSERT_TRUE(app.delegate()->application_openURL_sourceApplication_annotation(kLink, QString()));
    EXPECT_LE(questionsOnScreen(), 1) << "one question at most";
    // The earlier import's reply comes after the link; the setting's after
    // every answer, as a carrier slower than the person gives it.
    if (row.moment == Moment::Importing)
        releaseServer();
    if (row.moment == Moment::SettingRepliedUnderQuestion) {
        releaseServer();
        ASSERT_TRUE(operationsDone());
    }
    answerEverything(s, row);
    if (row.moment == Moment::SettingHeld)
        expectGoneWhileHeld(kSetting, lockShown, "the earlier setting's lock");
    if (row.moment == Moment::MusicPickerLoading)
        expectGoneWhileHeld(kPickerList, loadingShown, "the closed picker's loading notice");
    releaseServer();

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
    if (row.place == Place::Waiting || row.place == Place::Uploaded) {
        EXPECT_EQ(LocalRecordManager::getDIYActivityList().size(), row.place == Place::Waiting ? 1 : 0);
    }
    if (row.place == Place::Set) {
        EXPECT_EQ(app.loggedQueries(QStringLiteral("set_user_crbt")).size(), 1);
    }
    EXPECT_EQ(preference(RingtonesManager::kRingtonePrefKey), callRing);
    EXPECT_EQ(preference(RingtonesManager::kSmsPrefKey), smsTone);
    EXPECT_EQ(workRequestsFrom(logged),
              row.place == Place::Set ? QStringList{QStringLiteral("set_user_crbt")} : QStringList{})
        << "only the request already in flight";

    // What the earlier work's flow changed outside the studio's page shows in the next work.
    if (row.moment >= Moment::MusicPicker && row.moment != Moment::Help && row.moment != Moment::VolumePanel)
        expectSecondWorkSettable(s);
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
        LinkMoment{"recordingActivity", S::Activity, Moment::Recording, true, P::Nowhere},
        LinkMoment{"finishSheetOnTab", S::DiyTab, Moment::FinishSheet, true, P::Drafts},
        LinkMoment{"finishSheetPushed", S::Pushed, Moment::FinishSheet, false, P::Nowhere},
        LinkMoment{"namingActivity", S::Activity, Moment::Naming, true, P::Nowhere},
        LinkMoment{"conversionDialogOnTab", S::DiyTab, Moment::ConversionDialog, true, P::Drafts},
        LinkMoment{"conversionDialogPushed", S::Pushed, Moment::ConversionDialog, false, P::Nowhere},
        LinkMoment{"conversionDialogActivity", S::Activity, Moment::ConversionDialog, true, P::Waiting},
        LinkMoment{"convertingOnTab", S::DiyTab, Moment::Converting, false, P::Nowhere},
        LinkMoment{"convertingPushed", S::Pushed, Moment::Converting, true, P::Drafts},
        LinkMoment{"convertingActivity", S::Activity, Moment::Converting, true, P::Waiting},
        LinkMoment{"saveQuestionOnTab", S::DiyTab, Moment::SaveQuestion, false, P::Nowhere},
        LinkMoment{"saveQuestionPushed", S::Pushed, Moment::SaveQuestion, true, P::Drafts},
        LinkMoment{"callRingQuestionPushed", S::Pushed, Moment::CallRingQuestion, true, P::Listed},
        LinkMoment{"smsToneQuestionPushed", S::Pushed, Moment::SmsToneQuestion, true, P::Listed},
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
        LinkMoment{"settingRepliedUnderQuestionOnTab", S::DiyTab, Moment::SettingRepliedUnderQuestion, true, P::Set},
        LinkMoment{"musicPickerOnTab", S::DiyTab, Moment::MusicPicker, true, P::Nowhere},
        LinkMoment{"helpOnTab", S::DiyTab, Moment::Help, true, P::Nowhere},
        LinkMoment{"helpPushed", S::Pushed, Moment::Help, true, P::Nowhere},
        LinkMoment{"helpActivity", S::Activity, Moment::Help, true, P::Nowhere},
        LinkMoment{"volumePanelOnTab", S::DiyTab, Moment::VolumePanel, true, P::Nowhere},
        LinkMoment{"volumePanelPushed", S::Pushed, Moment::VolumePanel, true, P::Nowhere},
        LinkMoment{"volumePanelActivity", S::Activity, Moment::VolumePanel, true, P::Nowhere},
        LinkMoment{"musicPickerActivity", S::Activity, Moment::MusicPicker, true, P::Nowhere},
        LinkMoment{"musicCutterOnTab", S::DiyTab, Moment::MusicCutter, true, P::Nowhere},
        LinkMoment{"musicPickerLoadingActivity", S::Activity, Moment::MusicPickerLoading, true, P::Nowhere},
        LinkMoment{"emptyNameActivity", S::Activity, Moment::EmptyName, true, P::Nowhere},
        LinkMoment{"settingHeldOnTab", S::DiyTab, Moment::SettingHeld, true, P::Set},
        LinkMoment{"settingHeldPushed", S::Pushed, Moment::SettingHeld, true, P::Set}),
    [](const ::testing::TestParamInfo<LinkMoment>& info) { return std::string(info.param.name); });

} // namespace
