#include "CRBTSettingAfterDeletedController.h"

#include "CMDs.h"
#include "CRBTManager.h"
#include "CRBTOperation.h"
#include "CRBTSetting.h"
#include "Global.h"
#include "IRootPage.h"
#include "PlayUtil.h"
#include "SPProc.h"
#include "SPProcGeneral.h"
#include "SetCrbtInfo.h"
#include "FriendTopBar.h"
#include "UserInfo.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

using namespace plat;

namespace {

const QString kCRBT = QStringLiteral("彩铃");

} // namespace

CRBTSettingAfterDeletedController::CRBTSettingAfterDeletedController(QObject* parent) : PageBase(parent) {}

void CRBTSettingAfterDeletedController::viewDidLoad()
{
    PageBase::viewDidLoad();
    FriendTopBar::build(this, [this] { onBackClick(); });
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    lblTopTitle->setText(QStringLiteral("%1替换").arg(kCRBT));
    labelDesc = new Label(view(), QRectF(15, 55, 290, 32));
    labelDesc->setFont(Fonts::system(13));
    labelDesc->setNumberOfLines(2);
    labelDesc->setTextColor(QColor(60, 60, 60));
    tableView = new TableView(view(), QRectF(0, 90, 320, 370 + Global::adaptiveScreenHeith()));
    tableView->setDataSource(this);
    tableView->setDelegate(this);
}

void CRBTSettingAfterDeletedController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    zetWatchEventObj(CRBTManager::instance());
    PlayUtil::stop();
    Global::setSetupCategory(3);
}

void CRBTSettingAfterDeletedController::viewDidDisappear(bool animated)
{
    zetNoWatchEventObj(CRBTManager::instance());
    PageBase::viewDidDisappear(animated);
}

void CRBTSettingAfterDeletedController::doLoadDataWithReplaceTrk_contacts_replaceType(
    const TrackInfoPtr& trk, const QList<std::shared_ptr<ABContact>>& contacts, int replaceType)
{
    view();
    _curSelTrk.reset();
    m_replaceTrk = trk;
    m_contacts = contacts;
    m_replaceType = replaceType;
    m_rows.clear();
    CRBTManager* manager = CRBTManager::instance();
    SPProcGeneral* sp = SPProc::SP();
    QString format;
    int limit = 0;
    switch (replaceType) {
    case 0:
        m_rows = manager->colorRingList();
        format = QStringLiteral("您的铃音库%1数量已达到上限%2，需从以下列表中选择一首进行替换。");
        limit = sp ? sp->crbtmax() : 0;
        break;
    case 1:
        m_rows = manager->contactColorRingList();
        format = QStringLiteral("您的联系人%1设置数量已达到上限%2，需从以下列表中选择一首进行替换。");
        limit = sp ? sp->onsetcrbtmax() : 0;
        break;
    case 2:
        m_rows = manager->diyColorRingList();
        format = QStringLiteral("您的DIY%1设置数量已达到上限%2，需从以下列表中选择一首进行替换。");
        limit = sp ? sp->diymax() : 0;
        break;
    default:
        break;
    }
    if (!format.isEmpty()) {
        labelDesc->setText(format.arg(kCRBT).arg(limit));
        labelDesc->setAlignment(Fonts::width(labelDesc->text(), Fonts::system(13)) < labelDesc->width()
                                    ? Qt::AlignCenter
                                    : Qt::AlignLeft);
    }
    tableView->reloadData();
    m_phase = 0;
}

ZetEventTable CRBTSettingAfterDeletedController::zetGetEventCallbacks()
{
    static const ZetEventTable table = {
        {CRBTManager::kOperSetting,
         ZetEcbParam::initWithSEL_Range(&CRBTSettingAfterDeletedController::handleSetCRBT, 0)},
    };
    return table;
}

bool CRBTSettingAfterDeletedController::canChoose(const TrackInfoPtr& trk) const
{
    SPProcGeneral* sp = SPProc::SP();
    return sp && sp->isCRBTCellExpandWhenReplace(trk);
}

void CRBTSettingAfterDeletedController::chooseRow(int row)
{
    const TrackInfoPtr trk = m_rows.value(row);
    if (!trk || !canChoose(trk))
        return;
    _curSelTrk = trk;
    auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("确认替换该条%1？").arg(kCRBT), kTagConfirm,
                                    this, QStringLiteral("否"), QStringLiteral("是"));
    alert->show();
}

void CRBTSettingAfterDeletedController::normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title,
                                                                                 int tag)
{
    if (tag != kTagConfirm || title != QStringLiteral("是") || !_curSelTrk)
        return;
    // The tone asked about is the one deleted, whatever was chosen since.
    CRBTManager::instance()->doReplace_replacedTrk_contacts(nullptr, _curSelTrk, {}, false);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), false);
}

void CRBTSettingAfterDeletedController::handleSetCRBT(const Notification& note)
{
    const CRBTOperationPtr operation =
        note.userInfo.value_or(QVariantMap()).value(CRBTManager::kCRBTKeyOperation).value<CRBTOperationPtr>();
    if (!operation)
        return;
    if (operation->state() == CRBTOperation::StateStarting) {
        lockWholeView();
        return;
    }
    const auto* setting = dynamic_cast<const CRBTSetting*>(operation.get());
    const SetCrbtInfoPtr info = setting ? setting->crbtInfo() : nullptr;
    const QVariant crbtInfo = info ? QVariant::fromValue(info) : QVariant();
    const bool clearing = setting && setting->isClearSetting();
    if (m_phase == 0) {
        onDeleted(operation->state(), operation->resultCode(), operation->resultMsg(), clearing, crbtInfo);
        return;
    }
    onSet(operation->resultCode(), operation->resultMsg(), setting ? setting->cmdPhase() : 0, info && info->isDefault,
          clearing, crbtInfo);
}

