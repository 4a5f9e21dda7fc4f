/*
 * Runs the page of a single activity: its banner, its join button, a list of works in two orders
 * and a search laid over them. Binding an activity leads through doLoadData and onTabChange to
 * loadFirstPage, which sends the request; CMDCallback_data_cmd then turns the reply into rows and
 * moves _curPageIndex on. A pull at the head repeats the first page of the selected tab, and a
 * pull at the foot asks for the page _curPageIndex points to. The views have to exist before data
 * is bound, and the panel height measured in viewDidLoad sets where the list comes to rest.
 */
#include "catalogue/pages/ActivityDetailController.h"

#include "catalogue/pages/EmbeddedSearch.h"
#include "catalogue/pages/ListTopPanel.h"
#include "catalogue/pages/SearchActivityController.h"
#include "catalogue/pages/SetAsActions.h"
#include "catalogue/pages/UCTrackCell.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/RecordValue.h"
#include "core/setUtil.h"
#include "core/UserInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "playback/PlayUtil.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"

using namespace plat;

ActivityDetailController::ActivityDetailController(QObject* parent) : PageBaseAlert(parent) {}

ActivityDetailController::~ActivityDetailController()
{
    // The pending request was given this page as its receiver, so it is cancelled before the page
    // goes.
    cancelAllLoad();
}

void ActivityDetailController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    buildViews();
    // Measured after buildViews, which creates both the search bar and viewTopPanel. The panel
    // part is 110 for the banner plus 40 for the tabs, and the bar's own height is added.
    _frmTopPanel = QRectF(0, 0, 320, _search->bar()->frame().height() + viewTopPanel->frame().height());
    PlayUtil::addDelegate_forMode(this, _delegateName);
}

void ActivityDetailController::buildViews()
{
    View* v = view();
    const qreal height = Global::maxContentScreenHeight();
    const qreal body = 410 + Global::adaptiveScreenHeith();
    v->setFrame(QRectF(0, 0, 320, height));
    TopBar::build(this, [this] { popBack(); });
    lblTopTitle->setFrame(QRectF(60, 14, 200, 22));

    viewContent = new View(v, QRectF(0, kBarHeight, 320, body));
    // The search bar, the banner and the tab strip lie over the list's top
    // inset and move up with it until only the tab strip is left.
    const qreal panel = kBarHeight + kBannerHeight + kTabHeight;
    // The panel height is 50 + 110 + 40 = 200. An inset of 200 with an offset of -200 puts the
    // first row just under the tab strip.
    makeTable(viewContent, QRectF(0, 0, 320, body), panel);
    baseTableView->setContentInset(QMarginsF(0, panel, 0, 0));
    baseTableView->setContentOffset(QPointF(0, -panel));
    baseTableView->setBackgroundColor(_cellBackground);
    // followListOffset uses _search and viewTopPanel, which are still null here and are made
    // further down. Nothing may scroll the list between this line and the end of the method.
    connect(baseTableView, &ScrollView::didScroll, this, [this] { followListOffset(); });

    viewTopPanel = new View(viewContent, QRectF(0, kBarHeight, 320, kBannerHeight + kTabHeight));
    imgActivityPic = new ImageView(viewTopPanel, QRectF(0, 0, 320, kBannerHeight));
    imgActivityPic->setBackgroundColor(QColor(220, 223, 228));
    btnActivityPic = new Button(viewTopPanel, QRectF(0, 0, 320, kBannerHeight));
    btnActivityPic->addTarget(Action::of(this, &ActivityDetailController::onActivityExplainClick));
    btnJoin = new Button(viewTopPanel, QRectF(236, 70, 74, 32));
    btnJoin->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
    btnJoin->setBackgroundImage(QStringLiteral("cellmenu_btn_cl.png"), Button::Highlighted);
    btnJoin->setBackgroundCaps(8, 8);
    btnJoin->setTitle(QStringLiteral("我要参加"));
    btnJoin->setTitleColor(Qt::white);
    btnJoin->setFont(Fonts::system(14));
    // Stays hidden until bindData finds an activity with status 1.
    btnJoin->setHidden(true);
    btnJoin->addTarget(Action::of(this, &ActivityDetailController::onJoinClick));

    viewTab = new View(viewTopPanel, QRectF(0, kBannerHeight, 320, kTabHeight));
    auto makeTab = [this](int tag, const QString& title, const QString& image) {
        // Each tab takes half of the 320 width: tag 0 starts at x 0 and tag 1 at x 160.
        // onTabChange uses the same tag to choose the loader.
        Button* b = ListTopPanel::makeTab(viewTab, QRectF(tag * 160.0, 0, 160, kTabHeight), tag, title, image);
        b->addTarget(Action(this, [this, b] { onTabChange(b); }));
        return b;
    };
    btnNew = makeTab(0, QStringLiteral("最新"), QStringLiteral("newtab_1"));
    btnHot = makeTab(1, QStringLiteral("最热"), QStringLiteral("newtab_2"));

    _search = new EmbeddedSearch(viewTop, viewContent, QStringLiteral("活动专区"), this);
    // The page keeps these controls because it hands them to the search page later and switches
    // them on and off in onEnable and onDisable.
    std::tie(txtSearch, btnSearchClear, btnSearchCancel) = _search->controls();
    connect(_search, &EmbeddedSearch::touched, this, &ActivityDetailController::doShowSearchView);
}

