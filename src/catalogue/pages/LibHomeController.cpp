/*
 * Runs the ringtone library's home page: a list under a collapsing panel with a carousel and three
 * tabs, and a search laid over it. doLoadData sets the request values for the current setup
 * category and selects the first tab; the tab's loader then asks for recommendations and rows as
 * needed. Replies return through CMDCallback_data_cmd, which tells them apart by command name,
 * fills the matching list and refreshes the views. The _hasLoad flags mean "fetch again" when
 * true, and _dicReloadData holds the keys already answered by something other than the cache.
 */
#include "catalogue/pages/LibHomeController.h"

#include "catalogue/pages/EmbeddedSearch.h"
#include "catalogue/pages/ListTopPanel.h"
#include "catalogue/pages/RingListController.h"
#include "catalogue/pages/SearchHomeController.h"
#include "catalogue/pages/UCMusicCell.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "crbt/CRBTManager.h"
#include "platform/Outside.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"
#include "shell/UIPicPageControl.h"

#include <QEvent>

using namespace plat;

namespace {

// One height shared by all pages of this kind. It is 170 until a page has loaded its views, and
// viewDidLoad writes the real value through the returned reference.
qreal& sharedTopPanelHeight()
{
    static qreal height = 170;
    return height;
}

constexpr qreal kTabHeight = 40;
constexpr qreal kBarHeight = 50;
// These are the positions doLoadData asks for in strPosition, pair by pair. A position added there
// must be added here too, or resetRecScroller drops its recommendation.
const QList<int> kCarouselPositions{4, 5, 7, 8, 10, 11};

} // namespace

LibHomeController::LibHomeController(bool withBack) : PageBaseAlert(nullptr), _withBack(withBack) {}

LibHomeController::~LibHomeController()
{
    // The requests were given this page as their receiver, so they are cancelled before it is
    // gone.
    cancelAllLoad();
}

qreal LibHomeController::topPanelHeight()
{
    return sharedTopPanelHeight();
}

void LibHomeController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    buildViews();
    _frmTopPanel = viewTopPanel->frame();
    sharedTopPanelHeight() = viewTopPanel->frame().height();
    pageControl->setHidden(true);
    pageControl->setImagePageStateNormal(QStringLiteral("icon_page.png"));
    pageControl->setImagePageStateHighlighted(QStringLiteral("icon_page_cl.png"));
    PlayUtil::addDelegate_forMode(this, _delegateName);
}

