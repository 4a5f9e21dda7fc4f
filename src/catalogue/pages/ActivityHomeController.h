#pragma once

#include "catalogue/ActivityInfo.h"
#include "catalogue/pages/PageBaseAlert.h"
#include "core/CMDHelper.h"

#include <QPointer>


// The activity list of the home page's activity tab: one 140-point row per
// activity, fetched on the first visit and on each pull-down. A tap acts by
// the activity's type: a link, the carrier portal, or the detail page.
class ActivityHomeController : public PageBaseAlert
{
    Q_OBJECT
public:
    explicit ActivityHomeController(QObject* parent = nullptr);
    ~ActivityHomeController() override;

    void viewDidLoad() override;

    void doLoadData();
    void gotoZoZoraCenter();
    ActivityInfoPtr activityAt(int row) const;

    // The carrier portal for a verified number; otherwise the number check
    // first, which then calls continuation.
    static void openPortalOrCheck(const plat::Action& continuation);
    // A server's link in the in-app browser: signed only for the server's
    // own host, other hosts get it unchanged.
    static void openInnerLink(const QString& address);

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView* view) override;

    int tableView_numberOfRowsInSection(plat::TableView* table, int section) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;

    plat::View* viewNoData = nullptr;
    QPointer<CMDHelper> _cmdGetActList;

private:
    void sendGetList();
    void cancelRequest();
};
