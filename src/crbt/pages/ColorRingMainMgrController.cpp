/*
 * Hosts two tab pages in one body view and shows how many tones are held against the maximum. A
 * tab tap, or the page appearing, ends in btnNavClick, which moves the CRBTManager watch to the
 * chosen tab, takes the other one off and puts the chosen view into viewBody. The page watches the
 * same manager itself and answers finished operations by refreshing the count on the main thread.
 * Disappearing takes both tabs off and unwatches a tab that awaits no answer; losing the parent
 * drops all three watches.
 */
#include "crbt/pages/ColorRingMainMgrController.h"

#include "core/Global.h"
#include "crbt/CRBTManager.h"
#include "crbt/pages/ColorRingLocalMgrController.h"
#include "crbt/pages/ColorRingRemoteMgrController.h"
#include "crbt/pages/CustomeProgress.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/TitleBar.h"

using namespace plat;

namespace {

const QString kCl = QStringLiteral("彩铃");

// The blue of the Highlighted and Selected states is also the colour of imageViewSelMask, so the
// chosen title and its underline match.
Button* tabButton(QWidget* parent, const QRectF& frame, const QString& title)
{
    auto* button = new Button(parent, frame);
    button->setFont(Fonts::system(15));
    for (Button::State state : {Button::Normal, Button::Highlighted})
        button->setTitle(title, state);
    button->setTitleColor(QColor(90, 100, 110));
    button->setTitleColor(QColor(42, 157, 244), Button::Highlighted);
    button->setTitleColor(QColor(42, 157, 244), Button::Selected);
    return button;
}

} // namespace

ColorRingMainMgrController::ColorRingMainMgrController(QObject* parent) : PageBase(parent)
{
    // Both tabs are made once and owned through the QObject parent, so their rows and awaited
    // answers outlast a tab switch.
    remoteCtrl = new ColorRingRemoteMgrController(this);
    localCtrl = new ColorRingLocalMgrController(this);
    // The tab's deletion may be handled after this page's own look at the
    // same event (the observers' order changes with every tab switch).
    connect(remoteCtrl, &ColorRingRemoteMgrController::colorRingListShrank, this,
            &ColorRingMainMgrController::updateCrbtCapacity);
}

// The tabs size their tables with the same sum in tableFrame(), so a table fills viewBody exactly.
// Change both together.
qreal ColorRingMainMgrController::bodyHeight()
{
    return 366 + Global::adaptiveScreenHeith();
}

void ColorRingMainMgrController::viewDidLoad()
{
    PageBase::viewDidLoad();
    View* v = view();
    // The capacity bar sits at the bar's right.
    TitleBar::build(this, QStringLiteral("个人%1管理").arg(kCl), 180,
                    Action::of(this, &ColorRingMainMgrController::popBack));

    viewLimitProgress = new CustomeProgress(viewTop, QRectF(250, 15, 50, 8));
    viewLimitProgress->setProgressBgImage(QStringLiteral("room_progress_1.png"));
    labelProgress = new Label(viewTop, QRectF(244, 25, 62, 14));
    labelProgress->setFont(Fonts::system(10));
    labelProgress->setTextColor(QColor(220, 235, 250));
    labelProgress->setAlignment(Qt::AlignCenter);

    auto* tabs = new View(v, QRectF(0, 50, 320, 44));
    tabs->setBackgroundColor(Qt::white);
    btnRemoteMgr = tabButton(tabs, QRectF(0, 0, 160, 44), QStringLiteral("%1管理").arg(kCl));
    btnLocalMgr = tabButton(tabs, QRectF(160, 0, 160, 44), QStringLiteral("草稿箱"));
    // The button actions hold the page through a QPointer, so a tap handled after the page is gone
    // does nothing.
    QPointer<ColorRingMainMgrController> self(this);
    btnRemoteMgr->addTarget(Action(this, [self] {
        if (self)
            self->btnNavClick(self->btnRemoteMgr);
    }));
    btnLocalMgr->addTarget(Action(this, [self] {
        if (self)
            self->btnNavClick(self->btnLocalMgr);
    }));
    imageViewSelMask = new View(tabs, QRectF(0, 40, 160, 4));
    imageViewSelMask->setBackgroundColor(QColor(42, 157, 244));
    // The tab strip starts at 50 and is 44 high, so the body begins at 94.
    viewBody = new View(v, QRectF(0, 94, 320, bodyHeight()));
}