void LibHomeController::buildViews()
{
    View* v = view();
    const qreal height = Global::maxContentScreenHeight();
    v->setFrame(QRectF(0, 0, 320, height));
    TopBar::build(this, _withBack ? std::function<void()>([this] { popBack(); }) : std::function<void()>());

    viewContent = new View(v, QRectF(0, kBarHeight, 320, height - kBarHeight));

    // The list below the search bar; the top panel lies over its top inset.
    const qreal panel = kCarouselHeight + kTabHeight;
    makeTable(viewContent, QRectF(0, kBarHeight, 320, listHeight()), panel);
    // The home page shows this page shorter, above its foot bar: the list
    // ends where the view does, so its last row can rest in view.
    v->installEventFilter(this);
    // The inset keeps the first row clear of the panel lying over the list. The top of the list is
    // therefore offset -panel; at offset 0 the first row would sit under the panel.
    baseTableView->setContentInset(QMarginsF(0, panel, 0, 0));
    baseTableView->setContentOffset(QPointF(0, -panel));
    _footOffsetModify = panel;
    // Connected after the first offset is set, because followListOffset moves viewTopPanel, which
    // is made further down.
    connect(baseTableView, &ScrollView::didScroll, this, [this] { followListOffset(); });

    viewTopPanel = new View(viewContent, QRectF(0, kBarHeight, 320, panel));
    scrollRec = new ScrollView(viewTopPanel, QRectF(0, 0, 320, kCarouselHeight));
    scrollRec->setBackgroundColor(QColor(225, 230, 236));
    connect(scrollRec, &ScrollView::didScroll, this, [this] { onCarouselScroll(); });
    connect(scrollRec, &ScrollView::didEndDragging, this, [this] {
        // Paged: come to rest on the nearest page.
        const qreal x = scrollRec->contentOffset().x();
        // Offset 500 gives 1.56 and rounds to page 1 + 1 = 2, if there is such a page. With no
        // pages the upper bound is held at 0, so the result is 0.
        const int page = qBound(0, int(std::lround(x / 320.0)), std::max(0, int(carouselPages().size()) - 1));
        scrollRec->setContentOffset(QPointF(320.0 * page, 0), true);
        scheduleAutoScroll();
    });
    connect(scrollRec, &ScrollView::didEndScrollingAnimation, this, [this] { scheduleAutoScroll(); });
    lblPage = new Label(viewTopPanel, QRectF(266, 108, 48, 18));
    lblPage->setFont(Fonts::system(11));
    lblPage->setTextColor(Qt::white);
    lblPage->setBackgroundColor(QColor(0, 0, 0, 90));
    lblPage->setCornerRadius(9);
    lblPage->setAlignment(Qt::AlignCenter);
    pageControl = new UIPicPageControl(viewTopPanel, QRectF(0, 112, 320, 14));

    viewTab = new View(viewTopPanel, QRectF(0, kCarouselHeight, 320, kTabHeight));
    // 107, 106 and 107 points: the tabs tile the strip, so no row shows between them.
    auto makeTab = [this](int tag, const QString& title, qreal x, qreal width) {
        Button* b = ListTopPanel::makeTab(viewTab, QRectF(x, 0, width, kTabHeight), tag, title,
                                          QStringLiteral("tab_bg"));
        b->addTarget(Action(this, [this, b] { onTabChange(b); }));
        return b;
    };
    btnNew = makeTab(0, QStringLiteral("最新"), 0, 107);
    btnHot = makeTab(1, QStringLiteral("最热"), 107, 106);
    btnType = makeTab(2, QStringLiteral("分类"), 213, 107);

    _search = new EmbeddedSearch(viewTop, viewContent, QStringLiteral("设置铃声"), this);
    // These are the search bar's own widgets, not copies; the search page below is given the same
    // three.
    std::tie(txtSearch, btnSearchClear, btnSearchCancel) = _search->controls();
    connect(_search, &EmbeddedSearch::touched, this, &LibHomeController::doShowSearchView);

    _searchHome = new SearchHomeController;
    // The search page lives as long as this page, across openings and closings, and is destroyed
    // with it.
    _searchHome->setParent(this);
    _searchHome->useSearchBar(txtSearch, btnSearchClear, btnSearchCancel);
}

qreal LibHomeController::listHeight()
{
    // One bar height is the top bar above viewContent, the other the search bar inside it: a view
    // 460 high leaves 360 for the list.
    return view()->frame().height() - 2 * kBarHeight;
}

bool LibHomeController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == view() && baseTableView)
        baseTableView->setSize(QSizeF(baseTableView->frame().width(), listHeight()));
    return PageBaseAlert::eventFilter(watched, event);
}

// ---- Loading ----

QString LibHomeController::trackListKey(const QString& topType) const
{
    // The category's object type is part of the key, so that an answer for one category does not
    // count for another: "1_3" is the newest list of category 3, "1_1" that of category 1.
    return QStringLiteral("%1_%2").arg(topType, _curObjType);
}

QString LibHomeController::categoryKey() const
{
    return QStringLiteral("lib_%1").arg(childobjtype);
}

void LibHomeController::cancelAllLoad()
{
    // The pointers are QPointers, so a helper that has already been destroyed reads as null and is
    // skipped.
    for (QPointer<CMDHelper>* cmd : {&_cmdRecs, &_cmdChannel, &_cmdGetTop}) {
        if (*cmd)
            (*cmd)->cancelConnect();
        cmd->clear();
    }
}

void LibHomeController::doLoadData()
{
    // The result is dropped: the call is there so that the views exist before the title label and
    // tabs are used.
    view();
    const int category = Global::getCurrentSetupCategory();
    const bool changed = _curSetupCategory != category;
    // True marks the data as out of date. When the category is unchanged all four become false,
    // and lists still held can be shown again without a request.
    _hasLoadHotData = _hasLoadNewData = _hasLoadLibData = _hasLoadRecData = changed;
    _curSetupCategory = category;
    childobjtype = -1;
    switch (category) {
    case 1:
        lblTopTitle->setText(QStringLiteral("选取来电铃声"));
        _curObjType = QStringLiteral("1"), childobjtype = 2, strRestype = QStringLiteral("21"),
        strPosition = QStringLiteral("4,5");
        break;
    case 2:
        lblTopTitle->setText(QStringLiteral("选取短信铃声"));
        _curObjType = QStringLiteral("2"), childobjtype = 3, strRestype = QStringLiteral("22"),
        strPosition = QStringLiteral("7,8");
        break;
    case 3:
        lblTopTitle->setText(QStringLiteral("选取%1").arg(QStringLiteral("彩铃")));
        _curObjType = QStringLiteral("3"), childobjtype = 4, strRestype = QStringLiteral("23"),
        strPosition = QStringLiteral("10,11");
        break;
    default: break;
    }
    onTabChange(btnNew);
}

