/*
 * Follows a user's activity works from the studio's local records to the server's list. The page
 * shows server works first and local ones after them, and a successful upload takes the local
 * record away and asks for the list again. ActivityWorks tests the page with upload events made by
 * hand, while ActivityUpload runs the real ring-back tone service against the test server with a
 * watched progress dialog. Local records, reload flags, hooks and the user are shared by the whole
 * process, so the fixtures reset them around each test.
 */
#include "catalogue/pages/ActivityCaseListController.h"
#include "core/CMDs.h"
#include "core/UserManager.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTServiceHooks.h"
#include "crbt/CRBTUpload.h"
#include "crbt/pages/UploadAlertHook.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "shell/CrbtHooks.h"
#include "shell/ZETCellMenu.h"
#include "tests/catalogue/ActivityFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An upload that has ended as the test says.
class EndedUpload : public CRBTUpload
{
public:
    // Sets the state and message straight away; the operation is never started. One test also uses
    // it for an upload that is still running.
    EndedUpload(const TrackInfoPtr& track, int state, const QString& msg = QString()) : CRBTUpload(track)
    {
        setState(state);
        setResultMsg(msg);
    }
};

// Records what the page hands to the ring-back tone service.
class UploadHooks : public CrbtHooks
{
public:
    // Only notes the track. No upload begins, so a test with these hooks posts the upload events
    // itself.
    void doUpload(const TrackInfoPtr& track) override { uploaded << track; }
    QList<TrackInfoPtr> uploaded;
};

class ActivityWorks : public ActivityFixture
{
protected:
    // The author of the first demo work.
    static inline const QString kMobile = QStringLiteral("13800131000");

    void SetUp() override
    {
        ActivityFixture::SetUp();
        // Records and flags outlive a test, so they are reset before the page is made and can read
        // them.
        LocalRecordManager::resetForTesting();
        Global::setSetupCategory(3);
        ActivityCaseListController::setReloadFlag(false);
        Global::setFlagWithUploadChanged(false);
        page = new ActivityCaseListController;
        stack->doPushViewController_animated(page, false);
    }
    void TearDown() override
    {
        // Tests keep their hooks in a local variable, which is gone by now, so the pointer is
        // cleared before the base's teardown runs.
        CrbtHooks::setInstance(nullptr);
        ActivityFixture::TearDown();
    }

    // A work recorded in the studio for activity 1, waiting for its upload.
    // The studio keeps an activity work in two files, ".m4r" and ".mp3".
    TrackInfoPtr recordLocal(const QString& id, qint64 actid = 1)
    {
        auto t = std::make_shared<TrackInfo>();
        t->trkRecordID = id;
        t->trkName = QStringLiteral("我的作品") + id;
        t->activityType = 1;
        t->activityState = 1;
        // The activity's id; an upload sends it to the server as objid.
        t->partid = actid;
        t->isActivity = true;
        t->m4rplaytime = QStringLiteral("12.5");
        QDir().mkpath(plat::Paths::documents());
        const QString base = plat::Paths::documents() + QStringLiteral("/") + id;
        t->targetFilePath = base + QStringLiteral(".m4r");
        t->targetMp3FilePath = base + QStringLiteral(".mp3");
        for (const QString& path : {t->targetFilePath, t->targetMp3FilePath}) {
            // The file is closed, and so flushed, at the end of each turn. The size read after the
            // loop relies on that: 96 * 1024 = 98304 bytes.
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(96 * 1024, 'a'));
        }
        t->trkSize = float(QFileInfo(t->targetFilePath).size());
        LocalRecordManager::doAddTrkDIY(t);
        return t;
    }

    // Neither a list nor a delete request is pending and the screen is unlocked. It holds at once
    // when doLoadData had no request to send.
    bool idle() const { return !page->_cmdGetWorksList && !page->_cmdActDelwork && unlocked(); }

    void load()
    {
        page->doLoadData();
        ASSERT_TRUE(waitFor([&] { return idle(); }));
    }

    QStringList rowNames() const
    {
        QStringList names;
        // Menu rows sit in the same list as the works, so they are skipped to leave only the names
        // of works.
        for (const QVariant& item : page->_listData)
            if (const TrackInfoPtr t = PageBaseAlert::trackOf(item); t && !t->isMenu)
                names << t->trkName;
        return names;
    }

    static void postUpload(const std::shared_ptr<CRBTUpload>& op)
    {
        // The operation is wrapped as the base pointer type because a QVariant keeps the exact
        // type it is given; the derived pointer would be stored as another type.
        CRBTManager::instance()->zetTriggerEvent_userInfo(
            CRBTManager::kOperUpload, {{CRBTManager::kCRBTKeyOperation, QVariant::fromValue(CRBTOperationPtr(op))}});
        QCoreApplication::processEvents();
    }

    ActivityCaseListController* page = nullptr;
};

