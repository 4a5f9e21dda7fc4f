/*
 * Runs a track list whose tapped row opens a menu row beneath it, previews the tone and starts
 * actions on it. The menu is a real entry of _listData, and _lastRowIdx holds its index, with 0
 * for none, so list, index and table have to change together. A tap goes through selectTrackAt to
 * doSwitchCellMenu_idx, which schedules the preview; a menu button comes back by its title and may
 * wait for a download before it acts. Player events are passed to the visible cell of the playing
 * track.
 */
#include "catalogue/pages/PageBaseAlert.h"

#include "catalogue/pages/SetAsActions.h"
#include "catalogue/pages/UCMusicCell.h"
#include "catalogue/pages/UCTrackCell.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/setUtil.h"
#include "crbt/CRBTManager.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "playback/DownList.h"
#include "playback/PlayUtil.h"

using namespace plat;

namespace {

const QString kMenuCell = QStringLiteral("ZETCellMenuCell");
const QString kCl = QStringLiteral("彩铃");

} // namespace

PageBaseAlert::PageBaseAlert(QObject* parent) : PageBase(parent)
{
    // The static initialiser runs once per process, so constructing further pages does not
    // register the cell makers again.
    static const bool registered = [] {
        UCTrackCell::registerMaker();
        UCMusicCell::registerMaker();
        return true;
    }();
    Q_UNUSED(registered)
}

PageBaseAlert::~PageBaseAlert()
{
    // The menu is a child of a table cell, not of this object, so it may still exist and must not
    // call back into a destroyed page.
    if (_zetCellMenu)
        _zetCellMenu->setDelegate<PageBaseAlert>(nullptr);
    // Registration in doDownloadThenAct uses the same name, so _delegateName has to stay unchanged
    // between the two.
    if (!_delegateName.isEmpty())
        DownList::instance()->removeDelegateForMode(_delegateName);
}

void PageBaseAlert::viewDidLoad()
{
    PageBase::viewDidLoad();
    _cellMenuHeight = 40.0;
}

void PageBaseAlert::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    bool hasMenuRow = false;
    for (const QVariant& item : std::as_const(_listData))
        if (const TrackInfoPtr t = trackOf(item); t && t->isMenu)
            hasMenuRow = true;
    // While this page was covered, another one may have given the player a different track. With a
    // menu still open, the player is put back on the selected track, stopped, so that the menu and
    // the player agree.
    if (_curSelTrk && hasMenuRow) {
        if (PlayUtil::getTrack() != _curSelTrk) {
            PlayUtil::stop();
            PlayUtil::setTrack(_curSelTrk);
        }
        if (baseTableView)
            baseTableView->reloadData();
    }
    // Menu animations lock the table until they end; appearing releases a lock that may have been
    // left on.
    if (baseTableView)
        baseTableView->setUserInteractionEnabled(true);
}

void PageBaseAlert::popBack()
{
    PageBase::popBack();
    doRemoveCellMenu();
}

// ---- Rows ----

TrackInfoPtr PageBaseAlert::trackOf(const QVariant& item)
{
    // A QVariant that holds another type gives a null pointer, so callers check the result.
    return item.value<TrackInfoPtr>();
}

TrackInfoPtr PageBaseAlert::trackAt(int row) const
{
    // An index outside the list gives null instead of an assertion, which lets callers pass table
    // paths unchecked.
    return row >= 0 && row < _listData.size() ? trackOf(_listData.at(row)) : TrackInfoPtr();
}

int PageBaseAlert::rowOfTrackID(qint64 trackID) const
{
    // The first match wins when several rows share an id. The menu row is passed over because its
    // TrackInfo stands for no track.
    for (int i = 0; i < _listData.size(); ++i)
        if (const TrackInfoPtr t = trackAt(i); t && !t->isMenu && t->trkID == trackID)
            return i;
    return -1;
}

bool PageBaseAlert::replyIsOk(const QVariant& reply)
{
    // A missing or non-numeric code converts to 0 and so counts as a failure.
    return reply.metaType().id() == QMetaType::QVariantMap && reply.toMap().value(QStringLiteral("code")).toInt() == 1;
}

