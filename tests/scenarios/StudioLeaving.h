#pragma once

#include "account/pages/AccountHomeController.h"
#include "account/pages/UCSettingCell.h"
#include "account/pages/ZetWebViewController.h"
#include "navigation/QzMenuController.h"
#include "platform/ui/WebView.h"
#include "tests/scenarios/StudioScenario.h"

namespace studioscenario {

// The studio the work is made in: the DIY tab, a link's pushed studio, an
// activity's, the one a web page asks for.
enum class Studio { DiyTab, Pushed, Activity, Share };
// Where a work is afterwards: let go (its files removed), filed among the
// ring-back tone drafts (草稿箱), listed among the recordings (a call or SMS
// tone), waiting under 作品, uploaded to its activity, set in the library.
enum class Place { Nowhere, Drafts, Listed, Waiting, Uploaded, Set };

// The studio entered as a person enters it, its work brought to a state, and
// where the work is found once the studio was left or a link replaced it.
class StudioLeaving : public StudioFullLibrary
{
protected:

    static inline const QString kNamedLink = QStringLiteral("gtdiy://open?action=diy&name=%E6%AD%8C&code=1000");
    // The server's tone the web page opens the studio on.
    static constexpr qint64 kShareTone = 1001;

    // The studio, its help closed unless asked for: the DIY tab, a pushed
    // studio (a link's, or a call-tone list's), an activity's, or a web page's.
    PageRingDIY* enter(Studio studio, Segment segment = RingBack, const QString& sourceApp = {}, bool help = false)
    {
        PageRingDIY* s = nullptr;
        switch (studio) {
        case Studio::DiyTab:
            app.tap(app.home()->btnDIY);
            s = this->studio();
            // The tab's first visit shows the help; its own button lies under the home page's bar.
            if (s && !help)
                closeHelp(s);
            return s;
        case Studio::Pushed: {
            // A link's studio makes ring-back tones over any segment; a
            // call-tone studio is pushed from a call-tone list's menu, and
            // no studio makes SMS tones.
            EXPECT_NE(segment, SmsTone);
            if (segment != CallTone) {
                s = openLinkStudio(kNamedLink, sourceApp);
                break;
            }
            TrackInfoPtr background;
            s = openCallToneListStudio(&background);
            break;
        }
        case Studio::Activity:
            activity = openFirstActivity();
            s = activity ? joinActivity(activity) : nullptr;
            break;
        case Studio::Share:
            s = openShareStudio();
            break;
        }
        if (s && help)
            app.tap(s->btnHelp);
        return s;
    }

    // The in-app web page, which asks for the studio on one of the server's
    // tones: the studio pushed over the page, the tone loaded, the help closed.
    PageRingDIY* openShareStudio()
    {
        app.hub()->openInnerBrowser(app.server().baseUrl() + QStringLiteral("/webapp/bridge.html"));
        auto* page = qobject_cast<ZetWebViewController*>(app.topPage());
        // The web engine starts slowly on a busy machine.
        if (!page || !waitUntil([&] {
                return loggedArguments(app.requestLog(), QStringLiteral("/webapp/report")).value(QStringLiteral("bridge"))
                       == QLatin1String("program");
            }, 60000))
            return nullptr;
        page->mainWebView->runScript(
            QStringLiteral("jsBridge.postNotification('openDiy', {id: %1, name: '我的歌', style: 'rock'});").arg(kShareTone));
        if (!app.waitForTopPage(QStringLiteral("PageRingDIY"), 60000))
            return nullptr;
        PageRingDIY* s = studio();
        if (!backgroundLoaded(s, kShareTone))
            return nullptr;
        closeHelp(s);
        return s;
    }

    // 完成 over the takes; an activity work is named first. The conversion
    // dialog is on screen, its conversion about to start.
    void finish(PageRingDIY* s, Studio studio)
    {
        app.tap(s->btnBottomRight);
        app.advance(100);
        if (studio == Studio::Activity) {
            InputAlertView* naming = shownInputAlert();
            ASSERT_NE(naming, nullptr);
            naming->txtField()->setText(kWorkName);
            app.tap(naming->btnDetermine);
        }
        ASSERT_TRUE(s->compressAlert());
    }

    // The work converted and filed; the studio asks what it asks next.
    TrackInfoPtr converted(PageRingDIY* s, Studio studio)
    {
        finish(s, studio);
        app.advance(100);
        EXPECT_TRUE(waitUntil([&] { return s->isCompressed && !s->compressAlert(); }, 60000));
        return s->_curSelTrk;
    }

    // The questions on screen: dialogs and action sheets.
    static int questionsOnScreen() { return int(VJDialog::dialogStack().size()) + (steps::sheetEntries().isEmpty() ? 0 : 1); }

    // The requests about a work (its upload and its setting) logged from `from` on.
    QStringList workRequestsFrom(int from) const
    {
        QStringList work;
        const QStringList all = app.commands();
        for (int i = from; i < all.size(); ++i)
            if (all.at(i) == QLatin1String("get_uploadurl") || all.at(i) == QLatin1String("upload_userring")
                || all.at(i) == QLatin1String("set_user_crbt"))
                work << all.at(i);
        return work;
    }