// ---- Loading ----

void ActivityDetailController::bindData(const ActivityInfoPtr& activity)
{
    // Called for its effect: the label, button and image set below are created in viewDidLoad.
    view();
    if (!activity)
        return;
    _activityInfo = activity;
    lblTopTitle->setText(activity->name);
    btnJoin->setHidden(activity->status != 1);
    // The page is bound to one activity after another, so a missing image must clear the banner of
    // the previous one.
    imgActivityPic->setImage(activity->img.isNull() ? QPixmap() : QPixmap::fromImage(activity->img));
    // Coming back to the same activity keeps its rows, the loaded pages and the tab. If its list
    // is empty, the works are asked for again.
    if (_lastObjId == activity->actid && !_listData.isEmpty())
        return;
    emptyList();
    _curPageIndex = 0;
    // Has to be set before doLoadData, which compares it with the bound activity to decide whether
    // the open tab may stay.
    _lastObjId = activity->actid;
    doLoadData();
}

void ActivityDetailController::doLoadData()
{
    _curSetupCategory = Global::getCurrentSetupCategory();
    // The current tab is reloaded only when ring-back tone settings have changed, the list belongs
    // to the bound activity and a tab was selected before. In other cases the page starts on the
    // hottest works.
    if (Global::flagWithCRBTSetChanged() && _activityInfo && _lastObjId == _activityInfo->actid && _tmpSelButton)
        onTabChange(_tmpSelButton);
    else
        onTabChange(btnHot);
}

void ActivityDetailController::onTabChange(Button* tab)
{
    // The selected tab does not react to taps, so tapping it again cannot reload the list. The tab
    // being left gets its reaction back here.
    if (_tmpSelButton)
        _tmpSelButton->setUserInteractionEnabled(true);
    _tmpSelButton.clear();
    for (Button* b : {btnNew, btnHot}) {
        b->setSelected(false);
        b->setEnabled(false);
    }
    if (!tab)
        return;
    // Tag and order run opposite ways: tag 0 (newest) sends order 1, and tag 1 (hottest) sends
    // order 0.
    if (tab->tag() == 0)
        loadDataOnNew();
    else if (tab->tag() == 1)
        loadDataOnHot();
    _tmpSelButton = tab;
    tab->setSelected(true);
    tab->setUserInteractionEnabled(false);
    for (Button* b : {btnNew, btnHot})
        b->setEnabled(true);
}

void ActivityDetailController::loadDataOnHot()
{
    loadFirstPage(0);
}

void ActivityDetailController::loadDataOnNew()
{
    loadFirstPage(1);
}

void ActivityDetailController::cancelAllLoad()
{
    // The QPointer turns null by itself when the callback has deleted the request, so
    // cancelConnect is not called on a finished one.
    if (_cmdActGetWorkslist)
        _cmdActGetWorkslist->cancelConnect();
    _cmdActGetWorkslist.clear();
}

