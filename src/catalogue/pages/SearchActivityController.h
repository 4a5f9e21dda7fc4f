#pragma once

#include "catalogue/ActivityInfo.h"
#include "catalogue/pages/PageBaseAlert.h"
#include "catalogue/pages/SearchFieldRules.h"
#include "core/CMDHelper.h"

#include <QPointer>

namespace plat {
class Label;
}

// The works search of one activity, by the author's number or the work's
// name, 20 a page. The detail page embeds it and lends it its search bar.
class SearchActivityController : public PageBaseAlert
{
    Q_OBJECT
public:
    explicit SearchActivityController(QObject* parent = nullptr);
    ~SearchActivityController() override;

    // The embedding page's search bar, given before the view loads.
    void useSearchBar(plat::TextField* field, plat::Button* clear, plat::Button* cancel);

    void viewDidLoad() override;

    void doSearch_activityInfo(QObject* caller, const ActivityInfoPtr& activity);
    void doSearch();
    void onCancelClick();
    void onClearClick();
    void onBgClick();
    // The field's return key; never inserts a line break.
    bool textFieldShouldReturn();
    void textFieldEditChanged(const QString& text);

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    ZetEventTable zetGetEventCallbacks() override;

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView* view) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;

    plat::View* viewContent = nullptr;
    plat::Label* lblNoData = nullptr;
    plat::View* viewMaskTable = nullptr;
    QString _curSearchText;
    ActivityInfoPtr _activityInfo;
    QPointer<CMDHelper> _cmdSearch;

protected:
    void bindTrackCell(plat::TableViewCell* cell, const TrackInfoPtr& track, int row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sendSearch(int start, bool withActName);
    void cancelSearch();

    QPointer<QObject> _caller;
    SearchFieldRules _fieldRules;
    // Guarded: the views may go before the page while the host page is torn down.
    QPointer<QWidget> _editor;
    QPointer<plat::View> _mask;
    QPointer<plat::View> _body;
};