// Segments are not category numbers: 0, 1 and 2 stand for categories 3, 1 and 2. The choice is
// stored here without loading anything; the page follows when doLoadData next reads the category.
// A refused message ringtone leaves both the category and the editing state as they were.
void LibHomeController::changeRingState(int segmentIndex)
{
    switch (segmentIndex) {
    case 0: Global::setSetupCategory(3); break;
    case 1: Global::setSetupCategory(1); break;
    case 2:
        if (!Global::canSetMessageRingtone()) {
            showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("短信铃声设置需iOS5+，您当前系统版本过低"),
                                           QString());
            return;
        }
        Global::setSetupCategory(2);
        break;
    default: return;
    }
    Global::setEditRingtoneState(false);
}

void LibHomeController::onTabChange(Button* tab)
{
    if (!tab)
        return;
    // Released before the new tab is locked. When the same tab is chosen again, as doLoadData can
    // do with btnNew, the other order would leave it touchable and a further tap would start its
    // load again.
    if (_tmpSelButton)
        _tmpSelButton->setUserInteractionEnabled(true);
    for (Button* b : {btnNew, btnHot, btnType})
        b->setSelected(false);
    tab->setSelected(true);
    tab->setUserInteractionEnabled(false);
    // Set before loading, because the loaders may reload the table at once and its row methods ask
    // isCategoriesTab, which compares this pointer.
    _tmpSelButton = tab;
    switch (tab->tag()) {
    case 0:
        Global::trackPageview(QStringLiteral("铃声设置/最新铃声页"));
        loadDataOnNew();
        break;
    case 1:
        Global::trackPageview(QStringLiteral("铃声设置/最热铃声页"));
        loadDataOnHot();
        break;
    case 2:
        Global::trackPageview(QStringLiteral("铃声设置/分类铃声页"));
        loadDataOnLib();
        break;
    default: break;
    }
}

bool LibHomeController::isCategoriesTab() const
{
    return _tmpSelButton == btnType;
}

void LibHomeController::requestRecommends()
{
    // Recommendations are kept while they are current and not empty. An empty list is asked for
    // again each time, so a failed load mends itself at the next change of tab.
    if (!_hasLoadRecData && !_recsArr.isEmpty())
        return;
    clearCarousel();
    // The isCache argument is true once strPosition is in _dicReloadData, that is, after an answer
    // that did not come from the cache. The list requests use their own keys in the same way.
    _cmdRecs = CMDs::CMD_get_recommend_position_isCache_hasCache(this, strPosition,
                                                                 _dicReloadData.contains(strPosition), true);
}

void LibHomeController::loadDataOnNew()
{
    loadTrackTab(QStringLiteral("1"), _hasLoadNewData);
}

void LibHomeController::loadDataOnHot()
{
    loadTrackTab(QStringLiteral("2"), _hasLoadHotData);
}

void LibHomeController::loadTrackTab(const QString& topType, bool stale)
{
    // Cancelled before _curTopType changes: the callback files a top list reply under the current
    // type, so a late reply for the tab just left would end up under the wrong key.
    cancelAllLoad();
    // The newest and hottest tabs share _listData. The type held until now tells whose rows it
    // contains, so they are reused only for the tab they belong to.
    const QString heldTopType = _curTopType;
    _curTopType = topType;
    requestRecommends();
    if (!stale && !_listData.isEmpty() && heldTopType == topType) {
        baseTableView->reloadData();
        return;
    }
    _listLibData.clear();
    // On a pull to refresh the old rows stay in view until the reply replaces them; on a plain
    // change of tab playback stops and the list is emptied at once.
    if (!_isPulldown) {
        PlayUtil::stop();
        emptyList();
    }
    lockWholeView();
    // Page 0 also tells the callback that the reply starts the list over instead of adding to it.
    _curPageIndex = 0;
    _cmdGetTop = CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        this, topType, _curObjType, QStringLiteral("-1"), 0, kPageSize, _dicReloadData.contains(trackListKey(topType)));
}

