#pragma once

#include "catalogue/ActivityInfo.h"
#include "catalogue/pages/EmbeddedSearch.h"
#include "catalogue/pages/PageBaseAlert.h"
#include "core/CMDHelper.h"

#include <QPointer>

class SearchActivityController;
namespace plat {
class ImageView;
}

// One activity: its banner (to the rules), join while it runs, the works
// in two tabs (newest, hottest) 20 a page under a top panel that collapses
// to its tab strip, and the embedded works search. The hub makes it once
// and binds it to each activity it opens.
class ActivityDetailController : public PageBaseAlert
{
    Q_OBJECT
public:
    static constexpr qreal kBarHeight = 50;
    static constexpr qreal kBannerHeight = 110;
    static constexpr qreal kTabHeight = 40;

    explicit ActivityDetailController(QObject* parent = nullptr);
    ~ActivityDetailController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void bindData(const ActivityInfoPtr& activity);
    void doLoadData();
    void onTabChange(plat::Button* tab);
    void loadDataOnHot();
    void loadDataOnNew();
    void cancelAllLoad();
    void onJoinClick();
    void onActivityExplainClick();
    void OnScrollBgClick();
    void delayCallAfterBindPhone();
    void doShowSearchView();
    void doHideSearchView();
    void doCancelSearch();
    void popBack();
    bool isShowSearchView() const { return _search && _search->isOpen(); }
    // The studio for the activity's work, or the notice that it is not there.
    static void openStudio(const ActivityInfoPtr& activity);
    // The menu row with the activity buttons (set as default, for contacts).
    static void showActivityRow(ZETCellMenu* menu);
    // The top panel's height: the list rests this far above its top.
    qreal topPanelHeight() const { return _frmTopPanel.height(); }

    ZetEventTable zetGetEventCallbacks() override;
    // The ring-back tone service's setting and list events, handled by the base page.
    static ZetEventTable crbtEventTable();

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView* view) override;
    void tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView* view) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void doSetDisableCell(bool disable) override;
    void onEnable() override;
    void onDisable() override;

    plat::View* viewTopPanel = nullptr;
    plat::ImageView* imgActivityPic = nullptr;
    plat::Button* btnActivityPic = nullptr;
    plat::Button* btnJoin = nullptr;
    plat::View* viewTab = nullptr;
    plat::Button* btnNew = nullptr;
    plat::Button* btnHot = nullptr;
    plat::View* viewContent = nullptr;

    ActivityInfoPtr _activityInfo;
    qint64 _lastObjId = 0;
    qint32 _curOrder = 0;
    QPointer<plat::Button> _tmpSelButton;
    bool _isPulldown = false;
    QPointer<CMDHelper> _cmdActGetWorkslist;
    SearchActivityController* _searchActivity = nullptr;
    plat::View* _viewTableHeaderMask = nullptr;
    QRectF _frmTopPanel;

protected:
    void bindTrackCell(plat::TableViewCell* cell, const TrackInfoPtr& track, int row) override;
    qreal listTopCover() const override;

private:
    void buildViews();
    void loadFirstPage(qint32 order);
    void sendWorks(int start);
    void followListOffset();
    void scrollToRest(bool animated);
    void keepPullable();

    EmbeddedSearch* _search = nullptr;
};
