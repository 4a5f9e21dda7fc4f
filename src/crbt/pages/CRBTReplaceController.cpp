/*
 * Lists the tones of a full library, has the user confirm which one to give up, and starts the
 * operation that puts the pending tone in its place. The load method fills the rows and the
 * explanation band; a cell's action opens the confirm alert, whose “是” starts the operation and
 * keeps it weakly in _ownSetting. The manager's setting events then pass through handleSetCRBT,
 * which decides whether the page may take them, to the virtual onSetting, which acts on them.
 * Whether another page covers this one decides where a result is told: in an alert, or in the
 * page's own band.
 */
#include "crbt/pages/CRBTReplaceController.h"

#include "core/CMDs.h"
#include "core/Global.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTReplace.h"
#include "crbt/CRBTSetting.h"
#include "crbt/pages/UCColorRingRemoteCell.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLines.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"

#include <cmath>

using namespace plat;

namespace {

const QString kCl = QStringLiteral("彩铃");
const QString kTip = QStringLiteral("提示");
// The longest explanation takes two lines; a few more leave room for any limit.
constexpr int kMaxDescLines = 4;

} // namespace

CRBTReplaceController::CRBTReplaceController(QObject* parent) : ColorRingRemoteMgrController(parent) {}

View* CRBTReplaceController::tableHost()
{
    return viewBody;
}

QRectF CRBTReplaceController::tableFrame() const
{
    // In viewBody's coordinates, so it starts at 0, 0 with viewBody's first height;
    // layoutExplanation replaces it once the text is known.
    return QRectF(0, 0, 320, 370 + Global::adaptiveScreenHeith());
}

void CRBTReplaceController::viewDidLoad()
{
    // The list goes into the body, made before the base page lays it out.
    View* v = view();
    viewBody = new View(v, QRectF(0, 90, 320, 370 + Global::adaptiveScreenHeith()));
    ColorRingRemoteMgrController::viewDidLoad();
    // The rows come from lists the manager already holds, and doLoadData does nothing here, so
    // there is nothing to pull down for. deleteLater leaves the header alive until the event loop
    // runs, hence it is detached and hidden at once.
    if (TugRefreshTableHeaderView* header = refreshHeader()) {
        header->setDelegate<CRBTReplaceController>(nullptr);
        header->deleteLater();
        header->setHidden(true);
    }
    _refTableH.clear();
    TopBar::build(this, [this] { popBack(); });
    lblTopTitle->setFrame(QRectF(60, 14, 200, 22));
    lblTopTitle->setText(QStringLiteral("%1替换").arg(kCl));
    viewDesc = new View(v, QRectF(0, 50, 320, 40));
    viewDesc->setBackgroundColor(QColor(255, 250, 228));
    labelDesc = new Label(viewDesc, QRectF(10, 2, 300, 36));
    labelDesc->setFont(Fonts::system(13));
    labelDesc->setTextColor(QColor(120, 90, 30));
    labelDesc->setNumberOfLines(0);
}

ZetEventTable CRBTReplaceController::zetGetEventCallbacks()
{
    static const ZetEventTable table = {
        {CRBTManager::kOperSetting, ZetEcbParam::initWithSEL_Range(&CRBTReplaceController::handleSetCRBT, 0)},
    };
    return table;
}

void CRBTReplaceController::viewDidAppear(bool animated)
{
    ColorRingRemoteMgrController::viewDidAppear(animated);
    // From here until viewDidDisappear the page takes the events of every setting, not only those
    // of the one it asked for.
    _shown = true;
    zetWatchEventObj(CRBTManager::instance());
    PlayUtil::stop();
    Global::setSetupCategory(3);
}

void CRBTReplaceController::viewDidDisappear(bool animated)
{
    _shown = false;
    // While the page's own setting is alive the watch stays, so that its end is heard under
    // another page; handleSetCRBT then ends the watch. An expired pointer also stands for no
    // setting asked.
    if (_ownSetting.expired())
        zetNoWatchEventObj(CRBTManager::instance());
    ColorRingRemoteMgrController::viewDidDisappear(animated);
}