void LibHomeController::loadDataOnLib()
{
    cancelAllLoad();
    PlayUtil::stop();
    requestRecommends();
    if (!_hasLoadLibData && !_listLibData.isEmpty()) {
        baseTableView->reloadData();
        resetRefreshFootView(false);
        return;
    }
    doRemoveCellMenu();
    // The track rows and their type go, so that a later return to the newest or hottest tab finds
    // nothing to reuse and loads afresh. loadTrackTab empties the categories in turn when it
    // fetches.
    _listData.clear();
    _curTopType.clear();
    if (!_isPulldown) {
        _listLibData.clear();
        baseTableView->reloadData();
    }
    resetRefreshFootView(false);
    lockWholeView();
    _cmdChannel = CMDs::CMD_get_partlist_superiorid_level_type_childobjtype_sptype_purview_start_records_isCache_hasCache(
        this, QStringLiteral("-1"), -1, 1, childobjtype, -1, -1, 0, -1, _dicReloadData.contains(categoryKey()), true);
}

void LibHomeController::noReplyToast()
{
    showLoading_noticeDetail_autoHidde(false, QStringLiteral("数据加载失败"), true);
}

void LibHomeController::scrollListToTop()
{
    baseTableView->setContentOffset(QPointF(0, -topPanelHeight()), true);
}

void LibHomeController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    const bool fromCache = request && request->isGetCache();
    // Released on the way out: cmd and data belong to it.
    const std::unique_ptr<CMDHelper> done(request);
    if (cmd == QLatin1String("get_partlist")) {
        if (replyIsOk(data)) {
            _listLibData.clear();
            // Entries of a type above 4 are left out here and not when the cells are made, so that
            // a row number is a direct index into _listLibData.
            for (const TrackInfoPtr& t : TrackInfo::getListRingJson(replyData(data).value(QStringLiteral("list"))))
                if (t->type <= 4)
                    _listLibData.append(t);
            // A cached answer is not recorded, so the next request for this key still asks with
            // isCache false.
            if (!fromCache)
                _dicReloadData.insert(categoryKey(), QStringLiteral("1"));
            _hasLoadLibData = false;
        } else {
            // The categories stay marked as out of date, so the next visit to the tab asks again
            // even if old rows are still held.
            _hasLoadLibData = true;
        }
        unlockView();
        _cmdChannel.clear();
        // Data that is not valid means no reply at all: the rows are dropped and the user is told.
        // A reply that arrived but reports an error leaves the held rows in place.
        if (!data.isValid()) {
            _listLibData.clear();
            noReplyToast();
        }
        reSetRefreshHeader();
        resetRefreshFootView(false);
        baseTableView->reloadData();
        scrollListToTop();
        return;
    }
    if (cmd == QLatin1String("get_recommend")) {
        if (replyIsOk(data)) {
            _recsArr = RecommendInfo::getListAppJson(replyData(data).value(QStringLiteral("list")));
            if (!fromCache)
                _dicReloadData.insert(strPosition, QStringLiteral("1"));
        }
        _cmdRecs.clear();
        if (!data.isValid()) {
            _recsArr.clear();
            noReplyToast();
        }
        resetRecScroller();
        return;
    }
    if (cmd != QLatin1String("get_toplist"))
        return;
    // Taken before takeRingPage handles the reply, so that the choice between header and foot
    // below rests on the page that was asked for.
    const bool firstPage = _curPageIndex == 0;
    const QString topType = _curTopType;
    if (takeRingPage(data)) {
        if (!fromCache)
            _dicReloadData.insert(trackListKey(topType), QStringLiteral("1"));
        baseTableView->reloadData();
        // Further pages keep the scroll position and the playing track; a first page stops
        // playback and returns the list to its top.
        if (!firstPage) {
            reSetRefreshFoot();
        } else {
            reSetRefreshHeader();
            PlayUtil::stop();
            _hasHiddenMenumImage = true;
            scrollListToTop();
        }
        resetRefreshFootView(_haveMoreData);
    } else if (firstPage) {
        reSetRefreshHeader();
        scrollListToTop();
    } else {
        reSetRefreshFoot();
    }
    // Pairs with lockWholeView in loadTrackTab and is reached on success and failure alike;
    // without it the page would stay locked after a failed load.
    unlockView();
    if (!data.isValid()) {
        _lastRowIdx = 0;
        _listData.clear();
        noReplyToast();
        reSetRefreshHeader();
        resetRefreshFootView(false);
        baseTableView->reloadData();
    }
    _cmdGetTop.clear();
}

