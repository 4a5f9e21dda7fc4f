/*
 * Searches the works of one activity and shows the hits in a paged table. The host page must lend
 * its field and buttons through useSearchBar before the view loads, then name the activity with
 * doSearch_activityInfo. The return key passes the text through the field rules to doSearch, which
 * empties the list and sends the first request; a pull at the foot asks for the next page with the
 * same text. Replies meet in CMDCallback_data_cmd, which replaces or extends the rows and moves
 * the page index. _cmdSearch holds the current request, and sending another cancels it.
 */
#include "catalogue/pages/SearchActivityController.h"

#include "catalogue/pages/ActivityDetailController.h"
#include "catalogue/pages/UCTrackCell.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/RecordValue.h"
#include "core/setUtil.h"
#include "crbt/CRBTManager.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "playback/PlayUtil.h"

#include <QLineEdit>
#include <QMouseEvent>

using namespace plat;

SearchActivityController::SearchActivityController(QObject* parent) : PageBaseAlert(parent) {}

SearchActivityController::~SearchActivityController()
{
    cancelSearch();
}

// Keeps plain pointers to the host's widgets; viewDidLoad uses them without a null check, so all
// three must be set.
void SearchActivityController::useSearchBar(TextField* field, Button* clear, Button* cancel)
{
    txtSearch = field;
    btnSearchClear = clear;
    btnSearchCancel = cancel;
}

void SearchActivityController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    View* v = view();
    v->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    const qreal body = 410 + Global::adaptiveScreenHeith();
    viewContent = new View(v, QRectF(0, 50, 320, body));
    makeTable(viewContent, QRectF(0, 0, 320, body), 0, false);
    baseTableView->setBackgroundColor(_cellBackground);
    lblNoData = new Label(baseTableView, QRectF(0, body / 2 - 10, 320, 20));
    lblNoData->setText(QStringLiteral("没有找到相关作品"));
    lblNoData->setTextColor(QColor(150, 150, 150));
    lblNoData->setAlignment(Qt::AlignCenter);
    // The notice lies over the table and must let touches through to it.
    lblNoData->setUserInteractionEnabled(false);
    lblNoData->setHidden(true);
    viewMaskTable = new View(viewContent, QRectF(0, 0, 320, body));
    viewMaskTable->setBackgroundColor(QColor(0, 0, 0, 60));
    // The cover has no click handler of its own; eventFilter catches the press on it.
    viewMaskTable->installEventFilter(this);
    viewMaskTable->setHidden(true);

    btnSearchClear->addTarget(Action::of(this, &SearchActivityController::onClearClick));
    btnSearchCancel->addTarget(Action::of(this, &SearchActivityController::onCancelClick));
    QLineEdit* edit = txtSearch->editor();
    edit->installEventFilter(this);
    _editor = edit;
    _fieldRules.attach(txtSearch, btnSearchClear, [this] { onClearClick(); });
    _mask = viewMaskTable;
    _body = viewContent;
    connect(edit, &QLineEdit::textEdited, this, &SearchActivityController::textFieldEditChanged);
    connect(txtSearch, &TextField::returnPressed, this, [this] { textFieldShouldReturn(); });
    PlayUtil::addDelegate_forMode(this, _delegateName);
}

bool SearchActivityController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress && watched == _mask.data()) {
        // Ending the editing takes the focus from the field, and the FocusOut branch below then
        // hides the cover. Returning true swallows the press, so it goes no further than closing
        // the editor.
        onBgClick();
        return true;
    }
    // The cover lies over the results exactly while the field is edited.
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && watched == _editor.data() && _mask && _body) {
        // A focus gained while the results are not visible leaves the cover hidden. The height is
        // taken anew each time, as the body may have been resized since loading. Focus events are
        // still passed on, since the editor needs them itself.
        if (type == QEvent::FocusIn && _body->isVisible()) {
            _mask->setFrame(QRectF(0, 0, 320, _body->frame().height()));
            _mask->setHidden(false);
            _mask->raise();
        } else if (type == QEvent::FocusOut) {
            _mask->setHidden(true);
        }
    }
    return PageBaseAlert::eventFilter(watched, event);
}

