/*
 * Runs the tone operations against a local stub server and checks the states they post, the
 * requests they send and what they leave in the manager, the drafts and the files. The handler
 * looks each request up by service in replies, or holds it open when its key is in hang, which
 * lets a test act while a command is on its way and answer it later with answerHeld. The derived
 * fixtures add the upload dialog, the stored list of withdrawals and a stack of pages. Manager,
 * lists and search are singletons, so a new run is imitated by loading from disk again.
 */
#include "tests/crbt/CrbtFixture.h"

#include "core/LocalRecordManager.h"
#include "crbt/CRBTDelColorRing.h"
#include "crbt/CRBTGetColorRingList.h"
#include "crbt/CRBTReplace.h"
#include "crbt/CRBTSetting.h"
#include "crbt/CRBTUpload.h"
#include "crbt/DraftRegistration.h"
#include "crbt/UploadList.h"
#include "crbt/UploadProgressHook.h"
#include "crbt/UploadWithdrawal.h"
#include "crbt/WithdrawalList.h"
#include "core/UserManager.h"
#include "crbt/UserCrbtSearch.h"
#include "platform/PropertyList.h"
#include "platform/ui/Window.h"
#include "shell/IPush.h"
#include "shell/PushBaseController.h"
#include "tests/support/PageStackWindow.h"

// The operations against a scripted server: replies of every shape, the
// upload's progress and timing, the delete queue and the state poll.
class CRBTRepliesTest : public CrbtFixture
{
protected:
    // The handler reads replies and hang when a request arrives, so a test can change an answer
    // between two commands. A file transfer goes to the /upload path and names no service, so it
    // gets the key "do_upload". A service without a scripted reply is answered with code 1 and
    // empty data.
    void SetUp() override
    {
        CrbtFixture::SetUp();
        userWith(nullptr, 0);
        server.setHandler([this](const StubServer::Request& request) {
            const QString key = request.target.startsWith("/upload") ? QStringLiteral("do_upload") : request.service();
            if (hang.contains(key))
                return StubServer::Response{200, {}, true};
            return StubServer::Response{200, replies.value(key, QByteArrayLiteral(R"({"code":1,"data":{}})"))};
        });
    }

    // Waits until the log holds the operation's final event. The assertion leaves only this
    // helper, so the calling test goes on after a failure; the services requested so far are
    // printed to show where it stopped.
    template <class Op>
    void waitFinished(const std::shared_ptr<Op>& op)
    {
        ASSERT_TRUE(test::waitUntil([&] { return events.finished(op); }, 30000)) << server.services().join(' ').toStdString();
    }

    QHash<QString, QByteArray> replies;
    // Keys whose requests are received but left unanswered. Clear it before answerHeld when the
    // commands that follow should get their normal replies.
    QSet<QString> hang;
    EventLog events;
    CRBTManager* manager = CRBTManager::instance();
};

TEST_F(CRBTRepliesTest, RepliesOfTheWrongShapeAreSurvived)
{
    // State 3 is a fetch that ended well, 5 one that failed. "data" has to be an object, but a
    // "list" of another kind reads as no tones and still succeeds. The code may be the text "1".
    // Of the six elements in the last row only the two objects become tones.
    struct Case
    {
        const char* what;
        QByteArray body;
        int state;   // of the list fetch
        int listed;  // tones taken
    };
    const Case cases[] = {
        {"good", R"({"code":1,"data":{"list":[{"objid":1,"type":3,"caller":"0","diystate":2}]}})", 3, 1},
        {"not JSON", "<html>", 5, 0},
        {"a list at the top", R"([1,2])", 5, 0},
        {"data a list", R"({"code":1,"data":[{"objid":1}]})", 5, 0},
        {"data null", R"({"code":1,"data":null})", 5, 0},
        {"list an object", R"({"code":1,"data":{"list":{"objid":1}}})", 3, 0},
        {"code a text", R"({"code":"1","msg":5,"data":{"list":[]}})", 3, 0},
        {"code an object", R"({"code":{"a":1},"msg":null})", 5, 0},
        {"elements of every kind", R"({"code":1,"data":{"list":[7,"x",null,[1],{"objid":"5000000001","type":"3","caller":["0"]},{"objid":2}]}})", 3, 2},
    };
    for (const Case& c : cases) {
        replies[QStringLiteral("get_crbt_list")] = c.body;
        const auto fetch = manager->doGetColorRingList(1);
        waitFinished(fetch);
        EXPECT_EQ(fetch->state(), c.state) << c.what;
        EXPECT_EQ(fetch->ringList().size(), c.listed) << c.what;
    }
    // A failed fetch keeps the list; the 64-bit identifier survived as text.
    ASSERT_EQ(manager->colorRingList().size(), 2);
    EXPECT_EQ(ids(manager->colorRingList()), (QList<qint64>{5000000001LL, 2}));

    // A setting: a null "data" fails; a "res" of the wrong kind reads as 0.
    const QByteArray setReplies[] = {R"({"code":1,"data":null})", R"({"code":1,"data":{"res":[1],"resmsg":{"x":1}}})",
                                     R"({"code":0,"msg":"拒绝","data":{"resmsg":"运营商拒绝"}})"};
    for (const QByteArray& body : setReplies) {
        replies[QStringLiteral("set_user_crbt")] = body;
        // The tone need not be in the manager's list, since a setting works from the record it is
        // given.
        const auto set = manager->doSetCRBT(SetCrbtInfo::fromTrack_contacts(tone(9, 2, QString()), {}, false));
        waitFinished(set);
        EXPECT_EQ(set->resultCode(), 0) << body.constData();
    }
    // The last reply carries both an outer "msg" and a "resmsg" inside "data"; the carrier's own
    // text, the inner one, is what the operation reports.
    EXPECT_EQ(events.entries().last().operation->resultMsg(), QStringLiteral("运营商拒绝"));

    // A deletion: "data" a list, "resmsg" a number.
    replies[QStringLiteral("del_crbt_setting")] = R"({"code":1,"data":[{"res":1}]})";
    const auto badDelete = manager->doDelColorRing(tone(9, 2, QString()));
    waitFinished(badDelete);
    EXPECT_EQ(badDelete->state(), CRBTOperation::StateFailed);
    // A result given as the text "1" is read as 1, while a message given as a number reads as
    // empty, not as "12".
    replies[QStringLiteral("del_crbt_setting")] = R"({"code":1,"data":{"res":"1","resmsg":12}})";
    const auto oddDelete = manager->doDelColorRing(tone(9, 2, QString()));
    waitFinished(oddDelete);
    EXPECT_EQ(oddDelete->state(), CRBTOperation::StateSucceeded);
    EXPECT_EQ(oddDelete->res(), 1);
    EXPECT_EQ(oddDelete->resMsg(), QString(""));
}