// ---- The list ----

int LibHomeController::tableView_numberOfRowsInSection(TableView* table, int section)
{
    // No tab is selected until doLoadData has run, and until then the table has no rows.
    if (!_tmpSelButton)
        return 0;
    if (isCategoriesTab())
        return int(_listLibData.size());
    return PageBaseAlert::tableView_numberOfRowsInSection(table, section);
}

TableViewCell* LibHomeController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    if (!isCategoriesTab())
        return PageBaseAlert::tableView_cellForRowAtIndexPath(table, path);
    // A row past the end gives a null pointer here, not a failure; such a row then gets a cell of
    // type 1.
    const TrackInfoPtr column = _listLibData.value(path.row);
    TableViewCell* cell = getCellWithType_onTable(column ? column->type : 1, table);
    // The table is handed a plain cell when none fits the type, and the calls below need one as
    // well.
    if (!cell)
        cell = new TableViewCell(QStringLiteral("empty"));
    cell->setBackgroundColor(_cellBackground);
    bindTrackCell(cell, column, path.row);
    return cell;
}

qreal LibHomeController::tableView_heightForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    return isCategoriesTab() ? kRowHeight : PageBaseAlert::tableView_heightForRowAtIndexPath(table, path);
}

void LibHomeController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    if (!isCategoriesTab()) {
        PageBaseAlert::tableView_didSelectRowAtIndexPath(table, path);
        return;
    }
    table->deselectRowAtIndexPath(path, true);
    const TrackInfoPtr column = _listLibData.value(path.row);
    // The list may hold other types up to 4; a tap on one of those takes the highlight away and
    // opens nothing.
    if (column && column->type == 1) {
        Global::trackPageview(QStringLiteral("铃声设置/分类铃声页/专题二级页"));
        openColumn(column);
    }
}

void LibHomeController::openColumn(const TrackInfoPtr& column)
{
    // True means that the hub has taken the column over, so no page is made here.
    if (IRootPage::_root()->gotoRingListController_trk(column))
        return;
    // Without the hub a new page is pushed.
    auto* page = new RingListController;
    page->parentController = this;
    if (IPush* stack = IPush::_push())
        stack->doPushViewController_animated(page, true);
    page->bindData(column);
}

// ---- Scrolling, refresh and paging ----

void LibHomeController::followListOffset()
{
    const qreal shift = ListTopPanel::collapse(baseTableView->contentOffset().y(), _frmTopPanel.height(), kTabHeight);
    // The shift is taken from the resting frame saved in viewDidLoad, not from the panel's present
    // place; otherwise the shifts of successive scroll events would add up.
    viewTopPanel->setOrigin(QPointF(_frmTopPanel.x(), _frmTopPanel.y() - shift));
}

qreal LibHomeController::listTopCover() const
{
    return ListTopPanel::cover(viewTopPanel, baseTableView);
}

void LibHomeController::tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*)
{
    if (refusedOffline(Pull::Header))
        return;
    reSetRefreshHeader();
    // Set just around the loaders, which read it while they run; it is false again before a later
    // reply comes in, so the callback cannot rely on it.
    _isPulldown = true;
    if (_tmpSelButton == btnNew || _tmpSelButton == btnHot) {
        _hasLoadRecData = true;
        (_tmpSelButton == btnNew ? _hasLoadNewData : _hasLoadHotData) = true;
        // Marking the list as out of date gets past the reuse of held rows, and removing the key
        // turns isCache off. Both are needed for the pull to fetch fresh data.
        _dicReloadData.remove(trackListKey(_curTopType));
        _tmpSelButton == btnNew ? loadDataOnNew() : loadDataOnHot();
    } else if (_tmpSelButton == btnType) {
        _hasLoadRecData = true;
        _hasLoadLibData = true;
        _dicReloadData.remove(categoryKey());
        loadDataOnLib();
    }
    _isPulldown = false;
}