QVariantMap PageBaseAlert::replyData(const QVariant& reply)
{
    const QVariant data = reply.toMap().value(QStringLiteral("data"));
    // Gives an empty map when "data" is not an object, so later lookups yield defaults.
    return data.metaType().id() == QMetaType::QVariantMap ? data.toMap() : QVariantMap();
}

QString PageBaseAlert::offlineText(const QString& offline)
{
    return setUtil::isOnly3G() ? QStringLiteral("当前网络处于2G/3G状态,只在WiFi下使用") : offline;
}

bool PageBaseAlert::takeRingPage(const QVariant& reply, bool retypeAll)
{
    if (!replyIsOk(reply))
        return false;
    const QVariantMap data = replyData(reply);
    const QList<TrackInfoPtr> records = TrackInfo::getListRingJson(data.value(QStringLiteral("list")));
    _totalCount = data.value(QStringLiteral("total_count")).toInt();
    // The menu is closed while its row is still in _listData, because doRemoveCellMenu uses
    // _lastRowIdx to find it. This also stops playback.
    if (_curPageIndex == 0) {
        doRemoveCellMenu();
        _listData.clear();
    }
    for (const TrackInfoPtr& t : records)
        if (t->type <= 4)
            _listData.append(QVariant::fromValue(t));
    const int category = Global::getCurrentSetupCategory();
    // Categories outside 1 to 3 become ring type 0. The loop below goes over the whole list, so
    // rows of earlier pages take the current category too.
    const int ringType = category >= 1 && category <= 3 ? category : 0;
    for (const QVariant& item : std::as_const(_listData))
        if (const TrackInfoPtr t = trackOf(item); t && !t->isMenu && (retypeAll || (t->type >= 2 && t->type <= 4)))
            t->ringType = ringType;
    // Computed before the page is counted. With a total of 45, pages 0 and 1 give 20 and 40, both
    // below 45, so more follows; page 2 gives 60 and ends the list. Rows dropped for their type do
    // not matter, since the page index is used and not the number of rows.
    _haveMoreData = _curPageIndex * kPageSize + kPageSize < _totalCount;
    ++_curPageIndex;
    return true;
}

// ---- The inline menu ----

bool PageBaseAlert::isPlayerTrack(const TrackInfoPtr& item) const
{
    if (!item || !PlayUtil::getTrack())
        return false;
    // Recordings of one tone share a track id, so in record mode only the record id decides.
    if (_isRecord)
        return PlayUtil::getTrackRecordID() == item->trkRecordID;
    // The player's id is 32-bit: compare the sign-extended low half.
    return PlayUtil::getTrackID() == qint32(item->trkID) && !UCTrackCell::playsAnotherWork(*item);
}

void PageBaseAlert::schedulePreview(const TrackInfoPtr& track)
{
    // Dropping the pending call means that of several quick taps only the last is heard. The
    // lambda holds its own pointer, which keeps the track alive until the call.
    _previewCall.cancel();
    _previewCall = MainThread::callLater(this, kPreviewDelayMs, [this, track] { delayCallPlay(track); });
}

void PageBaseAlert::doSwitchCellMenu_idx_isRecord(TableView* table, int row, bool isRecord)
{
    // Set before the switch, which reads it through isPlayerTrack. The value stays in force for
    // later calls.
    _isRecord = isRecord;
    doSwitchCellMenu_idx(table, row);
}

