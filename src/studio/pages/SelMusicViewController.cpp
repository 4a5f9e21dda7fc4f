/*
 * Shows a table of background tracks from the server and hands the chosen one to the studio's
 * delegate. Three bind methods store the delegate and ask keepList whether the rows on screen can
 * stay; if not, they send a request whose reply reaches CMDCallback_data_cmd and becomes rows in
 * showRows. A tap on the no-background row goes straight to the delegate call and the pop, while
 * other rows take the base class's path. The setup category set on appearing is given back on
 * leaving, by the pop or by removal from the parent.
 */
#include "studio/pages/SelMusicViewController.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/TopBar.h"
#include "studio/pages/IPodMusicViewController.h"
#include "studio/pages/PageRingDIY.h"
#include "studio/pages/PageRingDIYDelegate.h"

using plat::Button;

namespace {

// Categories 1 to 3 pass through as they are and any other becomes 0, so 2 gives 2 while this
// page's own kSetupCategory, 4, gives 0.
int ringTypeOfCategory()
{
    const int category = Global::getCurrentSetupCategory();
    return category >= 1 && category <= 3 ? category : 0;
}

} // namespace

SelMusicViewController::SelMusicViewController(QObject* parent) : PageBaseAlert(parent) {}

SelMusicViewController::~SelMusicViewController()
{
    // The requests call back into this page, so they must not outlive it uncancelled. The
    // QPointers read null for a request already deleted.
    for (CMDHelper* request : {_cmdRing.data(), _cmdGetPartlist.data()})
        if (request)
            request->cancelConnect();
}

void SelMusicViewController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    const qreal h = Global::maxContentScreenHeight();
    view()->setFrame(QRectF(0, 0, 320, h));
    view()->setBackgroundColor(Qt::black);
    // The bar's callback runs popBackPicker, not plain popBack, so that the category is given back
    // before the page goes.
    TopBar::build(this, [this] { popBackPicker(); });
    lblTopTitle->setFrame(QRectF(60, 14, 200, 22));
    lblTopTitle->setText(QStringLiteral("选择背景音"));
    btnIPod = new Button(viewTop, QRectF(250, 9, 64, 32));
    btnIPod->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
    btnIPod->setBackgroundCaps(8, 8);
    btnIPod->setTitle(QStringLiteral("本地音乐"));
    btnIPod->setTitleColor(Qt::white);
    btnIPod->addTarget(plat::Action::of(this, &SelMusicViewController::onDoneClick));
    makeTable(view(), QRectF(0, 50, 320, h - 50), 0, false);
}

void SelMusicViewController::viewDidAppear(bool animated)
{
    PageBaseAlert::viewDidAppear(animated);
    PlayUtil::stop();
    _category.set(kSetupCategory);
    doRemoveCellMenu();
    if (baseTableView)
        baseTableView->reloadData();
}

// "12|x" gives 12. A link with no bar, or with the bar first, gives 0, as does text before the bar
// that is not a number.
qint64 SelMusicViewController::listIdOfAdLink(const QString& adlink)
{
    const int bar = adlink.indexOf(u'|');
    return bar > 0 ? adlink.left(bar).trimmed().toLongLong() : 0;
}

// Returns true when the rows of listId are already shown, and then at most scrolls to trk.
// Otherwise it empties the table and the selection, and the caller must send the request. Rows
// must be present as well as the id matching: _lastObjId starts at 0, which is also the id of a
// missing activity, and a list that never arrived has to be asked for again.
bool SelMusicViewController::keepList(qint64 listId, const TrackInfoPtr& trk)
{
    if (listId == _lastObjId && !_listData.isEmpty()) {
        if (trk && baseTableView) {
            const int row = rowOfTrackID(trk->trkID);
            if (row >= 0)
                baseTableView->scrollToRowAtIndexPath({0, row}, plat::TableView::ScrollPosition::Middle, false);
        }
        return true;
    }
    _lastObjId = listId;
    _curSelTrk.reset();
    _listData.clear();
    _lastRowIdx = 0;
    if (baseTableView)
        baseTableView->reloadData();
    return false;
}

void SelMusicViewController::bindDataByCustomDiy_trkInfo(PageRingDIYDelegate* studio, const TrackInfoPtr& trk)
{
    // Called for its effect: btnIPod is null until viewDidLoad has run, and setHidden below needs
    // it.
    view();
    _delegate = studio;
    _curSelTrk = trk;
    _activityInfo.reset();
    // A late advertisement list would replace the rows of this one, so it is stopped even when the
    // rows are kept.
    if (_cmdRing)
        _cmdRing->cancelConnect();
    btnIPod->setHidden(false);
    if (keepList(PageRingDIY::kCustomListID, trk))
        return;
    if (_cmdGetPartlist)
        _cmdGetPartlist->cancelConnect();
    // Must follow keepList, which empties the rows and would wipe out a reply that came during
    // this call.
    _cmdGetPartlist = CMDs::CMD_get_partlist_superiorid_level_type_childobjtype_sptype_purview_start_records_isCache_hasCache(
        this, QStringLiteral("-1"), -1, 4, 4, -1, -1, 0, -1, true, true);
}

void SelMusicViewController::bindDataByActivity_activityInfo_trkInfo(PageRingDIYDelegate* studio,
                                                                     const ActivityInfoPtr& activity,
                                                                     const TrackInfoPtr& trk)
{
    view();
    _delegate = studio;
    _curSelTrk = trk;
    _activityInfo = activity;
    if (_cmdRing)
        _cmdRing->cancelConnect();
    btnIPod->setHidden(true);
    // No activity counts as list 0. Unlike the custom list, this one is requested under the
    // activity's id and with both cache flags off.
    const qint64 id = activity ? activity->actid : 0;
    if (keepList(id, trk))
        return;
    if (_cmdGetPartlist)
        _cmdGetPartlist->cancelConnect();
    _cmdGetPartlist = CMDs::CMD_get_partlist_superiorid_level_type_childobjtype_sptype_purview_start_records_isCache_hasCache(
        this, QString::number(id), -1, 3, 4, -1, -1, 0, -1, false, false);
}