// Puts back the tab that was selected before the page was covered, since viewDidDisappear took
// both off. On the first appearance neither button is selected and the on-line tab is taken.
void ColorRingMainMgrController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    Button* tab = btnRemoteMgr->isSelected() ? btnRemoteMgr : btnLocalMgr->isSelected() ? btnLocalMgr : btnRemoteMgr;
    btnNavClick(tab);
    // This watch stays on in viewDidDisappear, which is how the count keeps up while another page
    // is on top.
    zetWatchEventObj(CRBTManager::instance());
    updateCrbtCapacity();
    PlayUtil::stop();
    _category.set(3);
    showEditableColorRingRemote(false);
}

// A null parent means the page has left its container, so the category is given back and the
// watches end here whether or not a tab still awaits an answer.
void ColorRingMainMgrController::didMoveToParentViewController(plat::ViewController* parent)
{
    PageBase::didMoveToParentViewController(parent);
    if (parent)
        return;
    _category.giveBack();
    zetNoWatchEventObj(CRBTManager::instance());
    remoteCtrl->zetNoWatchEventObj(CRBTManager::instance());
    localCtrl->zetNoWatchEventObj(CRBTManager::instance());
}

void ColorRingMainMgrController::viewDidDisappear(bool animated)
{
    PageBase::viewDidDisappear(animated);
    removeTab(remoteCtrl);
    removeTab(localCtrl);
    PlayUtil::stop();
    // A tab waiting for an answer of its own hears it under the page on top.
    for (ColorRingRemoteMgrController* tab : std::initializer_list<ColorRingRemoteMgrController*>{remoteCtrl, localCtrl})
        if (!tab->awaitsOwnAnswer())
            tab->zetNoWatchEventObj(CRBTManager::instance());
}

// Without a page stack just the view is detached. The isViewLoaded() test keeps view() from
// building a view merely to remove it.
void ColorRingMainMgrController::removeTab(ViewController* page)
{
    if (IPush* stack = IPush::_push())
        stack->removeSubController(page);
    else if (page->isViewLoaded())
        View::removeFromSuperview(page->view());
}

// Fetches nothing: it folds the opened row in both tabs.
void ColorRingMainMgrController::doLoadData()
{
    remoteCtrl->unSelectCell();
    localCtrl->unSelectCell();
}

void ColorRingMainMgrController::btnNavClick(QObject* sender)
{
    ColorRingRemoteMgrController* chosen = nullptr;
    ColorRingRemoteMgrController* other = nullptr;
    if (sender && sender == btnRemoteMgr) {
        btnRemoteMgr->setSelected(true);
        btnLocalMgr->setSelected(false);
        imageViewSelMask->setFrame(QRectF(0, 40, 160, 4));
        chosen = remoteCtrl;
        other = localCtrl;
    } else if (sender && sender == btnLocalMgr) {
        btnRemoteMgr->setSelected(false);
        btnLocalMgr->setSelected(true);
        imageViewSelMask->setFrame(QRectF(160, 40, 160, 4));
        chosen = localCtrl;
        other = remoteCtrl;
    } else {
        PlayUtil::stop();
        return;
    }
    // Only the tab on screen hears the ring-back tone operations.
    chosen->zetWatchEventObj(CRBTManager::instance());
    other->zetNoWatchEventObj(CRBTManager::instance());
    removeTab(other);
    // view() runs the tab's viewDidLoad on first use, so it comes before doLoadData, which fills
    // the table. The watch is already set by then, so the tab also hears a fetch that doLoadData
    // starts.
    View* tabView = chosen->view();
    chosen->doLoadData();
    tabView->setFrame(QRectF(0, 0, 320, bodyHeight()));
    if (IPush* stack = IPush::_push())
        stack->addSubController_toView(chosen, viewBody);
    else
        viewBody->addSubview(tabView);
    PlayUtil::stop();
}