void CRBTSettingAfterDeletedController::onDeleted(int state, int code, const QString& message, bool clearing,
                                                  const QVariant& crbtInfo)
{
    unlockView();
    hiddeLoad_anyway();
    if (state != CRBTOperation::StateSucceeded || code != 1) {
        showResultAlert(!message.isEmpty() ? message : QStringLiteral("%1替换失败，请稍后再试").arg(kCRBT));
        onBackClick();
        return;
    }
    m_phase = 1;
    if (m_replaceTrk) {
        if (SPProcGeneral* sp = SPProc::SP()) {
            if (!m_contacts.isEmpty())
                sp->setContactCRBT_contacts(m_replaceTrk, m_contacts);
            else
                sp->setCRBT(m_replaceTrk);
        }
        return;
    }
    PlayUtil::stop();
    if (Global::hasToDoNotification() && !clearing) {
        IRootPage::_root()->gotoNotificationController_action_crbtInfo(
            Action::of(static_cast<PageBase*>(this), &PageBase::popBackToCrbtSettingOrigin), crbtInfo);
        return;
    }
    showResultAlert(!message.isEmpty() ? message : QStringLiteral("%1设置成功").arg(kCRBT));
    popBackToCrbtSettingOrigin();
}

void CRBTSettingAfterDeletedController::onSet(int code, const QString& message, int cmdPhase, bool isDefault,
                                              bool clearing, const QVariant& crbtInfo)
{
    unlockView();
    // The setting's notice goes too, or its spinner would stay over whatever comes next.
    forceHiddeLoad();
    if (code != 1 && code != 1006) {
        if (code != 1005 && cmdPhase == 1) {
            CMDs::CMD_record_point_upload_point(nullptr, Global::getCurrentSetupCategoryValOnFail(true));
            Global::trackEvent_action_label(QStringLiteral("铃声设置_%1_%2_在线")
                                                .arg(Global::getCurrentSetupCategoryName(),
                                                     isDefault ? QStringLiteral("为我") : QStringLiteral("为TA人")),
                                            QStringLiteral("失败"), _curSelTrk ? _curSelTrk->trkName : QString());
        }
        showResultAlert(!message.isEmpty() ? message : QStringLiteral("%1设置失败，请稍后再试").arg(kCRBT));
        onBackClick();
        return;
    }
    PlayUtil::stop();
    if (Global::hasToDoNotification() && !clearing) {
        IRootPage::_root()->gotoNotificationController_action_crbtInfo(
            Action::of(static_cast<PageBase*>(this), &PageBase::popBackToCrbtSettingOrigin), crbtInfo);
        return;
    }
    if (!message.isEmpty()) {
        showResultAlert(message);
    } else if ((m_replaceTrk && m_replaceTrk->diystate != 2) || code == 1006) {
        auto* alert = new NormAlertView(QStringLiteral("设置成功"),
                                        QStringLiteral("您的%1设置已提交成功，设置生效需等待一段时间。").arg(kCRBT),
                                        kTagSubmitted, this, QString(), QStringLiteral("确定"));
        alert->show();
    } else {
        showResultAlert(QStringLiteral("%1设置成功").arg(kCRBT));
    }
    PlayUtil::stop();
    popBackToCrbtSettingOrigin();
}

void CRBTSettingAfterDeletedController::showResultAlert(const QString& message)
{
    showNormAlert_message_btnTitle(QStringLiteral("提示"), message, QStringLiteral("知道了"));
}

void CRBTSettingAfterDeletedController::onBackClick()
{
    unlockView();
    forceHiddeLoad();
    PlayUtil::stop();
    // Back below this page, also when a replace page lies further down.
    if (!IRootPage::_root()->popToControllerBefore(QStringLiteral("CRBTSettingAfterDeletedController")))
        popBack();
}

int CRBTSettingAfterDeletedController::tableView_numberOfRowsInSection(TableView*, int)
{
    return int(m_rows.size());
}

TableViewCell* CRBTSettingAfterDeletedController::tableView_cellForRowAtIndexPath(TableView* table,
                                                                                 const IndexPath& path)
{
    auto* cell = table->dequeueReusableCell(QStringLiteral("ReplaceRow"));
    if (!cell)
        cell = new TableViewCell(QStringLiteral("ReplaceRow"));
    const TrackInfoPtr trk = m_rows.value(path.row);
    Label* label = cell->textLabel();
    label->setFont(Fonts::system(15));
    label->setText(trk ? (trk->artName.isEmpty() ? trk->trkName : trk->trkName + QStringLiteral(" - ") + trk->artName)
                       : QString());
    // Tones the carrier is still working on cannot be chosen.
    const bool enabled = trk && canChoose(trk);
    label->setTextColor(enabled ? QColor(30, 30, 30) : QColor(160, 160, 160));
    cell->setUserInteractionEnabled(enabled);
    return cell;
}

void CRBTSettingAfterDeletedController::tableView_didSelectRowAtIndexPath(TableView*, const IndexPath& path)
{
    chooseRow(path.row);
}
