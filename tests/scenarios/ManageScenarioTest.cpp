#include "tests/support/PageSteps.h"

#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/SetAsActions.h"
#include "contacts/ContactData.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/UserInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTUpload.h"
#include "crbt/pages/ColorRingLocalMgrController.h"
#include "crbt/pages/ColorRingMainMgrController.h"
#include "crbt/pages/ColorRingRemoteMgrController.h"
#include "crbt/pages/CRBTReplaceController.h"
#include "crbt/pages/CustomeProgress.h"
#include "crbt/pages/NotificationViewController.h"
#include "crbt/pages/UCColorRingLocalCell.h"
#include "crbt/pages/UCColorRingRemoteCell.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "navigation/MainViewController.h"
#include "navigation/RootViewController.h"
#include "platform/Paths.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "playback/DownList.h"
#include "playback/PlayUtil.h"
#include "shell/TugRefreshTableHeaderView.h"
#include "shell/VJDialog.h"
#include "tests/support/AppScenario.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/ScenarioFixture.h"
#include "tests/support/TestSupport.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using test::AppScenario;
using test::waitUntil;

namespace {

// Answers to commands the test sends itself, to set up the carrier's side.
class Replies : public CMDDelegate
{
public:
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant&, const QString&) override
    {
        ++count;
        request->deleteLater();
    }
    int count = 0;
};

// Animations that move only when the test says, in frames of 16 ms, so
// that what runs at once with what does not depend on the machine's speed.
class SteppedAnimations : public QAnimationDriver
{
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    qint64 elapsed() const override { return m_ms; }
    // Frames until `done` holds, for at most `ms`. As on a screen, each frame
    // comes after a turn of the event loop: an animation started by an answer
    // joins the frames only once Qt's queued start has run.
    bool runUntil(const std::function<bool()>& done, qint64 ms)
    {
        for (const qint64 end = m_ms + ms;; m_ms += 16) {
            QCoreApplication::processEvents();
            if (done())
                return true;
            if (m_ms >= end)
                return false;
            advance();
        }
    }

private:
    qint64 m_ms = 0;
};

class ManageScenario : public test::ScenarioFixture
{
protected:
    // The whole program, signed in as the server's user with a verified number.
    void start()
    {
        app.setVerifiedUser();
        // A fresh process knows nothing of the carrier's tones.
        CRBTManager::instance()->resetForTesting();
        ASSERT_TRUE(app.launchSignedIn());
        // The launch caches three new tones in the background; their requests
        // share the one toast with the pages' results.
        ASSERT_TRUE(waitUntil(
            [&] {
                return app.audioFetched().size() >= 3
                       && DownList::instance()->batchQueue().isEmpty();
            },
            30000));
        ASSERT_TRUE(app.waitForNoLoading());
    }

    // Tones set at the carrier before the pages look (callers "" is the default).
    void carrierHas(const QList<QPair<qint64, QString>>& settings)
    {
        ASSERT_TRUE(listSettled());
        Replies replies;
        for (const auto& [ringid, caller] : settings)
            CMDs::CMD_set_user_crbt_caller_callername_ringid_idtype_mode_issyn(&replies, caller, QString(),
                                                                               QString::number(ringid), 1, 1, 1);
        ASSERT_TRUE(waitUntil([&] { return replies.count == settings.size(); }, 20000));
        // The program learns of changes made elsewhere with its next fetch.
        CRBTManager::instance()->setColorRingListDirty(true);
    }