void LibHomeController::tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView*)
{
    if (refusedOffline(Pull::Foot))
        return;
    _reloading_f = true;
    QString topType;
    if (_tmpSelButton == btnNew)
        topType = QStringLiteral("1");
    else if (_tmpSelButton == btnHot)
        topType = QStringLiteral("2");
    else {
        // The categories are asked for in one go, without paging, so a pull at the foot has
        // nothing further to fetch.
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("刷新出错"), true);
        return;
    }
    if (_cmdGetTop)
        _cmdGetTop->cancelConnect();
    // The start is a record number, not a page number: page index 2 starts at 2 * kPageSize. The
    // cache is not asked for further pages.
    _cmdGetTop = CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        this, topType, _curObjType, QStringLiteral("-1"), _curPageIndex * kPageSize, kPageSize, false);
}

// ---- The carousel ----

QList<RecPlaceView*> LibHomeController::carouselPages() const
{
    // The page views themselves serve as the page count, so no separate number has to be kept in
    // step. Before buildViews there is no scroller and the list is empty.
    return scrollRec ? scrollRec->contentView()->findChildren<RecPlaceView*>(Qt::FindDirectChildrenOnly)
                     : QList<RecPlaceView*>();
}

void LibHomeController::clearCarousel()
{
    // carouselPages returns a list of its own, so deleting the views does not disturb the loop.
    // _recsArr is left alone; the reply decides whether it is replaced.
    for (RecPlaceView* page : carouselPages())
        delete page;
    _autoScroll.cancel();
    scrollRec->setContentSize(QSizeF(scrollRec->frame().width(), kCarouselHeight));
    scrollRec->setContentOffset(QPointF(0, 0));
    _curPageIdx = 0;
    lblPage->setText(QString());
}

void LibHomeController::resetRecScroller()
{
    for (RecPlaceView* page : carouselPages())
        delete page;
    int pages = 0;
    for (const RecommendInfoPtr& rec : std::as_const(_recsArr)) {
        // Skipped entries take no page number, so the pages stay side by side: two accepted ones
        // lie at x 0 and 320, the content is 640 wide and the label reads "1/2".
        if (!kCarouselPositions.contains(rec->position))
            continue;
        auto* page = new RecPlaceView(scrollRec->contentView(), QRectF(320.0 * pages, 0, 320, kCarouselHeight));
        page->setDelegate(this);
        page->bindData_rec1_rec2(rec, nullptr, nullptr);
        page->show();
        ++pages;
    }
    // Cleared after a failed reply too. If _recsArr is empty then, that alone makes
    // requestRecommends ask again.
    _hasLoadRecData = false;
    pageControl->setHidden(true);
    pageControl->setNumberOfPages(pages);
    scrollRec->setContentSize(QSizeF(320.0 * pages, kCarouselHeight));
    scrollRec->setContentOffset(QPointF(0, 0));
    _curPageIdx = 0;
    lblPage->setText(QStringLiteral("1/%1").arg(pages));
    lblPage->setHidden(pages == 0);
    lblPage->raise();
    scheduleAutoScroll();
}

// Keeps at most one advance pending. The end of a drag and the end of an animation both come here,
// and without the cancel each would leave a timer of its own and the pages would move on too
// often.
void LibHomeController::scheduleAutoScroll()
{
    _autoScroll.cancel();
    _autoScroll = MainThread::callLater(this, kCarouselAdvanceMs, [this] { doAutoScrollRec(); });
}

void LibHomeController::doAutoScrollRec()
{
    const int pages = int(carouselPages().size());
    int page = _curPageIdx + 1;
    // Wraps from the last page to the first, and covers the case of no pages, where page 1 is
    // already past the end.
    if (page >= pages)
        page = 0;
    if (scrollRec->contentOffset().x() == 320.0 * page) {
        // Nothing moves (a single page): the next advance comes as usual.
        scheduleAutoScroll();
        return;
    }
    // _curPageIdx is not set here: onCarouselScroll updates it as the offset moves, and the end of
    // the animation schedules the next advance.
    scrollRec->setContentOffset(QPointF(320.0 * page, 0), true);
}