    // The record folders that hold files.
    static QStringList recordFolders()
    {
        QStringList held;
        const QDir records(Global::getDocumentFile() + QStringLiteral("/Record"));
        for (const QString& id : records.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (!filedFiles(id).isEmpty())
                held << id;
        return held;
    }

    // The device holds the run's one work (or none) where it belongs, once,
    // with its files, and no take is left over.
    void expectPlace(Place place, bool takesGone = true)
    {
        if (takesGone) {
            EXPECT_EQ(takesOnDisk(), QStringList{}) << "no take left over";
        }
        const QStringList stored = storedDiyRecords();
        const QList<TrackInfoPtr> drafts = LocalRecordManager::getDIYListWithType(3);
        const QList<TrackInfoPtr> waiting = LocalRecordManager::getDIYActivityList();
        switch (place) {
        case Place::Nowhere:
        case Place::Uploaded:
        case Place::Set:
            EXPECT_EQ(stored, QStringList{}) << "listed nowhere on the device";
            break;
        case Place::Drafts:
            ASSERT_EQ(stored.size(), 1) << "filed once";
            ASSERT_EQ(drafts.size(), 1) << "草稿箱";
            EXPECT_EQ(filedFiles(stored.first()), QStringList{drafts.first()->trkName + QStringLiteral(".wav")});
            break;
        case Place::Listed:
            ASSERT_EQ(stored.size(), 1) << "listed once";
            EXPECT_TRUE(drafts.isEmpty());
            EXPECT_TRUE(waiting.isEmpty());
            EXPECT_EQ(filedFiles(stored.first()),
                      QStringList{LocalRecordManager::getDIYTrkWithId(stored.first())->trkName + QStringLiteral(".m4r")});
            break;
        case Place::Waiting: {
            ASSERT_EQ(stored.size(), 1) << "kept once";
            ASSERT_EQ(waiting.size(), 1) << "作品";
            // Under the name it was given, or, for a take, the one its naming dialog proposes.
            const QString name = waiting.first()->trkName;
            EXPECT_FALSE(name.isEmpty());
            EXPECT_EQ(filedFiles(stored.first()), (QStringList{name + QStringLiteral(".mp3"), name + QStringLiteral(".wav")}));
            break;
        }
        }
        // Only a work kept on the device keeps files; an uploaded one is the activity's.
        if (place == Place::Nowhere || place == Place::Uploaded) {
            EXPECT_EQ(recordFolders(), QStringList{}) << "no file of a work the device no longer lists";
        } else if (place != Place::Set) {
            EXPECT_EQ(recordFolders(), stored);
        }
    }

    // The upload of the work on screen has its reply; its success is told
    // once the program clock moves on.
    bool uploadReplied()
    {
        return waitUntil(
            [] {
                const CRBTOperationPtr upload = CRBTManager::instance()->registeredOperation(CRBTManager::kOperUpload);
                return upload && upload->state() == CRBTOperation::StateSucceeded;
            },
            30000);
    }

    // Until every upload and setting has told its end (a told one leaves the
    // registry), the program clock moving on.
    bool operationsDone()
    {
        return waitUntil(
            [&] {
                app.advance(100);
                return !CRBTManager::instance()->registeredOperation(CRBTManager::kOperUpload)
                       && !CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting);
            },
            60000);
    }

    // The contacts' own call tones in the address book.
    static int contactTonesOnDevice()
    {
        auto db = plat::SqlDatabase::open(plat::Paths::addressBookDatabase(), plat::SqlDatabase::Mode::ReadOnly);
        QList<QVariantMap> rows;
        EXPECT_TRUE(db && db->exec(QStringLiteral("SELECT COUNT(*) AS n FROM ABMultiValue WHERE property = 16"), {}, &rows));
        return int(rows.value(0).value(QStringLiteral("n")).toLongLong());
    }

    // The side menu opened from the home page and its ring-back tone manager row tapped.
    void leaveBySideMenu()
    {
        app.tap(app.home()->btnMenu());
        auto* menu = qobject_cast<AccountHomeController*>(app.hub()->getMenuController()->leftViewController());
        ASSERT_NE(menu, nullptr);
        UCSettingCell* row = menu->cellNamed(UCSettingCell::kCrbtLibrary);
        ASSERT_NE(row, nullptr);
        app.tap(row);
    }

    // 作品 of the 活动 tab, opened from the home page, its list settled.
    ActivityCaseListController* openMyWorks()
    {
        if (!app.waitForTopPage(QStringLiteral("QzMenuController")))
            return nullptr;
        app.tap(app.home()->btnActivity);
        app.tap(app.home()->btnMyCase);
        if (!app.waitForTopPage(QStringLiteral("ActivityCaseListController")))
            return nullptr;
        auto* works = qobject_cast<ActivityCaseListController*>(app.topPage());
        EXPECT_TRUE(settled([&] {
            return !works->_cmdGetWorksList && !(PageBase::lockOverlay() && PageBase::lockOverlay()->isVisible());
        }));
        return works;
    }