QString CRBTReplaceController::explanation(int type, int limit)
{
    QString format;
    switch (type) {
    case 0: format = QStringLiteral("您的铃音库%@数量已达到上限%%d，需从以下列表中选择一首进行替换。"); break;
    case 1: format = QStringLiteral("您的联系人%@设置数量已达到上限%%d，需从以下列表中选择一首进行替换。"); break;
    case 2: format = QStringLiteral("您的DIY%@设置数量已达到上限%%d，需从以下列表中选择一首进行替换。"); break;
    default: return QString();
    }
    // Two passes, as the format is written: "%@" first (which makes "%%d"
    // a "%d"), then the limit.
    const QString first = format.replace(QStringLiteral("%@"), kCl).replace(QStringLiteral("%%"), QStringLiteral("%"));
    // With type 0 and limit 50, first reads “…彩铃数量已达到上限%d…” and the text returned “…上限50…”. The
    // copy is needed because replace changes the string it is called on, and first is const.
    return QString(first).replace(QStringLiteral("%d"), QString::number(limit));
}

// Starts the page over for one request: the earlier choice is dropped before the rows it came from
// are replaced. The views must be loaded first, since labelDesc, viewDesc and viewBody are null
// until viewDidLoad has run.
void CRBTReplaceController::doLoadDataWithReplaceTrk_contacts_replaceType(const TrackInfoPtr& track,
                                                                          const QList<ABContactPtr>& contacts, int type)
{
    view(); // the page's views before its rows
    _curSelTrk.reset();
    unSelectCell();
    _listData.clear();
    _replaceTrk = track;
    _contacts = contacts;
    _replaceType = type;
    CRBTManager* manager = CRBTManager::instance();
    const SPProcGeneral* sp = SPProc::SP();
    QList<TrackInfoPtr> rows;
    int limit = 0;
    switch (type) {
    case 0: rows = manager->colorRingList(); limit = sp->crbtmax(); break;
    case 1: rows = manager->contactColorRingList(); limit = sp->onsetcrbtmax(); break;
    case 2: rows = manager->diyColorRingList(); limit = sp->diymax(); break;
    default: break;
    }
    for (const TrackInfoPtr& t : rows)
        _listData.append(QVariant::fromValue(t));
    const QString text = explanation(type, limit);
    // An unknown type gives a null text, which leaves the band's words as they were; the list is
    // then empty.
    if (!text.isNull())
        labelDesc->setText(text);
    layoutExplanation();
    selectedRow = -1;
    reloadTable();
}