TEST_F(ActivityWorks, TheServersWorksComeFirstThenTheLocalOnes)
{
    setVerified(true, kMobile);
    // Recorded as b, then a, and expected as a, then b: the newest local work is listed first.
    recordLocal(QStringLiteral("b"));
    recordLocal(QStringLiteral("a"));
    load();
    const QStringList lists = requestsFor(QStringLiteral("act_getworkslist"));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_TRUE(hasArgs(lists.last(), {"order=-1", "search_relation=1", "search_phone=" + kMobile, "search_status=1",
                                      "start=0", "records=-1"}))
        << lists.last().toStdString();
    EXPECT_FALSE(lists.last().contains("search_actid") || lists.last().contains("search_name"));
    EXPECT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品a", "我的作品b"}));
    // Row 0 is the server's work, so row 1 is the first local one, and its state marks it as such.
    EXPECT_EQ(page->trackAt(1)->state, ActivityCaseListController::kLocalState);
    EXPECT_TRUE(page->viewNoData->isHidden());
    QCoreApplication::processEvents();
    test::renderToPng(window.get(), QStringLiteral("activity-my-works"));

    // Back again with nothing changed: no request, a new studio work listed.
    recordLocal(QStringLiteral("c"));
    page->doLoadData();
    EXPECT_EQ(requestsFor(QStringLiteral("act_getworkslist")).size(), 1);
    EXPECT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品c", "我的作品a", "我的作品b"}));

    // After an upload from the studio the next visit asks again.
    Global::setFlagWithUploadChanged(true);
    load();
    EXPECT_EQ(requestsFor(QStringLiteral("act_getworkslist")).size(), 2);
    // The load clears the flag; otherwise each later visit would ask again.
    EXPECT_FALSE(Global::flagWithUploadChanged());
}

TEST_F(ActivityWorks, WithoutServerWorksTheLocalOnesShowAndEveryVisitAsksAgain)
{
    setVerified(true, QStringLiteral("13700000009"));
    recordLocal(QStringLiteral("a"));
    load();
    EXPECT_EQ(rowNames(), QStringList{"我的作品a"});
    // Nothing has changed, yet a second request is expected: a list without server works does not
    // count as loaded. The local work must still appear only once.
    load();
    EXPECT_EQ(requestsFor(QStringLiteral("act_getworkslist")).size(), 2);
    EXPECT_EQ(rowNames(), QStringList{"我的作品a"});
}

TEST_F(ActivityWorks, AnUnverifiedUserSeesNoWorksAtAll)
{
    // The fixture's user is unverified, and that hides even works that lie on the device.
    recordLocal(QStringLiteral("a"));
    load();
    EXPECT_TRUE(page->_listData.isEmpty());
    EXPECT_FALSE(page->viewNoData->isHidden());
    EXPECT_TRUE(requestsFor(QStringLiteral("act_getworkslist")).isEmpty());
    page->tugRefreshTableHeaderDidTriggerRefresh(page->refreshHeader());
    EXPECT_TRUE(page->_listData.isEmpty());
    EXPECT_TRUE(requestsFor(QStringLiteral("act_getworkslist")).isEmpty());
}