void SearchActivityController::viewDidAppear(bool animated)
{
    PageBaseAlert::viewDidAppear(animated);
    // Ring-back tone events are watched from here until viewDidDisappear; the handlers come from
    // the detail page's table.
    zetWatchEventObj(CRBTManager::instance());
}

void SearchActivityController::viewDidDisappear(bool animated)
{
    PageBaseAlert::viewDidDisappear(animated);
    zetNoWatchEventObj(CRBTManager::instance());
}

ZetEventTable SearchActivityController::zetGetEventCallbacks()
{
    return ActivityDetailController::crbtEventTable();
}

void SearchActivityController::doSearch_activityInfo(QObject* caller, const ActivityInfoPtr& activity)
{
    // Loads the view if need be, since the field is wired up in viewDidLoad.
    view();
    _activityInfo = activity;
    _caller = caller;
    txtSearch->setText(QString());
    // Setting the text from code does not emit textEdited, so the rules have to be told by hand;
    // the clear and cancel handlers do the same.
    _fieldRules.textWasSet();
    txtSearch->becomeFirstResponder();
    Global::trackPageview(QStringLiteral("首页/活动专区/%1/活动搜索").arg(activity ? activity->name : QString()));
}

bool SearchActivityController::textFieldShouldReturn()
{
    const QString text = _fieldRules.submitted();
    // Text that the rules reduce to nothing starts no search, and the previous results stay.
    if (text.isEmpty())
        return false;
    _curSearchText = text;
    doSearch();
    return false;
}

void SearchActivityController::doSearch()
{
    // Checked before anything is changed, so an offline attempt leaves the old rows and the page
    // index as they were.
    if (!setUtil::canConnectNet()) {
        showLoading_noticeDetail_autoHidde(false, offlineText(QStringLiteral("当前处于离线状态，无法搜索")), true);
        return;
    }
    Global::trackPageview(QStringLiteral("首页/活动专区/%1/活动搜索/搜索-%2")
                              .arg(_activityInfo ? _activityInfo->name : QString(), _curSearchText));
    onDisable();
    PlayUtil::stop();
    emptyList();
    _curPageIndex = 0;
    sendSearch(0, false);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在搜索..."), true);
}

void SearchActivityController::cancelSearch()
{
    if (_cmdSearch)
        _cmdSearch->cancelConnect();
    _cmdSearch.clear();
}

void SearchActivityController::sendSearch(int start, bool withActName)
{
    // Cancelling first keeps a late reply to an earlier text from being mixed into the new
    // results. The same text is then sent as both phone and name, so one field serves both kinds
    // of search.
    cancelSearch();
    // The activity's name goes only with the later pages.
    _cmdSearch = CMDs::CMD_act_getworkslist_order_search_relation_search_phone_search_name_search_actid_search_actname_search_status_start_records_isCache_hasCache(
        this, -1, QStringLiteral("3"), _curSearchText, _curSearchText, _activityInfo ? _activityInfo->actidText() : QString(),
        withActName ? _curSearchText : QString(), QStringLiteral("2"), start, kPageSize, false, true);
}

void SearchActivityController::tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView*)
{
    if (refusedOffline(Pull::Foot))
        return;
    _reloading_f = true;
    // The index counts the pages already received: after one page it is 1, and the request starts
    // at row 20.
    sendSearch(_curPageIndex * kPageSize, true);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在搜索..."), true);
}

