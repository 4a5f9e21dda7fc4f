#pragma once

#include "core/CMDDelegate.h"
#include "platform/MainThread.h"
#include "platform/ui/TableView.h"
#include "playback/DownListDelegate.h"
#include "playback/PlayerDelegate.h"
#include "shell/PageBase.h"
#include "shell/TugRefreshTableFootView.h"
#include "shell/TugRefreshTableHeaderView.h"
#include "shell/ZETCellMenu.h"

#include <QPointer>
#include <functional>

namespace plat {
class Button;
class TextField;
} // namespace plat
class UCTrackCell;

// The base of every page that lists tracks: the inline 40-point menu row
// under a tapped track row, the preview 0.2 s after the tap, the dispatch of
// a menu button by its title, download-then-act, switching the list off and
// on, and the lookup of a track's visible cell. It is also the list's data
// source: rows of _listData (TrackInfoPtr values, the menu row included),
// the menu row built here, the others by the cell factory.
//
// Pages delete a request inside its answer (not later): a request answered
// at once from the reply cache then leaves no pointer to it behind.
class PageBaseAlert : public PageBase,
                      public ZETCellMenuDelegate,
                      public DownListDelegate,
                      public PlayerDelegate,
                      public CMDDelegate,
                      public plat::TableViewDataSource,
                      public plat::TableViewDelegate,
                      public TugRefreshTableHeaderDelegate,
                      public TugRefreshTableFootDelegate
{
    Q_OBJECT
public:
    static constexpr int kPreviewDelayMs = 200;
    static constexpr int kActionAfterDownloadMs = 300;
    static constexpr int kRowHeight = 50;
    static constexpr int kPageSize = 20;

    explicit PageBaseAlert(QObject* parent = nullptr);
    ~PageBaseAlert() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void popBack();

    // Lists start ring-back tone settings: besides the fresh list their
    // pending step waits for, they tell how a setting ended (once they watch
    // the ring-back tone manager).
    ZetEventTable zetGetEventCallbacks() override;

    // The inline menu.
    void doSwitchCellMenu_idx(plat::TableView* table, int row);
    void doSwitchCellMenu_idx_isRecord(plat::TableView* table, int row, bool isRecord);
    void doRemoveCellMenu();
    void initMenuView(ZETCellMenu* menu);
    void initMenuViewWithLocal(ZETCellMenu* menu);
    virtual void doSetDisableCell(bool disable);
    UCTrackCell* getCellByTrackID(qint32 trackId) const;
    void restartSpringBoard();
    virtual void onSelUploadWork() {}
    // The set-as actions for _curSelTrk (through SetAsActions).
    void onSelDefault();
    void onSelContact();
    void onSelDIY();
    void onSelSendEmail();
    // The confirmations and prompts of the set-as actions.
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
    void doChangeDefaultCRBT() override;
    void doChangeContactCRBT() override;
    // Reports a setting that finished on another page (list pages, on appearing).
    void reportRingtoneSetState();

    // Download-then-act for the set-as actions: true when the selected track
    // is on disk (go on); otherwise the download starts, the menu shows its
    // progress and action runs once, 0.3 s after this very track finished.
    // A failed or cancelled download forgets the action.
    bool doDownloadThenAct(std::function<void()> action);
    bool hasActionAfterDownload() const { return bool(_actionAfterDownload); }
    void forgetActionAfterDownload();

    // The list's rows.
    TrackInfoPtr trackAt(int row) const;
    int rowOfTrackID(qint64 trackID) const;
    // No rows (and none picked), shown so.
    void emptyList();
    // The tapped row's track, now the selected one, the row deselected
    // (animated or not); null for the menu row or none.
    TrackInfoPtr selectTrackAt(plat::TableView* table, const plat::IndexPath& path, bool animated);
    static TrackInfoPtr trackOf(const QVariant& item);

    // Type-checked parts of a reply: "code" 1, "data" an object.
    static bool replyIsOk(const QVariant& reply);
    static QVariantMap replyData(const QVariant& reply);
    // The toast text for a network that may not be used.
    static QString offlineText(const QString& offline = QStringLiteral("当前处于离线状态"));
    // Offline, a pull refreshes nothing: the toast says so and the pulled
    // header or foot springs back half a second later. Whether it was so.
    enum class Pull { Header, Foot };
    bool refusedOffline(Pull pull);

    // ZETCellMenuDelegate
    void CallbackOnClickWithButtonTitle_title(ZETCellMenu* menu, const QString& title) override;
    void CallbackCellMenuOnAnimationDidStart() override;
    void CallbackCellMenuOnAnimationDidStop() override;
    // DownListDelegate
    void downList_stateChange(const QList<TrackInfoPtr>& list, const TrackInfoPtr& current) override;
    // PlayerDelegate: forwarded to the visible cell of the player's track.
    void OnPlay(const TrackInfoPtr& track) override;
    void OnStateChange(bool flag) override;
    void OnUpdateProgress_currentValue(double duration, double current) override;
    void OnEnd(const TrackInfoPtr& track) override;
    void OnPlayFinished(const TrackInfoPtr& track) override;

    // The list of _listData.
    int tableView_numberOfRowsInSection(plat::TableView* table, int section) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;

    bool tugRefreshTableHeaderDataSourceIsLoading(TugRefreshTableHeaderView*) override { return _reloading_h; }
    bool tugRefreshTableFootDataSourceIsLoading(TugRefreshTableFootView*) override { return _reloading_f; }
    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*) override {}
    void tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView*) override {}

    // Places the load-more footer below the rows, or removes it.
    void resetRefreshFootView(bool more) override;
    void reSetRefreshHeader() override;
    void reSetRefreshFoot() override;

    TugRefreshTableHeaderView* refreshHeader() const;
    TugRefreshTableFootView* refreshFoot() const;
    ZETCellMenu* cellMenu() const { return _zetCellMenu; }

    QPointer<plat::TableView> baseTableView;
    plat::TextField* txtSearch = nullptr;
    plat::Button* btnSearchCancel = nullptr;
    plat::Button* btnHome = nullptr;
    plat::Button* btnSearchClear = nullptr;
    bool _isRecord = false;
    bool _hasHiddenMenumImage = false;
    int _lastRowIdx = 0;
    qreal _cellMenuHeight = 40.0;