// The bar stops at 100 while the text shows the true numbers: 1 of 4 gives 25, and 5 of 4 gives
// 125, cut to 100, with the text 使用5/4. A maximum of 0 is handled apart to avoid dividing by it,
// and any tone then fills the bar.
void ColorRingMainMgrController::setProgress_max(int count, int max)
{
    int percent = 0;
    if (max == 0)
        percent = count != 0 ? 100 : 0;
    else
        percent = int(float(count) / float(max) * 100.0f);
    percent = std::min(percent, 100);
    viewLimitProgress->displayPercent(percent);
    labelProgress->setText(QStringLiteral("使用%1/%2").arg(count).arg(max));
}

void ColorRingMainMgrController::updateCrbtCapacity()
{
    // The bar and its label exist from viewDidLoad on, while the signal connected in the
    // constructor could arrive earlier.
    if (!isViewLoaded())
        return;
    setProgress_max(int(CRBTManager::instance()->colorRingList().size()), SPProc::SP()->crbtmax());
}

ZetEventTable ColorRingMainMgrController::zetGetEventCallbacks()
{
    using C = ColorRingMainMgrController;
    static const ZetEventTable table = {
        {CRBTManager::kOperGetColorRingList, ZetEcbParam::initWithSEL_Range(&C::handleGetColorRingList, 0)},
        {CRBTManager::kOperDelColorRing, ZetEcbParam::initWithSEL_Range(&C::handleDelColorRing, 0)},
        {CRBTManager::kOperSetting, ZetEcbParam::initWithSEL_Range(&C::handleSetCRBT, 0)},
    };
    return table;
}

// Failed operations refresh the count as well, because just the starting state is passed over. A
// note without user info or operation gives a null pointer and is ignored.
void ColorRingMainMgrController::onCapacityEvent(const Notification& note)
{
    const CRBTOperationPtr op =
        note.userInfo.value_or(QVariantMap()).value(CRBTManager::kCRBTKeyOperation).value<CRBTOperationPtr>();
    if (!op || op->state() == CRBTOperation::StateStarting)
        return;
    QPointer<ColorRingMainMgrController> self(this);
    // Deletions report on their worker: the count is shown from the main thread.
    MainThread::post(this, [self] {
        if (!self)
            return;
        self->updateCrbtCapacity();
        // Under another page the tabs hear nothing: the one it shows takes
        // the list as it is now, so that it shows the truth when uncovered.
        IPush* stack = IPush::_push();
        // reloadAfterFetch is virtual, so the drafts tab runs its own version through the base
        // pointer.
        if (self->isViewLoaded() && stack && stack->currentController() != self)
            (self->btnLocalMgr->isSelected() ? static_cast<ColorRingRemoteMgrController*>(self->localCtrl)
                                              : self->remoteCtrl)
                ->reloadAfterFetch();
    });
}

void ColorRingMainMgrController::handleGetColorRingList(const Notification& note)
{
    onCapacityEvent(note);
}

void ColorRingMainMgrController::handleDelColorRing(const Notification& note)
{
    onCapacityEvent(note);
}

void ColorRingMainMgrController::handleSetCRBT(const Notification& note)
{
    onCapacityEvent(note);
}

// Cancels a running setting or deletion by name before leaving. The lock and the spinner are
// lifted here directly, without waiting for an end notification; a list fetch is left running.
void ColorRingMainMgrController::popBack()
{
    CRBTManager::instance()->cancelWithName(CRBTManager::kOperSetting);
    CRBTManager::instance()->cancelWithName(CRBTManager::kOperDelColorRing);
    unlockView();
    forceHiddeLoad();
    PageBase::popBack();
}