TEST_F(ActivityWorks, DeletingALocalWorkRemovesItsFilesWithoutARequest)
{
    setVerified(true, kMobile);
    const TrackInfoPtr local = recordLocal(QStringLiteral("a"));
    load();
    // The list holds this same shared record, so the row is found by the pointer and not by name.
    const int row = int(page->_listData.indexOf(QVariant::fromValue(local)));
    ASSERT_GE(row, 0);
    page->tableView_commitEditingStyle_forRowAtIndexPath(page->baseTableView, plat::TableViewDataSource::EditingStyle::Delete,
                                                         {0, row});
    EXPECT_EQ(rowNames(), QStringList{"参赛作品1"});
    EXPECT_TRUE(LocalRecordManager::getDIYActivityList().isEmpty());
    // The test still holds the record, so its path can be read after the manager has dropped it.
    EXPECT_FALSE(QFile::exists(local->targetFilePath));
    EXPECT_TRUE(requestsFor(QStringLiteral("act_delwork")).isEmpty());
}

TEST_F(ActivityWorks, DeletingAServerWorkSendsItsId)
{
    setVerified(true, kMobile);
    load();
    ASSERT_EQ(rowNames(), QStringList{"参赛作品1"});
    // Taken before the delete, since the row may be gone once the request has ended.
    const qint64 workid = page->trackAt(0)->cid;
    page->tableView_commitEditingStyle_forRowAtIndexPath(page->baseTableView, plat::TableViewDataSource::EditingStyle::Delete,
                                                         {0, 0});
    EXPECT_EQ(toastText(), QStringLiteral("处理中..."));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    ASSERT_EQ(requestsFor(QStringLiteral("act_delwork")).size(), 1);
    EXPECT_TRUE(hasArgs(requestsFor(QStringLiteral("act_delwork")).first(), {"workid=" + QString::number(workid)}));
}

TEST_F(ActivityWorks, AnUploadRemovesTheWorkThatWasUploadedNotTheOneSelectedNow)
{
    UploadHooks hooks;
    CrbtHooks::setInstance(&hooks);
    setVerified(true, kMobile);
    const TrackInfoPtr first = recordLocal(QStringLiteral("a"));
    const TrackInfoPtr second = recordLocal(QStringLiteral("b"));
    load();
    page->viewDidAppear(false);

    // The selection is set directly, so the test decides which work is selected when each event
    // arrives.
    page->_curSelTrk = first;
    page->onSelUploadWork();
    ASSERT_EQ(hooks.uploaded, QList<TrackInfoPtr>{first});

    // The selection moves while the upload runs; then the upload succeeds.
    page->_curSelTrk = second;
    postUpload(std::make_shared<EndedUpload>(first, CRBTOperation::StateRunning));
    // An event for a running upload must not remove anything; both works are still there.
    EXPECT_EQ(LocalRecordManager::getDIYActivityList().size(), 2);
    postUpload(std::make_shared<EndedUpload>(first, CRBTOperation::StateSucceeded));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    const QList<TrackInfoPtr> left = LocalRecordManager::getDIYActivityList();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first()->trkRecordID, QStringLiteral("b"));
    // One request from load() and one that the successful upload caused.
    EXPECT_EQ(requestsFor(QStringLiteral("act_getworkslist")).size(), 2);
    EXPECT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品b"}));
}

