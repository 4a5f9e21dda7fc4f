/*
 * Shows a table of recommended applications under a pull-down header. loadData adds the header on
 * its first run and passes the table's scroll signals to it; the header answers through the
 * delegate methods, which start and end the loading state. That state is _reloading_h, and
 * reSetRefreshHeader is the one place here that clears it and closes the header.
 */
#include "account/pages/MoreAppController.h"

#include "account/pages/UCMoreCell.h"

#include "core/Global.h"
#include "core/setUtil.h"
#include "platform/MainThread.h"
#include "shell/TopBar.h"

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

using namespace plat;

MoreAppController::MoreAppController(QObject* parent) : PageBase(parent) {}

void MoreAppController::viewDidLoad()
{
    PageBase::viewDidLoad();
    TopBar::build(this, [this] { btnBackClick(); });
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    lblTopTitle->setText(QStringLiteral("精品推荐"));
    const qreal h = Global::maxContentScreenHeight();
    tableViewApp = new TableView(view(), QRectF(0, 50, 320, h - 50));
    tableViewApp->setBackgroundColor(Qt::white);
    tableViewApp->setDataSource(this);
    tableViewApp->setDelegate(this);
    loadData();
}

void MoreAppController::loadData()
{
    // The header is added and the signals are connected once; a later call only reloads the table.
    // Without this check each call would connect them again and the header would be told of every
    // scroll twice.
    if (!_refTableH) {
        const QRectF frame = tableViewApp->frame();
        // Placed one table height above the contents, so it is out of sight until the table is
        // pulled down: a table 400 high puts it at y = -400.
        auto* pull = new TugRefreshTableHeaderView(tableViewApp->contentView(),
                                                   QRectF(0, -frame.height(), frame.width(), frame.height()));
        pull->setDelegate(this);
        _refTableH = pull;
        TableView* table = tableViewApp;
        connect(table, &ScrollView::didScroll, this, [this, table] {
            // A negative offset means the contents are pulled below their top; ordinary scrolling
            // does not concern the header.
            if (TugRefreshTableHeaderView* h = header(); h && table->contentOffset().y() < 0)
                h->tugRefreshScrollViewDidScroll(table);
        });
        connect(table, &ScrollView::didEndDragging, this, [this, table] {
            if (TugRefreshTableHeaderView* h = header(); h && table->contentOffset().y() < 0)
                h->tugRefreshScrollViewDidEndDragging(table);
        });
    }
    tableViewApp->reloadData();
    // Set after the reload, so this fixed size holds whatever the number of rows.
    tableViewApp->setContentSize(QSizeF(320, 411));
}

TugRefreshTableHeaderView* MoreAppController::header() const
{
    // Null before loadData has added the header, and for a view of another type, so callers check
    // it.
    return qobject_cast<TugRefreshTableHeaderView*>(_refTableH.data());
}

TableViewCell* MoreAppController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    auto* cell = static_cast<UCMoreCell*>(table->dequeueReusableCell(UCMoreCell::kReuseIdentifier));
    if (!cell)
        cell = new UCMoreCell;
    // Set for a reused cell too, as it may come from a row of the other colour.
    cell->setBackgroundColor(path.row % 2 == 0 ? QColor(Qt::white) : QColor(241, 241, 242));
    auto* selected = new View(nullptr);
    selected->setBackgroundColor(QColor(4, 166, 192));
    cell->setSelectedBackgroundView(selected);
    // Null when the row is outside the list; the name passed on below is then empty.
    const RecommendInfoPtr product = listData.value(path.row);
    cell->bindProduct(product);
    // No other application is installed on this phone to be opened.
    cell->bindData_appStatus(product ? product->rName : QString(), false);
    return cell;
}

void MoreAppController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    table->deselectRowAtIndexPath(path, true);
}

void MoreAppController::tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*)
{
    if (setUtil::canConnectNet()) {
        // True only until reSetRefreshHeader a few lines below, so the header sees loading during
        // this call alone.
        _reloading_h = true;
        hiddeLoad_anyway();
        // No recommendation request exists to wait for: the pull ends at
        // once rather than spinning on.
        reSetRefreshHeader();
        return;
    }
    // Without a usable network the header stays open for half a second before it closes, while the
    // notice explains why.
    MainThread::callLater(this, 500, [this] { reSetRefreshHeader(); });
    showLoading_noticeDetail_autoHidde(
        false, setUtil::isOnly3G() ? QStringLiteral("当前网络处于2G/3G状态,只在WiFi下使用") : QStringLiteral("当前处于离线状态"),
        true);
}

bool MoreAppController::tugRefreshTableHeaderDataSourceIsLoading(TugRefreshTableHeaderView*)
{
    return _reloading_h;
}

void MoreAppController::reSetRefreshHeader()
{
    // Cleared before the header is told, so that it finds loading over if it asks
    // tugRefreshTableHeaderDataSourceIsLoading.
    _reloading_h = false;
    if (TugRefreshTableHeaderView* h = header())
        h->tugRefreshScrollViewDataSourceDidFinishedLoading(tableViewApp);
}

void MoreAppController::btnBackClick()
{
    popBack();
}
