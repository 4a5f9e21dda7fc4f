#include "tests/scenarios/WorksAside.h"

#include "crbt/WithdrawalList.h"
#include "platform/Reachability.h"

#include <gtest/gtest.h>

using namespace studioscenario;
using test::waitUntil;

namespace {

TEST_F(WorksAside, DeletingTheDraftOfAWorkWaitingAsideWithdrawsIt)
{
    TrackInfoPtr work;
    InputAlertView* save = startWithWorkAside(work);
    ASSERT_NE(save, nullptr);
    app.tap(save->btnDetermine);
    ASSERT_EQ(asideAtServer(), 1);

    ASSERT_TRUE(deleteDraft(work));
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 1);
    EXPECT_EQ(asideAtServer(), 0);
    EXPECT_FALSE(QFile::exists(work->targetFilePath));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(work->targetFilePath).absolutePath())) << "no empty record folder stays";
}

TEST_F(WorksAside, DecliningToSaveAnUploadedWorkWithdrawsIt)
{
    TrackInfoPtr work;
    InputAlertView* save = startWithWorkAside(work);
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(asideAtServer(), 1);

    app.tap(save->btnCancel);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("del_crbt_setting")));
    EXPECT_TRUE(waitUntil([&] { return asideAtServer() == 0; }));
    // The answer has come to the program too.
    ASSERT_TRUE(settled([] { return WithdrawalList::instance()->ringids().isEmpty(); }));
    EXPECT_EQ(rowOf(draftsTab(), work), -1);
}

// A work whose upload put it in a free place of the library, no setting
// made for it: declined, it leaves the library as a work waiting aside does.
TEST_F(WorksAside, DecliningToSaveAWorkUploadedIntoAFreePlaceWithdrawsIt)
{
    start(true);
    const QString before = libraryUse();
    ASSERT_FALSE(before.isEmpty());
    app.tap(qobject_cast<PageBase*>(app.topPage())->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    TrackInfoPtr work;
    InputAlertView* save = workInFreePlace(work);
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(registrationCallers(work->trkID), QString()) << "in the library, set for nobody";
    ASSERT_EQ(asideAtServer(), 0);

    app.tap(save->btnCancel);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("del_crbt_setting")));
    EXPECT_TRUE(settled([&] { return !registrationCallers(work->trkID); })) << "the library keeps it";
    ASSERT_TRUE(settled([] { return WithdrawalList::instance()->ringids().isEmpty(); }));
    EXPECT_EQ(libraryUse(), before);
    EXPECT_FALSE(QFile::exists(work->targetFilePath));
}

// The work declined leaves nothing of it in the studio's working folder:
// neither its takes nor its converted copy.
TEST_F(WorksAside, DecliningToSaveAWorkLeavesNoFileOfItInTheWorkingFolder)
{
    TrackInfoPtr work;
    InputAlertView* save = startWithWorkAside(work);
    ASSERT_NE(save, nullptr);

    app.tap(save->btnCancel);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("del_crbt_setting")));
    EXPECT_EQ(workFiles(), QStringList());
    EXPECT_EQ(QDir(RingSystemKit::cachePathWithDirectory_File(RingSystemKit::kTmpRecordFolder, QString()))
                  .entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_FALSE(QFile::exists(work->targetFilePath));
}

// After a restart the draft still carries its registration: set from the
// drafts, it takes its place by it, without a second upload, and its files
// and folder go once the carrier took it.
TEST_F(WorksAside, ADraftSetAfterARestartTakesItsPlaceWithoutASecondUpload)
{
    QList<qint64> held;
    TrackInfoPtr work;
    InputAlertView* save = startWithWorkAside(work, &held);
    ASSERT_NE(save, nullptr);
    app.tap(save->btnDetermine);
    const qint64 workId = work->trkID;
    const QString recordFolder = QFileInfo(work->targetFilePath).absolutePath();
    const int uploads = app.commandCount(QStringLiteral("upload_userring"));

    ASSERT_TRUE(app.relaunch());
    ASSERT_TRUE(settled([] { return Global::isLogined() && Global::getUserInfo() && Global::getUserInfo()->spinfo(); }));
    ASSERT_TRUE(app.waitForNoLoading());
    CRBTManager::instance()->doGetColorRingList(1);
    ASSERT_TRUE(waitUntil([] { return CRBTManager::instance()->diyColorRingList().size() == 5; }, 20000));
    ColorRingLocalMgrController* local = draftsTab();
    ASSERT_NE(local, nullptr);
    const int row = rowOf(local, work);
    ASSERT_GE(row, 0);
    EXPECT_EQ(local->trackAt(row)->trkID, workId);
    qint64 chosen = 0;
    ASSERT_NO_FATAL_FAILURE(setDraftInPlaceOfThirdRow(local, row, &chosen));

    QList<qint64> expected = held;
    expected.replace(held.indexOf(chosen), workId);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(serverDiyTones().keys(), expected);
    EXPECT_EQ(app.commandCount(QStringLiteral("upload_userring")), uploads) << "no second upload";
    EXPECT_EQ(asideAtServer(), 0);
    EXPECT_EQ(LocalRecordManager::getDIYTrkWithId(work->trkRecordID), nullptr);
    EXPECT_FALSE(QFileInfo::exists(recordFolder)) << "no empty record folder stays";
}