TEST_F(ActivityWorks, AFailedUploadTellsWhy)
{
    setVerified(true, kMobile);
    const TrackInfoPtr local = recordLocal(QStringLiteral("a"));
    load();
    page->viewDidAppear(false);
    // An empty message from the server is replaced by a general text; any other is shown as it
    // came.
    const struct { const char* msg; const char* shown; } cases[] = {
        {"活动不存在或已结束", "活动不存在或已结束"}, {"", "上传失败，请稍后再试"},
    };
    for (const auto& c : cases) {
        postUpload(std::make_shared<EndedUpload>(local, CRBTOperation::StateFailed, QString::fromUtf8(c.msg)));
        ASSERT_FALSE(VJDialog::dialogStack().isEmpty()) << c.shown;
        bool found = false;
        for (plat::Label* label : VJDialog::dialogStack().last()->findChildren<plat::Label*>())
            found = found || label->text() == QString::fromUtf8(c.shown);
        EXPECT_TRUE(found) << c.shown;
        // Without this the next turn would find the old dialog on the stack and could pass without
        // a new one.
        VJDialog::dialogStack().last()->dismissAnimated(false);
    }
    // A failed upload leaves the work on the device for another try.
    EXPECT_EQ(LocalRecordManager::getDIYActivityList().size(), 1);
}

// The strip under a waiting work acts for that work alone: it closes when
// another row is played and when the page forgets its selection, so that
// its upload never reaches another work or none.
TEST_F(ActivityWorks, TheStripGoesWithTheWorkItBelongsTo)
{
    UploadHooks hooks;
    CrbtHooks::setInstance(&hooks);
    setVerified(true, kMobile);
    const TrackInfoPtr running = recordLocal(QStringLiteral("a"));
    const TrackInfoPtr ended = recordLocal(QStringLiteral("b"), 2);
    // Set after recording, which works because the manager and the list share this record.
    ended->activityState = 2;
    load();
    // Looked up anew at each use, because an open strip is a row of its own and shifts the rows
    // below it.
    const auto rowOf = [&](const TrackInfoPtr& work) { return int(page->_listData.indexOf(QVariant::fromValue(work))); };
    const auto menuRows = [&] {
        int menus = 0;
        for (const QVariant& item : page->_listData)
            menus += PageBaseAlert::trackOf(item)->isMenu;
        return menus;
    };

    // A work of an ended activity only plays: the other work's strip closes.
    tapRow(page->baseTableView, rowOf(running));
    // The strip is the row right below its work: the list is server work, b, a, so a is row 2 and
    // its strip row 3.
    ASSERT_EQ(page->_lastRowIdx, rowOf(running) + 1);
    tapRow(page->baseTableView, rowOf(ended));
    EXPECT_EQ(page->_curSelTrk, ended);
    // 0 stands for no open strip. It cannot be a strip's row, since a strip has its work above it.
    EXPECT_EQ(page->_lastRowIdx, 0);
    EXPECT_EQ(menuRows(), 0);

    // Shown again by the hub with nothing changed: the list stays, the
    // selection is forgotten and its strip goes with it.
    tapRow(page->baseTableView, rowOf(running));
    ASSERT_EQ(page->_lastRowIdx, rowOf(running) + 1);
    page->doLoadData();
    EXPECT_EQ(requestsFor(QStringLiteral("act_getworkslist")).size(), 1);
    EXPECT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品b", "我的作品a"}));
    EXPECT_EQ(page->_lastRowIdx, 0);
    EXPECT_EQ(menuRows(), 0);
    // With the selection forgotten there is nothing to upload, so even a direct call must not
    // reach the hooks.
    page->onSelUploadWork();
    EXPECT_TRUE(hooks.uploaded.isEmpty());
}

// The progress dialog, remembering each value its bar was given; the first
// one from half-way on is drawn into a picture.
class WatchedDialog : public UploadAlertHook
{
public:
    void show(const QString& title, int tag, std::function<void()> cancel) override
    {
        titles << title;
        UploadAlertHook::show(title, tag, std::move(cancel));
    }
    void setProgress(double value) override
    {
        // The bar is updated first, so that the picture drawn below shows the new value.
        UploadAlertHook::setProgress(value);
        values << value;
        if (value >= 0.5 && value < 1 && window) {
            test::renderToPng(window, QStringLiteral("activity-my-works-upload"));
            // Clearing the pointer limits the drawing to one picture. Tests that never set it get
            // none.
            window = nullptr;
        }
    }
    QStringList titles;
    QList<double> values;
    QWidget* window = nullptr;
};