    // A recording of the studio, kept as a ring-back tone draft with its file.
    static TrackInfoPtr keepDraft(const QString& recordID, const QString& name)
    {
        auto draft = std::make_shared<TrackInfo>();
        draft->trkName = name;
        draft->trkRecordID = recordID;
        draft->ringType = 3;
        draft->ringm4rsize = QStringLiteral("1536");
        draft->mp3playtime = QStringLiteral("75");
        draft->trkSaveTime = QStringLiteral("2026-12-15 09:30");
        draft->targetFilePath = plat::Paths::documents() + u'/' + recordID + QStringLiteral(".wav");
        QDir().mkpath(plat::Paths::documents());
        QFile file(draft->targetFilePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'a')) != 4096)
            return nullptr;
        LocalRecordManager::doAddCrbtTrkDIY(draft);
        return draft;
    }

    // The settings home's row "个人彩铃库管理" makes this call (that page is
    // not built here).
    ColorRingMainMgrController* openManager()
    {
        app.hub()->gotoColorRingMgrView();
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")));
        auto* page = qobject_cast<ColorRingMainMgrController*>(app.topPage());
        EXPECT_TRUE(page && listSettled());
        return page;
    }

    // The program started; the carrier holds a default tone (1001) and one
    // for each of two callers (1002, 1003); the manager opened on them.
    ColorRingMainMgrController* startOnThreeTones()
    {
        start();
        if (HasFatalFailure())
            return nullptr;
        carrierHas({{1001, QString()}, {1002, QStringLiteral("13800000001")}, {1003, QStringLiteral("13800000002")}});
        return openManager();
    }

    // No ring-back tone operation runs and the toasts have hidden themselves.
    bool listSettled()
    {
        const bool idle = waitUntil(
            [] {
                return !CRBTManager::instance()->registeredOperation(CRBTManager::kOperGetColorRingList)
                    && !CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting)
                    && CRBTManager::instance()->pendingDeletions() == 0;
            },
            20000);
        app.advance(2100);
        return idle && app.waitForNoLoading();
    }

    static int rowOf(PageBaseAlert* list, qint64 trkID)
    {
        for (int i = 0; i < list->_listData.size(); ++i)
            if (const TrackInfoPtr t = list->trackAt(i); t && t->trkID == trkID)
                return i;
        return -1;
    }

    static QList<qint64> idsOf(const QList<TrackInfoPtr>& list)
    {
        QList<qint64> ids;
        for (const TrackInfoPtr& t : list)
            ids << t->trkID;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static QList<qint64> rowIds(PageBaseAlert* list)
    {
        QList<qint64> ids;
        for (int i = 0; i < list->_listData.size(); ++i)
            ids << list->trackAt(i)->trkID;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // A tap on the row's head: it expands with its strip; the cell.
    UCColorRingRemoteCell* tapRow(plat::TableView* table, int row)
    {
        app.tapRow(table, row, 12);
        return dynamic_cast<UCColorRingRemoteCell*>(table->cellForRowAtIndexPath({0, row}));
    }

    // The toast's text while it shows.
    static QString toast()
    {
        plat::View* t = PageBase::loadingToast();
        return t && t->isVisible() && PageBase::loadingLabel() ? PageBase::loadingLabel()->text() : QString();
    }

    // The lock overlay of a finished operation has gone (its removal is posted).
    static bool unlocked()
    {
        return waitUntil([] { return !PageBase::lockOverlay() || !PageBase::lockOverlay()->isVisible(); });
    }

    // The page stack, bottom first, for failure messages.
    std::string stack() const
    {
        QStringList names;
        for (plat::ViewController* page : app.hub()->allControllers())
            names << QLatin1String(page->metaObject()->className());
        return names.join(QStringLiteral(" > ")).toStdString();
    }

    static QString alertText()
    {
        NormAlertView* alert = steps::topAlert();
        return alert ? alert->lblMsg->text() : QString();
    }
};

} // namespace