// Twenty works aside, the last of them a draft: the next work is refused
// with a message the user can act on, and deleting the draft lets it through.
TEST_F(WorksAside, WithTwentyAsideDeletingADraftLetsTheNextWorkThrough)
{
    app.setServerArgs({QStringLiteral("--diymax"), QStringLiteral("5")});
    start(true);
    fillDiyLibrary(5);
    // Nineteen registrations of an upload of the user's own wait aside.
    const QJsonObject address = data(carrier.command(QStringLiteral("get_uploadurl"),
                                                     {{QStringLiteral("filename"), QStringLiteral("aside.wav")}}));
    const QString url = carrier.post(address.value(QStringLiteral("url")).toString(),
                                     test::ServerClient::multipart(address.value(QStringLiteral("policy")).toString().toLatin1(),
                                                                   address.value(QStringLiteral("signature")).toString().toLatin1(),
                                                                   QStringLiteral("aside.wav"), QByteArray("RIFF-aside")),
                                     "multipart/form-data; boundary=ChimLortingUploadBoundary")
                            .json().value(QStringLiteral("url")).toString();
    for (int i = 0; i < 19; ++i)
        ASSERT_EQ(carrier.command(QStringLiteral("upload_userring"),
                                  {{QStringLiteral("url"), url},
                                   {QStringLiteral("backring"), QString::number(PageRingDIY::kNoBackgroundID)},
                                   {QStringLiteral("title"), QStringLiteral("等待的作品%1").arg(i + 1)},
                                   {QStringLiteral("usetype"), QStringLiteral("1")},
                                   {QStringLiteral("playtime"), QStringLiteral("2")}})
                      .json().value(QStringLiteral("code")).toInt(),
                  1);
    TrackInfoPtr draft;
    InputAlertView* save = workWaitingAside(draft);
    ASSERT_NE(save, nullptr);
    app.tap(save->btnDetermine);
    ASSERT_EQ(asideAtServer(), 20);

    // The next work is refused with what the user can do about it.
    PageRingDIY* s = workPastFullLibraryWarning(CRBTManager::kTagDIYFull,
                                                QStringLiteral("彩铃库DIY彩铃已满，继续设置将替换现有彩铃。"));
    ASSERT_NE(s, nullptr);
    const int uploads = app.commandCount(QStringLiteral("upload_userring"));
    setAsDefaultFromSheet();
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), uploads + 1, 30000));
    ASSERT_TRUE(settled([] { return test::alertSays(QStringLiteral("已有20首DIY彩铃等待设置，请先设置或删除后再上传")); }));
    EXPECT_FALSE(s->isUploaded);
    app.tap(steps::topAlert()->btnOnly);
    EXPECT_EQ(asideAtServer(), 20);
    app.tap(app.home()->btnChimLorup);
    InputAlertView* refusedSave = shownInputAlert();
    ASSERT_NE(refusedSave, nullptr);
    app.tap(refusedSave->btnCancel);

    ASSERT_TRUE(deleteDraft(draft));
    EXPECT_EQ(asideAtServer(), 19);
    app.tap(qobject_cast<PageBase*>(app.topPage())->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    TrackInfoPtr next;
    ASSERT_NE(workWaitingAside(next), nullptr) << "the next work goes through";
    EXPECT_EQ(asideAtServer(), 20);
}

