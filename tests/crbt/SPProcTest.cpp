/*
 * Exercises the carrier processors from their choice to the settings they register. A gate that
 * returns true leaves the caller to go on by itself; one that returns false has taken over, and
 * may keep the action until the wizard, the number check or an alert hands it back. The fixture's
 * hub and hooks record opened pages, alerts and notices, and the tests play the user by calling
 * the stored actions and answers. Settings are judged by the operation registered under
 * kOperSetting. Each userWith call can change the processor, so SPProc::SP() is asked for again
 * after it.
 */
#include "tests/crbt/CrbtFixture.h"

#include "crbt/CRBTReplace.h"
#include "crbt/CRBTSetting.h"
#include "crbt/SPProcCT.h"
#include "crbt/SPProcCUCCShangHai.h"
#include "crbt/SPProcUnknown.h"
#include "crbt/SPProcUnkonwnWL.h"
#include "crbt/SPProcUnsupport.h"

#include <typeinfo>

// The carrier processors: choice, gates with their resume, and the settings.
class SPProcTest : public CrbtFixture
{
protected:
    // A page's action that counts its runs and calls its gate again, as pages do.
    plat::Action countingAction(const std::function<bool()>& gateAgain = nullptr)
    {
        // Counts the run before calling the gate again. The gate's answers are collected, so a
        // test can see whether the resumed action was let through. Without a gate the action only
        // counts.
        return plat::Action(&target, [this, gateAgain] {
            ++runs;
            if (gateAgain)
                gateAgainAnswers << gateAgain();
        });
    }
    // Messages in the order they were raised, for tests that expect an exact list of alerts.
    QStringList alertTexts() const
    {
        QStringList out;
        for (const auto& a : hooks.alerts)
            out << a.message;
        return out;
    }

    // The object the actions are bound to; it belongs to the fixture, so it outlives each call
    // made in a test.
    QObject target;
    int runs = 0;
    QList<bool> gateAgainAnswers;
    CRBTManager* manager = CRBTManager::instance();
};

// An unverified number decides first, even when carrier information is there. A verified number
// without information is unsupported. Otherwise carrier and area choose.
TEST_F(SPProcTest, TheProcessorFollowsTheCarrierTheAreaAndTheVerifiedNumber)
{
    struct Case
    {
        const char* what;
        bool hasInfo;
        int istruemobile, spcode;
        const char* area;
        // A reference is enough, as type_info objects live until the program ends.
        const std::type_info& expected;
    };
    // Areas are compared by their first three digits, so 0215 counts as 021 and picks the Shanghai
    // processor.
    const Case cases[] = {
        {"China Mobile, Guangzhou", true, 1, 1, "020", typeid(SPProcGeneral)},
        {"China Mobile elsewhere", true, 1, 1, "0755", typeid(SPProcGeneral)},
        {"carrier 2 anywhere", true, 1, 2, "0101", typeid(SPProcCT)},
        {"carrier 2, area 057", true, 1, 2, "0571", typeid(SPProcCT)},
        {"carrier 3, Shanghai cut to 021", true, 1, 3, "0215", typeid(SPProcCUCCShangHai)},
        {"carrier 3 elsewhere", true, 1, 3, "0755", typeid(SPProcGeneral)},
        {"unknown carrier", true, 1, 4, "0755", typeid(SPProcGeneral)},
        {"not verified, with information", true, 0, 2, "0571", typeid(SPProcUnknown)},
        {"verified, no information", false, 1, 0, "", typeid(SPProcUnsupport)},
        {"not verified, no information", false, 0, 0, "", typeid(SPProcUnknown)},
    };
    for (const Case& c : cases) {
        // The four numbers after the area are limits, as the later tests show: tones in the
        // library, tones set for contacts, numbers in one setting and DIY tones.
        userWith(c.hasInfo ? spinfo(c.spcode, QString::fromLatin1(c.area), 10, 5, 20, 5) : nullptr, c.istruemobile);
        SPProcGeneral* sp = SPProc::SP();
        // typeid on the dereferenced pointer gives the object's real class, not the SPProcGeneral
        // it is declared as.
        EXPECT_EQ(typeid(*sp), c.expected) << c.what;
    }
    // The wizard replaces the processor once the function is open, then resumes
    // through the one that opened it.
    const auto user = userWith(spinfo(1, QStringLiteral("0755"), 10, 5, 20, 5), 1, false);
    // The function is closed, so the gate keeps the action and returns false.
    EXPECT_FALSE(SPProc::SP()->onSetDefault_target_action_context(nullptr, countingAction(), {}));
    user->setIscrbt(true);
    // Replaces the current processor while the wizard still refers to the one that holds the
    // action.
    SPProc::changeSPWithSPInfo(user->spinfo());
    // Lets work queued by the swap run first, so the resume below is tested after any delayed
    // clean-up.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    hub.wizardAction();
    EXPECT_EQ(runs, 1);
}