// Uploads through the ring-back tone service to ringserver, as the user
// logged in there.
class ActivityUpload : public ActivityWorks
{
protected:
    void SetUp() override
    {
        ActivityWorks::SetUp();
        // Puts the real service behind the page, unlike the recording hooks of the tests above.
        CRBTServiceHooks::install();
        UploadProgressHook::setInstance(&dialog);
        // The base fixture left a made-up user marked as logged in. Both are cleared so that
        // doLogin fetches the server's own user, whose uid the wait below looks for.
        Global::setLogined(false);
        Global::setUserInfo(nullptr);
        UserManager::instance()->doLogin(nullptr);
        ASSERT_TRUE(waitFor([] { return Global::isLogined() && Global::getUserInfo() && !Global::getUserInfo()->uid().isEmpty(); }));
        // Changes only the local user, and must follow the login, which would replace it. The
        // server keeps its own idea of the number.
        Global::getUserInfo()->setIstruemobile(1);
        Global::getUserInfo()->setMobile(kMobile);
    }
    void TearDown() override
    {
        // The dialog is a member and dies with the fixture, so the hook lets go of it first.
        UploadProgressHook::setInstance(nullptr);
        ActivityWorks::TearDown();
    }

    // Opens the work's menu row with a tap on its row and taps its upload button.
    void tapUpload(const TrackInfoPtr& work)
    {
        tapRow(page->baseTableView, int(page->_listData.indexOf(QVariant::fromValue(work))));
        // The tap both selects the work and opens its menu row; the button acts on that selection.
        ASSERT_EQ(page->_curSelTrk, work);
        ASSERT_NE(page->cellMenu(), nullptr);
        ASSERT_EQ(page->cellMenu()->pickedRow(), page->cellMenu()->viewWork);
        test::tapCenter(page->cellMenu()->btnWorkUpload);
    }

    // The server's log lines (arguments, result) for a command or path in this test.
    QList<QPair<QString, QString>> served(const QString& target) const
    {
        QList<QPair<QString, QString>> out;
        // The log covers the server's whole life, so lines from before this test are skipped.
        for (const QString& line : server->requestLog().mid(logBase)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // A line needs at least five tab-separated fields: the third is the target, the fourth
            // the arguments and the fifth the result. The arguments are percent-decoded so that
            // Chinese titles can be compared.
            if (fields.size() > 4 && fields.at(2) == target)
                out << qMakePair(QUrl::fromPercentEncoding(fields.at(3).toUtf8()), fields.at(4));
        }
        return out;
    }

    static bool filesThere(const TrackInfoPtr& work)
    {
        return QFile::exists(work->targetFilePath) && QFile::exists(work->targetMp3FilePath);
    }

    WatchedDialog dialog;
};