void ActivityDetailController::loadFirstPage(qint32 order)
{
    cancelAllLoad();
    _curOrder = order;
    // A change of tab stops playback and empties the list at once. A pull-down leaves the old rows
    // in place until the reply replaces them.
    if (!_isPulldown) {
        PlayUtil::stop();
        emptyList();
    }
    // The lock is released in CMDCallback_data_cmd, before the reply is examined.
    PageBase::lockWholeView();
    // The callback tells a first page from a later one by this index, so it must be 0 before the
    // reply arrives.
    _curPageIndex = 0;
    sendWorks(0);
}

void ActivityDetailController::sendWorks(int start)
{
    // Paging comes here without passing through loadFirstPage, so the cancel is needed here too.
    // At most one works request stays pending.
    cancelAllLoad();
    // The arguments follow the order spelled out in the function's name. After the order come
    // relation "1", an empty phone and name, the activity's id, an empty activity name and status
    // "2". The start value counts records, not pages.
    _cmdActGetWorkslist = CMDs::CMD_act_getworkslist_order_search_relation_search_phone_search_name_search_actid_search_actname_search_status_start_records_isCache_hasCache(
        this, _curOrder, QStringLiteral("1"), QString(), QString(), _activityInfo ? _activityInfo->actidText() : QString(),
        QString(), QStringLiteral("2"), start, kPageSize, false, true);
}

void ActivityDetailController::tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*)
{
    if (refusedOffline(Pull::Header))
        return;
    _reloading_h = true;
    reSetRefreshHeader();
    if (!_tmpSelButton)
        return;
    // True only while the loader runs. loadFirstPage reads it during this call, so the flag can be
    // dropped before the reply comes.
    _isPulldown = true;
    _tmpSelButton == btnNew ? loadDataOnNew() : loadDataOnHot();
    _isPulldown = false;
}

void ActivityDetailController::tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView*)
{
    if (refusedOffline(Pull::Foot))
        return;
    _reloading_f = true;
    // The index already points to the next page: after one loaded page it is 1, so with 20 works a
    // page the request starts at record 20.
    sendWorks(_curPageIndex * kPageSize);
}

void ActivityDetailController::keepPullable()
{
    // A short list can still be pulled down.
    const qreal h = baseTableView->frame().height();
    // Content no taller than the frame is made one point taller. For example, 300 points of rows
    // in a 480-point frame become 481.
    if (h >= baseTableView->contentSize().height())
        baseTableView->setContentSize(QSizeF(320, h + 1));
}

void ActivityDetailController::scrollToRest(bool animated)
{
    // The top inset makes the rest position negative. An offset of 0 would leave the first rows
    // under the panel.
    baseTableView->setContentOffset(QPointF(0, -topPanelHeight()), animated);
}

void ActivityDetailController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Takes ownership of the request, so it is deleted on every way out of this method. Nothing
    // may keep using the pointer afterwards.
    const std::unique_ptr<CMDHelper> done(request);
    if (cmd != QLatin1String("act_getworkslist"))
        return;
    PageBase::unlockView();
    // Compared first, so that the reply of an older request does not drop the pointer to a newer
    // one.
    if (_cmdActGetWorkslist == request)
        _cmdActGetWorkslist.clear();
    // Taken before the index is increased below, since the branches that follow depend on which
    // page was asked for.
    const bool firstPage = _curPageIndex == 0;
    // Without a valid reply the list is emptied whichever page was asked for, and the foot is told
    // there is no more to load.
    if (!data.isValid()) {
        doRemoveCellMenu();
        _listData.clear();
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("数据加载失败"), true);
        baseTableView->reloadData();
        keepPullable();
        scrollToRest(true);
        reSetRefreshHeader();
        resetRefreshFootView(false);
        return;
    }
    // A refused reply keeps the rows and does not move _curPageIndex, so the next pull at the foot
    // asks for the same page again.
    if (!replyIsOk(data)) {
        if (firstPage) {
            reSetRefreshHeader();
            scrollToRest(true);
        } else {
            reSetRefreshFoot();
        }
        return;
    }
    const QVariantMap body = replyData(data);
    const QList<TrackInfoPtr> works = TrackInfo::getListWorkJson(body.value(QStringLiteral("list")));
    // A missing total counts as 0, which makes the test for more pages below come out false.
    _totalCount = RecordValue::toInt32(body.value(QStringLiteral("total_count"))).value_or(0);
    // The open menu is removed before the rows are cleared, because it sits in the same list as a
    // row of its own.
    if (firstPage) {
        doRemoveCellMenu();
        _listData.clear();
    }
    for (const TrackInfoPtr& w : works)
        _listData.append(QVariant::fromValue(w));
    // Runs over the whole list, rows of earlier pages included, and skips the menu row. Type 4
    // lies within the range 2 to 4 that a tap needs in order to play.
    for (const QVariant& item : std::as_const(_listData)) {
        if (const TrackInfoPtr t = trackOf(item); t && !t->isMenu) {
            t->ringType = 3;
            t->type = 4;
        }
    }
    // Cleared only after a good reply. After a failure the flag stays set, and the next
    // viewDidAppear loads again.
    Global::setFlagWithCRBTSetChanged(false);
    baseTableView->reloadData();
    keepPullable();
    if (firstPage) {
        reSetRefreshHeader();
        // A pull-down let playback go on, but the rows it belonged to have just been replaced.
        PlayUtil::stop();
        _hasHiddenMenumImage = true;
        scrollToRest(true);
    } else {
        reSetRefreshFoot();
    }
    const int previous = _curPageIndex++;
    // With a total of 45 and 20 a page, the first reply gives 0 + 20 < 45, so more follow; the
    // third gives 40 + 20 = 60, so none do. A total of exactly 20 ends after the first page.
    _haveMoreData = previous * kPageSize + kPageSize < _totalCount;
    resetRefreshFootView(_haveMoreData);
}