// 取消 on the upload's dialog once the registration went ends the setting
// picked: the answered registration sets nothing and the studio stays; the
// work, saved, is a draft that carries the registration.
TEST_F(WorksAside, CancellingTheUploadOnceItsRegistrationWentSetsNothing)
{
    app.setServerArgs({QStringLiteral("--test-control")});
    start(true);
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    recordOneTake(s, 1500);
    ASSERT_TRUE(finishAndConvert(s));
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_TRUE(work);
    const QString registration = QStringLiteral("upload_userring");
    ASSERT_TRUE(app.server().hold(registration));
    setAsDefaultFromSheet();
    ASSERT_TRUE(waitUntil([&] { return app.server().held(registration) == 1; }, 60000));
    UploadAlertView* dialog = shownUploadDialog();
    ASSERT_NE(dialog, nullptr);
    app.tap(dialog->btnCancel);
    ASSERT_TRUE(app.server().release(registration));
    ASSERT_TRUE(settled([&] {
        return work->isPersonalCRBT && !CRBTManager::instance()->registeredOperation(CRBTManager::kOperUpload);
    }));
    app.advance(2000);
    ASSERT_TRUE(settled([] { return !CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting); }));
    EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), 0) << "nothing set";
    EXPECT_FALSE(app.hub()->isControllerExist(QStringLiteral("NotificationViewController")));
    EXPECT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
    EXPECT_EQ(steps::topAlert(), nullptr) << topAlertText();

    app.tap(app.home()->btnChimLorup);
    InputAlertView* save = shownInputAlert();
    ASSERT_NE(save, nullptr);
    app.tap(save->btnDetermine);
    // Kept, the work is in one place: the carrier's library when its
    // registration took a free place, else a draft that carries it.
    const QList<TrackInfoPtr> kept = drafts();
    const QList<TrackInfoPtr> library = CRBTManager::instance()->colorRingList();
    const bool inLibrary = std::any_of(library.cbegin(), library.cend(),
                                       [&work](const TrackInfoPtr& t) { return t->trkID == work->trkID; });
    ASSERT_EQ(kept.size(), inLibrary ? 0 : 1) << (inLibrary ? "in the library" : "aside");
    if (!inLibrary) {
        EXPECT_EQ(kept.first()->trkID, work->trkID) << "the draft carries the registration";
        EXPECT_TRUE(kept.first()->isPersonalCRBT);
    }
    EXPECT_EQ(app.commandCount(registration), 1);
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 0);
}

// A withdrawal kept while the server could not be reached, of a work the
// user's other device has since set for a caller: the next login withdraws
// nothing, and the library keeps the work with the caller's setting.
TEST_F(WorksAside, AKeptWithdrawalOfAWorkSetElsewhereSinceWithdrawsNothing)
{
    const QStringList serverArgs{QStringLiteral("--diymax"), QStringLiteral("5")};
    app.setServerArgs(serverArgs);
    start(true);
    const QList<qint64> held = fillDiyLibrary(5);
    TrackInfoPtr work;
    InputAlertView* save = workWaitingAside(work);
    ASSERT_NE(save, nullptr);
    const qint64 registered = work->trkID;
    app.server().stop();
    app.tap(save->btnCancel);
    ASSERT_EQ(WithdrawalList::instance()->ringids(), QList<qint64>{registered});
    ASSERT_TRUE(app.server().start(serverArgs)) << app.server().errorOutput().toStdString();
    app.server().pointClientHere();

    // The other device frees a place and sets the work for a caller.
    const QString caller = QStringLiteral("13900000078");
    const auto res = [](const test::ServerClient::Reply& reply) {
        return reply.json().value(QStringLiteral("data")).toObject().value(QStringLiteral("res")).toInt();
    };
    ASSERT_EQ(res(carrier.command(QStringLiteral("del_crbt_setting"), {{QStringLiteral("ringid"), QString::number(held.first())},
                                                                        {QStringLiteral("caller"), QStringLiteral("-2")},
                                                                        {QStringLiteral("issyn"), QStringLiteral("1")}})),
              1);
    ASSERT_EQ(res(carrier.command(QStringLiteral("set_user_crbt"), {{QStringLiteral("caller"), caller},
                                                                     {QStringLiteral("callername"), QString()},
                                                                     {QStringLiteral("ringid"), QString::number(registered)},
                                                                     {QStringLiteral("idtype"), QStringLiteral("2")},
                                                                     {QStringLiteral("mode"), QStringLiteral("1")},
                                                                     {QStringLiteral("issyn"), QStringLiteral("1")}})),
              1);
    const int deletions = app.commandCount(QStringLiteral("del_crbt_setting"));

    ASSERT_TRUE(app.relaunch());
    ASSERT_TRUE(settled([] { return Global::isLogined(); }));
    ASSERT_TRUE(settled([] { return WithdrawalList::instance()->ringids().isEmpty(); })) << "answered, it leaves the list";
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), deletions) << "nothing withdrawn";
    QList<qint64> expected = held.mid(1);
    expected << registered;
    std::sort(expected.begin(), expected.end());
    const QMap<qint64, QString> tones = serverDiyTones();
    EXPECT_EQ(tones.keys(), expected);
    EXPECT_EQ(tones.value(registered), caller) << "the caller's setting kept";
}