TEST_F(ActivityUpload, TheUploadShowsItsProgressThenRemovesExactlyTheUploadedWork)
{
    const TrackInfoPtr first = recordLocal(QStringLiteral("a"));
    const TrackInfoPtr second = recordLocal(QStringLiteral("b"));
    load();
    ASSERT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品b", "我的作品a"}));
    dialog.window = window.get();

    // Stops the clock so that the delayed success event waits for advance(). That opens a gap in
    // which the test can change the selection.
    plat::Clock::setManual(true);
    tapUpload(first);
    EXPECT_EQ(dialog.titles, QStringList{"正在上传DIY铃声"});
    ASSERT_NE(dialog.dialog(), nullptr);
    EXPECT_TRUE(VJDialog::dialogStack().contains(dialog.dialog()));
    // The dialog closes once the work is filed; the page hears of it a moment
    // later, and in between the user picks the other work.
    ASSERT_TRUE(test::waitUntil([&] { return !served(QStringLiteral("upload_userring")).isEmpty() && !dialog.dialog(); }, 20000));
    // The server has the work, but the page has not heard of it, so both local records remain.
    EXPECT_EQ(LocalRecordManager::getDIYActivityList().size(), 2);
    tapRow(page->baseTableView, int(page->_listData.indexOf(QVariant::fromValue(second))));
    ASSERT_EQ(page->_curSelTrk, second);
    // Releases the success event while the second work is selected; the page must still remove the
    // first.
    plat::Clock::advance(CRBTUpload::kSuccessEventDelayMs);

    ASSERT_TRUE(waitFor([&] { return LocalRecordManager::getDIYActivityList().size() == 1 && idle()
                                     && requestsFor(QStringLiteral("act_getworkslist")).size() == 2; }));
    // Both files went up, then the work was filed under its activity.
    const auto files = served(QStringLiteral("/upload"));
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(hasArgs(files.at(0).first, {"filename=a.m4r", "size=98304"})) << files.at(0).first.toStdString();
    EXPECT_TRUE(hasArgs(files.at(1).first, {"filename=a.mp3", "size=98304"})) << files.at(1).first.toStdString();
    const auto filed = served(QStringLiteral("upload_userring"));
    ASSERT_EQ(filed.size(), 1);
    EXPECT_TRUE(hasArgs(filed.first().first, {"usetype=2", "objid=1", "title=我的作品a"})) << filed.first().first.toStdString();
    EXPECT_EQ(filed.first().second, QStringLiteral("code=1"));

    // The bar only grew, half of it for each file, and was full at the end.
    ASSERT_GE(dialog.values.size(), 3);
    // Equal neighbours are allowed, a step back is not. The first value is at most 0.5 because it
    // belongs to the first of the two files.
    EXPECT_TRUE(std::is_sorted(dialog.values.begin(), dialog.values.end()));
    EXPECT_GT(dialog.values.first(), 0.0);
    EXPECT_LE(dialog.values.first(), 0.5);
    EXPECT_EQ(dialog.values.last(), 1.0);
    EXPECT_EQ(dialog.dialog(), nullptr);
    EXPECT_TRUE(waitFor([] { return VJDialog::dialogStack().isEmpty(); }));

    // The uploaded work left the device; the one selected now stayed.
    const QList<TrackInfoPtr> left = LocalRecordManager::getDIYActivityList();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first()->trkRecordID, QStringLiteral("b"));
    EXPECT_FALSE(QFile::exists(first->targetFilePath) || QFile::exists(first->targetMp3FilePath));
    EXPECT_TRUE(filesThere(second));
    EXPECT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品b"}));
}

// Keeps the answer of one request.
class Answer : public CMDDelegate
{
public:
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& reply, const QString&) override
    {
        data = reply;
        done = true;
        // The delegate disposes of the request. It is deleted later and not at once because the
        // request is still in use while it delivers this reply.
        request->deleteLater();
    }
    QVariant data;
    bool done = false;
};