// Three flags give four modes. Without isonline the mode is 0 and nothing passes; isonlinetodiy
// gives 1; of the rest, isdiy separates 2 from 3. Mode 3 allows ring-back tones but neither DIY
// settings nor uploads.
TEST_F(SPProcTest, ServiceModesAndWhatEachGateLetsThrough)
{
    struct Case
    {
        int isonlinetodiy, isonline, isdiy;
        int mode;
        bool crbtGate, diyGate, upload;
    };
    const Case cases[] = {
        {1, 1, 1, 1, true, true, true},
        {1, 0, 1, 0, false, false, false},
        {0, 0, 1, 0, false, false, false},
        {0, 1, 1, 2, true, true, true},
        {0, 1, 0, 3, true, false, false},
    };
    for (const Case& c : cases) {
        userWith(spinfo(1, QStringLiteral("0755"), 10, 5, 20, 5, c.isonlinetodiy, c.isonline, c.isdiy));
        SPProcGeneral* sp = SPProc::SP();
        EXPECT_EQ(sp->paymentType(), c.mode);
        // Each row judges only its own alerts.
        hooks.alerts.clear();
        EXPECT_EQ(sp->onSetDefault_target_action_context(nullptr, countingAction(), {}), c.crbtGate) << c.mode;
        EXPECT_EQ(sp->onDIYSetDefault_target_action_context(nullptr, countingAction(), {}), c.diyGate) << c.mode;
        EXPECT_EQ(sp->onUpload(nullptr), c.upload) << c.mode;
        // Open gates raise nothing, so for modes 1 and 2 this loop has nothing to check.
        for (const auto& alert : hooks.alerts) {
            EXPECT_EQ(alert.tag, CRBTManager::kTagNotSupport);
            EXPECT_EQ(alert.message, QStringLiteral("您所在的省份暂不支持该项业务，请联系当地运营商。"));
        }
        // Outside the ring-back tone category the set and DIY gates pass at once.
        Global::setSetupCategory(1);
        EXPECT_TRUE(sp->onSetDefault_target_action_context(nullptr, countingAction(), {}));
        EXPECT_TRUE(sp->onDIYSetContact_target_action_context(nullptr, countingAction(), {}));
        // Upload ignores the category: its answer is the same as before the change.
        EXPECT_EQ(sp->onUpload(nullptr), c.upload);
        // Back to the ring-back tone category, or the next row's gates would pass without a check.
        Global::setSetupCategory(3);
    }
    EXPECT_EQ(hub.wizardOpened, 0);
    // A gate that passes never runs the action itself, and a refusal for lack of support doesn't
    // keep it for later.
    EXPECT_EQ(runs, 0);
}