TEST_F(ManageScenario, ListExpandPreviewSetForContactsAndNotifyTheCallers)
{
    ColorRingMainMgrController* manager = startOnThreeTones();
    ASSERT_NE(manager, nullptr);
    ColorRingRemoteMgrController* online = manager->remoteCtrl;
    ASSERT_EQ(rowIds(online), (QList<qint64>{1001, 1002, 1003}));
    EXPECT_TRUE(online->viewNoData->isHidden());
    // Three of the carrier's ten: 30 %, the second band.
    EXPECT_EQ(manager->labelProgress->text(), QStringLiteral("使用3/10"));
    EXPECT_NEAR(manager->viewLimitProgress->disProView->frame().width(), 15, 0.01);
    EXPECT_EQ(manager->viewLimitProgress->disProView->backgroundColor(), CustomeProgress::colorForKey("155 243 60 1"));
    test::renderToPng(app.window(), QStringLiteral("crbt-manager-online"));

    // A tap expands an active tone and previews it at the server.
    plat::TableView* table = online->baseTableView;
    const int row = rowOf(online, 1003);
    const int before = app.requestLog().size();
    UCColorRingRemoteCell* cell = tapRow(table, row);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(online->selectedRow, row);
    EXPECT_FALSE(cell->viewFunction->isHidden());
    EXPECT_EQ(cell->btnDisplayType->title(), QStringLiteral("联系人彩铃"));
    EXPECT_EQ(cell->labelList->text(), QStringLiteral("13800000002"));
    EXPECT_EQ(online->_curSelTrk->trkID, 1003);
    ASSERT_TRUE(waitUntil([&] {
        const QStringList after = app.requestLog().mid(before);
        return !after.filter(QStringLiteral("/audio/1003.")).isEmpty();
    }, 20000)) << app.requestLog().mid(before).join('\n').toStdString();
    test::renderToPng(app.window(), QStringLiteral("crbt-manager-expanded"));

    // "联系人彩铃" on the strip: a fresh list, then the picker.
    app.tap(cell->btnChangeContact);
    ContactHomeController* picker = contactPicker();
    ASSERT_NE(picker, nullptr);
    const ABContactPtr friendContact = ContactData::contactsArray().value(0);
    ASSERT_TRUE(friendContact);
    steps::tapContact(picker, friendContact);
    // A person takes a moment to choose (the lists' stamps are program times).
    app.advance(1000);
    app.tap(picker->btnDone);
    NormAlertView* confirm = steps::topAlert();
    ASSERT_NE(confirm, nullptr);
    app.tap(confirm->btnDetermine);
    // Requests run in real time: the program clock stands still while they are out.
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 30000)) << alertText().toStdString();
    ASSERT_TRUE(unlocked());
    const QString setLine = app.loggedQueries(QStringLiteral("set_user_crbt")).value(3);
    EXPECT_TRUE(setLine.contains(QStringLiteral("ringid=1003"))) << setLine.toStdString();
    const QString number = ContactData::getAllPhoneNumbersWithContact(friendContact).value(0);
    EXPECT_TRUE(setLine.contains(number)) << setLine.toStdString();

    // The notify page: the SMS goes to the callers, the share as music.
    auto* notify = qobject_cast<NotificationViewController*>(app.topPage());
    ASSERT_TRUE(notify && notify->crbtInfo());
    EXPECT_EQ(notify->lblSetDone->text(), QStringLiteral("彩铃已设置成功！"));
    test::renderToPng(app.window(), QStringLiteral("crbt-notify-page"));
    app.tap(notify->btnSms);
    EXPECT_FALSE(notify->view()->isUserInteractionEnabled());
    app.advance(NotificationViewController::kSmsDelayMs);
    ASSERT_TRUE(waitUntil([&] { return notify->view()->isUserInteractionEnabled() && toast() == QStringLiteral("通知成功"); }))
        << toast().toStdString();
    const QVariantMap sms = AppScenario::outsideRecords(QStringLiteral("sms")).value(0).toMap();
    EXPECT_EQ(sms.value(QStringLiteral("recipients")).toStringList(), notify->crbtInfo()->callerNumbers);
    EXPECT_TRUE(sms.value(QStringLiteral("recipients")).toStringList().contains(number));
    EXPECT_TRUE(sms.value(QStringLiteral("body")).toString().contains(QStringLiteral("《%1》").arg(notify->crbtInfo()->trkName)));

    const int beforeShare = app.requestLog().size();
    app.tap(notify->btnWeixin);
    // A library copy without a preview address: the address first, then the music message.
    ASSERT_TRUE(waitUntil([&] { return !AppScenario::outsideRecords(QStringLiteral("wxSendReq")).isEmpty(); }, 20000));
    EXPECT_FALSE(app.loggedQueries(QStringLiteral("get_fileurllist")).isEmpty());
    const QVariantMap message =
        AppScenario::outsideRecords(QStringLiteral("wxSendReq")).value(0).toMap().value(QStringLiteral("message")).toMap();
    EXPECT_EQ(message.value(QStringLiteral("title")).toString(), notify->crbtInfo()->trkName);
    const QVariantMap media = message.value(QStringLiteral("mediaObject")).toMap();
    EXPECT_EQ(media.value(QStringLiteral("kind")).toString(), QStringLiteral("music"));
    EXPECT_TRUE(media.value(QStringLiteral("musicDataUrl")).toString().contains(QStringLiteral("/audio/1003.")));
    EXPECT_TRUE(notify->btnWeixin->isEnabled());
    // The messaging app sends it and opens the program again with its
    // answer, which the page reports.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("set_user_spread")));
    // The report's own notice waits: "通知成功" is read for its time.
    EXPECT_TRUE(waitUntil([] { return toast() == QStringLiteral("通知成功") && !PageBase::loadingSpinner()->isVisible(); }))
        << toast().toStdString();
    app.advance(2000);
    EXPECT_TRUE(app.waitForNoLoading());
    const QVariantMap back = AppScenario::outsideRecords(QStringLiteral("wechatHandleOpenURL")).value(0).toMap();
    EXPECT_TRUE(back.value(QStringLiteral("handled")).toBool());
    EXPECT_TRUE(app.loggedQueries(QStringLiteral("set_user_spread")).value(0).contains(QStringLiteral("phone=微博")));
    EXPECT_GT(app.requestLog().size(), beforeShare);
}

TEST_F(ManageScenario, ClearingTheCallersKeepsTheTone)
{
    ColorRingMainMgrController* manager = startOnThreeTones();
    ASSERT_NE(manager, nullptr);
    ColorRingRemoteMgrController* online = manager->remoteCtrl;
    plat::TableView* table = online->baseTableView;
    // Clearing the callers of a tone set only for callers keeps the tone.
    const int contactRow = rowOf(online, 1002);
    UCColorRingRemoteCell* contactCell = tapRow(table, contactRow);
    ASSERT_NE(contactCell, nullptr);
    ASSERT_EQ(online->selectedRow, contactRow);
    ASSERT_FALSE(contactCell->viewFunction->isHidden());
    ASSERT_TRUE(contactCell->btnClearAll->isEnabled());
    app.tap(contactCell->btnClearAll);
    ASSERT_TRUE(waitUntil([&] { return !app.loggedQueries(QStringLiteral("del_crbt_setting")).isEmpty(); }, 20000));
    EXPECT_TRUE(app.loggedQueries(QStringLiteral("del_crbt_setting")).value(0).contains(QStringLiteral("caller=-1")));
    // The server's own text.
    EXPECT_TRUE(waitUntil([] { return toast() == QStringLiteral("操作成功"); })) << toast().toStdString();
    ASSERT_TRUE(listSettled());
    EXPECT_EQ(rowIds(online), (QList<qint64>{1001, 1002, 1003}));
    EXPECT_EQ(idsOf(CRBTManager::instance()->colorRingList()), (QList<qint64>{1001, 1002, 1003}));
    const TrackInfoPtr cleared = online->trackAt(rowOf(online, 1002));
    EXPECT_TRUE(cleared->caller.isEmpty());
    table->scrollToRowAtIndexPath({0, rowOf(online, 1002)}, plat::TableView::ScrollPosition::Top, false);
    auto* clearedCell = dynamic_cast<UCColorRingRemoteCell*>(table->cellForRowAtIndexPath({0, rowOf(online, 1002)}));
    ASSERT_NE(clearedCell, nullptr);
    EXPECT_EQ(clearedCell->labelList->text(), QString());
    EXPECT_EQ(clearedCell->btnDisplayType->title(), QString());
    EXPECT_EQ(manager->labelProgress->text(), QStringLiteral("使用3/10"));
}

