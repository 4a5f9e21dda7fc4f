#pragma once

#include "catalogue/pages/PageBaseAlert.h"
#include "crbt/CRBTOperation.h"
#include "crbt/pages/UCColorRingCellDelegate.h"

#include <QDateTime>

class CRBTSetting;
class UCColorRingRemoteCell;

// The on-line tab of the ring-back tone management page: the user's tones at
// the carrier, one row each with its status and callers; a tap expands an
// active tone's row with its action strip and previews the tone; a row can
// be swiped away (after a question) and the list pulled down to fetch it
// anew. It shows the results of list fetches, deletions and settings.
// The drafts list and the replace page build on it.
class ColorRingRemoteMgrController : public PageBaseAlert, public UCColorRingCellDelegate
{
    Q_OBJECT
public:
    static constexpr int kTagDelete = 100401;
    static constexpr int kOfflinePullEndMs = 500;

    explicit ColorRingRemoteMgrController(QObject* parent = nullptr);
    ~ColorRingRemoteMgrController() override;

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    ZetEventTable zetGetEventCallbacks() override;

    virtual void doLoadData();
    void unSelectCell();
    virtual QString cellID() const;
    // A new row of this list's kind.
    virtual UCColorRingRemoteCell* cell() const;
    virtual bool shouldExpand(const TrackInfoPtr& track) const;
    bool shouldExpand_row(const TrackInfoPtr& track, int row) const;
    virtual void playTrk(const TrackInfoPtr& track);
    virtual void removeLocalColorRing(const TrackInfoPtr& track);
    virtual void removeRemoteColorRing();
    virtual void removeColorRingFromList(const TrackInfoPtr& track);
    UCColorRingRemoteCell* getColorRingCellByTrackID(qint64 trackID) const;
    virtual void delayCallbackOnNotification();
    void reSetRefreshHeader() override;
    // The rows after a successful list fetch.
    virtual void reloadAfterFetch();
    // An answer of its own the list waits for (the list read it asked for):
    // a tab of the manager hears it even under another page.
    virtual bool awaitsOwnAnswer() const { return bool(_actionColorListCallback); }

    // Event handlers (any thread; the work is done on the main thread).
    virtual void handleGetColorRingList(const plat::Notification& note);
    virtual void handleDelColorRing(const plat::Notification& note);
    virtual void handleSetCRBT(const plat::Notification& note);

    void Callback_onColorRingCellItemClick_actionID(UCColorRingCell* cell, int actionID) override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
    void normAlertViewEnded(NormAlertView* alert, int tag) override;

    // The table.
    int tableView_numberOfRowsInSection(plat::TableView* table, int section) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    bool tableView_canEditRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(plat::TableView* table, EditingStyle style,
                                                        const plat::IndexPath& path) override;

    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView* view) override;

    // The player's events, forwarded to the row of the playing tone.
    void OnPlay(const TrackInfoPtr& track) override;
    void OnStateChange(bool flag) override;
    void OnUpdateProgress_currentValue(double duration, double current) override;
    void OnEnd(const TrackInfoPtr& track) override;
    void OnPlayFinished(const TrackInfoPtr& track) override;

    // The tone whose deletion waits for "是" (kept from when it was asked).
    TrackInfoPtr toneToDelete() const { return _delTrk; }
    int selectedRow = -1;
    plat::View* viewNoData = nullptr;
    UCColorRingRemoteCell* testCell = nullptr;
    plat::IndexPath delPath{-1, -1};
    QDateTime lastUpdate;
    // The rows wait for the list being fetched.
    bool listLoading = false;

signals:
    // A deletion took a tone out of the manager's list: what counts it shows the count anew.
    void colorRingListShrank();

protected:
    // Where the list lies: the host view and the table's frame in it.
    virtual plat::View* tableHost();
    virtual QRectF tableFrame() const;
    // The rows from the manager's list, with its stamp.
    void copyStampReload();
    void reloadTable();
    void showNoData();
    // The operation an event carries, or null.
    static CRBTOperationPtr operationOf(const plat::Notification& note);
    // The operation's state when the event was posted (the handler may run later).
    static int stateOf(const plat::Notification& note);
    // True on the main thread; from another thread the handler is posted
    // there (with the event) and false is answered.
    template <class T>
    bool onMainThread(const plat::Notification& note, void (T::*handler)(const plat::Notification&))
    {
        if (plat::MainThread::isMainThread())
            return true;
        QPointer<T> self(static_cast<T*>(this));
        plat::MainThread::post(this, [self, note, handler] {
            if (self)
                (self.data()->*handler)(note);
        });
        return false;
    }
    // The setting result shared by the lists: success (notify page or
    // alert, then delayCallbackOnNotification), failure alert.
    void showSettingResult(const CRBTOperationPtr& op, bool stopPlayback);
    // A failed setting of the user's own: the server's failure point and the analytics event.
    void reportSetFailure(const CRBTSetting& setting, const QString& where);
    void showSetSuccess(const QString& msg, const TrackInfoPtr& track, int code);
    UCColorRingRemoteCell* visibleCellWhere(const std::function<bool(const TrackInfo&)>& match) const;
    void removeRowOf(const TrackInfoPtr& track);
    // Under another page, a tab that waits for nothing more of its own hears no more.
    void stopHearingWhenCovered();

    TrackInfoPtr _delTrk;

private:
    void endPullLater();
    // A deletion the carrier answered with success: the toast, the tone out
    // of the manager's list and its row out of this one.
    void endDeletion(const TrackInfoPtr& track, const QString& msg);
    // The same once the list was read again, unless the tone is still listed.
    void endDeletionAsListed(const TrackInfoPtr& track, const QString& msg);
};
