/*
 * Drives the page listing a user's activity works, which merges works fetched from the server with
 * recordings kept on the device. Each test records works into the local store, runs the page's
 * load until no command is pending, and then compares the rows with the requests that were sent.
 * Uploads are split in two: the hooks catch what the page hands over, and an outcome is posted
 * back as a manager event holding an operation already in its end state. The store, the flags and
 * the hooks are process-wide, so set-up and tear-down reset them.
 */
#include "ActivityCaseListController.h"
#include "ActivityFixture.h"
#include "CRBTManager.h"
#include "CRBTUpload.h"
#include "CrbtHooks.h"
#include "Paths.h"

#include <QDir>
#include <QFile>

namespace {

// An upload that has ended as the test says.
class EndedUpload : public CRBTUpload
{
public:
    // State and message are fixed in the constructor, so the operation can be posted as an event
    // without being started.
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
    // Nothing follows from the call by itself: a test that needs an outcome posts it with
    // postUpload.
    void doUpload(const TrackInfoPtr& track) override { uploaded << track; }
    QList<TrackInfoPtr> uploaded;
};

class ActivityWorks : public ActivityFixture
{
protected:
    // The author of the first demo work.
    static inline const QString kMobile = QStringLiteral("13800131000");

    // The flags and the local store are cleared before the page exists, because they are static
    // and would carry over from a test run earlier in the same process.
    void SetUp() override
    {
        ActivityFixture::SetUp();
        LocalRecordManager::resetForTesting();
        Global::setSetupCategory(3);
        ActivityCaseListController::setReloadFlag(false);
        Global::setFlagWithUploadChanged(false);
        page = new ActivityCaseListController;
        stack->doPushViewController_animated(page, false);
    }
    void TearDown() override
    {
        // The upload test installs a pointer to a local object, which is gone once the test body
        // ends, so the pointer is dropped before the base class tears down the rest.
        CrbtHooks::setInstance(nullptr);
        ActivityFixture::TearDown();
    }