// Opens, moves or closes the menu for row a. With the menu at 4, tapping row 3 closes it; tapping
// row 1 moves it to 2. Tapping row 6 moves it to 6, because removing row 4 first shifts the tapped
// track up to 5.
void PageBaseAlert::doSwitchCellMenu_idx(TableView* table, int a)
{
    const TrackInfoPtr item = trackAt(a);
    if (!table || !item || item->isMenu)
        return;
    const int b = _lastRowIdx;
    auto cellAt = [table](int row) { return dynamic_cast<PageCell*>(table->cellForRowAtIndexPath({0, row})); };
    int inserted = -1;
    if (b < 1) {
        // A tone that is already playing from this row goes on and is not started again.
        if (!(isPlayerTrack(item) && PlayUtil::isPlaying()))
            schedulePreview(item);
        if (PageCell* cell = cellAt(a))
            cell->doShowMenuImage();
        inserted = a + 1;
    } else {
        // The arrow is reset before the removal, while b - 1 is still the index of the row that
        // owned the menu.
        if (PageCell* cell = cellAt(b - 1))
            cell->doHiddenMenuImage();
        // The data row goes before the table row, so the table finds the new count when it asks
        // for it.
        _listData.removeAt(b);
        table->deleteRowsAtIndexPaths({{0, b}}, true);
        if (b == a + 1) {
            // Closing the menu of the tapped row ends its preview, also one
            // that has not started yet.
            _previewCall.cancel();
            PlayUtil::stop();
            _lastRowIdx = 0;
        } else {
            if (isPlayerTrack(item))
                PlayUtil::stop();
            else
                schedulePreview(item);
            // The menu row itself was refused above, so b is never equal to a here. If the old
            // menu lay above the tapped row, its removal has already moved that row up by one.
            inserted = b > a ? a + 1 : a;
            if (PageCell* cell = cellAt(inserted - 1))
                cell->doShowMenuImage();
        }
    }
    if (inserted > 0) {
        auto menu = std::make_shared<TrackInfo>();
        menu->isMenu = true;
        _lastRowIdx = inserted;
        _listData.insert(inserted, QVariant::fromValue(menu));
        table->insertRowsAtIndexPaths({{0, inserted}}, true);
        // Taps are blocked while the rows move, since a second switch would work on indexes that
        // are still changing on screen. The guard covers a table deleted within the 0.3 seconds.
        table->setUserInteractionEnabled(false);
        QPointer<TableView> guard(table);
        Animation::run(this, "menuRow", 0.3, Animation::Curve::EaseInOut, [](qreal) {}, [guard](bool) {
            if (guard)
                guard->setUserInteractionEnabled(true);
        });
        scrollRowsIntoView(inserted - 1, inserted);
        table->reloadRowsAtIndexPaths({{0, inserted}});
    }
    // Opening or closing the menu changes the height of the rows, so the footer is placed anew.
    resetRefreshFootView(_haveMoreData);
}

void PageBaseAlert::scrollRowsIntoView(int first, int last, bool animated)
{
    if (!baseTableView)
        return;
    // The tapped row and its menu, wholly in view with the least movement:
    // where they already are, they stay under the finger.
    TableView* table = baseTableView;
    const QRectF rows = table->rectForRowAtIndexPath({0, first}).united(table->rectForRowAtIndexPath({0, last}));
    const qreal cover = listTopCover();
    const qreal shown = table->frame().height() - table->contentInset().bottom();
    const qreal offset = table->contentOffset().y();
    // Example: offset 100, 400 shown, no cover, and rows from 450 to 540. The bottom lies beyond
    // 500, so y becomes 140. The top is tested second and therefore wins when both edges cannot
    // fit.
    qreal y = offset;
    if (rows.bottom() > y + shown)
        y = rows.bottom() - shown;
    if (rows.top() < y + cover)
        y = rows.top() - cover;
    // Near the ends of the list the wanted place may lie outside the scroll range, so it is
    // clamped.
    y = qBound(table->minimumOffset().y(), y, table->maximumOffset().y());
    if (y != offset)
        table->setContentOffset(QPointF(table->contentOffset().x(), y), animated);
}

void PageBaseAlert::doRemoveCellMenu()
{
    // A preview still waiting would otherwise start after the menu is gone.
    _previewCall.cancel();
    PlayUtil::stop();
    // The upper bound covers an index left over from a longer list. The row is taken out without
    // animation, so callers can replace the rows directly afterwards.
    if (_lastRowIdx >= 1 && _lastRowIdx < _listData.size()) {
        const int row = _lastRowIdx;
        if (baseTableView)
            if (auto* cell = dynamic_cast<PageCell*>(baseTableView->cellForRowAtIndexPath({0, row - 1})))
                cell->doHiddenMenuImage();
        _listData.removeAt(row);
        if (baseTableView)
            baseTableView->deleteRowsAtIndexPaths({{0, row}}, false);
    }
    _lastRowIdx = 0;
}