    // The row of the work (the server's by its name), or -1.
    static int rowOf(ActivityCaseListController* works, const TrackInfoPtr& work)
    {
        for (int row = 0; row < works->_listData.size(); ++row)
            if (const TrackInfoPtr t = works->trackAt(row); t && !t->isMenu && t->trkName == work->trkName)
                return row;
        return -1;
    }

    // The row tapped: a work waiting on the device opens its strip right under it.
    plat::Button* openStrip(ActivityCaseListController* works, int row)
    {
        app.tapRow(works->baseTableView, row);
        app.advance(1000);
        EXPECT_EQ(works->_lastRowIdx, row + 1) << "the strip under its row";
        EXPECT_EQ(test::cellMenuTitles(works), QStringList{QStringLiteral("上传至活动区")});
        plat::Button* upload = works->cellMenu() ? works->cellMenu()->btnWorkUpload : nullptr;
        return upload && upload->isVisible() ? upload : nullptr;
    }

    // The works the server holds for the user, by name.
    QStringList serverWorks()
    {
        const auto user = Global::getUserInfo();
        EXPECT_TRUE(user && !user->mobile().isEmpty());
        QStringList names;
        for (const QJsonValue& w : data(carrier.command(QStringLiteral("act_getworkslist"),
                                                        {{QStringLiteral("search_relation"), QStringLiteral("1")},
                                                         {QStringLiteral("search_phone"), user ? user->mobile() : QString()},
                                                         {QStringLiteral("start"), QStringLiteral("0")},
                                                         {QStringLiteral("records"), QStringLiteral("-1")}}))
                                       .value(QStringLiteral("list"))
                                       .toArray())
            names << w.toObject().value(QStringLiteral("name")).toString();
        names.sort();
        return names;
    }

    // 作品 shows what is true: the uploaded works as the server's, the
    // waiting ones as the device's, no strip without its row. A tap on every
    // row is safe, a strip opening only under its own waiting work; then the
    // strip of each waiting work uploads that work, which becomes the server's.
    void expectMyWorksTrue(ActivityCaseListController* works, const QList<TrackInfoPtr>& uploaded,
                           const QList<TrackInfoPtr>& waiting)
    {
        for (int at = 0; at < works->_listData.size(); ++at)
            ASSERT_FALSE(works->trackAt(at)->isMenu) << "a strip without its row, at " << at;
        ASSERT_EQ(works->_lastRowIdx, 0);
        QStringList names;
        for (const TrackInfoPtr& work : uploaded + waiting) {
            const int at = rowOf(works, work);
            ASSERT_GE(at, 0) << work->trkName.toStdString() << " listed";
            EXPECT_EQ(works->trackAt(at)->state != ActivityCaseListController::kLocalState, uploaded.contains(work))
                << work->trkName.toStdString() << ": the server's once uploaded, else the device's";
            names << work->trkName;
        }
        int local = 0;
        for (int r = 0; r < works->_listData.size(); ++r)
            local += works->trackAt(r)->state == ActivityCaseListController::kLocalState;
        EXPECT_EQ(local, waiting.size());

        const QList<QVariant> rows = works->_listData;
        for (const QVariant& item : rows) {
            app.tapRow(works->baseTableView, int(works->_listData.indexOf(item)));
            app.advance(1000);
            if (works->_lastRowIdx > 0) {
                EXPECT_EQ(works->trackAt(works->_lastRowIdx - 1), works->_curSelTrk);
                EXPECT_EQ(works->_curSelTrk ? works->_curSelTrk->state : 0, ActivityCaseListController::kLocalState);
            }
        }
        for (const TrackInfoPtr& work : waiting) {
            if (works->_lastRowIdx > 0)
                app.tapRow(works->baseTableView, works->_lastRowIdx - 1);
            plat::Button* upload = openStrip(works, rowOf(works, work));
            ASSERT_NE(upload, nullptr);
            const int uploads = app.commandCount(QStringLiteral("upload_userring"));
            app.tap(upload);
            ASSERT_TRUE(app.waitForCommand(QStringLiteral("upload_userring"), uploads + 1, 30000));
            EXPECT_EQ(loggedArguments(app.requestLog(), QStringLiteral("upload_userring")).value(QStringLiteral("title")),
                      work->trkName);
            ASSERT_TRUE(settled([&] {
                const int r = rowOf(works, work);
                return r >= 0 && works->trackAt(r)->state != ActivityCaseListController::kLocalState
                       && !works->_cmdGetWorksList;
            })) << topAlertText();
        }
        EXPECT_TRUE(LocalRecordManager::getDIYActivityList().isEmpty());
        names.sort();
        EXPECT_EQ(serverWorks(), names);
    }

    static inline const QString kWorkName = QStringLiteral("早先的作品");
    ActivityDetailController* activity = nullptr;
};

} // namespace studioscenario