// Setting a DIY tone for a contact or any tone here needs both functions open. Each time the
// wizard ends the gate checks again, so two closed functions mean two wizards before the one run.
TEST_F(SPProcTest, AClosedFunctionOpensTheWizardAndTheActionRunsOnceAfterwards)
{
    const auto user = userWith(spinfo(1, QStringLiteral("0755"), 10, 5, 20, 5), 1, false, false);
    SPProcGeneral* sp = SPProc::SP();
    // Calls the same gate with a plain counting action. Without an inner gate call, the action
    // can't go round in circles.
    auto gate = [sp, this] { return sp->onSetContact_target_action_context(nullptr, countingAction(), {}); };
    EXPECT_FALSE(sp->onSetContact_target_action_context(nullptr, countingAction(gate), {}));
    EXPECT_EQ(hub.wizardOpened, 1);

    // The ring-back function opens; the DIY function is still closed: the wizard again.
    user->setIscrbt(true);
    // Resuming repeats the check. The DIY function is still closed, so the wizard opens once more
    // and the action keeps waiting.
    hub.wizardAction();
    EXPECT_EQ(hub.wizardOpened, 2);
    EXPECT_EQ(runs, 0);
    user->setIsdiy(true);
    hub.wizardAction();
    // Both functions are open now, so the waiting action runs and makes its own gate call.
    EXPECT_EQ(runs, 1);
    // The resumed action's own gate call passed without a check.
    EXPECT_EQ(gateAgainAnswers, QList<bool>{true});
    // The mark that let the resumed action through is used up, so later calls are checked again.
    EXPECT_FALSE(sp->isFinish());
    // Nothing runs twice.
    hub.wizardAction();
    // The action was released when it ran; a late end of the wizard finds nothing to resume.
    EXPECT_EQ(runs, 1);
    // A new pass checks afresh.
    user->setIscrbt(false);
    // If the earlier pass were still remembered, this call would return true although the function
    // is closed again.
    EXPECT_FALSE(gate());
    EXPECT_EQ(hub.wizardOpened, 3);
}

// The two refusals differ: an unverified number opens the number check and keeps the action, while
// a verified one without carrier information gets only an alert.
TEST_F(SPProcTest, AnUnverifiedNumberGoesToVerificationAndTheUnsupportedToTheAlert)
{
    userWith(spinfo(1, QStringLiteral("0755"), 10, 5, 20, 5), 0);
    SPProcGeneral* sp = SPProc::SP();
    EXPECT_FALSE(sp->onSetDefault_target_action_context(nullptr, countingAction(), {}));
    EXPECT_EQ(hub.checkTelOpened, 1);
    // The user remains unverified in this test, so the run comes from the kept action being called
    // and not from a second check.
    hub.checkTelAction();
    EXPECT_EQ(runs, 1);
    // Opening the DIY sheet needs no verified number, but the management page does, hence the
    // second number check below.
    EXPECT_TRUE(sp->onDIYOpenSheet_target_action_context(nullptr, countingAction(), {}));
    EXPECT_FALSE(sp->onGotoColorRingMgrViewWithTarget_action_context(countingAction(), {}));
    EXPECT_EQ(hub.checkTelOpened, 2);

    userWith(nullptr, 1);
    // The user change brought in another processor, so the old pointer must not be used for the
    // calls that follow.
    sp = SPProc::SP();
    hooks.alerts.clear();
    EXPECT_FALSE(sp->onSetDefault_target_action_context(nullptr, countingAction(), {}));
    EXPECT_FALSE(sp->onGotoColorRingMgrViewWithTarget_action_context(countingAction(), {}));
    ASSERT_EQ(hooks.alerts.size(), 2);
    EXPECT_EQ(hooks.alerts[0].tag, CRBTManager::kTagNotSupport);
    // Still the two number checks from before: the unsupported processor opened neither page.
    EXPECT_EQ(hub.wizardOpened + hub.checkTelOpened, 2);
}

// Being offline gives a passing notice, not an alert. Once the network is back the gate answers
// true and the caller opens the page itself.
TEST_F(SPProcTest, TheManagementPageNeedsTheNetwork)
{
    userWith(spinfo(1, QStringLiteral("0755"), 10, 5, 20, 5));
    setNetworkUsable(false);
    EXPECT_FALSE(SPProc::SP()->onGotoColorRingMgrViewWithTarget_action_context(countingAction(), {}));
    EXPECT_EQ(hooks.notices.last(), QStringLiteral("当前处于离线状态"));
    setNetworkUsable(true);
    EXPECT_TRUE(SPProc::SP()->onGotoColorRingMgrViewWithTarget_action_context(countingAction(), {}));
}