TEST_F(ManageScenario, DeleteRemovesTheToneAskedAboutEvenWhenTheListReloadsBeforeYes)
{
    ColorRingMainMgrController* manager = startOnThreeTones();
    ASSERT_NE(manager, nullptr);
    ColorRingRemoteMgrController* online = manager->remoteCtrl;
    plat::TableView* table = online->baseTableView;
    const int row = rowOf(online, 1003);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(app.swipeDelete(table, row));
    NormAlertView* ask = steps::topAlert();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->tag(), ColorRingRemoteMgrController::kTagDelete);
    EXPECT_EQ(ask->lblMsg->text(), QStringLiteral("是否确定删除？"));
    ASSERT_EQ(online->toneToDelete()->trkID, 1003);

    // Meanwhile the carrier gains a tone and the list comes again: the rows move.
    carrierHas({{1004, QString()}});
    CRBTManager::instance()->doGetColorRingList(2);
    ASSERT_TRUE(listSettled());
    ASSERT_EQ(rowIds(online), (QList<qint64>{1001, 1002, 1003, 1004}));
    EXPECT_EQ(manager->labelProgress->text(), QStringLiteral("使用4/10"));

    app.tap(ask->btnDetermine);
    ASSERT_TRUE(waitUntil([&] { return !app.loggedQueries(QStringLiteral("del_crbt_setting")).isEmpty(); }, 20000));
    const QString line = app.loggedQueries(QStringLiteral("del_crbt_setting")).value(0);
    EXPECT_TRUE(line.contains(QStringLiteral("ringid=1003")) && line.contains(QStringLiteral("caller=-2")))
        << line.toStdString();
    // A success with the server's text still removes the row.
    EXPECT_TRUE(waitUntil([] { return toast() == QStringLiteral("删除成功"); })) << toast().toStdString();
    ASSERT_TRUE(listSettled());
    EXPECT_EQ(rowIds(online), (QList<qint64>{1001, 1002, 1004}));
    EXPECT_EQ(idsOf(CRBTManager::instance()->colorRingList()), (QList<qint64>{1001, 1002, 1004}));
    EXPECT_EQ(manager->labelProgress->text(), QStringLiteral("使用3/10"));

    // Pending tones and the expanded row offer no delete.
    const int expanded = rowOf(online, 1001);
    tapRow(table, expanded);
    EXPECT_FALSE(online->tableView_canEditRowAtIndexPath(table, {0, expanded}));
    EXPECT_TRUE(online->tableView_canEditRowAtIndexPath(table, {0, rowOf(online, 1002)}));
}

TEST_F(ManageScenario, TheCountFollowsEachDeletionAtOnce)
{
    start();
    carrierHas({{1001, QString()}, {1002, QStringLiteral("13800000001")}});
    ColorRingMainMgrController* manager = openManager();
    ASSERT_NE(manager, nullptr);
    ColorRingRemoteMgrController* online = manager->remoteCtrl;
    EXPECT_EQ(manager->labelProgress->text(), QStringLiteral("使用2/10"));

    // A deletion right after opening, then one after a tap on the tab shown
    // (which hands the ring-back tone events to the tab anew).
    struct Deletion
    {
        qint64 trkID;
        bool tabTapped;
        QString count;
        QString picture;
    };
    for (const Deletion& d : {Deletion{1002, false, QStringLiteral("使用1/10"), QStringLiteral("crbt-manager-after-delete")},
                              Deletion{1001, true, QStringLiteral("使用0/10"), QString()}}) {
        SCOPED_TRACE(d.trkID);
        if (d.tabTapped) {
            app.tap(manager->btnRemoteMgr);
            // The tab fetches the list anew: a person sees it come first.
            ASSERT_TRUE(listSettled());
        }
        ASSERT_TRUE(app.swipeDelete(online->baseTableView, rowOf(online, d.trkID)));
        NormAlertView* ask = steps::topAlert();
        ASSERT_TRUE(ask && ask->tag() == ColorRingRemoteMgrController::kTagDelete);
        ASSERT_TRUE(listSettled());
        const int fetches = app.commandCount(QStringLiteral("get_crbt_list"));
        app.tap(ask->btnDetermine);
        ASSERT_TRUE(waitUntil([&] { return toast().endsWith(QStringLiteral("删除成功")); }, 20000)) << toast().toStdString();
        ASSERT_TRUE(waitUntil([&] { return rowOf(online, d.trkID) < 0; }));
        ASSERT_TRUE(listSettled());
        EXPECT_EQ(manager->labelProgress->text(), d.count);
        // Without a fetch of the list since the deletion.
        EXPECT_EQ(app.commandCount(QStringLiteral("get_crbt_list")), fetches);
        if (!d.picture.isEmpty())
            test::renderToPng(app.window(), d.picture);
    }
    EXPECT_FALSE(online->viewNoData->isHidden());
}