void LibHomeController::onCarouselScroll()
{
    const qreal width = scrollRec->frame().width();
    // At least 1, so that the upper bound below is never negative when the carousel is empty.
    const int pages = std::max(1, int(carouselPages().size()));
    // The page changes at the halfway point: at width 320, offset 150 gives floor(-10 / 320) + 1 =
    // 0, and offset 170 gives floor(10 / 320) + 1 = 1.
    const int page = qBound(0, int(std::floor((scrollRec->contentOffset().x() - width / 2) / width)) + 1, pages - 1);
    if (page == _curPageIdx)
        return;
    _curPageIdx = page;
    // Crossing into another page by hand stops the pending advance, so it does not pull the page
    // away under the finger; the end of the drag schedules it again.
    if (scrollRec->isDragging())
        _autoScroll.cancel();
    pageControl->setCurrentPage(page);
    lblPage->setText(QStringLiteral("%1/%2").arg(page + 1).arg(pages));
}

void LibHomeController::Callback_RecOnItemClick(const RecommendInfoPtr& rec)
{
    Global::trackEvent_action_label(QStringLiteral("推荐点击"), rec->rName, Global::getCurrentSetupCategoryName());
    if (rec->rType == 1) {
        if (rec->urlType == 1)
            Outside::openUrl(rec->rUrl);
        else
            Global::openInnerBrowser(rec->rUrl);
    } else if (rec->rType == 2) {
        // openColumn works on a track, so the recommendation is dressed up as one of type 1, the
        // type a category row must have to open. For this kind rUrl carries a number, not an
        // address; text that is no number gives partid 0.
        auto track = std::make_shared<TrackInfo>();
        track->trkName = rec->rName;
        track->trkID = rec->rID;
        track->cid = rec->rID;
        track->IMG = rec->IMG;
        track->partid = rec->rUrl.toLongLong();
        track->type = 1;
        openColumn(track);
    }
}

// ---- Search ----

void LibHomeController::doShowSearchView()
{
    if (isShowSearchView())
        return;
    // An optional hook, called with true before the search opens and with false before it closes.
    if (searchFraming)
        searchFraming(true);
    doRemoveCellMenu();
    baseTableView->setContentOffset(QPointF(0, -topPanelHeight()));
    _search->open(_searchHome);
    // The search page hears the ring-back tone manager now: one page only
    // takes up a setting's outcome.
    zetNoWatchEventObj(CRBTManager::instance());
    // The bar slid up to the top of this page's view: the search page's
    // lists end at its foot.
    _searchHome->setVisibleHeight(view()->frame().height());
    SearchHomeController::doSearch_searchText_resType(_searchHome, this, QString(), strRestype);
}

void LibHomeController::doHideSearchView()
{
    if (!isShowSearchView())
        return;
    if (searchFraming)
        searchFraming(false);
    // The search has to close before viewDidAppear runs, which would otherwise hand over to the
    // search page and return without reviving this one.
    _search->close();
    viewDidAppear(false);
}

void LibHomeController::doCancelSearch()
{
    doHideSearchView();
}

// ---- Life cycle ----

void LibHomeController::viewDidAppear(bool animated)
{
    // While searching, the search page is what shows.
    if (isShowSearchView()) {
        _searchHome->viewDidAppear(animated);
        return;
    }
    if (!setUtil::canConnectNet())
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("当前处于离线状态"), true);
    Global::trackPageview(QStringLiteral("设置铃声/设置%1").arg(Global::getCurrentSetupCategoryName()));
    PageBaseAlert::viewDidAppear(animated);
    reportRingtoneSetState();
}

void LibHomeController::viewDidDisappear(bool animated)
{
    // A hidden page neither hears nor keeps a ring-back tone setting going.
    if (isShowSearchView())
        _searchHome->viewDidDisappear(animated);
    else
        zetNoWatchEventObj(CRBTManager::instance());
    CRBTManager::instance()->cancelWithName(CRBTManager::kOperSetting);
    PageBaseAlert::viewDidDisappear(animated);
}

void LibHomeController::popBack()
{
    // Stopped before the page leaves, so that no reply is worked on for a page on its way out.
    cancelAllLoad();
    PageBaseAlert::popBack();
}

void LibHomeController::doSetDisableCell(bool disable)
{
    // The tabs and carousel lie beside the table, not in it, so they are locked along with the
    // cells; otherwise a tab could be changed while the list is locked.
    ListTopPanel::setLocked(viewTopPanel, _viewTableHeaderMask, disable);
    PageBaseAlert::doSetDisableCell(disable);
}