TEST_F(SPProcTest, FullLibrariesWarnOnceEachThenTheSheetOpens)
{
    // Room for two tones in all, of which one may be DIY.
    userWith(spinfo(1, QStringLiteral("0755"), 2, 2, 20, 1));
    // The first tone is DIY, so both limits are reached at once: 1 of 1 DIY and 2 of 2 in the
    // library. Only the DIY warning may appear.
    manager->setColorRingList({tone(1, 2, QString(), 1), tone(2, 2, QString())});
    SPProcGeneral* sp = SPProc::SP();
    EXPECT_FALSE(sp->onDIYOpenSheet_target_action_context(nullptr, countingAction(), {}));
    ASSERT_EQ(hooks.alerts.size(), 1);
    EXPECT_EQ(hooks.alerts[0].tag, CRBTManager::kTagDIYFull);
    EXPECT_EQ(hooks.alerts[0].message, QStringLiteral("彩铃库DIY彩铃已满，继续设置将替换现有彩铃。"));
    // Acknowledging the warning lets the kept action run.
    hooks.alerts[0].answer(QStringLiteral("知道了"), CRBTManager::kTagDIYFull);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(hooks.alerts.size(), 1); // no personal warning in the same pass

    // No DIY tone is left, but the library still holds 2 of 2, so now the general warning appears.
    manager->setColorRingList({tone(2, 2, QString()), tone(3, 2, QString())});
    EXPECT_FALSE(sp->onDIYOpenSheet_target_action_context(nullptr, countingAction(), {}));
    ASSERT_EQ(hooks.alerts.size(), 2);
    EXPECT_EQ(hooks.alerts[1].tag, CRBTManager::kTagPersonalFull);
    EXPECT_EQ(hooks.alerts[1].message, QStringLiteral("彩铃库彩铃已满，继续设置将替换现有彩铃。"));
    hooks.alerts[1].answer(QStringLiteral("知道了"), CRBTManager::kTagPersonalFull);
    EXPECT_EQ(runs, 2);
}

// A catalogue tone and its copy in the library are linked by the copy's sourceid. Copy 21 of tone
// 1008 is the default, 22 of 1009 is pending and 23 of 1010 is active without callers. What is
// refused depends on the state of that copy.
TEST_F(SPProcTest, SettingAsTheDefaultRefusesWhatCannotBeSet)
{
    userWith(spinfo(1, QStringLiteral("0755"), 10, 5, 20, 5));
    const TrackInfoPtr activeCopy = tone(21, 2, QStringLiteral("0"), 0, 2, QStringLiteral("1008"));
    const TrackInfoPtr pendingCopy = tone(22, 3, QString(), 0, 2, QStringLiteral("1009"));
    const TrackInfoPtr idle = tone(23, 2, QString(), 0, 2, QStringLiteral("1010"));
    manager->setColorRingList({activeCopy, pendingCopy, idle});
    SPProcGeneral* sp = SPProc::SP();

    auto catalogue = [](qint64 id) {
        auto t = std::make_shared<TrackInfo>();
        t->trkID = id;
        t->sourcetype = 2;
        return t;
    };
    // Has a record id but no tone id, which is how a recording that was never uploaded is told
    // apart.
    auto draft = [] {
        auto t = std::make_shared<TrackInfo>();
        t->trkRecordID = QStringLiteral("r1");
        return t;
    };
    struct Case
    {
        const char* what;
        TrackInfoPtr trk;
        bool answer;
        QString alert;
    };
    const Case cases[] = {
        {"the default's catalogue tone", catalogue(1008), false, QStringLiteral("该条铃声已设置为默认彩铃！")},
        {"the default itself", activeCopy, false, QStringLiteral("该条铃声已设置为默认彩铃！")},
        {"a draft not uploaded", draft(), false, QStringLiteral("当前设置的彩铃未进行上传，设置失败。")},
        {"a pending copy", catalogue(1009), false, QStringLiteral("您已设置过该条彩铃，尚未生效，请耐心等待。")},
        {"an active copy", catalogue(1010), true, QString()},
    };
    for (const Case& c : cases) {
        hooks.alerts.clear();
        EXPECT_EQ(sp->setCRBT(c.trk), c.answer) << c.what;
        // Compares the whole list, so a second alert fails the case as well as a wrong one.
        EXPECT_EQ(alertTexts(), c.alert.isEmpty() ? QStringList() : QStringList{c.alert}) << c.what;
    }
    // The active copy was set in place of the catalogue tone.
    const auto setting = std::dynamic_pointer_cast<CRBTSetting>(manager->registeredOperation(CRBTManager::kOperSetting));
    ASSERT_TRUE(setting);
    // The request carries the copy's own id, 23, and not 1010, the id of the tone that was passed
    // in.
    EXPECT_EQ(setting->crbtInfo()->ringid, QStringLiteral("23"));
    EXPECT_EQ(setting->crbtInfo()->idtype, 2);
    EXPECT_TRUE(setting->crbtInfo()->isDefault);
    EXPECT_EQ(hooks.notices.last(), QStringLiteral("处理中..."));
}