void PageBaseAlert::initMenuView(ZETCellMenu* menu)
{
    const int category = Global::getCurrentSetupCategory();
    const int edition = Global::currentTarget();
    const bool appStore = edition == 5 || edition == 6 || edition == 7;
    // The editing state is decided first and ignores the edition. Outside it, the edition only
    // makes a difference for categories 1 and 2.
    if (Global::isEditRingtoneState()) {
        switch (category) {
        case 1: menu->initRingtoneViewWithLocal(); break;
        case 2: menu->initSMSViewWithLocal(); break;
        case 3: menu->initClViewWithLocal(); break;
        default: break;
        }
        return;
    }
    switch (category) {
    case 1: appStore ? menu->initRingtoneViewWithOnlineAppStore() : menu->initRingtoneViewWithOnline(); break;
    case 2: appStore ? menu->initRingtoneViewWithOnlineAppStore() : menu->initSMSViewWithOnline(); break;
    case 3: menu->initClViewWithOnline(); break;
    case 4: menu->initIPOD(); break;
    default: break;
    }
}

void PageBaseAlert::initMenuViewWithLocal(ZETCellMenu* menu)
{
    const int category = Global::getCurrentSetupCategory();
    if (category >= 1 && category <= 3)
        menu->initConfrimView();
}

void PageBaseAlert::doSetDisableCell(bool disable)
{
    if (baseTableView)
        baseTableView->setScrollEnabled(!disable);
    // Pages without a search bar or home button leave these pointers null.
    for (Button* b : {btnBack, btnSearchCancel, btnHome, btnSearchClear})
        if (b)
            b->setEnabled(!disable);
    if (txtSearch)
        txtSearch->setEnabled(!disable);
    if (!baseTableView)
        return;
    // Only visible cells are masked, which is enough because scrolling is switched off above. The
    // menu row is a plain TableViewCell and fails the cast, so its cancel button stays usable
    // during a download.
    for (TableViewCell* c : baseTableView->visibleCells()) {
        auto* cell = dynamic_cast<PageCell*>(c);
        if (!cell)
            continue;
        disable ? cell->doShowMaskView() : cell->doHiddenMaskView();
        cell->setUserInteractionEnabled(!disable);
    }
}

ZetEventTable PageBaseAlert::zetGetEventCallbacks()
{
    // Built once and shared by all pages; the entries hold member pointers, not a page.
    static const ZetEventTable table = {
        {CRBTManager::kOperGetColorRingList, ZetEcbParam::initWithSEL_Range(&PageBase::handleGetColorRingList, 0)},
        {CRBTManager::kOperSetting, ZetEcbParam::initWithSEL_Range(&PageBase::handleSetCRBT, 0)},
    };
    return table;
}

UCTrackCell* PageBaseAlert::getCellByTrackID(qint32 trackId) const
{
    if (_listData.isEmpty() || !baseTableView)
        return nullptr;
    // A track scrolled out of view gives null, and player events for it are then dropped. Menu
    // rows and other cell kinds fail the cast.
    for (TableViewCell* c : baseTableView->visibleCells()) {
        auto* cell = dynamic_cast<UCTrackCell*>(c);
        if (!cell)
            continue;
        const TrackInfoPtr t = trackAt(baseTableView->indexPathForCell(cell).row);
        if (t && !t->isMenu && t->trkID == qint64(trackId) && !UCTrackCell::playsAnotherWork(*t))
            return cell;
    }
    return nullptr;
}

void PageBaseAlert::restartSpringBoard()
{
    Global::doRestartSpringBoard();
}

void PageBaseAlert::delayCallPlay(const TrackInfoPtr& track)
{
    Global::trackEvent_action_label(QStringLiteral("铃声播放"), QStringLiteral("开始"),
                                    Global::getCurrentSetupCategoryName());
    // The old sound ends before the new one is asked for, so the two do not overlap.
    PlayUtil::stop();
    if (_isRecord)
        PlayUtil::playOnFile(_curSelTrk);
    else
        PlayUtil::play_url_data(track);
    if (track)
        if (UCTrackCell* cell = getCellByTrackID(qint32(track->trkID)))
            cell->onRingDataChange();
}

