/*
 * Declares a page that serves its table as data source and delegate, and its pull-down header as
 * delegate. The rows come from listData; the loading state goes between page and header through
 * the last two overrides.
 */
#pragma once

#include "catalogue/RecommendInfo.h"
#include "shell/PageBase.h"
#include "shell/TugRefreshTableHeaderView.h"

// The recommended applications, one row each, with a pull-down header.
// Nothing fills the list and no recommendation request is ever started.
class MoreAppController : public PageBase,
                          public plat::TableViewDataSource,
                          public plat::TableViewDelegate,
                          public TugRefreshTableHeaderDelegate
{
    Q_OBJECT
public:
    explicit MoreAppController(QObject* parent = nullptr);

    void viewDidLoad() override;
    // Needs tableViewApp, which viewDidLoad creates just before calling this.
    void loadData();
    void btnBackClick();
    // Ends a pull. With no header present it still clears the loading state.
    void reSetRefreshHeader() override;

    int tableView_numberOfRowsInSection(plat::TableView*, int) override { return int(listData.size()); }
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView*, const plat::IndexPath&) override { return 50; }
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;

    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView* view) override;
    bool tugRefreshTableHeaderDataSourceIsLoading(TugRefreshTableHeaderView* view) override;

    plat::TableView* tableViewApp = nullptr;
    // One entry per row, in the order shown; after a change the table has to be reloaded.
    QList<RecommendInfoPtr> listData;

private:
    // The pull-down header as its own type, or null when there is none.
    TugRefreshTableHeaderView* header() const;
};
