#pragma once

#include "tests/scenarios/StudioScenario.h"

namespace studioscenario {

// A work uploaded while the DIY library is full waits aside at the carrier;
// its registration belongs to the work's draft, so the user can free it.
class WorksAside : public StudioFullLibrary
{
protected:
    // Five DIY places, all taken, and a work of the user's waiting aside
    // with its save question open; held gets the library's tones.
    InputAlertView* startWithWorkAside(TrackInfoPtr& work, QList<qint64>* held = nullptr)
    {
        app.setServerArgs({QStringLiteral("--diymax"), QStringLiteral("5")});
        start(true);
        const QList<qint64> tones = fillDiyLibrary(5);
        if (held)
            *held = tones;
        return workWaitingAside(work);
    }

    // A work of one take set as the default tone in the DIY tab of a full
    // DIY library: uploaded, it waits aside; the replace page is left and the
    // studio left by the side menu's home entry, which asks to save it.
    InputAlertView* workWaitingAside(TrackInfoPtr& work)
    {
        PageRingDIY* s = workPastFullLibraryWarning(CRBTManager::kTagDIYFull,
                                                    QStringLiteral("彩铃库DIY彩铃已满，继续设置将替换现有彩铃。"));
        if (!s)
            return nullptr;
        work = s->_curSelTrk;
        setAsDefaultFromSheet();
        if (!settled([&] { return s->isUploaded; }) || !app.waitForTopPage(QStringLiteral("CRBTReplaceController"), 20000))
            return nullptr;
        app.tap(qobject_cast<PageBase*>(app.topPage())->btnBack);
        if (!app.waitForTopPage(QStringLiteral("QzMenuController")))
            return nullptr;
        app.tap(app.home()->btnChimLorup);
        return shownInputAlert();
    }

    // A link's studio, a take, 完成 → 联系人彩铃: the work's upload takes a
    // free place of the library; the picker's Back, then the studio's, ask
    // to save the work no setting has used.
    InputAlertView* workInFreePlace(TrackInfoPtr& work)
    {
        PageRingDIY* s = openLinkStudio(kLink);
        if (!s)
            return nullptr;
        recordOneTake(s, 1500);
        if (!finishAndConvert(s) || !s->_curSelTrk)
            return nullptr;
        work = s->_curSelTrk;
        if (!steps::tapSheetEntry(QStringLiteral("联系人彩铃")) || !workUploaded(s))
            return nullptr;
        ContactHomeController* picker = contactPicker();
        if (!picker)
            return nullptr;
        app.tap(picker->btnBack);
        if (!app.waitForTopPage(QStringLiteral("PageRingDIY")))
            return nullptr;
        app.tap(s->btnBack);
        return shownInputAlert();
    }

    // 彩铃管理's count of the library, once the carrier's list is in.
    QString libraryUse()
    {
        app.hub()->gotoColorRingMgrView();
        if (!app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")))
            return QString();
        auto* manager = qobject_cast<ColorRingMainMgrController*>(app.topPage());
        EXPECT_TRUE(settled([] { return !CRBTManager::instance()->isColorRingListDirty(); }));
        EXPECT_TRUE(app.waitForNoLoading());
        return manager->labelProgress->text();
    }

    ColorRingLocalMgrController* draftsTab()
    {
        drafts();
        auto* manager = qobject_cast<ColorRingMainMgrController*>(app.topPage());
        return manager ? manager->localCtrl : nullptr;
    }

    static int rowOf(ColorRingLocalMgrController* local, const TrackInfoPtr& work)
    {
        for (int row = 0; row < local->_listData.size(); ++row)
            if (const TrackInfoPtr t = local->trackAt(row); t && t->trkRecordID == work->trkRecordID)
                return row;
        return -1;
    }

    // Deletes the work's draft in the drafts tab, as the user does: swipe, 是.
    ::testing::AssertionResult deleteDraft(const TrackInfoPtr& work)
    {
        ColorRingLocalMgrController* local = draftsTab();
        if (!local)
            return ::testing::AssertionFailure() << "no drafts tab";
        const int row = rowOf(local, work);
        if (row < 0)
            return ::testing::AssertionFailure() << "the draft is not listed";
        if (!app.swipeDelete(local->baseTableView, row))
            return ::testing::AssertionFailure() << "no delete button";
        NormAlertView* ask = steps::topAlert();
        if (!ask || ask->tag() != ColorRingLocalMgrController::kTagDelete)
            return ::testing::AssertionFailure() << "no delete question";
        app.tap(ask->btnDetermine);
        if (!settled([&] { return rowOf(local, work) < 0; }))
            return ::testing::AssertionFailure() << "the draft stays: " << topAlertText();
        return ::testing::AssertionSuccess();
    }
};

} // namespace studioscenario
