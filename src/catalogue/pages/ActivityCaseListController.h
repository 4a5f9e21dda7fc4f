#pragma once

#include "catalogue/pages/PageBaseAlert.h"
#include "core/CMDHelper.h"

#include <QPointer>

class UCTrackCell;

// The user's own activity works: first those the server holds for the
// user's number, then the works recorded in the studio that wait on the
// device for their upload (state -999). A waiting work can be uploaded;
// any work can be deleted, on the device or at the server.
class ActivityCaseListController : public PageBaseAlert
{
    Q_OBJECT
public:
    static constexpr qint32 kLocalState = -999;

    explicit ActivityCaseListController(QObject* parent = nullptr);
    ~ActivityCaseListController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void doLoadData();
    void doFillLocalData();
    void doClearLocalData();
    void handleUpload(const plat::Notification& note);
    void onSelUploadWork() override;
    UCTrackCell* getCellByTrackRecordID(const QString& recordID) const;
    void popBack();

    // The server's works changed and must be fetched again (all pages).
    static bool reloadFlag();
    static void setReloadFlag(bool on);

    QStringList zetGetEvents() override;
    ZetEventTable zetGetEventCallbacks() override;

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView* view) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    bool tableView_canEditRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(plat::TableView* table, EditingStyle style,
                                                        const plat::IndexPath& path) override;

    void OnPlay(const TrackInfoPtr& track) override;
    void OnStateChange(bool flag) override;
    void OnUpdateProgress_currentValue(double duration, double current) override;
    void OnEnd(const TrackInfoPtr& track) override;
    void OnPlayFinished(const TrackInfoPtr& track) override;

    plat::View* viewNoData = nullptr;
    QPointer<CMDHelper> _cmdGetWorksList;
    QPointer<CMDHelper> _cmdActDelwork;

protected:
    void bindTrackCell(plat::TableViewCell* cell, const TrackInfoPtr& track, int row) override;

private:
    static bool isVerified();
    static bool isLocal(const TrackInfoPtr& track) { return track && track->state == kLocalState; }
    void sendWorksList();
    void showNoData();
    bool _shown = false;
    // An upload of a work ended while the page was not on screen.
    bool _changedWhileAway = false;
    // The row of the work that is playing, or null.
    UCTrackCell* playingCell() const;
};