// ---- Rows ----

TableViewCell* ActivityDetailController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    TableViewCell* cell = PageBaseAlert::tableView_cellForRowAtIndexPath(table, path);
    const TrackInfoPtr track = trackAt(path.row);
    // The base page has already prepared the cell; for a menu row the shared menu is then switched
    // to its activity buttons.
    if (track && track->isMenu)
        showActivityRow(cellMenu());
    return cell;
}

void ActivityDetailController::showActivityRow(ZETCellMenu* menu)
{
    if (!menu)
        return;
    // The row of buttons picked earlier is hidden first, so that it does not stay visible beside
    // the activity buttons.
    if (View* shown = menu->pickedRow())
        shown->hide();
    menu->initActivityView();
    menu->showMenuAnimated(false);
}

void ActivityDetailController::bindTrackCell(TableViewCell* cell, const TrackInfoPtr& track, int row)
{
    // A cell of another class gives null in the cast and is left unbound.
    if (auto* c = dynamic_cast<UCTrackCell*>(cell))
        c->bindDataByActivity_idx(track, row);
}

void ActivityDetailController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    const TrackInfoPtr track = selectTrackAt(table, path, false);
    if (!track)
        return;
    // The order of the conditions matters: playback is asked for only with a type from 2 to 4, and
    // the menu moves to the row only if that call returns true.
    if (track->type >= 2 && track->type <= 4
        && SPProc::SP()->onPlayRing_target_action_context(track, plat::Action(), QVariant()))
        doSwitchCellMenu_idx(table, path.row);
}

void ActivityDetailController::followListOffset()
{
    // One shift moves the search bar and the panel, so they stay joined. With a shift of 160 the
    // panel stands at 50 - 160 = -110, and the tab strip, 110 down inside it, ends up at 0.
    const qreal shift = ListTopPanel::collapse(baseTableView->contentOffset().y(), _frmTopPanel.height(), kTabHeight);
    _search->bar()->setOrigin(QPointF(0, -shift));
    viewTopPanel->setOrigin(QPointF(0, kBarHeight - shift));
}

qreal ActivityDetailController::listTopCover() const
{
    return ListTopPanel::cover(viewTopPanel, baseTableView);
}

// ---- Join, rules, search ----

void ActivityDetailController::onJoinClick()
{
    PlayUtil::stop();
    Global::setSetupCategory(3);
    const auto user = Global::getUserInfo();
    // A missing user counts as unverified. The number check then gets delayCallAfterBindPhone as
    // the step to continue with.
    if (user && user->istruemobile() == 1)
        openStudio(_activityInfo);
    else
        IRootPage::_root()->gotoCheckTelWithActivity_action(
            Action::of(this, &ActivityDetailController::delayCallAfterBindPhone));
}

void ActivityDetailController::delayCallAfterBindPhone()
{
    // Uses the activity bound when the check ends, not one remembered from the tap.
    openStudio(_activityInfo);
}