void PageBaseAlert::delayCallPausePlay()
{
    PlayUtil::stop();
}

// ---- Menu buttons ----

void PageBaseAlert::CallbackOnClickWithButtonTitle_title(ZETCellMenu*, const QString& title)
{
    // Buttons are told apart by their exact text, so a title changed in ZETCellMenu has to be
    // changed here as well. kCl fills the placeholder: "设为默认%1" becomes "设为默认彩铃". Unknown titles
    // do nothing.
    if (title == QStringLiteral("发送到邮箱")) {
        onSelSendEmail();
    } else if (title == QStringLiteral("设为电话铃声") || title == QStringLiteral("设为短信铃声")
               || title == QStringLiteral("设为默认%1").arg(kCl)) {
        Global::trackPageview(QStringLiteral("为我"));
        onSelDefault();
    } else if (title == QStringLiteral("联系人铃声") || title == QStringLiteral("联系人%1").arg(kCl)
               || title == QStringLiteral("联系人短信铃声")) {
        Global::trackPageview(QStringLiteral("为TA人"));
        onSelContact();
    } else if (title == QStringLiteral("DIY铃声制作") || title == QStringLiteral("DIY%1制作").arg(kCl)) {
        Global::trackPageview(QStringLiteral("DIY铃声制作"));
        onSelDIY();
    } else if (title == QStringLiteral("取消")) {
        // Forgotten before the downloads are cleared: a state change raised by the clearing then
        // finds no _actionTrack and is ignored.
        forgetActionAfterDownload();
        DownList::instance()->clearAllDownTrks();
        if (_zetCellMenu)
            _zetCellMenu->showMenuAnimated(true);
        doSetDisableCell(false);
    } else if (title == QStringLiteral("确认更换")) {
        onSelDefault();
    } else if (title == QStringLiteral("上传至活动区")) {
        onSelUploadWork();
    }
}

void PageBaseAlert::onSelDefault()
{
    // The page passes itself along, so the shared SetAsActions object can work on its _curSelTrk
    // and call doDownloadThenAct.
    SetAsActions::instance()->onSelDefault(this);
}

void PageBaseAlert::onSelContact()
{
    SetAsActions::instance()->onSelContact(this);
}

void PageBaseAlert::onSelDIY()
{
    SetAsActions::instance()->onSelDIY(this);
}

void PageBaseAlert::onSelSendEmail()
{
    SetAsActions::instance()->onSelSendEmail(this);
}

void PageBaseAlert::normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag)
{
    SetAsActions::instance()->normAlertView_clickedButtonWithTitle_tag(this, title, tag);
}

void PageBaseAlert::doChangeDefaultCRBT()
{
    SetAsActions::instance()->doChangeDefaultCRBT(this);
}

void PageBaseAlert::doChangeContactCRBT()
{
    SetAsActions::instance()->doChangeContactCRBT(this);
}

void PageBaseAlert::reportRingtoneSetState()
{
    SetAsActions::instance()->reportSetStateOnAppear(this);
}

void PageBaseAlert::CallbackCellMenuOnAnimationDidStart()
{
    if (baseTableView)
        baseTableView->setUserInteractionEnabled(false);
}

void PageBaseAlert::CallbackCellMenuOnAnimationDidStop()
{
    if (baseTableView)
        baseTableView->setUserInteractionEnabled(true);
}

// ---- Download-then-act ----

bool PageBaseAlert::doDownloadThenAct(std::function<void()> action)
{
    // False here means that nothing was started, not that a download is under way.
    if (!_curSelTrk)
        return false;
    // The caller goes on by itself in this case; the action is neither stored nor run.
    if (DownList::instance()->isDownload(_curSelTrk))
        return true;
    // Action and track are stored before the download is added, because downList_stateChange
    // ignores events while _actionTrack is null. The track is kept apart from _curSelTrk, which a
    // later selection may change.
    _actionAfterDownload = std::move(action);
    _actionTrack = _curSelTrk;
    doSetDisableCell(true);
    DownList::instance()->addDelegate_forMode(this, _delegateName);
    DownList::instance()->doAddDownItem(_curSelTrk);
    if (_zetCellMenu)
        _zetCellMenu->showDownAnimated(true);
    return false;
}