// The number stored with a replace page names the limit that was hit: 0 for the library, 1 for
// contact tones and 2 for DIY tones.
TEST_F(SPProcTest, FullLibrariesLeadToTheReplaceChoices)
{
    auto catalogue = std::make_shared<TrackInfo>();
    catalogue->trkID = 1020;
    catalogue->trkName = QStringLiteral("新歌");

    userWith(spinfo(1, QStringLiteral("0755"), 2, 5, 20, 5));
    manager->setColorRingList({tone(1, 2, QString()), tone(2, 2, QString())});
    // The library holds 2 of 2, so nothing is set and the user has to choose a tone to replace.
    EXPECT_FALSE(SPProc::SP()->setCRBT(catalogue));
    ASSERT_EQ(hub.replacePages.size(), 1);
    EXPECT_EQ(hub.replacePages[0].second, 0);
    const ABContactPtr zhang = contacts.add(QStringLiteral("张三"), {QStringLiteral("139001")});
    // The same full library leads to a different page when the tone is meant for contacts.
    EXPECT_FALSE(SPProc::SP()->setContactCRBT_contacts(catalogue, {zhang}));
    ASSERT_EQ(hub.afterDeletePages.size(), 1);
    EXPECT_EQ(hub.afterDeletePages[0].second, 0);

    userWith(spinfo(1, QStringLiteral("0755"), 10, 5, 20, 2));
    manager->setColorRingList({tone(1, 2, QString(), 1), tone(2, 2, QString(), 1)});
    EXPECT_FALSE(SPProc::SP()->setCRBT(catalogue));
    // The library has room, 2 of 10, but both tones are DIY and the DIY limit is 2.
    EXPECT_EQ(hub.replacePages.last().second, 2);

    // Contact library full: a tone whose callers are all chosen is replaced; else the choice.
    userWith(spinfo(1, QStringLiteral("0755"), 10, 1, 20, 5));
    // The only tone set for contacts, with a limit of 1. Its single caller, 139001, is also the
    // only number of 张三, so choosing 张三 leaves the old tone without callers and it can be replaced
    // without asking.
    const TrackInfoPtr zhangs = tone(5, 2, QStringLiteral("139001"));
    manager->setColorRingList({zhangs});
    EXPECT_TRUE(SPProc::SP()->setContactCRBT_contacts(catalogue, {zhang}));
    const auto replace = std::dynamic_pointer_cast<CRBTReplace>(manager->registeredOperation(CRBTManager::kOperSetting));
    ASSERT_TRUE(replace);
    EXPECT_EQ(replace->replacedTrk(), zhangs);
    // The old tone isn't marked for deletion: the library holds just 1 of 10, and only the contact
    // limit is reached.
    EXPECT_FALSE(replace->isDelTrk());
    const ABContactPtr li = contacts.add(QStringLiteral("李四"), {QStringLiteral("139002")});
    // 李四 has another number, so replacing the tone would take it from a caller who wasn't chosen;
    // the user is asked instead.
    EXPECT_FALSE(SPProc::SP()->setContactCRBT_contacts(catalogue, {li}));
    EXPECT_EQ(hub.replacePages.last().second, 1);
}