TEST_F(CRBTRepliesTest, ADraftIsRemovedOnlyWhenTheCarrierTookTheSetting)
{
    // In all four rows the operation itself succeeds, because the server answered with code 1.
    // What the carrier did is told by res alone: 1 and 1006 count as taken, 0 and 1005 leave the
    // draft for another try.
    struct Case
    {
        int res;
        bool removed;
    };
    const Case cases[] = {{1005, false}, {0, false}, {1, true}, {1006, true}};
    for (const Case& c : cases) {
        auto draft = std::make_shared<TrackInfo>();
        draft->trkRecordID = QStringLiteral("draft-%1").arg(c.res);
        // Above 2147483647, the largest signed 32-bit number, so the ring identifier sent as text
        // shows that no step narrowed it.
        draft->trkID = 4000000001LL;
        draft->isPersonalCRBT = true;
        LocalRecordManager::doAddTrkDIY(draft);
        ASSERT_TRUE(LocalRecordManager::getDIYTrkWithId(draft->trkRecordID));
        replies[QStringLiteral("set_user_crbt")] = QStringLiteral(R"({"code":1,"data":{"res":%1}})").arg(c.res).toUtf8();
        const auto set = manager->doSetCRBT(SetCrbtInfo::fromTrack_contacts(draft, {}, false));
        // The request data is complete as soon as doSetCRBT returns, before any answer.
        EXPECT_EQ(set->crbtInfo()->ringid, QStringLiteral("4000000001"));
        waitFinished(set);
        EXPECT_EQ(set->resultCode(), c.res);
        EXPECT_EQ(!LocalRecordManager::getDIYTrkWithId(draft->trkRecordID), c.removed) << c.res;

        // What the base page reads of the event.
        const CrbtHooks::Operation seen = CrbtHooks::instance()->operationOf(
            {{CRBTManager::kCRBTKeyOperation, QVariant::fromValue(events.entries().last().operation)}});
        EXPECT_TRUE(seen.valid);
        EXPECT_EQ(seen.state, CRBTOperation::StateSucceeded);
        EXPECT_EQ(seen.resultCode, c.res);
        EXPECT_EQ(seen.idtype, 2);
        EXPECT_EQ(seen.cmdPhase, 1);
        EXPECT_FALSE(seen.isClearSetting);
        EXPECT_EQ(seen.crbtInfo.value<SetCrbtInfoPtr>(), set->crbtInfo());
    }
    EXPECT_FALSE(CrbtHooks::instance()->operationOf({}).valid);
}

TEST_F(CRBTRepliesTest, NoReplyEndsTheSettingWithTheTimeOutText)
{
    replies[QStringLiteral("set_user_crbt")] = "";
    // Takes the place of the scripted handler, so every command of this test, the point record
    // included, is answered with an error status and no readable body.
    server.setHandler([](const StubServer::Request&) { return StubServer::Response{500, "oops"}; });
    const auto set = manager->doSetCRBT(SetCrbtInfo::fromTrack_contacts(tone(9, 2, QString()), {}, false));
    waitFinished(set);
    EXPECT_EQ(set->state(), CRBTOperation::StateFailed);
    EXPECT_EQ(set->resultMsg(), QStringLiteral("请求超时，请重试"));
    // Point "220" went out before the setting.
    EXPECT_TRUE(server.services().contains(QStringLiteral("record_point_upload")));
}

TEST_F(CRBTRepliesTest, ANewSettingCancelsTheRunningOneSilently)
{
    hang << QStringLiteral("set_user_crbt");
    const auto first = manager->doSetCRBT(SetCrbtInfo::fromTrack_contacts(tone(1, 2, QString()), {}, false));
    // Waits until the first command is at the server, so the second setting has a running one to
    // cancel.
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    hang.clear();
    // The cancel takes effect inside this call: the first operation's state and the registered
    // operation are checked without waiting.
    const auto second = manager->doReplaceSetting_replacedTrk_contacts(nullptr, tone(2, 2, QString()), {}, false);
    EXPECT_EQ(first->state(), CRBTOperation::StateCancelled);
    EXPECT_EQ(manager->registeredOperation(CRBTManager::kOperSetting), second);
    waitFinished(second);
    EXPECT_TRUE(second->isClearSetting());
    EXPECT_EQ(second->cmdPhase(), 0);
    // The late answer to the cancelled command must change nothing. The first operation's log
    // keeps its single state 1, with no cancelled state told.
    server.answerHeld({200, R"({"code":1,"data":{"res":1}})"});
    QCoreApplication::processEvents();
    EXPECT_EQ(events.statesOf(first), QList<int>{1});
    EXPECT_FALSE(manager->registeredOperation(CRBTManager::kOperSetting));
}

TEST_F(CRBTRepliesTest, DeletionsRunSideBySideAndACancelledOnePostsNothingMore)
{
    // Unlike a setting, a new deletion does not cancel the one before it. Two held requests at the
    // same time prove it, since a queue would send the second only after the first was answered.
    hang << QStringLiteral("del_crbt_setting");
    const auto one = manager->doDelColorRing(tone(1, 2, QString()));
    const auto two = manager->doDelColorRingContacts(tone(2, 2, QString()));
    // Both wait for their replies at once.
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 2; }));
    EXPECT_EQ(events.statesOf(one), QList<int>{1});
    EXPECT_EQ(events.statesOf(two), QList<int>{1});
    // A deletion posts its events from its worker, so whoever handles them must not assume the
    // main thread.
    EXPECT_FALSE(events.entries().first().onMainThread);
    // A third is cancelled by name before it starts or while it waits.
    const auto three = manager->doDelColorRing(tone(3, 2, QString()));
    // The name covers all three deletions, not just the one registered last.
    manager->cancelWithName(CRBTManager::kOperDelColorRing);
    // Counted after the cancel. Neither the late answers nor the rounds of event handling below
    // may add to it.
    const int seen = events.entries().size();
    EXPECT_TRUE(test::waitUntil([&] { return manager->pendingDeletions() == 0; }));
    server.answerHeld({200, R"({"code":1,"data":{"res":1}})"});
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(events.entries().size(), seen);
    for (const auto& op : {one, two, three})
        EXPECT_EQ(op->state(), CRBTOperation::StateCancelled);
    // The third may have posted its state 1 before the cancel reached it, or nothing, so both
    // pass.
    EXPECT_LE(events.statesOf(three).size(), 1);
    EXPECT_FALSE(manager->registeredOperation(CRBTManager::kOperDelColorRing));

    // Two that are answered both end, each on its worker.
    hang.clear();
    replies[QStringLiteral("del_crbt_setting")] = R"({"code":1,"data":{"res":1,"resmsg":"已删除"}})";
    const auto four = manager->doDelColorRing(tone(4, 2, QString()));
    const auto five = manager->doDelColorRing(tone(5, 2, QString()));
    waitFinished(four);
    waitFinished(five);
    EXPECT_EQ(events.statesOf(four), (QList<int>{1, 3}));
    // A page handles a worker's event later, on the main thread: the event
    // still tells the state it was posted with, not the operation's last.
    QList<int> told;
    for (const EventLog::Entry& e : events.entries())
        if (e.operation == four)
            told << e.note.userInfo.value_or(QVariantMap()).value(CRBTManager::kCRBTKeyState).toInt();
    EXPECT_EQ(told, (QList<int>{1, 3}));
    EXPECT_EQ(five->resMsg(), QStringLiteral("已删除"));
    // A successful deletion marks the stored list as out of date instead of editing it, and its
    // worker leaves the pending count a little after the final event, hence the wait.
    EXPECT_TRUE(test::waitUntil([&] { return manager->isColorRingListDirty() && manager->pendingDeletions() == 0; }));
    // The cancelled third may or may not have sent its command before it saw the cancel.
    const qsizetype sent = server.services().count(QStringLiteral("del_crbt_setting"));
    // One, two, four and five surely sent their commands, which makes four. The third may add a
    // fifth.
    EXPECT_GE(sent, 4);
    EXPECT_LE(sent, 5);
}