TEST_F(ManageScenario, APullFetchesTheListAndTheHeaderClosesWhenItArrives)
{
    ColorRingMainMgrController* manager = startOnThreeTones();
    ASSERT_NE(manager, nullptr);
    ColorRingRemoteMgrController* online = manager->remoteCtrl;
    plat::TableView* table = online->baseTableView;
    TugRefreshTableHeaderView* header = online->refreshHeader();
    ASSERT_NE(header, nullptr);
    const int fetches = app.commandCount(QStringLiteral("get_crbt_list"));

    // The list springs back to its header as a phone's does, frame by frame;
    // the local server answers well within that spring.
    plat::Animation::setInstant(false);
    SteppedAnimations frames;
    for (int pull = 1; pull <= 2; ++pull) {
        SCOPED_TRACE(pull);
        app.drag(table, QPointF(160, 40), QPointF(160, 340), 300, 15);
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("get_crbt_list"), fetches + pull));
        ASSERT_TRUE(waitUntil([&] { return !online->_reloading_h; }, 20000));
        // The header's closing and the spring back, frame by frame.
        EXPECT_TRUE(frames.runUntil([&] { return !plat::Animation::isAnyRunning(table); }, 600));
        EXPECT_EQ(header->state(), TugRefreshTableHeaderView::Normal);
        EXPECT_EQ(table->contentInset().top(), 0);
        EXPECT_EQ(table->contentOffset().y(), 0) << "the header stays open";
        EXPECT_TRUE(table->isUserInteractionEnabled());
    }
    plat::Animation::setInstant(true);
    EXPECT_EQ(rowIds(online), (QList<qint64>{1001, 1002, 1003}));
    EXPECT_EQ(manager->labelProgress->text(), QStringLiteral("使用3/10"));
    test::renderToPng(app.window(), QStringLiteral("crbt-manager-after-refresh"));
}

TEST_F(ManageScenario, AFullLibraryOffersTheReplacePageAndTheChosenToneMakesRoom)
{
    start();
    QList<QPair<qint64, QString>> ten;
    for (int i = 0; i < 10; ++i)
        ten << qMakePair(qint64(1010 + i), QString());
    carrierHas(ten);
    ColorRingMainMgrController* manager = openManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->labelProgress->text(), QStringLiteral("使用10/10"));
    EXPECT_EQ(manager->viewLimitProgress->disProView->backgroundColor(), CustomeProgress::colorForKey("255 48 0 1"));
    EXPECT_NEAR(manager->viewLimitProgress->disProView->frame().width(), 50, 0.01);
    test::renderToPng(app.window(), QStringLiteral("crbt-manager-full"));

    // A catalogue tone as the default: the library has no room.
    auto fresh = std::make_shared<TrackInfo>();
    fresh->trkID = 1030;
    fresh->trkName = QStringLiteral("新的彩铃");
    fresh->sourcetype = 2;
    fresh->type = 3;
    SPProc::SP()->setCRBT(fresh);
    NormAlertView* full = steps::topAlert();
    if (full && full->tag() == CRBTManager::kTagPersonalFull)
        app.tap(full->btnDetermine);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CRBTReplaceController"))) << alertText().toStdString();
    ASSERT_TRUE(unlocked());
    auto* replace = qobject_cast<CRBTReplaceController*>(app.topPage());
    EXPECT_EQ(replace->labelDesc->text(), CRBTReplaceController::explanation(0, 10));
    EXPECT_EQ(replace->_listData.size(), 10);
    test::renderToPng(app.window(), QStringLiteral("crbt-replace-full"));

    const int row = rowOf(replace, 1015);
    UCColorRingRemoteCell* cell = tapRow(replace->baseTableView, row);
    ASSERT_NE(cell, nullptr);
    ASSERT_FALSE(cell->viewFuncFriend->isHidden());
    app.tap(cell->btnConfirmChange);
    NormAlertView* confirm = steps::topAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->tag(), CRBTReplaceController::kTagConfirm);
    EXPECT_EQ(confirm->lblMsg->text(), QStringLiteral("确认替换该条彩铃？"));
    app.tap(confirm->btnDetermine);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 30000)) << alertText().toStdString();
    ASSERT_TRUE(unlocked());
    const QStringList del = app.loggedQueries(QStringLiteral("del_crbt_setting"));
    ASSERT_EQ(del.size(), 1);
    EXPECT_TRUE(del.value(0).contains(QStringLiteral("ringid=1015")) && del.value(0).contains(QStringLiteral("caller=-2")));
    EXPECT_TRUE(app.loggedQueries(QStringLiteral("set_user_crbt")).last().contains(QStringLiteral("ringid=1030")));

    // Back through the setting's origin: the management page, the new tone in place of the chosen one.
    app.tap(qobject_cast<NotificationViewController*>(app.topPage())->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController"))) << stack();
    ASSERT_TRUE(listSettled());
    const QList<qint64> ids = rowIds(manager->remoteCtrl);
    EXPECT_TRUE(ids.contains(1030));
    EXPECT_FALSE(ids.contains(1015));
    EXPECT_EQ(ids.size(), 10);
    EXPECT_EQ(idsOf(CRBTManager::instance()->colorRingList()), ids);
    EXPECT_EQ(manager->labelProgress->text(), QStringLiteral("使用10/10"));
}