TEST_F(SPProcTest, ContactSettingsCheckTheCallers)
{
    userWith(spinfo(1, QStringLiteral("0755"), 10, 5, 2, 5));
    // One contact with three numbers against a limit of 2: the check counts numbers, not contacts.
    const ABContactPtr three = contacts.add(QStringLiteral("三号"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // A dash has no digits, so this contact counts as having no usable number.
    const ABContactPtr noNumber = contacts.add(QStringLiteral("无号"), {QStringLiteral("-")});
    auto catalogue = std::make_shared<TrackInfo>();
    catalogue->trkID = 1030;
    EXPECT_FALSE(SPProc::SP()->setContactCRBT_contacts(catalogue, {three}));
    EXPECT_EQ(alertTexts().last(), QStringLiteral("您所选的联系人号码数量已达上限2，请重新选择。"));
    // For a tone not yet in the library an empty choice is an error; for a personal tone, further
    // down, it means clearing its callers.
    EXPECT_FALSE(SPProc::SP()->setContactCRBT_contacts(catalogue, {}));
    EXPECT_EQ(alertTexts().last(), QStringLiteral("联系人号码有误，无法设置彩铃"));
    EXPECT_FALSE(SPProc::SP()->setContactCRBT_contacts(catalogue, {noNumber}));
    EXPECT_EQ(alertTexts().last(), QStringLiteral("联系人号码有误，无法设置彩铃"));

    // A personal active tone for no contacts: its callers are cleared, the tone stays.
    const TrackInfoPtr mine = tone(7, 2, QStringLiteral("139001"));
    manager->setColorRingList({mine});
    EXPECT_TRUE(SPProc::SP()->setContactCRBT_contacts(mine, {}));
    const auto clear = std::dynamic_pointer_cast<CRBTReplace>(manager->registeredOperation(CRBTManager::kOperSetting));
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isClearSetting());
    // The tone counts as the replaced one although nothing takes its place.
    EXPECT_EQ(clear->replacedTrk(), mine);

    // No limit given: any number of callers.
    userWith(spinfo(1, QStringLiteral("0755"), 10, 5, -1, 5));
    EXPECT_TRUE(SPProc::SP()->setContactCRBT_contacts(catalogue, {three}));
    const auto set = std::dynamic_pointer_cast<CRBTSetting>(manager->registeredOperation(CRBTManager::kOperSetting));
    ASSERT_TRUE(set);
    // caller joins all numbers of the contact with commas, while callerNumbers has one entry for
    // this contact, 3.
    EXPECT_EQ(set->crbtInfo()->caller, QStringLiteral("1,2,3"));
    EXPECT_EQ(set->crbtInfo()->callerNumbers, QStringList{QStringLiteral("3")});
}

// With a DIY limit of 1 this carrier asks before giving up the only place. The prompt belongs to
// the tone it was raised for and lapses when the work on that tone ends.
TEST_F(SPProcTest, TheOnePlacePromptEndsWithItsWorkAndSendsNothing)
{
    userWith(spinfo(2, QStringLiteral("0571"), 10, 5, 20, 1));
    const TrackInfoPtr onlyDiy = tone(9, 2, QString(), 1);
    manager->setColorRingList({onlyDiy});
    auto work = std::make_shared<TrackInfo>();
    work->trkID = 1040;
    SPProcGeneral* sp = SPProc::SP();
    EXPECT_FALSE(sp->setCRBT(work));
    ASSERT_EQ(hooks.alerts.size(), 1);
    // A copy, since later alerts can make the list move its elements.
    const auto prompt = hooks.alerts[0];
    ASSERT_EQ(prompt.tag, SPProcGeneral::kTagOnePlace);

    // Ends the work before the prompt is answered, as when a page closes with the prompt still
    // open.
    sp->workEnded(work);
    // A 是 that still reaches it sends nothing.
    prompt.answer(QStringLiteral("是"), prompt.tag);
    EXPECT_FALSE(manager->registeredOperation(CRBTManager::kOperSetting));

    // Another work ending leaves a prompt to its own work.
    EXPECT_FALSE(sp->setCRBT(work));
    ASSERT_EQ(hooks.alerts.size(), 2);
    auto other = std::make_shared<TrackInfo>();
    // Same id, 1040, but a different object: the prompt is tied to the object itself, so a match
    // by id would wrongly cancel it.
    other->trkID = 1040;
    sp->workEnded(other);
    hooks.alerts[1].answer(QStringLiteral("是"), hooks.alerts[1].tag);
    // The answer still took effect, so the end of the other work left this prompt alone.
    EXPECT_TRUE(manager->registeredOperation(CRBTManager::kOperSetting));
}

// Everything needed to carry out the answer is kept by the prompt: the new tone, the tone to give
// up and the contacts.
TEST_F(SPProcTest, TheOnePlacePromptKeepsItsOwnToneAndContacts)
{
    userWith(spinfo(2, QStringLiteral("0571"), 10, 5, 20, 1));
    const TrackInfoPtr onlyDiy = tone(9, 2, QString(), 1);
    onlyDiy->trkName = QStringLiteral("旧作");
    manager->setColorRingList({onlyDiy});
    const ABContactPtr zhang = contacts.add(QStringLiteral("张三"), {QStringLiteral("139001")});
    auto catalogue = std::make_shared<TrackInfo>();
    catalogue->trkID = 1040;
    SPProcGeneral* sp = SPProc::SP();
    EXPECT_FALSE(sp->setContactCRBT_contacts(catalogue, {zhang}));
    ASSERT_EQ(hooks.alerts.size(), 1);
    const auto prompt = hooks.alerts[0];
    EXPECT_EQ(prompt.tag, SPProcGeneral::kTagOnePlace);
    // The message names the tone that will be lost, so the user knows what 是 gives up.
    EXPECT_EQ(prompt.message, QStringLiteral("受限于运营商彩铃容量，须替代个人彩铃库中\"旧作\"彩铃才能生效，是否继续？"));
    EXPECT_EQ(prompt.buttons, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));

    // Another gate call forgets the processor's pass; the prompt keeps its own.
    auto other = std::make_shared<TrackInfo>();
    other->trkID = 1041;
    // Starts an unrelated gate pass on the same processor. If the prompt relied on the processor's
    // current tone, the answer would then act on 1041.
    sp->onPlayRing_target_action_context(other, {}, {});
    prompt.answer(QStringLiteral("否"), prompt.tag);
    EXPECT_FALSE(manager->registeredOperation(CRBTManager::kOperSetting));
    // 否 only declines and leaves the prompt's data intact, so the same answer function can be
    // called again with 是.
    prompt.answer(QStringLiteral("是"), prompt.tag);
    const auto replace = std::dynamic_pointer_cast<CRBTReplace>(manager->registeredOperation(CRBTManager::kOperSetting));
    ASSERT_TRUE(replace);
    EXPECT_EQ(replace->replaceTrk(), catalogue);
    EXPECT_EQ(replace->replacedTrk(), onlyDiy);
    // Here the old tone is deleted, unlike a replacement under the contact limit, because the DIY
    // place itself has to be freed.
    EXPECT_TRUE(replace->isDelTrk());
    EXPECT_EQ(replace->contacts(), QList<ABContactPtr>{zhang});
}
