#pragma once

#include "crbt/pages/ColorRingRemoteMgrController.h"

#include <functional>

// The drafts tab of the ring-back tone management page: the user's own
// ring-back tone recordings on the device. A draft previews from its file,
// is deleted with its files (and its registration at the carrier, when it
// has one), and is set as the default or for contacts; a draft not yet at the
// carrier is uploaded first and the chosen setting runs once the upload succeeded.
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

    void handleSetCRBT(const plat::Notification& note) override;
    void handleUpload(const plat::Notification& note);

    void Callback_onColorRingCellItemClick_actionID(UCColorRingCell* cell, int actionID) override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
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

protected:
    void reloadAfterFetch() override;

private:
    void fillDrafts();
    UCColorRingRemoteCell* playerCell() const;

    std::function<void()> actionAfterSucc;
    // The setting last chosen, run again after a new upload of a draft the carrier no longer knows.
    std::function<void()> settingPicked;
};