TEST_F(ManageScenario, BackAfterAFullLibraryReplacementFromTheHomeListReturnsHome)
{
    start();
    QList<QPair<qint64, QString>> ten;
    for (int i = 0; i < 10; ++i)
        ten << qMakePair(qint64(1010 + i), QString());
    carrierHas(ten);

    // The home list's first tone that the carrier does not hold yet, as the default.
    selectSegment(RingBack);
    LibHomeController* library = app.home()->libraryHome();
    ASSERT_TRUE(waitUntil([&] { return firstToneRow(library) >= 0 && !library->_cmdGetTop; }, 20000));
    ASSERT_TRUE(app.waitForNoLoading());
    int row = -1;
    for (int i = 0; i < library->_listData.size() && row < 0; ++i)
        if (const TrackInfoPtr t = library->trackAt(i); t && !t->isMenu && t->type != 1 && (t->trkID < 1010 || t->trkID > 1019))
            row = i;
    ASSERT_GE(row, 0);
    const TrackInfoPtr fresh = pressMenu(library, row, QStringLiteral("设为默认彩铃"));
    ASSERT_TRUE(fresh);
    NormAlertView* ask = steps::topAlert();
    ASSERT_TRUE(ask && ask->tag() == SetAsActions::kTagDefault);
    app.tap(ask->btnDetermine);
    auto replaceShown = [&] { return qobject_cast<CRBTReplaceController*>(app.topPage()) != nullptr; };
    ASSERT_TRUE(waitUntil([&] {
        const NormAlertView* full = steps::topAlert();
        return replaceShown() || (full && full->tag() == CRBTManager::kTagPersonalFull);
    }, 20000)) << alertText().toStdString();
    if (NormAlertView* full = steps::topAlert())
        app.tap(full->btnDetermine);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CRBTReplaceController"))) << alertText().toStdString();
    ASSERT_TRUE(unlocked());
    QPointer<CRBTReplaceController> replace = qobject_cast<CRBTReplaceController*>(app.topPage());
    ASSERT_GE(rowOf(replace, 1015), 0);

    UCColorRingRemoteCell* cell = tapRow(replace->baseTableView, rowOf(replace, 1015));
    ASSERT_NE(cell, nullptr);
    app.tap(cell->btnConfirmChange);
    NormAlertView* confirm = steps::topAlert();
    ASSERT_TRUE(confirm && confirm->tag() == CRBTReplaceController::kTagConfirm);
    app.tap(confirm->btnDetermine);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 30000)) << alertText().toStdString();
    ASSERT_TRUE(unlocked());
    EXPECT_TRUE(app.loggedQueries(QStringLiteral("set_user_crbt")).last().contains(QStringLiteral("ringid=%1").arg(fresh->trkID)));

    // Back: the home page, where the setting began; no replace page on the
    // way, nor one that still offers the tone just given up.
    app.tap(qobject_cast<NotificationViewController*>(app.topPage())->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController"))) << stack();
    ASSERT_TRUE(listSettled());
    for (plat::ViewController* page : app.hub()->allControllers())
        EXPECT_EQ(qobject_cast<CRBTReplaceController*>(page), nullptr) << stack();
    ASSERT_TRUE(replace);
    EXPECT_LT(rowOf(replace, 1015), 0);
    EXPECT_EQ(app.loggedQueries(QStringLiteral("del_crbt_setting")).size(), 1);
    test::renderToPng(app.window(), QStringLiteral("crbt-replace-back-home"));
}