    // A work recorded in the studio for activity 1, waiting for its upload.
    TrackInfoPtr recordLocal(const QString& id)
    {
        auto t = std::make_shared<TrackInfo>();
        t->trkRecordID = id;
        t->trkName = QStringLiteral("我的作品") + id;
        t->activityType = 1;
        t->activityState = 1;
        t->partid = 1;
        t->isActivity = true;
        // Opening a file for writing creates the file but not its folder, so the folder has to be
        // there first.
        QDir().mkpath(plat::Paths::documents());
        t->targetFilePath = plat::Paths::documents() + QStringLiteral("/") + id + QStringLiteral(".m4r");
        QFile f(t->targetFilePath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Filler bytes, not audio: the tests only look at whether the file exists.
        f.write(QByteArray(512, 'a'));
        LocalRecordManager::doAddTrkDIY(t);
        // The same pointer went to the store, which lets the deletion test find the row by
        // pointer.
        return t;
    }

    // A null command pointer counts as no request running, so this can be true before a request
    // starts as well as after it ends.
    bool idle() const { return !page->_cmdGetWorksList && !page->_cmdActDelwork && unlocked(); }

    void load()
    {
        // A timeout in this helper fails the test but returns only from the helper; the calling
        // test runs on.
        page->doLoadData();
        ASSERT_TRUE(waitFor([&] { return idle(); }));
    }

    // Skips items that hold no track and the menu row, so the result lists works only, in display
    // order.
    QStringList rowNames() const
    {
        QStringList names;
        for (const QVariant& item : page->_listData)
            if (const TrackInfoPtr t = PageBaseAlert::trackOf(item); t && !t->isMenu)
                names << t->trkName;
        return names;
    }

    static void postUpload(const std::shared_ptr<CRBTUpload>& op)
    {
        // QVariant keeps the static type it is given, so the upload is first converted to the
        // general operation pointer.
        CRBTManager::instance()->zetTriggerEvent_userInfo(
            CRBTManager::kOperUpload, {{CRBTManager::kCRBTKeyOperation, QVariant::fromValue(CRBTOperationPtr(op))}});
        // Runs whatever the event queued, so callers can check its effects straight away.
        QCoreApplication::processEvents();
    }

    ActivityCaseListController* page = nullptr;
};

// Local works are listed latest first: b then a gives a, b, and recording c later gives c, a, b,
// which neither name order nor recording order would produce.
TEST_F(ActivityWorks, TheServersWorksComeFirstThenTheLocalOnes)
{
    setVerified(true, kMobile);
    recordLocal(QStringLiteral("b"));
    recordLocal(QStringLiteral("a"));
    load();
    const QStringList lists = sent(QStringLiteral("act_getworkslist"));
    ASSERT_EQ(lists.size(), 1);
    EXPECT_TRUE(hasArgs(lists.last(), {"order=-1", "search_relation=1", "search_phone=" + kMobile, "search_status=1",
                                      "start=0", "records=-1"}))
        << lists.last().toStdString();
    // hasArgs accepts a request that holds more than the listed arguments, so absent ones need a
    // check of their own.
    EXPECT_FALSE(lists.last().contains("search_actid") || lists.last().contains("search_name"));
    EXPECT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品a", "我的作品b"}));
    // Row 0 is the server's work, so row 1 is the first local one. recordLocal leaves state unset;
    // the value is given later.
    EXPECT_EQ(page->trackAt(1)->state, ActivityCaseListController::kLocalState);
    EXPECT_TRUE(page->viewNoData->isHidden());
    QCoreApplication::processEvents();
    test::renderToPng(window.get(), QStringLiteral("activity-my-works"));

    // Back again with nothing changed: no request, a new studio work listed.
    recordLocal(QStringLiteral("c"));
    // Called without waiting: no reply is due, so the rows must be right when the call returns.
    page->doLoadData();
    EXPECT_EQ(sent(QStringLiteral("act_getworkslist")).size(), 1);
    EXPECT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品c", "我的作品a", "我的作品b"}));

    // After an upload from the studio the next visit asks again.
    Global::setFlagWithUploadChanged(true);
    // The raised flag turns the visit into a second request, and the load lowers it again so that
    // one upload costs one reload.
    load();
    EXPECT_EQ(sent(QStringLiteral("act_getworkslist")).size(), 2);
    EXPECT_FALSE(Global::flagWithUploadChanged());
}

TEST_F(ActivityWorks, AnUnverifiedUserSeesNoWorksAtAll)
{
    recordLocal(QStringLiteral("a"));
    load();
    EXPECT_TRUE(page->_listData.isEmpty());
    EXPECT_FALSE(page->viewNoData->isHidden());
    EXPECT_TRUE(sent(QStringLiteral("act_getworkslist")).isEmpty());
    // A pull-down is a second way into loading, so it must hold back the request and the local
    // work too.
    page->tugRefreshTableHeaderDidTriggerRefresh(page->refreshHeader());
    EXPECT_TRUE(page->_listData.isEmpty());
    EXPECT_TRUE(sent(QStringLiteral("act_getworkslist")).isEmpty());
}

TEST_F(ActivityWorks, DeletingALocalWorkRemovesItsFilesWithoutARequest)
{
    setVerified(true, kMobile);
    const TrackInfoPtr local = recordLocal(QStringLiteral("a"));
    load();
    const int row = int(page->_listData.indexOf(QVariant::fromValue(local)));
    // indexOf gives -1 for a work that is not listed, which must not reach the delete call as a
    // row.
    ASSERT_GE(row, 0);
    page->tableView_commitEditingStyle_forRowAtIndexPath(page->baseTableView, plat::TableViewDataSource::EditingStyle::Delete,
                                                         {0, row});
    EXPECT_EQ(rowNames(), QStringList{"参赛作品1"});
    // Checked without waiting, as a local deletion is finished when the call returns.
    EXPECT_TRUE(LocalRecordManager::getDIYActivityList().isEmpty());
    EXPECT_FALSE(QFile::exists(local->targetFilePath));
    EXPECT_TRUE(sent(QStringLiteral("act_delwork")).isEmpty());
}

TEST_F(ActivityWorks, DeletingAServerWorkSendsItsId)
{
    setVerified(true, kMobile);
    load();
    ASSERT_EQ(rowNames(), QStringList{"参赛作品1"});
    // Read before the deletion, while the row is sure to be there.
    const qint64 workid = page->trackAt(0)->cid;
    page->tableView_commitEditingStyle_forRowAtIndexPath(page->baseTableView, plat::TableViewDataSource::EditingStyle::Delete,
                                                         {0, 0});
    // The progress text is checked before the wait, while the command is still under way.
    EXPECT_EQ(toastText(), QStringLiteral("处理中..."));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    ASSERT_EQ(sent(QStringLiteral("act_delwork")).size(), 1);
    EXPECT_TRUE(hasArgs(sent(QStringLiteral("act_delwork")).first(), {"workid=" + QString::number(workid)}));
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

    page->_curSelTrk = first;
    page->onSelUploadWork();
    ASSERT_EQ(hooks.uploaded, QList<TrackInfoPtr>{first});

    // The selection moves while the upload runs; then the upload succeeds.
    page->_curSelTrk = second;
    // A running upload must remove nothing, so both works are still stored.
    postUpload(std::make_shared<EndedUpload>(first, CRBTOperation::StateRunning));
    EXPECT_EQ(LocalRecordManager::getDIYActivityList().size(), 2);
    postUpload(std::make_shared<EndedUpload>(first, CRBTOperation::StateSucceeded));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    const QList<TrackInfoPtr> left = LocalRecordManager::getDIYActivityList();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first()->trkRecordID, QStringLiteral("b"));
    // One request from the first load and one from the reload after the success.
    EXPECT_EQ(sent(QStringLiteral("act_getworkslist")).size(), 2);
    EXPECT_EQ(rowNames(), (QStringList{"参赛作品1", "我的作品b"}));
}

TEST_F(ActivityWorks, AFailedUploadTellsWhy)
{
    setVerified(true, kMobile);
    const TrackInfoPtr local = recordLocal(QStringLiteral("a"));
    load();
    page->viewDidAppear(false);
    // Each case pairs the message of the failed operation with the text the dialog must show.
    const struct { const char* msg; const char* shown; } cases[] = {
        {"活动不存在或已结束", "活动不存在或已结束"}, {"", "上传失败，请稍后再试"},
    };
    for (const auto& c : cases) {
        postUpload(std::make_shared<EndedUpload>(local, CRBTOperation::StateFailed, QString::fromUtf8(c.msg)));
        ASSERT_FALSE(VJDialog::dialogStack().isEmpty()) << c.shown;
        bool found = false;
        // Searches every label in the dialog, so the check does not depend on its layout.
        for (plat::Label* label : VJDialog::dialogStack().last()->findChildren<plat::Label*>())
            found = found || label->text() == QString::fromUtf8(c.shown);
        EXPECT_TRUE(found) << c.shown;
        // Closed so that the next case cannot find this case's dialog.
        VJDialog::dialogStack().last()->dismissAnimated(false);
    }
    // A failed upload leaves the local work in the store.
    EXPECT_EQ(LocalRecordManager::getDIYActivityList().size(), 1);
}

} // namespace
