/*
 * Declares a paged track list that can nest, a sub-column being shown by another instance of the
 * same class. The caller constructs it, with the parent list if there is one, and calls bindData,
 * which loads the view and starts the request. Later pages, tab changes and replies come in
 * through the overridden callbacks and share the request types and the pending request kept here.
 */
#pragma once

#include "catalogue/pages/CrbtOrderTabView.h"
#include "catalogue/pages/PageBaseAlert.h"

#include "core/CMDHelper.h"

// The tracks of one catalogue column, 20 a page; a row of type 1 is a
// sub-column and opens a child page.
class RingListController : public PageBaseAlert, public CrbtOrderTabViewDelegate
{
    Q_OBJECT
public:
    explicit RingListController(RingListController* parentList = nullptr);
    ~RingListController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void bindData(const TrackInfoPtr& column);
    void setNavTitle(const QString& title);
    void childDestroy();
    void buttonBackClick();
    void popBack();
    void popHome();
    bool hasRelease() const { return _hasRelease; }
    void setHasRelease(bool release) { _hasRelease = release; }
    void doSetDisableCell(bool disable) override;

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView* view) override;
    void tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView* view) override;
    void Callback_onCrbtOrderTabViewItemClick_tabName(int tag, const QString& title) override;

    RingListController* childListController() const { return _childListController; }
    CMDHelper* pendingRequest() const { return _cmdRing; }

    plat::View* viewNoData = nullptr;
    // The column id of the last load; bindData compares it to tell a repeated bind from a new
    // column.
    qint64 _lastObjId = 0;
    TrackInfoPtr _trk;
    // The list type sent with a request; bindData sets it back to "3", and the tabs change it.
    QString toptype = QStringLiteral("3");
    // Follows the setup category, "1" to "3"; a category outside that range leaves the earlier
    // value.
    QString objtype;
    CrbtOrderTabView* _tabViewInTable = nullptr;

protected:
    void openColumn(const TrackInfoPtr& column) override;

private:
    void requestPage(int start);
    void cancelRequest();
    void showNoData();

    // The latest request, not owned: the reply handler deletes it, and the pointer then reads
    // null.
    QPointer<CMDHelper> _cmdRing;
    bool _hasRelease = false;
    // Both links are guarded, so either page may be destroyed first without leaving the other a
    // dangling pointer.
    QPointer<RingListController> _parentListController;
    QPointer<RingListController> _childListController;
};