// Centred on one line, else left-aligned on as many as it takes: the band
// grows to the whole text and the list moves down under it.
void CRBTReplaceController::layoutExplanation()
{
    const qreal width = labelDesc->frame().width();
    const bool oneLine = Fonts::width(labelDesc->text(), labelDesc->font()) < width;
    labelDesc->setAlignment((oneLine ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    const qreal textHeight = TextLines(labelDesc->text(), labelDesc->font(), width, kMaxDescLines).height();
    // Never below 36, the label's first height, and rounded up so that the last line is not cut. A
    // text 47.2 high gives a label of 48, a band of 52 and a list that starts at 102, with a
    // height of 358 plus the adaptive part.
    const qreal labelHeight = std::ceil(qMax<qreal>(36, textHeight));
    labelDesc->setFrame(QRectF(10, 2, width, labelHeight));
    viewDesc->setFrame(QRectF(0, 50, 320, labelHeight + 4));
    const qreal top = viewDesc->frame().bottom();
    // The table and the no-data view lie inside viewBody, so their rectangle keeps the origin 0, 0
    // and only viewBody moves down by top.
    const QRectF list(0, 0, 320, 460 + Global::adaptiveScreenHeith() - top);
    viewBody->setFrame(QRectF(QPointF(0, top), list.size()));
    baseTableView->setFrame(list);
    viewNoData->setFrame(list);
}

bool CRBTReplaceController::shouldExpand(const TrackInfoPtr& track) const
{
    return SPProc::SP()->isCRBTCellExpandWhenReplace(track);
}

TableViewCell* CRBTReplaceController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    auto* c = dynamic_cast<UCColorRingRemoteCell*>(table->dequeueReusableCell(cellID()));
    if (!c)
        c = cell();
    // Everything is set on each pass, because a dequeued cell still carries what its former row
    // gave it.
    c->setBackgroundColor(_cellBackground);
    c->useType = 1;
    c->bindData_idx_expand(track, path.row, shouldExpand_row(track, path.row));
    c->setDelegate(this);
    // Pending tones cannot be given up.
    c->setEnable(shouldExpand(track));
    return c;
}

qreal CRBTReplaceController::tableView_heightForRowAtIndexPath(TableView*, const IndexPath& path)
{
    const TrackInfoPtr track = trackAt(path.row);
    // Without a cell to measure with, or a tone at this index, the row gets the fixed height of
    // 55.
    if (!testCell || !track)
        return 55;
    // Measured with the same useType and the same expansion as the cell shown, or the row would
    // not fit its contents.
    testCell->useType = 1;
    testCell->calcCell_expand(track, shouldExpand_row(track, path.row));
    return testCell->frame().height();
}

void CRBTReplaceController::Callback_onColorRingCellItemClick_actionID(UCColorRingCell*, int actionID)
{
    // Only action 4 leads on. Nothing is started yet: that waits for the alert's “是”, which comes
    // back under kTagConfirm.
    if (actionID != 4)
        return;
    auto* alert = new NormAlertView(kTip, QStringLiteral("确认替换该条%1？").arg(kCl), kTagConfirm, this,
                                    QStringLiteral("否"), QStringLiteral("是"));
    alert->show();
}

void CRBTReplaceController::normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title,
                                                                     int tag)
{
    if (tag != kTagConfirm) {
        ColorRingRemoteMgrController::normAlertView_clickedButtonWithTitle_tag(alert, title, tag);
        return;
    }
    // The choice is checked again because dropRow or a new load can have cleared it while the
    // alert stood open.
    if (title != QStringLiteral("是") || !_curSelTrk)
        return;
    CRBTManager* manager = CRBTManager::instance();
    const bool hasContacts = !_contacts.isEmpty();
    // Type 1, the tones set for contacts, has an operation of its own; types 0 and 2 share the
    // other. In both, an empty contact list makes hasContacts false, which means a default
    // setting.
    if (_replaceType == 1)
        awaitOwnSetting(manager->doReplaceSetting_replacedTrk_contacts(_replaceTrk, _curSelTrk, _contacts, hasContacts));
    else
        awaitOwnSetting(manager->doReplace_replacedTrk_contacts(_replaceTrk, _curSelTrk, _contacts, hasContacts));
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), false);
}

void CRBTReplaceController::awaitOwnSetting(const CRBTOperationPtr& setting)
{
    // Held weakly, so the page does not keep the operation alive. The watch is asked for here as
    // well, since the page may be covered by now and no longer watching.
    _ownSetting = setting;
    zetWatchEventObj(CRBTManager::instance());
}

bool CRBTReplaceController::covered() const
{
    return !IPush::mayMove(this);
}

bool CRBTReplaceController::resultInBand(const QString& text)
{
    if (!covered())
        return false;
    labelDesc->setText(text);
    // A result can take another number of lines than the explanation it replaces, so band and list
    // are laid out again.
    layoutExplanation();
    return true;
}

void CRBTReplaceController::handleSetCRBT(const Notification& note)
{
    if (!onMainThread(note, &CRBTReplaceController::handleSetCRBT))
        return;
    const CRBTOperationPtr operation = operationOf(note);
    // Covered, the page takes only the setting it asked for.
    if (!operation || (!_shown && operation != _ownSetting.lock()))
        return;
    onSetting(note);
    // onSetting can itself start the next setting, and _ownSetting then already names that one.
    // The comparison comes after it for this reason: the new setting keeps both its place and the
    // watch.
    if (stateOf(note) == CRBTOperation::StateStarting || operation != _ownSetting.lock())
        return;
    _ownSetting.reset();
    // A page on show goes on watching until it disappears; for a covered one nothing later would
    // end the watch.
    if (!_shown)
        zetNoWatchEventObj(CRBTManager::instance());
}