void ActivityDetailController::openStudio(const ActivityInfoPtr& activity)
{
    IRootPage::_root()->gotoDIYByActivityWith(QVariant::fromValue(activity));
}

void ActivityDetailController::onActivityExplainClick()
{
    PlayUtil::stop();
    IRootPage::_root()->gotoActivityExplain(QVariant::fromValue(_activityInfo));
}

void ActivityDetailController::OnScrollBgClick()
{
    txtSearch->resignFirstResponder();
}

void ActivityDetailController::doShowSearchView()
{
    if (isShowSearchView())
        return;
    doRemoveCellMenu();
    // Made on the first search and kept. It works with this page's own text field and buttons
    // instead of making new ones.
    if (!_searchActivity) {
        _searchActivity = new SearchActivityController(this);
        _searchActivity->useSearchBar(txtSearch, btnSearchClear, btnSearchCancel);
    }
    // Done without animation, so the search bar is already back at its full position when the
    // search opens.
    scrollToRest(false);
    // The search page takes the manager's events while it is open. Watching starts again through
    // viewDidAppear when the search closes.
    zetNoWatchEventObj(CRBTManager::instance());
    _search->open(_searchActivity);
    _searchActivity->doSearch_activityInfo(this, _activityInfo);
}

void ActivityDetailController::doHideSearchView()
{
    // When close returns true, viewDidAppear is run by hand. It watches the manager again and
    // reloads the works if settings changed during the search.
    if (_search && _search->close())
        viewDidAppear(false);
}

void ActivityDetailController::doCancelSearch()
{
    doHideSearchView();
}

// ---- Life cycle ----

void ActivityDetailController::viewDidAppear(bool animated)
{
    // Being offline only brings up the notice; the rest of the method still runs.
    if (!setUtil::canConnectNet())
        showLoading_noticeDetail_autoHidde(false, offlineText(), true);
    Global::trackPageview(QStringLiteral("活动专区/活动详细页"));
    PageBaseAlert::viewDidAppear(animated);
    // Reports a ringtone setting that ended on another page, and watches the manager.
    reportRingtoneSetState();
    // While the search is open its page takes the manager's events.
    if (isShowSearchView())
        zetNoWatchEventObj(CRBTManager::instance());
    // Ring-back tone settings changed elsewhere: the works' counts changed.
    if (Global::flagWithCRBTSetChanged() && _activityInfo && !isShowSearchView())
        doLoadData();
}

void ActivityDetailController::viewDidDisappear(bool animated)
{
    PageBaseAlert::viewDidDisappear(animated);
    zetNoWatchEventObj(CRBTManager::instance());
    // The page no longer watches the manager at this point, so a setting still under way could not
    // report back to it.
    CRBTManager::instance()->cancelWithName(CRBTManager::kOperSetting);
}

ZetEventTable ActivityDetailController::crbtEventTable()
{
    // Built once and shared by every instance. It holds pointers to base page methods and no
    // object, which lets the method be static.
    static const ZetEventTable table = {
        {CRBTManager::kOperGetColorRingList, ZetEcbParam::initWithSEL_Range(&PageBase::handleGetColorRingList, 0)},
        {CRBTManager::kOperSetting, ZetEcbParam::initWithSEL_Range(&PageBase::handleSetCRBT, 0)},
    };
    return table;
}

ZetEventTable ActivityDetailController::zetGetEventCallbacks()
{
    return crbtEventTable();
}

void ActivityDetailController::popBack()
{
    // The page may live on after it is left and be bound again, so the destructor cannot be relied
    // on to cancel the request.
    cancelAllLoad();
    PageBaseAlert::popBack();
}

void ActivityDetailController::doSetDisableCell(bool disable)
{
    // The tabs and the banner are locked together with the rows, which the base page handles.
    ListTopPanel::setLocked(viewTopPanel, _viewTableHeaderMask, disable);
    PageBaseAlert::doSetDisableCell(disable);
}

void ActivityDetailController::onEnable()
{
    txtSearch->setEnabled(true);
    btnSearchClear->setEnabled(true);
}

void ActivityDetailController::onDisable()
{
    // btnSearchCancel is left as it is, here and in onEnable.
    txtSearch->setEnabled(false);
    btnSearchClear->setEnabled(false);
}