TEST_F(ManageScenario, ADraftIsUploadedThenSetPendingThenActive)
{
    app.setServerArgs({QStringLiteral("--test-control")});
    start();
    const TrackInfoPtr other = keepDraft(QStringLiteral("crbt-draft-2"), QStringLiteral("另一个草稿"));
    const TrackInfoPtr draft = keepDraft(QStringLiteral("crbt-draft-1"), QStringLiteral("我的草稿"));
    ASSERT_TRUE(draft && other);

    ASSERT_TRUE(listSettled());
    ColorRingMainMgrController* manager = openManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->remoteCtrl->viewNoData->isHidden())
        << "no tones at the carrier yet: " << manager->remoteCtrl->_listData.size();
    test::renderToPng(app.window(), QStringLiteral("crbt-manager-online-empty"));
    app.tap(manager->btnLocalMgr);
    ColorRingLocalMgrController* drafts = manager->localCtrl;
    ASSERT_EQ(drafts->_listData.size(), 2);
    plat::TableView* table = drafts->baseTableView;
    int draftRow = -1;
    for (int i = 0; i < drafts->_listData.size(); ++i)
        if (drafts->trackAt(i) == draft)
            draftRow = i;
    ASSERT_GE(draftRow, 0);
    UCColorRingRemoteCell* cell = tapRow(table, draftRow);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->labelList->text(), UCColorRingLocalCell::infoLine(*draft));
    EXPECT_EQ(PlayUtil::getTrackRecordID(), draft->trkRecordID) << "the draft plays from its file";
    test::renderToPng(app.window(), QStringLiteral("crbt-manager-drafts"));

    // The carrier reviews uploads for a while.
    ASSERT_TRUE(app.setServerOption(QStringLiteral("carrier-delay"), QStringLiteral("3600")));
    app.tap(cell->btnChangeDefault);
    EXPECT_TRUE(drafts->hasActionAfterSucc());
    // Uploaded: the setting picked before asks now.
    const CRBTOperationPtr upload = CRBTManager::instance()->registeredOperation(CRBTManager::kOperUpload);
    ASSERT_TRUE(upload);
    ASSERT_TRUE(waitUntil([&] { return upload->state() == CRBTOperation::StateSucceeded; }, 30000));
    // The upload's last event comes a moment after its reply.
    app.advance(CRBTUpload::kSuccessEventDelayMs);
    ASSERT_TRUE(waitUntil([&] {
        NormAlertView* a = steps::topAlert();
        return a && a->tag() == SetAsActions::kTagDefault;
    }, 30000)) << alertText().toStdString();
    EXPECT_TRUE(draft->isPersonalCRBT);
    app.tap(steps::topAlert()->btnDetermine);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("NotificationViewController"), 30000)) << alertText().toStdString();
    ASSERT_TRUE(unlocked());
    EXPECT_TRUE(app.loggedQueries(QStringLiteral("set_user_crbt")).value(0).contains(QStringLiteral("ringid=%1").arg(draft->trkID)));
    // The carrier took it: the draft's files go.
    EXPECT_FALSE(QFile::exists(draft->targetFilePath));
    EXPECT_FALSE(LocalRecordManager::getDIYTrkWithId(draft->trkRecordID));

    // Back from the notify page through the setting's origin, on the drafts tab.
    app.tap(qobject_cast<NotificationViewController*>(app.topPage())->btnBack);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController"))) << stack();
    ASSERT_TRUE(listSettled());
    EXPECT_TRUE(manager->btnLocalMgr->isSelected());
    ASSERT_EQ(drafts->_listData.size(), 1);
    EXPECT_EQ(drafts->trackAt(0)->trkRecordID, other->trkRecordID);

    // On the carrier's tab the tone waits for the review ...
    app.tap(manager->btnRemoteMgr);
    ColorRingRemoteMgrController* online = manager->remoteCtrl;
    ASSERT_TRUE(listSettled());
    ASSERT_EQ(rowIds(online), (QList<qint64>{draft->trkID}));
    EXPECT_EQ(online->trackAt(0)->diystate, 1);
    auto* pending = dynamic_cast<UCColorRingRemoteCell*>(online->baseTableView->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->btnDisplayType->title(), QStringLiteral("正在审核"));
    EXPECT_FALSE(online->tableView_canEditRowAtIndexPath(online->baseTableView, {0, 0}));
    EXPECT_EQ(manager->labelProgress->text(), QStringLiteral("使用1/10"));

    // ... and is active once the carrier is done and the list is pulled anew.
    ASSERT_TRUE(app.setServerOption(QStringLiteral("carrier-delay"), QStringLiteral("0")));
    online->tugRefreshTableHeaderDidTriggerRefresh(online->refreshHeader());
    ASSERT_TRUE(waitUntil([&] { return !online->_reloading_h; }, 20000));
    ASSERT_TRUE(listSettled());
    EXPECT_EQ(online->trackAt(0)->diystate, 2);
    pending = dynamic_cast<UCColorRingRemoteCell*>(online->baseTableView->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->btnDisplayType->title(), QStringLiteral("默认彩铃"));

    // A draft is deleted at once, with its files and without the server.
    // (A preview's delayed statistics ping may land meanwhile: not the delete's.)
    const auto serverCalls = [&] {
        QStringList calls = app.requestLog();
        calls.removeIf([](const QString& line) { return line.contains(QStringLiteral("\t/stat/")); });
        return calls;
    };
    app.tap(manager->btnLocalMgr);
    const int requests = serverCalls().size();
    ASSERT_TRUE(app.swipeDelete(drafts->baseTableView, 0));
    NormAlertView* ask = steps::topAlert();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->tag(), ColorRingLocalMgrController::kTagDelete);
    app.tap(ask->btnDetermine);
    EXPECT_TRUE(drafts->_listData.isEmpty());
    EXPECT_FALSE(drafts->viewNoData->isHidden());
    EXPECT_FALSE(QFile::exists(other->targetFilePath));
    EXPECT_EQ(serverCalls().size(), requests) << serverCalls().mid(requests).join(u'\n').toStdString();
    test::renderToPng(app.window(), QStringLiteral("crbt-manager-drafts-empty"));
}