void PageBaseAlert::forgetActionAfterDownload()
{
    // All three go together: a leftover track would still accept events, and a leftover timer
    // would still fire.
    _actionAfterDownload = nullptr;
    _actionTrack.reset();
    _actionCall.cancel();
}

void PageBaseAlert::downList_stateChange(const QList<TrackInfoPtr>&, const TrackInfoPtr& track)
{
    // Only the download this page waits for counts.
    if (!track || !_actionTrack || track->trkID != _actionTrack->trkID)
        return;
    switch (track->downloadStatus) {
    case TrackInfo::DownFinished: {
        LocalRecordManager::doAddTrkDown(track);
        if (_zetCellMenu)
            _zetCellMenu->showMenuAnimated(true);
        // The row is looked up by id because opening or closing the menu may have shifted it since
        // the download began.
        const int row = rowOfTrackID(track->trkID);
        if (baseTableView && row >= 0)
            if (auto* cell = dynamic_cast<UCTrackCell*>(baseTableView->cellForRowAtIndexPath({0, row})))
                cell->doShowDownImgWithAnimation(true);
        // A repeated finish event restarts the delay instead of running the action twice.
        _actionCall.cancel();
        _actionCall = MainThread::callLater(this, kActionAfterDownloadMs, [this] { delayCallDoAction(); });
        doSetDisableCell(false);
        if (UCTrackCell* cell = getCellByTrackID(qint32(track->trkID)))
            cell->onRingDataChange();
        break;
    }
    case TrackInfo::DownLoading:
        if (_zetCellMenu)
            _zetCellMenu->setProVal(track->downloadProgress);
        break;
    case TrackInfo::DownFailed:
        // The list was locked in doDownloadThenAct, so failure has to unlock it just as success
        // and cancelling do.
        forgetActionAfterDownload();
        if (_zetCellMenu)
            _zetCellMenu->showMenuAnimated(true);
        doSetDisableCell(false);
        break;
    default:
        break;
    }
}

void PageBaseAlert::delayCallDoAction()
{
    // Moved out and cleared before it runs, so that an action which itself calls doDownloadThenAct
    // can store a new one without losing it.
    const auto action = std::move(_actionAfterDownload);
    forgetActionAfterDownload();
    if (action)
        action();
}

// ---- Player events ----

void PageBaseAlert::OnPlay(const TrackInfoPtr&)
{
    // The player's own track id chooses the cell; the track passed in is not used.
    if (UCTrackCell* cell = getCellByTrackID(PlayUtil::getTrackID()))
        cell->onPlay();
}

void PageBaseAlert::OnStateChange(bool)
{
    if (UCTrackCell* cell = getCellByTrackID(PlayUtil::getTrackID()))
        cell->OnStateChange();
}

void PageBaseAlert::OnUpdateProgress_currentValue(double duration, double current)
{
    // Progress is a fraction, and a duration of about zero would make the division meaningless.
    if (duration < 0.0001)
        return;
    if (UCTrackCell* cell = getCellByTrackID(PlayUtil::getTrackID()))
        cell->updatePlayProgress(current / duration);
}

void PageBaseAlert::OnEnd(const TrackInfoPtr&)
{
    if (UCTrackCell* cell = getCellByTrackID(PlayUtil::getTrackID()))
        cell->onEnd();
}

void PageBaseAlert::OnPlayFinished(const TrackInfoPtr&)
{
    if (UCTrackCell* cell = getCellByTrackID(PlayUtil::getTrackID())) {
        cell->OnStateChange();
        cell->onPlayFinished();
    }
}

// ---- The list ----