// A work let go while the server cannot be reached, waiting aside or in a
// free place of the library: its files go at once; its withdrawal is kept
// and reaches the server once it can be reached again: when the network
// comes back, when the server answers the program's next request in the
// same run, or after the next run's login.
enum class Back { Network, ServerAnswers, LaterRun };

struct Outage
{
    const char* name;
    bool freePlace;
    Back back;
};

void PrintTo(const Outage& row, std::ostream* os)
{
    *os << row.name;
}

class WithdrawalAfterOutage : public WorksAside, public ::testing::WithParamInterface<Outage>
{
};

TEST_P(WithdrawalAfterOutage, TheWithdrawalArrivesAndTheServerKeepsNothingOfTheWork)
{
    const Outage& row = GetParam();
    const QStringList serverArgs =
        row.freePlace ? QStringList() : QStringList{QStringLiteral("--diymax"), QStringLiteral("5")};
    app.setServerArgs(serverArgs);
    start(true);
    if (!row.freePlace)
        fillDiyLibrary(5);
    TrackInfoPtr work;
    InputAlertView* save = row.freePlace ? workInFreePlace(work) : workWaitingAside(work);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(registrationCallers(work->trkID));
    ASSERT_EQ(asideAtServer(), row.freePlace ? 0 : 1);

    app.server().stop();
    app.tap(save->btnCancel);
    EXPECT_FALSE(QFile::exists(work->targetFilePath)) << "the files go at once";
    EXPECT_EQ(WithdrawalList::instance()->ringids(), QList<qint64>{work->trkID});
    ASSERT_TRUE(app.server().start(serverArgs)) << app.server().errorOutput().toStdString();
    app.server().pointClientHere();
    ASSERT_TRUE(registrationCallers(work->trkID)) << "the withdrawal has not arrived";

    switch (row.back) {
    case Back::Network:
        plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::ReachableViaWiFi);
        break;
    case Back::ServerAnswers:
        // The network never went; a request of the program's own is answered.
        CRBTManager::instance()->doGetColorRingList(1);
        break;
    case Back::LaterRun:
        ASSERT_TRUE(app.relaunch());
        ASSERT_TRUE(settled([] { return Global::isLogined(); }));
        break;
    }
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("del_crbt_setting"), 1, 30000));
    EXPECT_TRUE(settled([&] { return !registrationCallers(work->trkID); })) << "the server keeps the work";
    EXPECT_EQ(asideAtServer(), 0) << "nothing waits aside";
    EXPECT_TRUE(settled([] { return WithdrawalList::instance()->ringids().isEmpty(); }));
    EXPECT_EQ(rowOf(draftsTab(), work), -1);
}

INSTANTIATE_TEST_SUITE_P(Outage, WithdrawalAfterOutage,
                         ::testing::Values(Outage{"networkBack", false, Back::Network},
                                           Outage{"serverAnswersAgain", false, Back::ServerAnswers},
                                           Outage{"laterRun", false, Back::LaterRun},
                                           Outage{"freePlaceNetworkBack", true, Back::Network},
                                           Outage{"freePlaceServerAnswersAgain", true, Back::ServerAnswers},
                                           Outage{"freePlaceLaterRun", true, Back::LaterRun}),
                         [](const ::testing::TestParamInfo<Outage>& info) { return std::string(info.param.name); });

} // namespace
