/*
 * Lists the activities and sends each tap on to the right place. doLoadData and the pull-down both
 * go through sendGetList, and CMDCallback_data_cmd replaces the rows with the reply and decides
 * whether the empty notice shows. A tap reads the row's activity and branches on its type to the
 * portal, a link or the detail page. The portal check is static, so it can be used without a list
 * page.
 */
#include "catalogue/pages/ActivityHomeController.h"

#include "catalogue/pages/UCActivityCell.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/RootViewHook.h"
#include "core/UserInfo.h"
#include "platform/Outside.h"
#include "platform/Settings.h"
#include "platform/ui/Label.h"
#include "playback/PlayUtil.h"
#include "shell/IRootPage.h"

#include <QUrl>

using namespace plat;

ActivityHomeController::ActivityHomeController(QObject* parent) : PageBaseAlert(parent) {}

ActivityHomeController::~ActivityHomeController()
{
    // Stops a request that would still report to this page after its end.
    cancelRequest();
}

void ActivityHomeController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    View* v = view();
    const qreal h = Global::adaptiveScreenHeith() + 360;
    v->setFrame(QRectF(0, 0, 320, h));
    makeTable(v, QRectF(0, 0, 320, h));
    baseTableView->setRowHeight(UCActivityCell::kHeight);
    // Lies inside the table and covers its area. The label is centred by starting half of its 20
    // points above the middle.
    viewNoData = new View(baseTableView, QRectF(0, 0, 320, h));
    auto* label = new Label(viewNoData, QRectF(0, h / 2 - 10, 320, 20));
    label->setText(QStringLiteral("暂无活动"));
    label->setTextColor(QColor(150, 150, 150));
    label->setAlignment(Qt::AlignCenter);
    viewNoData->setHidden(true);
}

ActivityInfoPtr ActivityHomeController::activityAt(int row) const
{
    // A row outside the list gives null, which the tap handler tests before it uses the activity.
    return row >= 0 && row < _listData.size() ? _listData.at(row).value<ActivityInfoPtr>() : nullptr;
}

void ActivityHomeController::cancelRequest()
{
    if (_cmdGetActList)
        _cmdGetActList->cancelConnect();
    _cmdGetActList.clear();
}

void ActivityHomeController::sendGetList()
{
    // A new request replaces the pending one, so two replies do not compete to fill the list.
    cancelRequest();
    const bool retina = Global::isRetinaScreen();
    // Logo sizes are sent in pixels, height first: 110 by 320, or 220 by 640 on a retina screen.
    _cmdGetActList = CMDs::CMD_act_getlist_logohight_logowide_start_records_isCache_hasCache(
        this, retina ? 220 : 110, retina ? 640 : 320, 0, -1, false, true);
}

void ActivityHomeController::doLoadData()
{
    view();
    // Rows already loaded are kept. An empty list, whether never filled or returned empty, is
    // asked for again on the next call.
    if (!_listData.isEmpty())
        return;
    PageBase::lockWholeView();
    sendGetList();
}

void ActivityHomeController::tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*)
{
    if (refusedOffline(Pull::Header))
        return;
    _reloading_h = true;
    PageBase::lockWholeView();
    sendGetList();
}

void ActivityHomeController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Deletes the request on every return, the early one for another command included.
    const std::unique_ptr<CMDHelper> done(request);
    // Unlocks before the command is checked, so an unexpected reply does not leave the page
    // locked.
    PageBase::unlockView();
    if (cmd != QLatin1String("act_getlist"))
        return;
    if (!data.isValid()) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("数据加载失败"), true);
    } else if (replyIsOk(data)) {
        PageBase::hiddeLoad_anyway();
        // Cleared only for a good reply; when loading fails, the rows from before remain on
        // screen.
        _listData.clear();
        for (const ActivityInfoPtr& a : ActivityInfo::getListByJson(replyData(data).value(QStringLiteral("list"))))
            _listData.append(QVariant::fromValue(a));
        baseTableView->reloadData();
        reSetRefreshHeader();
        PlayUtil::stop();
        baseTableView->setContentOffset(QPointF(0, 0), true);
    } else {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("数据加载失败"), true);
    }
    if (_cmdGetActList == request)
        _cmdGetActList.clear();
    reSetRefreshHeader();
    // Depends on the list alone, not on the reply: rows that survived a failed pull-down keep the
    // notice hidden.
    viewNoData->setHidden(!_listData.isEmpty());
    // The rows are views in the same table and could otherwise lie over the notice.
    viewNoData->raise();
}

int ActivityHomeController::tableView_numberOfRowsInSection(TableView*, int)
{
    return int(_listData.size());
}

TableViewCell* ActivityHomeController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    // The static cast relies on this reuse identifier being used for UCActivityCell and no other
    // class.
    auto* cell = static_cast<UCActivityCell*>(table->dequeueReusableCell(UCActivityCell::kReuseIdentifier));
    if (!cell)
        cell = new UCActivityCell;
    cell->bindDataWithAct_idx(activityAt(path.row), path.row);
    return cell;
}

qreal ActivityHomeController::tableView_heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return UCActivityCell::kHeight;
}

void ActivityHomeController::openPortalOrCheck(const plat::Action& continuation)
{
    // A missing user is treated as unverified. The continuation is used only on the way through
    // the number check.
    const auto user = Global::getUserInfo();
    if (user && user->istruemobile() == 1)
        IRootPage::_root()->gotoZoZoraCenterController();
    else
        IRootPage::_root()->gotoCheckTel_action(continuation);
}

void ActivityHomeController::openInnerLink(const QString& address)
{
    const QString ownHost = plat::Settings::value(QStringLiteral("host"));
    // The whole host must match, ignoring case, so a subdomain counts as another host. Without a
    // configured host the comparison is skipped; otherwise an address with no host part would
    // match an empty setting.
    if (!ownHost.isEmpty() && QUrl(address).host().compare(ownHost, Qt::CaseInsensitive) == 0)
        Global::openInnerBrowser(address);
    else
        RootViewHook::instance()->openInnerBrowser(address);
}

void ActivityHomeController::gotoZoZoraCenter()
{
    IRootPage::_root()->gotoZoZoraCenterController();
}

void ActivityHomeController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    // The row is a one-time action, so its highlight is removed even when no activity is found.
    table->deselectRowAtIndexPath(path, false);
    const ActivityInfoPtr a = activityAt(path.row);
    if (!a)
        return;
    // Type 3 opens the portal, type 2 a link, and any other type the detail page. A type 3 row
    // whose url is not a portal action does nothing.
    if (a->type == 3) {
        if (ActivityInfo::isPortalAction(a->url))
            openPortalOrCheck(plat::Action::of(this, &ActivityHomeController::gotoZoZoraCenter));
    } else if (a->type == 2) {
        if (a->url.isEmpty())
            return;
        // bType 0 stays in the app and 1 leaves it; other values do nothing. For the way out,
        // characters that structure an address are left unencoded, and so is the percent sign: a
        // space becomes %20, while a %20 already there is not encoded twice.
        if (a->bType == 0)
            openInnerLink(a->url);
        else if (a->bType == 1)
            plat::Outside::openUrl(QString::fromLatin1(QUrl::toPercentEncoding(a->url, "!*'();:@&=+$,/?#%")));
    } else {
        IRootPage::_root()->gotoActivityDetail(QVariant::fromValue(a));
    }
}