void PageBaseAlert::makeTable(QWidget* parent, const QRectF& frame, qreal offsetCorrection, bool withHeader)
{
    baseTableView = new TableView(parent, frame);
    baseTableView->setRowHeight(kRowHeight);
    baseTableView->setDataSource(this);
    baseTableView->setDelegate(this);
    if (withHeader) {
        // The header lies directly above the content, from -height to 0, and so shows only when
        // the list is pulled down.
        auto* header = new TugRefreshTableHeaderView(baseTableView->contentView(),
                                                     QRectF(0, -frame.height(), frame.width(), frame.height()));
        header->setDelegate(this);
        header->setOffsetYModify(offsetCorrection);
        _refTableH = header;
    }
    _footOffsetModify = offsetCorrection;
    TableView* table = baseTableView;
    // Header and footer are fetched at each signal, since resetRefreshFootView can remove the
    // footer or make a new one. The footer hears only of scrolling past the end: with content of
    // 1000 and a frame of 400, offsets above 600.
    connect(table, &ScrollView::didScroll, this, [this, table] {
        if (TugRefreshTableHeaderView* h = refreshHeader(); h && table->contentOffset().y() < 0)
            h->tugRefreshScrollViewDidScroll(table);
        if (TugRefreshTableFootView* f = refreshFoot();
            f && table->contentOffset().y() > table->contentSize().height() - table->frame().height())
            f->tugRefreshScrollViewDidScroll(table);
    });
    connect(table, &ScrollView::didEndDragging, this, [this, table] {
        if (TugRefreshTableHeaderView* h = refreshHeader(); h && table->contentOffset().y() < 0)
            h->tugRefreshScrollViewDidEndDragging(table);
        if (TugRefreshTableFootView* f = refreshFoot();
            f && table->contentOffset().y() > table->contentSize().height() - table->frame().height())
            f->tugRefreshScrollViewDidEndDragging(table);
    });
}

TugRefreshTableHeaderView* PageBaseAlert::refreshHeader() const
{
    return qobject_cast<TugRefreshTableHeaderView*>(_refTableH.data());
}

TugRefreshTableFootView* PageBaseAlert::refreshFoot() const
{
    return qobject_cast<TugRefreshTableFootView*>(_refTableF.data());
}

qreal PageBaseAlert::footTop() const
{
    return baseTableView && baseTableView->tableHeaderView() ? baseTableView->tableHeaderView()->frame().height() : 0;
}

void PageBaseAlert::resetRefreshFootView(bool more)
{
    if (!baseTableView)
        return;
    // Without a usable network the footer is removed too, even if more rows exist.
    if (!more || !setUtil::canConnectNet()) {
        if (TugRefreshTableFootView* f = refreshFoot()) {
            // deleteLater leaves the footer alive until the event loop runs, so it is detached and
            // hidden at once. Clearing _refTableF lets a later call create a fresh one.
            f->setDelegate<PageBaseAlert>(nullptr);
            f->deleteLater();
            f->setHidden(true);
            _refTableF.clear();
            _reloading_f = false;
            // Takes back the room at the bottom of the list, which would otherwise stay as an
            // empty strip.
            QMarginsF inset = baseTableView->contentInset();
            inset.setBottom(0);
            baseTableView->setContentInset(inset);
        }
        return;
    }
    // Every row counts as 50, then an open menu is corrected to its 40: 20 tracks and a menu give
    // 21 * 50 - 10 = 1040.
    const qreal y = kRowHeight * _listData.size() - (_lastRowIdx > 0 ? kRowHeight - _cellMenuHeight : 0) + footTop();
    TugRefreshTableFootView* f = refreshFoot();
    if (!f) {
        f = new TugRefreshTableFootView(baseTableView->contentView(), QRectF(0, y, 320, 40));
        f->setDelegate(this);
        f->setOffsetModify(_footOffsetModify);
        f->show();
        _refTableF = f;
    }
    f->setFrame(QRectF(0, y, 320, 40));
    f->doContentCenter();
}

void PageBaseAlert::reSetRefreshHeader()
{
    // Cleared before the header is told, because its loading query is answered from this flag.
    _reloading_h = false;
    if (TugRefreshTableHeaderView* h = refreshHeader(); h && baseTableView)
        h->tugRefreshScrollViewDataSourceDidFinishedLoading(baseTableView);
}