protected:
    // A track row of type 1 was tapped (a column).
    virtual void openColumn(const TrackInfoPtr&) {}
    // Binds a track cell for row; pages with their own bindings override.
    virtual void bindTrackCell(plat::TableViewCell* cell, const TrackInfoPtr& track, int row);
    // Makes the list with its pull-down header (offsetCorrection: the header's
    // vertical correction) and forwards the list's scrolling to header and footer.
    void makeTable(QWidget* parent, const QRectF& frame, qreal offsetCorrection = 0, bool withHeader = true);
    // Appends a page of a ring-list reply to _listData: the first page
    // replaces the rows (closing the menu); rows above type 4 are dropped and
    // rows of type 2-4 (or all rows, with retypeAll) take the setup category
    // as ring type. Counts the page. False when the reply is no success.
    bool takeRingPage(const QVariant& reply, bool retypeAll = false);
    // The header's height added to the footer's place.
    virtual qreal footTop() const;
    // How much of the list's top a panel laid over it covers now.
    virtual qreal listTopCover() const { return 0; }
    // Shows the list's rows first to last (a tapped row and its menu) below
    // what covers the list's top, moving the list the least it takes.
    void scrollRowsIntoView(int first, int last, bool animated = false);

    QColor _cellBackground = QColor(240, 241, 241);
    qreal _footOffsetModify = 0;

private:
    void delayCallPlay(const TrackInfoPtr& track);
    void delayCallPausePlay();
    void delayCallDoAction();
    void schedulePreview(const TrackInfoPtr& track);
    bool isPlayerTrack(const TrackInfoPtr& item) const;
    plat::TableViewCell* menuCell(plat::TableView* table);

    QPointer<ZETCellMenu> _zetCellMenu;
    std::function<void()> _actionAfterDownload;
    TrackInfoPtr _actionTrack;
    plat::DelayedCall _previewCall;
    plat::DelayedCall _actionCall;
};