void SelMusicViewController::bindData_marketingInfo_trkInfo(PageRingDIYDelegate* studio,
                                                            const std::optional<MarketingInfo>& info,
                                                            const TrackInfoPtr& trk)
{
    view();
    _delegate = studio;
    _curSelTrk = trk;
    // The other kind of request is dropped before keepList and this kind only after it, when a new
    // one is about to take its place.
    if (_cmdGetPartlist)
        _cmdGetPartlist->cancelConnect();
    const qint64 id = info ? listIdOfAdLink(info->adlink) : 0;
    if (keepList(id, trk))
        return;
    if (_cmdRing)
        _cmdRing->cancelConnect();
    _cmdRing = CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        this, QStringLiteral("3"), QStringLiteral("3"), QString::number(id), 0, -1, false);
}

// Builds the row that stands first in each list; the tap handler knows it by kNoBackgroundID. In a
// part list it carries the same activityType and partid as the server's rows.
TrackInfoPtr SelMusicViewController::noBackgroundRow(bool partList) const
{
    auto row = std::make_shared<TrackInfo>();
    row->trkID = PageRingDIY::kNoBackgroundID;
    row->trkName = PageRingDIY::kNoBackgroundName;
    row->ringType = 3;
    row->type = 3;
    if (partList) {
        row->activityType = 2;
        row->partid = _activityInfo ? _activityInfo->actid : 0;
    }
    return row;
}

// Replaces all rows. The no-background row goes in before the server's, so an empty reply still
// leaves one choice.
void SelMusicViewController::showRows(const QVariantList& rows, bool partList)
{
    _listData.clear();
    _lastRowIdx = 0;
    _listData.append(QVariant::fromValue(noBackgroundRow(partList)));
    for (const TrackInfoPtr& row : TrackInfo::getListRingJson(rows)) {
        if (!row || (partList ? row->type >= 5 : row->type > 4))
            continue;
        if (partList) {
            row->activityType = 2;
            row->partid = _activityInfo ? _activityInfo->actid : 0;
        }
        // The category is read when the reply arrives, not when the list was requested. Rows of
        // type 1 or lower keep the ring type they came with.
        if (row->type > 1)
            row->ringType = ringTypeOfCategory();
        _listData.append(QVariant::fromValue(row));
    }
    if (baseTableView)
        baseTableView->reloadData();
}

void SelMusicViewController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    hiddeLoad_anyway();
    const QVariantList rows = replyData(data).value(QStringLiteral("list")).toList();
    // A cached list answers before its request is kept (the call returns it
    // answered); a cancelled request never answers, so the command tells.
    if (cmd == QStringLiteral("get_toplist")) {
        // A failed top list adds no rows, so the table stays as keepList emptied it and the next
        // bind with the same id asks again.
        if (replyIsOk(data))
            showRows(rows, false);
        _cmdRing = nullptr;
    } else if (cmd == QStringLiteral("get_partlist")) {
        showRows(rows, true);
        _cmdGetPartlist = nullptr;
    }
    // The page frees each answered request itself, whatever its command, so nothing may use it
    // after this.
    delete request;
}

void SelMusicViewController::tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    if (track && track->trkID == PageRingDIY::kNoBackgroundID) {
        // Nothing to preview: choosing no background is one tap.
        table->deselectRowAtIndexPath(path, true);
        PlayUtil::stop();
        _curSelTrk = track;
        // The handler reads neither the menu nor the title, so null and an empty string will do.
        CallbackOnClickWithButtonTitle_title(nullptr, QString());
        return;
    }
    PageBaseAlert::tableView_didSelectRowAtIndexPath(table, path);
}

// Reached from the row menu's button and from the no-background tap. _curSelTrk must be set before
// the call; without it, or without a delegate, the page just pops.
void SelMusicViewController::CallbackOnClickWithButtonTitle_title(ZETCellMenu*, const QString&)
{
    PlayUtil::stop();
    if (_delegate && _curSelTrk)
        _delegate->Callback_doLoadTrack(_curSelTrk);
    popBackPicker();
}

void SelMusicViewController::onDoneClick()
{
    PlayUtil::pause();
    auto* library = new IPodMusicViewController(nullptr);
    // The library gets the delegate of the latest bind, so a bind has to come before this tap.
    library->bindPageRingDIYDelegate(_delegate);
    library->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    if (IPush* stack = IPush::_push())
        stack->doPushViewController_animated(library, true);
}

void SelMusicViewController::popBackPicker()
{
    // Removal from the parent calls giveBack too, so it has to bear a second call.
    _category.giveBack();
    PageBase::popBack();
}

void SelMusicViewController::didMoveToParentViewController(plat::ViewController* parent)
{
    PageBaseAlert::didMoveToParentViewController(parent);
    // A null parent means removal. The studio keeps this page for reuse, so the destructor cannot
    // be relied on to cancel here. A list cut off now stays empty, which makes keepList ask for it
    // again at the next bind.
    if (parent)
        return;
    // However the picker went (a link ending the work, a page popping past
    // it), what it changed for the whole program goes back and its lists stop.
    _category.giveBack();
    for (CMDHelper* request : {_cmdRing.data(), _cmdGetPartlist.data()})
        if (request)
            request->cancelConnect();
}