void PageBaseAlert::reSetRefreshFoot()
{
    _reloading_f = false;
    if (TugRefreshTableFootView* f = refreshFoot(); f && baseTableView)
        f->tugRefreshScrollViewDataSourceDidFinishedLoading(baseTableView);
}

int PageBaseAlert::tableView_numberOfRowsInSection(TableView*, int)
{
    return int(_listData.size());
}

TableViewCell* PageBaseAlert::menuCell(TableView* table)
{
    TableViewCell* cell = table->dequeueReusableCell(kMenuCell);
    if (!cell)
        cell = new TableViewCell(kMenuCell);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    // A reused cell still holds its former menu. Deferred deletion keeps that menu valid if this
    // reload was started from one of its own callbacks.
    for (ZETCellMenu* old : cell->contentView()->findChildren<ZETCellMenu*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto* menu = new ZETCellMenu(cell->contentView(), QRectF(0, 0, 320, _cellMenuHeight));
    menu->setDelegate(this);
    initMenuView(menu);
    menu->showMenuAnimated(false);
    menu->show();
    // Later progress and animation calls go to this newest menu.
    _zetCellMenu = menu;
    return cell;
}

void PageBaseAlert::bindTrackCell(TableViewCell* cell, const TrackInfoPtr& track, int row)
{
    if (auto* c = dynamic_cast<UCTrackCell*>(cell)) {
        c->bindData_idx(track, row);
        // While the flag is set, each track cell bound loses its open-menu arrow, which a reused
        // cell might still show.
        if (_hasHiddenMenumImage)
            c->doHiddenMenuImage();
    } else if (auto* m = dynamic_cast<UCMusicCell*>(cell)) {
        m->bindData_idx(track, row);
    }
}

TableViewCell* PageBaseAlert::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    if (!track)
        return nullptr;
    if (track->isMenu)
        return menuCell(table);
    TableViewCell* cell = getCellWithType_onTable(track->type, table);
    // A type the factory has no cell for still gets a blank row; bindTrackCell leaves it
    // untouched.
    if (!cell)
        cell = new TableViewCell(QStringLiteral("empty"));
    cell->setBackgroundColor(_cellBackground);
    bindTrackCell(cell, track, path.row);
    // Binding the last row ends the pass that resets the arrows, so later binds leave them alone.
    if (path.row == _listData.size() - 1)
        _hasHiddenMenumImage = false;
    return cell;
}

qreal PageBaseAlert::tableView_heightForRowAtIndexPath(TableView*, const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    return track && track->isMenu ? _cellMenuHeight : kRowHeight;
}

void PageBaseAlert::emptyList()
{
    // Reset with the rows, or the next tap would try to remove a menu row that no longer exists.
    // Needs baseTableView to exist.
    _lastRowIdx = 0;
    _listData.clear();
    baseTableView->reloadData();
}

TrackInfoPtr PageBaseAlert::selectTrackAt(TableView* table, const IndexPath& path, bool animated)
{
    table->deselectRowAtIndexPath(path, animated);
    const TrackInfoPtr track = trackAt(path.row);
    // A tap on the menu row leaves _curSelTrk as it was, so the menu keeps acting on the track
    // above it.
    if (!track || track->isMenu)
        return nullptr;
    _curSelTrk = track;
    return track;
}

bool PageBaseAlert::refusedOffline(Pull pull)
{
    // True tells the caller to stop, as the spring-back and the toast are already taken care of.
    if (setUtil::canConnectNet())
        return false;
    MainThread::callLater(this, 500, [this, pull] { pull == Pull::Header ? reSetRefreshHeader() : reSetRefreshFoot(); });
    showLoading_noticeDetail_autoHidde(false, offlineText(), true);
    return true;
}

void PageBaseAlert::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    const TrackInfoPtr track = selectTrackAt(table, path, true);
    if (!track)
        return;
    // Type 1 opens a column and types 2 to 4 switch the menu. Other types are selected, but
    // nothing more happens.
    if (track->type == 1) {
        openColumn(track);
    } else if (track->type >= 2 && track->type <= 4) {
        doSwitchCellMenu_idx(table, path.row);
        _hasHiddenMenumImage = false;
    }
}