// Takes the place of the upload dialog and records what it is told. The cancel function is kept so
// that a test can press the button at a chosen moment; calling it before an upload has shown the
// dialog would call an empty function.
class RecordingDialog : public UploadProgressHook
{
public:
    void show(const QString& title, int tag, std::function<void()> cancel) override
    {
        shown << title;
        this->tag = tag;
        this->cancel = std::move(cancel);
    }
    void setProgress(double value) override { values << value; }
    void close() override { ++closed; }

    QStringList shown;
    int tag = 0;
    std::function<void()> cancel;
    QList<double> values;
    int closed = 0;
};

class CRBTUploadTest : public CRBTRepliesTest
{
protected:
    void SetUp() override
    {
        CRBTRepliesTest::SetUp();
        UploadProgressHook::setInstance(&dialog);
        // The upload address is part of a server reply, so it is built with the stub's own port
        // and the transfer comes back to the same handler.
        const QByteArray address = QByteArrayLiteral(R"({"code":1,"data":{"url":"http://127.0.0.1:)")
                                   + QByteArray::number(server.port())
                                   + QByteArrayLiteral(R"(/upload","policy":"p","signature":"s"}})");
        replies[QStringLiteral("get_uploadurl")] = address;
        replies[QStringLiteral("do_upload")] = R"({"code":200,"url":"http://files/a"})";
        replies[QStringLiteral("upload_userring")] = R"({"code":1,"msg":"上传成功","data":{"userringid":6000000000}})";
    }
    void TearDown() override
    {
        // The hook points to a member of this fixture, so it is reset before the fixture goes
        // away.
        UploadProgressHook::setInstance(nullptr);
        CRBTRepliesTest::TearDown();
    }

    // A work ready to upload, with both files on disk. The values are chosen to show how they are
    // sent: a play time of 30.6 goes out as 30 and a size of 4096.7 as 4096, cut and not rounded.
    // The identifier 77 is sent as "backring" until a registration replaces it.
    TrackInfoPtr work(bool activity)
    {
        auto t = std::make_shared<TrackInfo>();
        t->trkID = 77;
        t->trkName = QStringLiteral("作品");
        t->isActivity = activity;
        t->partid = 5000000003LL;
        t->m4rplaytime = QStringLiteral("30.600000");
        t->trkSize = 4096.7f;
        t->targetFilePath = home.path() + QStringLiteral("/take.m4r");
        t->targetMp3FilePath = home.path() + QStringLiteral("/take.mp3");
        writeFile(t->targetFilePath, "m4r");
        writeFile(t->targetMp3FilePath, "mp3");
        return t;
    }

    RecordingDialog dialog;
};