// The carrier's list, fetched as the page opens, may come while a draft is
// open: the draft stays open with its strip under the finger, and plays on.
TEST_F(ManageScenario, ADraftOpenedBeforeTheCarriersListComesStaysOpen)
{
    app.setServerArgs({QStringLiteral("--test-control")});
    start();
    ASSERT_TRUE(keepDraft(QStringLiteral("crbt-draft-2"), QStringLiteral("另一个草稿")));
    const TrackInfoPtr draft = keepDraft(QStringLiteral("crbt-draft-1"), QStringLiteral("我的草稿"));
    ASSERT_TRUE(draft);
    ASSERT_TRUE(listSettled());
    CRBTManager::instance()->setColorRingListDirty(true);
    const QString fetch = QStringLiteral("get_crbt_list");
    ASSERT_TRUE(app.server().hold(fetch));
    app.hub()->gotoColorRingMgrView();
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")));
    ASSERT_TRUE(waitUntil([&] { return app.server().held(fetch) == 1; }));
    const CRBTOperationPtr list = CRBTManager::instance()->registeredOperation(CRBTManager::kOperGetColorRingList);
    ASSERT_TRUE(list);
    auto* manager = qobject_cast<ColorRingMainMgrController*>(app.topPage());
    app.tap(manager->btnLocalMgr);
    ColorRingLocalMgrController* drafts = manager->localCtrl;
    const int row = int(drafts->_listData.indexOf(QVariant::fromValue(draft)));
    ASSERT_GE(row, 0);
    UCColorRingRemoteCell* cell = tapRow(drafts->baseTableView, row);
    ASSERT_TRUE(cell && cell->btnChangeDefault->isVisible());
    const auto onScreen = [](QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); };
    const QRect strip = onScreen(cell->btnChangeDefault);

    ASSERT_TRUE(app.server().release(fetch));
    ASSERT_TRUE(waitUntil([&] { return list->state() == CRBTOperation::StateSucceeded; }));
    EXPECT_EQ(drafts->selectedRow, row);
    cell = dynamic_cast<UCColorRingRemoteCell*>(drafts->baseTableView->cellForRowAtIndexPath({0, row}));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->btnChangeDefault->isVisible());
    EXPECT_EQ(onScreen(cell->btnChangeDefault), strip)
        << "the strip stays where it was";
    EXPECT_EQ(PlayUtil::getTrackRecordID(), draft->trkRecordID);
}

// A carrier with one DIY place deletes after all, or keeps the tone it
// answered success for: the list read again decides what the page says.
TEST_F(ManageScenario, AOnePlaceCarriersDeletionIsToldAsTheListReadAgainShows)
{
    app.setServerArgs({QStringLiteral("--test-control"), QStringLiteral("--diymax"), QStringLiteral("1")});
    start();
    carrierHas({{1001, QString()}, {1002, QStringLiteral("13800000001")}});
    ColorRingMainMgrController* manager = openManager();
    ASSERT_NE(manager, nullptr);
    ColorRingRemoteMgrController* online = manager->remoteCtrl;
    struct Outcome
    {
        bool carrierKeeps;
        QString toast;
        QString count;
    };
    const QList<Outcome> outcomes{
        {true, QStringLiteral("DIY彩铃删除失败。由于运营商限制，只能替换DIY彩铃。"), QStringLiteral("使用2/10")},
        {false, QStringLiteral("删除成功"), QStringLiteral("使用1/10")},
    };
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.carrierKeeps ? "kept" : "deleted");
        ASSERT_TRUE(app.setServerOption(QStringLiteral("keep-deleted"), o.carrierKeeps ? QStringLiteral("1") : QStringLiteral("0")));
        ASSERT_TRUE(app.swipeDelete(online->baseTableView, rowOf(online, 1002)));
        NormAlertView* ask = steps::topAlert();
        ASSERT_TRUE(ask && ask->tag() == ColorRingRemoteMgrController::kTagDelete);
        ASSERT_TRUE(listSettled());
        const int fetches = app.commandCount(QStringLiteral("get_crbt_list"));
        app.tap(ask->btnDetermine);
        ASSERT_TRUE(waitUntil([&] { return toast() == o.toast; }, 20000)) << toast().toStdString();
        ASSERT_TRUE(listSettled());
        EXPECT_GT(app.commandCount(QStringLiteral("get_crbt_list")), fetches) << "the list is read again";
        EXPECT_EQ(rowOf(online, 1002) >= 0, o.carrierKeeps);
        EXPECT_EQ(rowIds(online), idsOf(CRBTManager::instance()->colorRingList()));
        EXPECT_EQ(manager->labelProgress->text(), o.count);
        EXPECT_TRUE(unlocked());
    }
}