void CRBTReplaceController::onSetting(const Notification& note)
{
    const auto setting = std::dynamic_pointer_cast<CRBTSetting>(operationOf(note));
    if (!setting)
        return;
    if (stateOf(note) == CRBTOperation::StateStarting) {
        lockWholeView();
        return;
    }
    unlockView();
    hiddeLoad_anyway();
    const int code = setting->resultCode();
    const QString msg = setting->resultMsg();
    const SetCrbtInfoPtr info = setting->crbtInfo();
    // Past its first phase the chosen tone is gone, whatever the setting gave.
    if (const auto replace = std::dynamic_pointer_cast<CRBTReplace>(setting);
        replace && (code == 1 || code == 1006 || setting->cmdPhase() != 0))
        dropRow(replace->replacedTrk());
    // Codes 1 and 1006 both count as success. For any other code without a message, the phase
    // picks the words: in phase 0 the replacement failed, in a later one the setting did, the old
    // tone being already out of the list.
    if (code != 1 && code != 1006) {
        reportSetFailure(*setting, QStringLiteral("在线"));
        QString text = msg;
        if (text.isEmpty())
            text = setting->cmdPhase() != 0 ? QStringLiteral("%1设置失败，请稍后再试").arg(kCl)
                                            : QStringLiteral("%1替换失败，请稍后再试").arg(kCl);
        if (!resultInBand(text))
            showNormAlert_message_btnTitle(kTip, text, QStringLiteral("知道了"));
        popBack();
        return;
    }
    // Covered, the page tells its result in the band and goes back without stopping playback or
    // opening the notification page, which would disturb the page on top.
    if (resultInBand(!msg.isEmpty() ? msg : QStringLiteral("%1设置成功").arg(kCl))) {
        popBackToCrbtSettingOrigin();
        return;
    }
    PlayUtil::stop();
    // The notification page is handed the way back as its action, so this branch returns without
    // going back itself.
    if (Global::hasToDoNotification() && !setting->isClearSetting()) {
        IRootPage::_root()->gotoNotificationController_action_crbtInfo(
            Action::of(static_cast<PageBase*>(this), &PageBase::popBackToCrbtSettingOrigin), QVariant::fromValue(info));
        return;
    }
    showSetSuccess(msg, _replaceTrk, code);
    popBackToCrbtSettingOrigin();
}

void CRBTReplaceController::dropRow(const TrackInfoPtr& track)
{
    if (!track)
        return;
    // Tones are matched by shared pointer, not by identifier: an equal tone held in another object
    // stays listed.
    if (_curSelTrk == track)
        _curSelTrk.reset();
    unSelectCell();
    _listData.removeIf([&](const QVariant& row) { return row.value<TrackInfoPtr>() == track; });
    // The rows under the removed one move up, so a kept index would open another tone.
    selectedRow = -1;
    reloadTable();
}

void CRBTReplaceController::popBack()
{
    // Covered, the lock, the notice and the playback may belong to the page on top and are left
    // alone.
    if (!covered()) {
        unlockView();
        forceHiddeLoad();
        PlayUtil::stop();
    }
    IRootPage* hub = IRootPage::_root();
    // Tries the deletion page first, then this one, and returns to what lies before the page
    // found. A try that finds nothing or fails falls through to the next, and at last to the base
    // page's own way back.
    if (hub->isControllerExist(QStringLiteral("CRBTSettingAfterDeletedController"))
        && hub->popToControllerBefore(QStringLiteral("CRBTSettingAfterDeletedController")))
        return;
    if (hub->isControllerExist(QStringLiteral("CRBTReplaceController"))
        && hub->popToControllerBefore(QStringLiteral("CRBTReplaceController")))
        return;
    PageBaseAlert::popBack();
}