TEST_F(ActivityUpload, AnUploadedWorkIsListedAsTheServersAndDeletingItThereEmptiesTheList)
{
    // The server knows the user by a number no demo work has.
    const QString own = QStringLiteral("13700000001");
    Answer profile;
    // Tells the server the number too. Changing only the local user would leave the uploaded work
    // under another number than the one the list asks for.
    CMDs::CMD_set_userinfo_istruemobile_nickname_email_mobile_headtype_headpic_picformat_isCache_hasCache(
        &profile, 1, QStringLiteral("铃友"), QString(), own, 0, QString(), QString(), false, false);
    ASSERT_TRUE(waitFor([&] { return profile.done; }));
    ASSERT_EQ(profile.data.toMap().value("code").toInt(), 1);
    Global::getUserInfo()->setMobile(own);

    const TrackInfoPtr work = recordLocal(QStringLiteral("a"));
    load();
    // No server work has this number, so only the local one is listed.
    ASSERT_EQ(rowNames(), QStringList{"我的作品a"});
    tapUpload(work);
    ASSERT_TRUE(waitFor([&] { return LocalRecordManager::getDIYActivityList().isEmpty() && idle()
                                     && requestsFor(QStringLiteral("act_getworkslist")).size() == 2; }));
    // Now the server's, under review.
    ASSERT_EQ(rowNames(), QStringList{"我的作品a"});
    const TrackInfoPtr filed = page->trackAt(0);
    // The name is the same before and after the upload, so only the state shows that the row is
    // now the server's.
    EXPECT_NE(filed->state, ActivityCaseListController::kLocalState);
    EXPECT_EQ(filed->partid, 1);

    page->tableView_commitEditingStyle_forRowAtIndexPath(page->baseTableView, plat::TableViewDataSource::EditingStyle::Delete,
                                                         {0, 0});
    // The third list request: the first load, the reload after the upload and the one after the
    // delete.
    ASSERT_TRUE(waitFor([&] { return idle() && requestsFor(QStringLiteral("act_getworkslist")).size() == 3; }));
    EXPECT_TRUE(hasArgs(requestsFor(QStringLiteral("act_delwork")).last(), {"workid=" + QString::number(filed->cid)}));
    EXPECT_EQ(served(QStringLiteral("act_delwork")).last().second, QStringLiteral("code=1"));
    EXPECT_TRUE(page->_listData.isEmpty());
    EXPECT_FALSE(page->viewNoData->isHidden());
    // The detail page reloads its works next time.
    EXPECT_TRUE(Global::flagWithCRBTSetChanged());
}

TEST_F(ActivityUpload, CancelInTheDialogStopsTheUploadAndKeepsTheWork)
{
    const TrackInfoPtr work = recordLocal(QStringLiteral("a"));
    load();
    tapUpload(work);
    ASSERT_NE(dialog.dialog(), nullptr);
    test::tapCenter(dialog.dialog()->btnCancel);
    // The hook forgets its dialog at once, while the dialog may take a moment to leave the stack,
    // hence the wait below.
    EXPECT_EQ(dialog.dialog(), nullptr);
    EXPECT_TRUE(waitFor([] { return VJDialog::dialogStack().isEmpty(); }));
    // The work is back to 0 and not left as uploading.
    EXPECT_EQ(work->uploadState, 0);

    // A later list request finds nothing filed and the work still waiting.
    page->tugRefreshTableHeaderDidTriggerRefresh(page->refreshHeader());
    ASSERT_TRUE(waitFor([&] { return idle() && requestsFor(QStringLiteral("act_getworkslist")).size() == 2; }));
    EXPECT_TRUE(served(QStringLiteral("upload_userring")).isEmpty());
    EXPECT_EQ(LocalRecordManager::getDIYActivityList(), QList<TrackInfoPtr>{work});
    EXPECT_TRUE(filesThere(work));
    EXPECT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品a"}));
}

TEST_F(ActivityUpload, AWorkTheServerRefusesStaysOnTheDeviceAndTheUserIsTold)
{
    // The activity ended while the work waited on the device.
    const TrackInfoPtr late = recordLocal(QStringLiteral("late"), 2);
    load();
    tapUpload(late);
    // Three things must have happened: the server answered, the progress dialog closed and another
    // dialog opened. Otherwise the text could be looked for in the progress dialog.
    ASSERT_TRUE(waitFor([&] { return !served(QStringLiteral("upload_userring")).isEmpty() && !dialog.dialog()
                                     && !VJDialog::dialogStack().isEmpty(); }));
    bool told = false;
    for (plat::Label* label : VJDialog::dialogStack().last()->findChildren<plat::Label*>())
        told = told || label->text() == QStringLiteral("活动不存在或已结束");
    EXPECT_TRUE(told);
    const QList<TrackInfoPtr> left = LocalRecordManager::getDIYActivityList();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first(), late);
    EXPECT_TRUE(filesThere(late));
    // Still only the first load's request: a refused upload does not reload the list.
    EXPECT_EQ(requestsFor(QStringLiteral("act_getworkslist")).size(), 1);
    EXPECT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品late"}));
}

} // namespace