TEST_F(CRBTUploadTest, AnActivityWorkSendsTwoFilesInHalvesAndEndsAfterTheDelay)
{
    // With a manual clock the delay before the final event passes only through advance, so its
    // exact length can be tested.
    plat::Clock::setManual(true);
    const TrackInfoPtr trk = work(true);
    hang << QStringLiteral("do_upload");
    const auto upload = manager->doUpload(trk);
    EXPECT_EQ(dialog.shown, QStringList{QStringLiteral("正在上传DIY铃声")});
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(trk->uploadState, 1);
    // The callback is called by hand to get exact steps. Each of the two files fills half of the
    // bar: 50 of 100 bytes of the first is 0.25, and its end 0.5.
    upload->CMDCallback_upload_sendBytes_totalBytes(QStringLiteral("do_upload"), 50, 100);
    EXPECT_FLOAT_EQ(trk->uploadProgress, 0.25f);
    upload->CMDCallback_upload_sendBytes_totalBytes(QStringLiteral("do_upload"), 100, 100);
    EXPECT_FLOAT_EQ(trk->uploadProgress, 0.5f);
    server.answerHeld({200, R"({"code":200,"url":"http://files/first.m4r"})"});
    // The first file was answered, so a held request now is the second file.
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(upload->curExcuteType(), 2);
    upload->CMDCallback_upload_sendBytes_totalBytes(QStringLiteral("do_upload"), 50, 100);
    EXPECT_FLOAT_EQ(trk->uploadProgress, 0.75f);
    upload->CMDCallback_upload_sendBytes_totalBytes(QStringLiteral("do_upload"), 100, 100);
    // The sum would be 0.5 + 0.5 = 1.0, but the transfer stops at 0.95. The rest is kept for the
    // registration, after which the dialog gets its 1.0.
    EXPECT_FLOAT_EQ(trk->uploadProgress, 0.95f);
    server.answerHeld({200, R"({"code":200,"url":"http://files/second.mp3"})"});

    // Waits for the closed dialog as well, because the registration being sent does not yet mean
    // that its answer was handled.
    ASSERT_TRUE(test::waitUntil([&] { return server.services().contains(QStringLiteral("upload_userring")) && dialog.closed == 1; }));
    const QMap<QString, QString> sent = server.requests().last().params();
    // The first file's address comes before the second's, joined by "|".
    EXPECT_EQ(sent.value(QStringLiteral("url")), QStringLiteral("http://files/first.m4r|http://files/second.mp3"));
    EXPECT_EQ(sent.value(QStringLiteral("usetype")), QStringLiteral("2"));
    EXPECT_EQ(sent.value(QStringLiteral("objid")), QStringLiteral("5000000003"));
    EXPECT_EQ(sent.value(QStringLiteral("playtime")), QStringLiteral("30"));
    EXPECT_EQ(sent.value(QStringLiteral("filesize")), QStringLiteral("4096"));
    EXPECT_EQ(dialog.values.last(), 1.0);
    EXPECT_EQ(trk->trkID, 6000000000LL);
    EXPECT_TRUE(trk->isPersonalCRBT);

    // State 1, then a progress step for each progress call; the end waits 0.3 s.
    const QList<int> before = events.statesOf(upload);
    EXPECT_EQ(before.first(), 1);
    // Four steps come from the calls made by hand. The real transfer may report more, so this is a
    // lower limit, while the next check proves that there is nothing else after state 1.
    EXPECT_GE(before.count(2), 4);
    EXPECT_EQ(before.count(2), before.size() - 1);
    // At 299 ms nothing new may be posted; one more millisecond completes the 300 and brings the
    // final state.
    plat::Clock::advance(299);
    EXPECT_EQ(events.statesOf(upload), before);
    plat::Clock::advance(1);
    EXPECT_EQ(events.statesOf(upload).last(), 3);
    EXPECT_EQ(upload->resultMsg(), QStringLiteral("上传成功"));
    EXPECT_FALSE(manager->registeredOperation(CRBTManager::kOperUpload));
}

TEST_F(CRBTUploadTest, APersonalToneSendsOneFileWithoutAnActivity)
{
    const TrackInfoPtr trk = work(false);
    const auto upload = manager->doUpload(trk);
    waitFinished(upload);
    const QMap<QString, QString> sent = server.requests().last().params();
    // Without an activity the use type is 1, the activity's identifier is left out and only one
    // file address is sent.
    EXPECT_EQ(sent.value(QStringLiteral("usetype")), QStringLiteral("1"));
    EXPECT_FALSE(sent.contains(QStringLiteral("objid")));
    EXPECT_EQ(sent.value(QStringLiteral("url")), QStringLiteral("http://files/a"));
    // The request still names 77, although the work itself has had its new identifier since the
    // answer.
    EXPECT_EQ(sent.value(QStringLiteral("backring")), QStringLiteral("77"));
}

TEST_F(CRBTUploadTest, FailuresAndTheCancelLeaveTheToneAsTheUserExpects)
{
    // Each row breaks one step of the upload. The server's own message is shown if it gives one,
    // otherwise a general text. The file transfer signals success with code 200, not 1, and an
    // address that is not text counts as a failure too.
    struct Case
    {
        const char* step;
        QByteArray body;
        QString message;
    };
    const Case cases[] = {
        {"get_uploadurl", R"({"code":0,"msg":"无权上传"})", QStringLiteral("无权上传")},
        {"do_upload", R"({"code":500})", QStringLiteral("上传失败")},
        {"do_upload", R"({"code":200,"url":[1]})", QStringLiteral("上传失败")},
        {"upload_userring", R"({"code":0,"msg":"DIY彩铃库已满"})", QStringLiteral("DIY彩铃库已满")},
    };
    for (const Case& c : cases) {
        // Put back at the end of the row, so that the next one fails at its own step and not at
        // this one.
        const QByteArray kept = replies.value(QString::fromLatin1(c.step));
        replies[QString::fromLatin1(c.step)] = c.body;
        const TrackInfoPtr trk = work(false);
        const auto upload = manager->doUpload(trk);
        waitFinished(upload);
        EXPECT_EQ(upload->state(), CRBTOperation::StateFailed) << c.step;
        EXPECT_EQ(upload->resultMsg(), c.message) << c.step;
        EXPECT_EQ(trk->uploadState, 3) << c.step;
        // Only an answered registration changes the identifier, so after a failure at any step the
        // work can be uploaded again as it was.
        EXPECT_EQ(trk->trkID, 77) << c.step;
        replies[QString::fromLatin1(c.step)] = kept;
    }

    // The dialog's button: not failed, state 4 posted once.
    hang << QStringLiteral("do_upload");
    const TrackInfoPtr trk = work(false);
    const auto upload = manager->doUpload(trk);
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    // The transfer is still held, so nothing is registered yet and the cancel ends the whole
    // upload. The work returns to state 0 with no progress, not to the failed state 3.
    dialog.cancel();
    EXPECT_EQ(trk->uploadState, 0);
    EXPECT_EQ(trk->uploadProgress, 0.0f);
    EXPECT_EQ(events.statesOf(upload).first(), 1);
    EXPECT_EQ(events.statesOf(upload).last(), 4);
    EXPECT_EQ(events.statesOf(upload).count(4), 1);
    EXPECT_FALSE(manager->registeredOperation(CRBTManager::kOperUpload));
    // A second upload cancels the first, which says so.
    const auto first = manager->doUpload(work(false));
    const auto second = manager->doUpload(work(false));
    // An upload that is replaced posts state 4, unlike a replaced setting, which ends silently.
    EXPECT_EQ(events.statesOf(first), (QList<int>{1, 4}));
    EXPECT_EQ(manager->registeredOperation(CRBTManager::kOperUpload), second);
}

TEST_F(CRBTRepliesTest, TheUploadQueueIsReadBackAfterARestart)
{
    QList<TrackInfoPtr> queued;
    // The three works are stored in states 0, 1 and 2 and half done. They all come back in state 2
    // with progress 0, as no transfer survives a restart.
    for (int i = 0; i < 3; ++i) {
        auto t = tone(5000000000LL + i, 2, QString());
        t->uploadState = i;
        t->uploadProgress = 0.5f;
        t->targetFilePath = home.path() + QStringLiteral("/t%1.m4r").arg(i);
        queued << t;
    }
    UploadList::instance()->setList(queued);
    ASSERT_TRUE(UploadList::instance()->saveTrackToDisk());
    EXPECT_TRUE(UploadList::filePath().endsWith(QStringLiteral("VornKepSetup_Caches/Local/ul.plist")));
    const QVariant file = plat::PropertyList::readFile(UploadList::filePath());
    EXPECT_EQ(file.toMap().value(QStringLiteral("list")).toList().size(), 3);

    // Empties the list in memory, so what is found after loading can only come from the file.
    UploadList::instance()->setList({});
    UploadList::instance()->loadTrackByDisk();
    const QList<TrackInfoPtr> loaded = UploadList::instance()->list();
    ASSERT_EQ(loaded.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded[i]->trkID, 5000000000LL + i);
        EXPECT_EQ(loaded[i]->uploadState, 2);
        EXPECT_EQ(loaded[i]->uploadProgress, 0.0f);
        EXPECT_EQ(loaded[i]->targetFilePath, queued[i]->targetFilePath);
    }

    // An unreadable file is kept aside and gives an empty queue.
    writeFile(UploadList::filePath(), "not a plist");
    UploadList::instance()->loadTrackByDisk();
    EXPECT_TRUE(UploadList::instance()->list().isEmpty());
    EXPECT_TRUE(QFile::exists(UploadList::filePath() + QStringLiteral(".bad")));
    // A missing file also gives an empty queue; that is the normal case of a first run.
    QFile::remove(UploadList::filePath());
    UploadList::instance()->loadTrackByDisk();
    EXPECT_TRUE(UploadList::instance()->list().isEmpty());
}

// Keeps each answer as a pair of the two flags, so that a test can check both the values and how
// many answers came.
class StateReceiver : public UserCrbtSearchDelegate
{
public:
    void Callback_SearchCrbtStateFinished_isDiy(bool isCrbt, bool isDiy) override { answers << qMakePair(isCrbt, isDiy); }
    QList<QPair<bool, bool>> answers;
};

TEST_F(CRBTRepliesTest, TheStatePollReportsOnlySuccessfulAnswers)
{
    StateReceiver receiver;
    UserCrbtSearch* search = UserCrbtSearch::instance();
    search->setDelegate(&receiver);
    // An answer with code 1 and no data reports two false flags, and a code other than 1 reports
    // nothing. The text "1" reads as true, while a list reads as false even when it holds true.
    struct Case
    {
        QByteArray body;
        QList<QPair<bool, bool>> expected;
    };
    const Case cases[] = {
        {R"({"code":1,"data":{"iscrbt":true,"isdiy":false}})", {{true, false}}},
        {R"({"code":1})", {{false, false}}},
        {R"({"code":1,"data":{"iscrbt":"1","isdiy":[true]}})", {{true, false}}},
        {R"({"code":0,"data":{"iscrbt":true}})", {}},
    };
    for (const Case& c : cases) {
        receiver.answers.clear();
        replies[QStringLiteral("get_user_crbt_state")] = c.body;
        search->doGetCrbtState();
        ASSERT_TRUE(test::waitUntil([&] { return !search->isSearching(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(receiver.answers, c.expected) << c.body.constData();
    }

    // Two in a row: the first is cancelled, one answer.
    receiver.answers.clear();
    replies[QStringLiteral("get_user_crbt_state")] = R"({"code":1,"data":{"iscrbt":true,"isdiy":true}})";
    // The second call cancels the first, so of two polls in a row one answer arrives.
    search->doGetCrbtState();
    search->doGetCrbtState();
    ASSERT_TRUE(test::waitUntil([&] { return !search->isSearching(); }));
    EXPECT_EQ(receiver.answers.size(), 1);
    // Cancelled, or without a delegate: nothing.
    search->doGetCrbtState();
    search->doCancelSearch();
    // The receiver lives in this function and the search outlives it, so the delegate has to be
    // cleared before the test ends. The poll started next shows that running without one is
    // harmless.
    search->setDelegate(nullptr);
    search->doGetCrbtState();
    ASSERT_TRUE(test::waitUntil([&] { return !search->isSearching(); }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(receiver.answers.size(), 1);
}

// 取消 once the registration went: it stands and the work carries it, but
// the setting that was to follow ends; asked again meanwhile, the same
// registration serves, none is sent twice.
TEST_F(CRBTUploadTest, ACancelAfterTheRegistrationWentEndsOnlyTheSettingThatFollows)
{
    // Both rows cancel while the registration is held at the server. They differ in whether the
    // upload is asked for again before the answer comes.
    for (const bool askedAgain : {false, true}) {
        SCOPED_TRACE(askedAgain ? "asked again" : "cancelled");
        const TrackInfoPtr trk = work(false);
        hang << QStringLiteral("upload_userring");
        // The stub's log grows over both rows, so the registrations are counted from this position
        // on.
        const qsizetype sent = server.requests().size();
        const auto upload = manager->doUpload(trk);
        ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
        // The dialog closes at once, but the operation stays alive to take the answer: the carrier
        // may already have registered the work, and its new identifier must not be lost.
        dialog.cancel();
        EXPECT_EQ(dialog.closed, 1);
        if (askedAgain) {
            // Returns the operation already under way instead of starting another. Asking again
            // also takes back the cancel, so the setting that follows is not ended.
            EXPECT_EQ(manager->doUpload(trk), upload);
            EXPECT_EQ(dialog.shown.size(), 2) << "its dialog back";
        }
        hang.clear();
        server.answerHeld({200, replies.value(QStringLiteral("upload_userring"))});
        waitFinished(upload);
        EXPECT_EQ(upload->state(), CRBTOperation::StateSucceeded);
        EXPECT_EQ(trk->trkID, 6000000000LL);
        EXPECT_TRUE(trk->isPersonalCRBT);
        EXPECT_EQ(upload->settingEnded(), !askedAgain);
        EXPECT_EQ(server.services().mid(sent).count(QStringLiteral("upload_userring")), 1);
        // The dialog is shared by both rows, and each expects its counts to start from zero.
        dialog.shown.clear();
        dialog.closed = 0;
    }
}

class WithdrawalTest : public CRBTUploadTest
{
protected:
    // A work's identifier before its first registration: no background.
    static constexpr qint64 kNoBackground = -1999;

    void SetUp() override
    {
        // The base set-up comes first, because the list's file lies in the home it prepares.
        CRBTUploadTest::SetUp();
        // A fresh run's list, from this home's (absent) file.
        WithdrawalList::instance()->loadByDisk();
        replies[QStringLiteral("del_crbt_setting")] = R"({"code":1,"data":{"res":1,"resmsg":"删除成功"}})";
        // The carrier's library holds none of the registrations, each waits aside.
        replies[QStringLiteral("get_crbt_list")] = R"({"code":1,"data":{"list":[]}})";
        // Together with the empty library list this tells the withdrawal that the registration
        // still exists: it is in no list, but its file is known.
        replies[QStringLiteral("get_fileurllist")] = R"({"code":1,"data":{"list":[{"url":"http://files/a","type":1}]}})";
    }

    // Rebuilt from the whole request log at each call, one "ringid/caller" entry per deletion
    // command. Tests that run several cases take the size first and look only at what was added.
    QStringList withdrawalsSent() const
    {
        QStringList ids;
        for (const StubServer::Request& r : server.requests())
            if (r.service() == QLatin1String("del_crbt_setting"))
                ids << r.params().value(QStringLiteral("ringid")) + u'/' + r.params().value(QStringLiteral("caller"));
        return ids;
    }
};

// A work let go while its upload runs: before its registration nothing
// reaches the server; a registration on its way is withdrawn once answered.
TEST_F(WithdrawalTest, AWorkLetGoWhileUploadingLeavesNothingAtTheServer)
{
    const TrackInfoPtr transferring = work(false);
    hang << QStringLiteral("do_upload");
    const auto first = manager->doUpload(transferring);
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    // The transfer is not finished, so the upload is cancelled at once. Answering it afterwards
    // must not lead to a registration, which the count at the end confirms.
    UploadWithdrawal::letGo(transferring);
    EXPECT_EQ(events.statesOf(first).last(), CRBTOperation::StateCancelled);
    server.answerHeld({200, R"({"code":200,"url":"http://files/a"})"});

    const TrackInfoPtr registering = work(false);
    // Assigned and not added, so file transfers are answered again and only the registration is
    // held.
    hang = {QStringLiteral("upload_userring")};
    const auto second = manager->doUpload(registering);
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    // The new identifier is known only from the registration's answer, so the withdrawal has to
    // wait for it. Until then the upload keeps running with its dialog closed.
    UploadWithdrawal::letGo(registering);
    EXPECT_EQ(dialog.closed, 2);
    EXPECT_TRUE(withdrawalsSent().isEmpty()) << "nothing to withdraw before the answer";
    hang.clear();
    server.answerHeld({200, replies.value(QStringLiteral("upload_userring"))});
    waitFinished(second);
    EXPECT_EQ(second->state(), CRBTOperation::StateCancelled) << "no success told for a work let go";
    // The request alone is not enough: the entry leaves the list after the deletion was answered.
    ASSERT_TRUE(test::waitUntil([&] { return !withdrawalsSent().isEmpty() && WithdrawalList::instance()->ringids().isEmpty(); }));
    EXPECT_EQ(withdrawalsSent(), QStringList{QStringLiteral("6000000000/-2")});
    EXPECT_EQ(server.services().count(QStringLiteral("upload_userring")), 1) << "the first never registered";
}

// A withdrawal the server does not answer is kept, atomically, and sent again
// after a login, in a later run too, until the server says it is gone.
TEST_F(WithdrawalTest, AWithdrawalTheServerDidNotAnswerIsSentAgainAfterALoginInALaterRun)
{
    const TrackInfoPtr trk = work(false);
    trk->trkID = 6000000001LL;
    trk->isPersonalCRBT = true;
    // A reply that is not JSON counts as no answer, so the withdrawal stays in the list.
    replies[QStringLiteral("del_crbt_setting")] = "<html>busy</html>";
    UploadWithdrawal::letGo(trk);
    ASSERT_TRUE(test::waitUntil([&] { return !withdrawalsSent().isEmpty(); }));
    EXPECT_EQ(WithdrawalList::instance()->ringids(), QList<qint64>{6000000001LL});

    // A later run reads it back and sends it after its login.
    WithdrawalList::instance()->loadByDisk();
    EXPECT_EQ(WithdrawalList::instance()->ringids(), QList<qint64>{6000000001LL});
    // 1007 means that the carrier does not know the tone, which ends the withdrawal just as a
    // deletion would.
    replies[QStringLiteral("del_crbt_setting")] = R"({"code":1,"data":{"res":1007,"resmsg":"彩铃不存在"}})";
    const qsizetype before = withdrawalsSent().size();
    // The end of a successful login is what sends kept withdrawals again.
    emit UserManager::instance()->loginEnded(true);
    ASSERT_TRUE(test::waitUntil([&] { return WithdrawalList::instance()->ringids().isEmpty(); }));
    EXPECT_GT(withdrawalsSent().size(), before);
    EXPECT_EQ(withdrawalsSent().last(), QStringLiteral("6000000001/-2"));
    EXPECT_TRUE(plat::PropertyList::readFile(WithdrawalList::filePath()).toMap().value(QStringLiteral("list")).toList().isEmpty());

    // A store that cannot be read is kept aside, not overwritten.
    writeFile(WithdrawalList::filePath(), "not a plist");
    WithdrawalList::instance()->loadByDisk();
    EXPECT_TRUE(WithdrawalList::instance()->ringids().isEmpty());
    EXPECT_TRUE(QFile::exists(WithdrawalList::filePath() + QStringLiteral(".bad")));
}

// A kept withdrawal leaves the list once the server answered it, unless the
// answer asks for a login or to try again; one refused for good is not sent
// for ever. The rows are what the server answers a withdrawal.
TEST_F(WithdrawalTest, AKeptWithdrawalLeavesOnceAnsweredUnlessTheAnswerAsksToTryAgain)
{
    // The two rows with the text 删除失败 and code 0 differ only in the message: the one that asks to
    // try later keeps the withdrawal. A missing answer and code 2 keep it too. Any other answer
    // ends it, even a refusal.
    struct Case
    {
        const char* what;
        QByteArray reply;
        bool kept;
    };
    const Case cases[] = {
        {"withdrawn", R"({"code":1,"data":{"res":1,"resmsg":"删除成功"}})", false},
        {"unknown to the carrier", R"({"code":1,"data":{"res":1007,"resmsg":"彩铃不存在"}})", false},
        {"refused for good", R"({"code":1,"data":{"res":0,"resmsg":"操作失败"}})", false},
        {"failed at the server", R"({"code":0,"msg":"删除失败"})", false},
        {"failed, try again", R"({"code":0,"msg":"删除失败，请稍后再试"})", true},
        {"an unknown command", R"({"code":-2,"msg":"未知命令"})", false},
        {"no answer", "<html>busy</html>", true},
        {"a login first", R"({"code":2,"msg":"请先登录"})", true},
    };
    // Raised before each use, so a row has its own identifier, starting with 6000000011, and the
    // last command sent cannot be confused with an earlier row's.
    qint64 ringid = 6000000010LL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replies[QStringLiteral("del_crbt_setting")] = c.reply;
        const qsizetype before = withdrawalsSent().size();
        // Adding sends the withdrawal at once, since user 42 is signed in.
        WithdrawalList::instance()->add(++ringid, 42);
        if (c.kept) {
            // Still kept, it goes again after the next login.
            emit UserManager::instance()->loginEnded(true);
            // One command came from the add and one from the login, hence two more than before.
            // The entry must still be there after that.
            ASSERT_TRUE(test::waitUntil([&] { return withdrawalsSent().size() >= before + 2; }));
            EXPECT_EQ(WithdrawalList::instance()->ringids(), QList<qint64>{ringid});
            // A good answer now lets the entry go, so a kept row also ends with an empty list and
            // the next one starts clean.
            replies[QStringLiteral("del_crbt_setting")] = R"({"code":1,"data":{"res":1,"resmsg":"删除成功"}})";
            emit UserManager::instance()->loginEnded(true);
        }
        ASSERT_TRUE(test::waitUntil([&] { return WithdrawalList::instance()->ringids().isEmpty(); }));
        EXPECT_EQ(withdrawalsSent().last(), QString::number(ringid) + QStringLiteral("/-2"));
        WithdrawalList::instance()->loadByDisk();
        EXPECT_TRUE(WithdrawalList::instance()->ringids().isEmpty()) << "nor in the file";
    }
}

// A withdrawal is sent only for a registration the carrier still holds
// aside: a work set since (from another device) or gone is not withdrawn.
TEST_F(WithdrawalTest, AKeptWithdrawalOfAToneOfTheLibraryOrOfNothingIsNotSent)
{
    // Before a deletion is sent, the carrier is asked where the tone is. In the first row its
    // library holds the tone with a caller set; in the second neither the library nor the file
    // look-up knows it. Both end the withdrawal without a command, or a tone in use could be
    // deleted.
    const std::pair<const char*, std::pair<QByteArray, QByteArray>> cases[] = {
        {"set since", {R"({"code":1,"data":{"list":[{"objid":"6000000020","type":3,"caller":"0","diystate":2}]}})",
                       R"({"code":1,"data":{"list":[{"url":"http://files/a","type":1}]}})"}},
        {"gone", {R"({"code":1,"data":{"list":[]}})", R"({"code":0,"msg":"铃声不存在"})"}},
    };
    for (const auto& [what, answers] : cases) {
        SCOPED_TRACE(what);
        replies[QStringLiteral("get_crbt_list")] = answers.first;
        replies[QStringLiteral("get_fileurllist")] = answers.second;
        WithdrawalList::instance()->add(6000000020LL, 42);
        ASSERT_TRUE(test::waitUntil([&] { return WithdrawalList::instance()->ringids().isEmpty(); }));
        EXPECT_TRUE(withdrawalsSent().isEmpty());
    }
}

// A work the user declined is withdrawn wherever its registration waits for
// a setting: aside, or in a free place of the library that no setting uses.
// A draft's kept withdrawal leaves a tone of the library alone, and a tone
// set meanwhile stays whoever let it go.
TEST_F(WithdrawalTest, ADeclinedWorkIsWithdrawnFromTheLibraryOnlyWhileNoSettingUsesIt)
{
    // One pending DIY tone in the library with the given caller text. An empty text is a place
    // that no setting uses, "0" a setting for all callers and a number one for that caller.
    const auto library = [](const QByteArray& caller) {
        return R"({"code":1,"data":{"list":[{"objid":"6000000030","type":3,"isdiy":1,"diystate":1,"caller":")" + caller
               + R"("}]}})";
    };
    const QByteArray aside = R"({"code":1,"data":{"list":[]}})";
    struct Case
    {
        const char* what;
        bool declined;
        QByteArray list;
        bool withdrawn;
    };
    // The second and the last row get the same library answer. What differs is who let the tone
    // go: a declined work is withdrawn from a free place, a draft's entry is not.
    const Case cases[] = {
        {"declined, waiting aside", true, aside, true},
        {"declined, in a free place of the library", true, library(""), true},
        {"declined, set since for every caller", true, library("0"), false},
        {"declined, set since for a caller", true, library("13900000078"), false},
        {"a draft's, in a free place of the library", false, library(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replies[QStringLiteral("get_crbt_list")] = c.list;
        const qsizetype before = withdrawalsSent().size();
        // letGo on a registered work is the way of a user who declines it; a plain add is the way
        // of a draft's kept withdrawal.
        if (c.declined) {
            const TrackInfoPtr trk = work(false);
            trk->trkID = 6000000030LL;
            trk->isPersonalCRBT = true;
            UploadWithdrawal::letGo(trk);
        } else {
            WithdrawalList::instance()->add(6000000030LL, 42);
        }
        // The entry leaves the list in each row, whether or not a command was sent, so the wait
        // holds for both outcomes.
        ASSERT_TRUE(test::waitUntil([&] { return WithdrawalList::instance()->ringids().isEmpty(); }));
        EXPECT_EQ(withdrawalsSent().mid(before),
                  c.withdrawn ? QStringList{QStringLiteral("6000000030/-2")} : QStringList());
    }
}

// Kept withdrawals are bounded: the oldest go past the number, any past the
// age, those the server asks to try again too. One kept while nobody was
// signed in is sent for the next user.
TEST_F(WithdrawalTest, TheKeptWithdrawalsAreBoundedInNumberAndAge)
{
    plat::Clock::setManual(true);
    // Kept to sign the user back in, since the second row signs out.
    const auto user = Global::getUserInfo();
    struct Case
    {
        const char* what;
        bool signedIn;
        QByteArray reply;
    };
    const Case cases[] = {
        {"each answered try again", true, R"({"code":0,"msg":"删除失败，请稍后再试"})"},
        {"nobody signed in", false, "<html>busy</html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replies[QStringLiteral("del_crbt_setting")] = c.reply;
        Global::setUserInfo(c.signedIn ? user : nullptr);
        // Without the file the load gives an empty list, so the entries left over from the row
        // before do not count towards the limit.
        QFile::remove(WithdrawalList::filePath());
        WithdrawalList::instance()->loadByDisk();
        const qsizetype sent = withdrawalsSent().size();
        // The loop includes its upper end and so adds one more than may be kept. 6000000100, the
        // first, is pushed out and 6000000101 becomes the oldest.
        for (qint64 i = 0; i <= WithdrawalList::kMaxKept; ++i)
            WithdrawalList::instance()->add(6000000100LL + i, 42);
        const QList<qint64> ids = WithdrawalList::instance()->ringids();
        ASSERT_EQ(ids.size(), WithdrawalList::kMaxKept);
        EXPECT_EQ(ids.first(), 6000000101LL) << "the oldest went";
        if (c.signedIn)
            ASSERT_TRUE(test::waitUntil([&] { return withdrawalsSent().size() == sent + WithdrawalList::kMaxKept + 1; }));
        else
            EXPECT_EQ(withdrawalsSent().size(), sent) << "nobody signed in";
    }
    const qsizetype sentBefore = withdrawalsSent().size();

    // One millisecond past the age limit, so everything stored so far is too old while the entry
    // added next is new. The old ones are gone after the load that follows.
    plat::Clock::advance(WithdrawalList::kMaxAgeMs + 1);
    // Stored with user 0, as nobody is signed in after the second row. It belongs to no one in
    // particular, so the next login sends it.
    WithdrawalList::instance()->add(6000000099LL, 0);
    WithdrawalList::instance()->loadByDisk();
    EXPECT_EQ(WithdrawalList::instance()->ringids(), QList<qint64>{6000000099LL}) << "the others past their age";

    Global::setUserInfo(user);
    replies[QStringLiteral("del_crbt_setting")] = R"({"code":1,"data":{"res":1,"resmsg":"删除成功"}})";
    emit UserManager::instance()->loginEnded(true);
    ASSERT_TRUE(test::waitUntil([&] { return WithdrawalList::instance()->ringids().isEmpty(); }));
    EXPECT_EQ(withdrawalsSent().mid(sentBefore), QStringList{QStringLiteral("6000000099/-2")});
}

// A work uploaded again (its registration gone at the carrier) is registered
// with what its first registration named, also after a restart.
TEST_F(WithdrawalTest, ARegistrationMadeAgainNamesWhatTheFirstNamed)
{
    LocalRecordManager::loadDIYByDisk();
    const TrackInfoPtr trk = work(false);
    // With this identifier the first registration sends -1999 as "backring".
    trk->trkID = kNoBackground;
    trk->trkRecordID = QStringLiteral("20260101120000");
    trk->recording = QStringLiteral("00:05");
    trk->ringType = 3;
    LocalRecordManager::doAddTrkDIY(trk);
    waitFinished(manager->doUpload(trk));
    const QMap<QString, QString> first = server.requests().last().params();
    ASSERT_EQ(first.value(QStringLiteral("backring")), QString::number(kNoBackground));

    // Read back from the file as in a new run. The draft now has the registration's identifier
    // 6000000000, so the first values must have been stored beside it.
    LocalRecordManager::loadDIYByDisk();
    const TrackInfoPtr draft = LocalRecordManager::getDIYTrkWithId(trk->trkRecordID);
    ASSERT_TRUE(draft && draft->isPersonalCRBT);
    // Marks the registration as gone, which makes the next upload register the work anew.
    draft->isPersonalCRBT = false;
    replies[QStringLiteral("upload_userring")] = R"({"code":1,"msg":"上传成功","data":{"userringid":6000000002}})";
    waitFinished(manager->doUpload(draft));
    const QMap<QString, QString> again = server.requests().last().params();
    ASSERT_EQ(again.value(QStringLiteral("service")), QStringLiteral("upload_userring"));
    // If the current identifier were used, "backring" would be 6000000000 the second time instead
    // of -1999.
    for (const char* key : {"backring", "filesize", "recording"})
        EXPECT_EQ(again.value(QString::fromLatin1(key)), first.value(QString::fromLatin1(key))) << key;
    EXPECT_EQ(draft->trkID, 6000000002LL);
}

// A work first registered in a later run names what its own file and takes
// are, whichever run saved it: a draft saved without uploading, and one of a
// drafts' file from before the first registrations were kept, whose
// identifier is already a registration's (no background of its own known).
TEST_F(WithdrawalTest, AWorkFirstRegisteredInALaterRunNamesItsOwnFileAndBackground)
{
    // The first row saves a draft through the normal way with its own background 77. The second
    // writes a drafts' file by hand in the older form, where the background is no longer known.
    struct Case
    {
        const char* what;
        bool olderFile;
        qint64 background;
        QString recording;
    };
    const Case cases[] = {
        {"saved without uploading", false, 77, QStringLiteral("00:02,00:07")},
        {"an older file's draft once registered", true, kNoBackground, QString()},
    };
    const QString drafts = LocalRecordManager::getIFile() + u'/' + LocalRecordManager::kDiyFile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(drafts);
        LocalRecordManager::loadDIYByDisk();
        const TrackInfoPtr trk = work(false);
        trk->trkRecordID = QStringLiteral("20260101120100");
        trk->ringType = 3;
        trk->recording = c.recording;
        // The take's file as the studio leaves it: its size in whole kilobytes.
        writeFile(trk->targetFilePath, QByteArray(10 * 1024 + 100, 'a'));
        trk->trkSize = 10;
        if (c.olderFile) {
            trk->trkID = 4000000030LL;
            // The older form names the drafts that are at the carrier under a key of their own and
            // has no first registration for them. Loading has to take the personal mark from that
            // key, as the check below confirms.
            ASSERT_TRUE(plat::PropertyList::writeFile(
                drafts, QVariantMap{{QStringLiteral("list"), QVariantList{trk->toRingJson()}},
                                    {LocalRecordManager::kDiyAtCarrierKey, QVariantList{trk->trkRecordID}}}));
            // The carrier no longer knows it: it is uploaded again when next set.
            LocalRecordManager::loadDIYByDisk();
            const TrackInfoPtr kept = LocalRecordManager::getDIYTrkWithId(trk->trkRecordID);
            ASSERT_TRUE(kept && kept->isPersonalCRBT);
            kept->isPersonalCRBT = false;
            LocalRecordManager::saveDIYToDisk();
        } else {
            trk->trkID = c.background;
            LocalRecordManager::doAddTrkDIY(trk);
        }
        // Later runs, one of which writes the drafts back.
        LocalRecordManager::loadDIYByDisk();
        // Load, save and load again: writing the drafts back must not lose or invent what the
        // first registration will name.
        LocalRecordManager::saveDIYToDisk();
        LocalRecordManager::loadDIYByDisk();
        const TrackInfoPtr draft = LocalRecordManager::getDIYTrkWithId(trk->trkRecordID);
        ASSERT_TRUE(draft && !draft->isPersonalCRBT);
        waitFinished(manager->doUpload(draft));
        const QMap<QString, QString> sent = server.requests().last().params();
        ASSERT_EQ(sent.value(QStringLiteral("service")), QStringLiteral("upload_userring"));
        // For the older draft this is -1999 and not 4000000030, because a registration's
        // identifier must not be passed off as a background.
        EXPECT_EQ(sent.value(QStringLiteral("backring")), QString::number(c.background));
        EXPECT_EQ(sent.value(QStringLiteral("filesize")), QStringLiteral("10"));
        EXPECT_EQ(sent.value(QStringLiteral("recording")), c.recording);
    }
}

// The carrier answers after a registration of any user: a draft registered
// for another user of this device is no work aside of the signed-in user's.
// It is uploaded again for this one; its owner withdraws the old one.
TEST_F(WithdrawalTest, ADraftRegisteredForAnotherUserIsGoneForTheSignedInOne)
{
    auto draft = std::make_shared<TrackInfo>();
    draft->trkID = 6000000030LL;
    draft->trkRecordID = QStringLiteral("20260101120030");
    draft->isPersonalCRBT = true;
    // Registered for user 7, while the signed-in user is 42. That difference alone decides the
    // first answer.
    draft->registration = TrackInfo::Registration{kNoBackground, 12, QStringLiteral("00:03"), 7};
    std::optional<DraftRegistration::Place> place;
    QObject context;
    DraftRegistration::ask(draft, &context, [&](DraftRegistration::Place p) { place = p; });
    ASSERT_TRUE(test::waitUntil([&] { return place.has_value(); }));
    // Gone makes the signed-in user upload the work anew. The old registration goes on the list
    // for user 7, and no deletion is sent in the name of user 42.
    EXPECT_EQ(*place, DraftRegistration::Gone);
    EXPECT_EQ(WithdrawalList::instance()->ringids(), QList<qint64>{6000000030LL}) << "kept for its owner";
    EXPECT_TRUE(withdrawalsSent().isEmpty()) << "not by this user";

    // Its own user's draft is asked after at the carrier.
    draft->registration->uid = 42;
    place.reset();
    DraftRegistration::ask(draft, &context, [&](DraftRegistration::Place p) { place = p; });
    ASSERT_TRUE(test::waitUntil([&] { return place.has_value(); }));
    // The library list is empty but the file look-up knows the tone, so it waits aside. This is
    // the same draft as before, with only its user changed.
    EXPECT_EQ(*place, DraftRegistration::Aside);
}

// A service asked in a page's step answers later, once another page covers
// that page: its answer runs as the asking page's step, whether the page or
// an object of no page (the manager) was named as the answer's receiver.
enum class Service { DraftCheck, Withdrawal };

struct CoveredAnswer
{
    const char* name;
    Service service;
    bool pageReceives; // else the manager receives the answer
};

// GoogleTest finds this by argument look-up and prints the row's name in its messages; otherwise
// it would print the bytes of the struct.
void PrintTo(const CoveredAnswer& row, std::ostream* os)
{
    *os << row.name;
}

class AnswerUnderCover : public WithdrawalTest, public ::testing::WithParamInterface<CoveredAnswer>
{
protected:
    // The page stack needs the fixture's set-up to be complete, and it is closed in the opposite
    // order before the base tears down.
    void SetUp() override
    {
        WithdrawalTest::SetUp();
        stack = test::PageStackWindow::open(window);
        ASSERT_NE(stack, nullptr);
    }
    void TearDown() override
    {
        test::PageStackWindow::close(window, stack);
        WithdrawalTest::TearDown();
    }

    std::unique_ptr<plat::Window> window;
    PushBaseController* stack = nullptr;
};

TEST_P(AnswerUnderCover, RunsAsTheAskingPagesStepAndLeavesTheTopAsItIs)
{
    const CoveredAnswer& row = GetParam();
    auto* bottom = new plat::ViewController(stack);
    auto* asker = new plat::ViewController(stack);
    auto* cover = new plat::ViewController(stack);
    auto* extra = new plat::ViewController(stack);
    stack->doPushViewController_animated(bottom, false);
    stack->doPushViewController_animated(asker, false);
    auto draft = std::make_shared<TrackInfo>();
    draft->trkID = 6000000040LL;
    draft->trkRecordID = QStringLiteral("20260101120040");
    draft->isPersonalCRBT = true;
    // Holds the one command that the service waits for, so the cover can be pushed before the
    // answer comes.
    hang << (row.service == Service::DraftCheck ? QStringLiteral("get_crbt_list") : QStringLiteral("del_crbt_setting"));

    // The cast gives both branches a common pointer type; the page and the manager have none that
    // the conditional could find on its own.
    QObject* receiver = row.pageReceives ? static_cast<QObject*>(asker) : CRBTManager::instance();
    bool answered = false;
    plat::ViewController* stepPage = nullptr;
    bool mayMove = true;
    // Runs when the answer arrives. It records whose step is running and whether a move is
    // allowed, then tries a push, which has to be refused while the asking page is covered.
    const auto onAnswer = [&] {
        answered = true;
        stepPage = IPush::stepPage();
        mayMove = IPush::mayMove(nullptr);
        stack->doPushViewController_animated(extra, false);
    };
    // Makes the asker the page of the step in which the service is called. The service has to
    // remember that page until its answer, whoever the receiver is.
    IPush::actFor(asker, [&] {
        if (row.service == Service::DraftCheck)
            DraftRegistration::ask(draft, receiver, [&](DraftRegistration::Place) { onAnswer(); });
        else
            UploadWithdrawal::withdraw(draft, receiver, [&](UploadWithdrawal::Answer, const QString&) { onAnswer(); });
    });
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    stack->doPushViewController_animated(cover, false);
    // Cleared before the answer, so any command that follows it is not held as well.
    hang.clear();
    server.answerHeld({200, replies.value(row.service == Service::DraftCheck ? QStringLiteral("get_crbt_list")
                                                                             : QStringLiteral("del_crbt_setting"))});
    ASSERT_TRUE(test::waitUntil([&] { return answered; }, 30000));

    EXPECT_EQ(stepPage, asker) << "the asking page's step";
    EXPECT_FALSE(mayMove);
    // The extra page is missing: the push from the answer was dropped, and the cover is still on
    // top.
    EXPECT_EQ(stack->allControllers(), (QList<plat::ViewController*>{bottom, asker, cover}));
}

// Each service runs once with the page and once with the manager as receiver. The row names become
// part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Services, AnswerUnderCover,
                         ::testing::Values(CoveredAnswer{"draftCheckToThePage", Service::DraftCheck, true},
                                           CoveredAnswer{"draftCheckToTheManager", Service::DraftCheck, false},
                                           CoveredAnswer{"withdrawalToThePage", Service::Withdrawal, true},
                                           CoveredAnswer{"withdrawalToTheManager", Service::Withdrawal, false}),
                         [](const ::testing::TestParamInfo<CoveredAnswer>& info) { return std::string(info.param.name); });