void SearchActivityController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    const std::unique_ptr<CMDHelper> done(request);
    PageBase::unlockView();
    PageBase::hiddeLoad_anyway();
    if (cmd != QLatin1String("act_getworkslist"))
        return;
    // Cleared when it still names this request; a newer search started meanwhile keeps its
    // pointer.
    if (_cmdSearch == request)
        _cmdSearch.clear();
    if (!data.isValid())
        return;
    if (!replyIsOk(data)) {
        // The page index has not moved yet, so another pull asks for the same page again.
        reSetRefreshFoot();
        onEnable();
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("搜索失败，请重试"), true);
        return;
    }
    const QVariantMap body = replyData(data);
    const QList<TrackInfoPtr> works = TrackInfo::getListWorkJson(body.value(QStringLiteral("list")));
    _totalCount = RecordValue::toInt32(body.value(QStringLiteral("total_count"))).value_or(0);
    // Goes by the server's total, not by the rows of this page. A missing or unreadable total
    // counts as 0 and shows the notice.
    lblNoData->setHidden(_totalCount != 0);
    lblNoData->raise();
    // A first page replaces the list, so the open cell menu and the playback tied to the old rows
    // end with it; later pages are appended.
    if (_curPageIndex == 0) {
        doRemoveCellMenu();
        PlayUtil::stop();
        _listData.clear();
    }
    for (const TrackInfoPtr& w : works)
        _listData.append(QVariant::fromValue(w));
    const int previous = _curPageIndex++;
    // Compares the rows covered so far with the total. With 45 hits and 20 a page, the first two
    // pages give 20 and 40, both below 45, so more is offered; the third gives 60 and ends it.
    // With exactly 40 hits it ends after the second page.
    _haveMoreData = previous * kPageSize + kPageSize < _totalCount;
    resetRefreshFootView(_haveMoreData);
    baseTableView->reloadData();
    reSetRefreshFoot();
    onEnable();
}

TableViewCell* SearchActivityController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    TableViewCell* cell = PageBaseAlert::tableView_cellForRowAtIndexPath(table, path);
    const TrackInfoPtr track = trackAt(path.row);
    // The open menu occupies a row of its own in the list, marked by isMenu; its cell gets the
    // activity version of the menu.
    if (track && track->isMenu)
        ActivityDetailController::showActivityRow(cellMenu());
    return cell;
}

void SearchActivityController::bindTrackCell(TableViewCell* cell, const TrackInfoPtr& track, int row)
{
    if (auto* c = dynamic_cast<UCTrackCell*>(cell))
        c->bindDataByActivity_idx(track, row);
}

void SearchActivityController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    const TrackInfoPtr track = selectTrackAt(table, path, true);
    if (!track)
        return;
    // The menu is switched only if the play call returns true.
    if (SPProc::SP()->onPlayRing_target_action_context(track, plat::Action(), QVariant()))
        doSwitchCellMenu_idx(table, path.row);
}

void SearchActivityController::textFieldEditChanged(const QString& text)
{
    _fieldRules.edited(text);
}

// Empties the field and stops a running search, but keeps the rows and _curSearchText, so a pull
// at the foot still continues the last search. Compare onCancelClick, which drops both.
void SearchActivityController::onClearClick()
{
    PlayUtil::stop();
    txtSearch->setText(QString());
    _fieldRules.textWasSet();
    cancelSearch();
    forceHiddeLoad();
    txtSearch->becomeFirstResponder();
}

void SearchActivityController::onCancelClick()
{
    PlayUtil::stop();
    cancelSearch();
    forceHiddeLoad();
    emptyList();
    lblNoData->setHidden(true);
    _curSearchText.clear();
    txtSearch->setText(QString());
    _fieldRules.textWasSet();
    txtSearch->resignFirstResponder();
    // The caller is held by a guarded pointer and the cast accepts null, so a destroyed host, or
    // one of another type, is passed over.
    if (auto* detail = qobject_cast<ActivityDetailController*>(_caller.data()))
        detail->doCancelSearch();
}

void SearchActivityController::onBgClick()
{
    txtSearch->resignFirstResponder();
}
