#pragma once

#include "crbt/pages/ColorRingRemoteMgrController.h"

#include <functional>

// The drafts tab of the ring-back tone management page: the user's own
// ring-back tone recordings on the device that the carrier's library does not
// hold (not those that carry another user's registration). A draft previews
// from its file, is deleted with its files (and its registration when that
// waits aside at the carrier), and is set as the default or for contacts. Before a draft that carries a registration is set
// or deleted, the carrier is asked what it holds of it: one in the library
// leaves the drafts as a set work does and is set as a tone of the library; one
// the carrier no longer knows is uploaded again first, as a draft not yet at
// the carrier is, and the chosen setting then runs without asking again.
class ColorRingLocalMgrController : public ColorRingRemoteMgrController
{
    Q_OBJECT
public:
    static constexpr int kTagDelete = 100402;

    explicit ColorRingLocalMgrController(QObject* parent = nullptr);

    void viewDidLoad() override;
    ZetEventTable zetGetEventCallbacks() override;

    void doLoadData() override;
    QString cellID() const override;
    UCColorRingRemoteCell* cell() const override;
    bool shouldExpand(const TrackInfoPtr&) const override { return true; }
    void playTrk(const TrackInfoPtr& track) override;
    void removeLocalColorRing(const TrackInfoPtr& track) override;
    void removeRemoteColorRing() override {}
    void removeColorRingFromList(const TrackInfoPtr& track) override;
    UCColorRingRemoteCell* getCellByTrackRecordID(const QString& recordID) const;
    void delayCallbackOnNotification() override;

    void handleGetColorRingList(const plat::Notification& note) override;
    void handleSetCRBT(const plat::Notification& note) override;
    void handleUpload(const plat::Notification& note);

    void Callback_onColorRingCellItemClick_actionID(UCColorRingCell* cell, int actionID) override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    bool tableView_canEditRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(plat::TableView* table, EditingStyle style,
                                                        const plat::IndexPath& path) override;
    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*) override {}

    void OnPlay(const TrackInfoPtr& track) override;
    void OnStateChange(bool flag) override;
    void OnUpdateProgress_currentValue(double duration, double current) override;
    void OnEnd(const TrackInfoPtr& track) override;
    void OnPlayFinished(const TrackInfoPtr& track) override;

    // Whether a setting waits for the running upload.
    bool hasActionAfterSucc() const { return bool(actionAfterSucc); }
    bool awaitsOwnAnswer() const override { return ColorRingRemoteMgrController::awaitsOwnAnswer() || hasActionAfterSucc(); }
    // Whether the draft's deletion waits for the carrier.
    bool isBeingDeleted(const TrackInfoPtr& draft) const { return deleting.contains(draft); }

protected:
    void reloadAfterFetch() override;

private:
    void fillDrafts();
    UCColorRingRemoteCell* playerCell() const;
    // Drafts the fresh list names as library tones leave, as set works do;
    // one being set is set by its identifier, as a tone of the library.
    void leaveDraftsInLibrary();
    void leaveDraft(const TrackInfoPtr& draft);
    // The setting step, once the carrier told what it holds of the selected draft.
    std::function<void()> afterCarrierAnswered(const TrackInfoPtr& draft, std::function<void()> step);
    void askCarrierThen(const TrackInfoPtr& draft, const std::function<void()>& step);
    // Uploads the draft again, then reads the list and runs the step.
    void uploadAgainThen(const TrackInfoPtr& draft, const std::function<void()>& step);
    void deleteDraft(const TrackInfoPtr& draft);
    void endDeletion(const TrackInfoPtr& draft, bool deleted, const QString& msg);

    std::function<void()> actionAfterSucc;
    // The setting last chosen (past its question), run again after a new
    // upload of a draft the carrier no longer knows.
    std::function<void()> settingPicked;
    // Drafts whose deletion waits for the carrier: their rows are locked.
    QList<TrackInfoPtr> deleting;
};
