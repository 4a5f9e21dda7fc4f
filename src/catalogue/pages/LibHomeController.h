#pragma once

#include <functional>

#include "catalogue/pages/EmbeddedSearch.h"
#include "catalogue/pages/PageBaseAlert.h"
#include "catalogue/pages/RecPlaceView.h"
#include "catalogue/RecommendInfo.h"
#include "core/CMDHelper.h"

#include "platform/ui/Button.h"

#include <QHash>

namespace plat {
class Label;
class ScrollView;
} // namespace plat
class SearchHomeController;
class UIPicPageControl;

// The catalogue's home for the current setup category: a recommendation
// carousel and the tabs newest, hottest and categories over one list, with
// pull-down refresh, load-more paging and the embedded search page.
class LibHomeController : public PageBaseAlert, public RecPlaceViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kCarouselAdvanceMs = 3000;
    static constexpr qreal kCarouselHeight = 130;

    // withBack: the page is pushed and has a back button.
    explicit LibHomeController(bool withBack = false);
    ~LibHomeController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void popBack();

    void doLoadData();
    // The home page's segment index to the setup category: 0 -> 3, 1 -> 1, 2 -> 2.
    void changeRingState(int segmentIndex);
    void onTabChange(plat::Button* tab);
    void loadDataOnNew();
    void loadDataOnHot();
    void loadDataOnLib();
    void cancelAllLoad();
    void doShowSearchView();
    void doHideSearchView();
    void doCancelSearch();
    bool isShowSearchView() const { return _search && _search->isOpen(); }
    // Set by the page embedding this one: it re-frames this page's view as
    // the search opens (true) and closes (false).
    std::function<void(bool searching)> searchFraming;
    void doSetDisableCell(bool disable) override;

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void Callback_RecOnItemClick(const RecommendInfoPtr& rec) override;
    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView* view) override;
    void tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView* view) override;

    int tableView_numberOfRowsInSection(plat::TableView* table, int section) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;

    // The carousel's pages (kept recommendations) and current page.
    QList<RecPlaceView*> carouselPages() const;
    int carouselPage() const { return _curPageIdx; }
    plat::Button* selectedTab() const { return _tmpSelButton; }
    static qreal topPanelHeight();

    SearchHomeController* _searchHome = nullptr;
    plat::View* viewContent = nullptr;
    plat::View* viewTopPanel = nullptr;
    QRectF _frmTopPanel;
    plat::ScrollView* scrollRec = nullptr;
    UIPicPageControl* pageControl = nullptr;
    QList<TrackInfoPtr> _listLibData;
    bool _isPulldown = false;
    bool _hasLoadHotData = false;
    bool _hasLoadNewData = false;
    bool _hasLoadLibData = false;
    bool _hasLoadRecData = false;
    plat::View* _viewTableHeaderMask = nullptr;
    plat::View* viewTab = nullptr;
    plat::Button* btnNew = nullptr;
    plat::Button* btnHot = nullptr;
    plat::Button* btnType = nullptr;
    plat::Label* lblPage = nullptr;
    int _curPageIdx = 0;
    QList<RecommendInfoPtr> _recsArr;
    QString strRestype;
    QString strPosition;
    int childobjtype = -1;
    QString _curObjType;
    QString _curTopType;
    QPointer<plat::Button> _tmpSelButton;
    QHash<QString, QString> _dicReloadData;
    QPointer<CMDHelper> _cmdRecs;
    QPointer<CMDHelper> _cmdChannel;
    QPointer<CMDHelper> _cmdGetTop;

protected:
    void openColumn(const TrackInfoPtr& column) override;
    qreal listTopCover() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildViews();
    // Below the search bar, to the view's foot.
    qreal listHeight();
    void loadTrackTab(const QString& topType, bool stale);
    void requestRecommends();
    void clearCarousel();
    void resetRecScroller();
    void doAutoScrollRec();
    void scheduleAutoScroll();
    void onCarouselScroll();
    void followListOffset();
    void scrollListToTop();
    bool isCategoriesTab() const;
    QString trackListKey(const QString& topType) const;
    QString categoryKey() const;
    void noReplyToast();

    bool _withBack = false;
    EmbeddedSearch* _search = nullptr;
    plat::DelayedCall _autoScroll;
};
