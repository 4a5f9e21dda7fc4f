/*
 * Walks the user through opening the ring-back tone service and its DIY add-on, one step at a
 * time, before the caller's action runs. buildSteps turns the cached user and carrier state into
 * PaymentInfo steps, doFillData paints the current step into shared views, and takeRoute or the
 * two code buttons send its request. Replies update the shared user record and mostly lead back to
 * onNextClick, which reads that record to choose between a state check, the next step and closing.
 * Countdowns live in _dicTimer by wizard type, and their counts outlast the page in a file-level
 * map. bindData_action_trk has to come first, as it loads the views and builds the steps.
 */
#include "crbt/pages/PaymentController.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/RecordValue.h"
#include "core/UserInfo.h"
#include "core/UserManager.h"
#include "core/UserSPInfo.h"
#include "crbt/pages/TimerItem.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/Outside.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageComposer.h"
#include "platform/ui/StyledTextView.h"
#include "platform/ui/TextField.h"
#include "platform/UserDefaults.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRegularExpression>

using namespace plat;

namespace {

const QString kCRBT = QStringLiteral("彩铃");
const QString kProcessing = QStringLiteral("处理中...");
const QString kGettingCode = QStringLiteral("正在获取验证码...");
const QString kBadNumber = QStringLiteral("手机号码输入有误");
const QString kDataError = QStringLiteral("数据出错");

// Values of the page's source unit: they outlive closing the page.
bool g_isCallOpenCrbt = false;
// The next idx to hand out. buildSteps sets it back to 0, so a step's idx equals its place in
// m_steps; the dot positions and the comparison with _curIdx rely on that.
int g_stepCounter = 0;
// What txtCode currently asks for, used in the toast about an empty field. doFillData switches it
// between the SMS code and the service password.
QString g_codeFieldName = QStringLiteral("短信验证码");
QMap<int, int> g_countdownHistory;

std::shared_ptr<UserInfo> user()
{
    return Global::getUserInfo();
}

// Null without a user as well as without carrier information; the route helpers below turn that
// into route 0, and the texts into empty strings.
std::shared_ptr<UserSPInfo> spinfo()
{
    const std::shared_ptr<UserInfo> u = user();
    return u ? u->spinfo() : nullptr;
}

bool iscrbt()
{
    const std::shared_ptr<UserInfo> u = user();
    return u && u->iscrbt();
}

bool isdiy()
{
    const std::shared_ptr<UserInfo> u = user();
    return u && u->isdiy();
}

// Only the value 1 counts as verified. With another value buildSteps makes the ring-back tone step
// a code step that registers the number too.
bool verifiedNumber()
{
    const std::shared_ptr<UserInfo> u = user();
    return u && u->istruemobile() == 1;
}

// The carrier's way of opening, acted on in takeRoute: 1 sends the request directly, 2 and 3 need
// a password or code, 4 is confirmed by SMS, 5 sends an SMS, 6 and 7 open a web page, 8 dials a
// number. Route 9 only shows a text. 0, also the answer without carrier information, matches no
// case, so the button does nothing.
int crbtRoute()
{
    const std::shared_ptr<UserSPInfo> sp = spinfo();
    return sp ? sp->openCrbtOption() : 0;
}

// Numbered like crbtRoute, with one more value: on 10 needsDiy asks for no DIY step.
int diyRoute()
{
    const std::shared_ptr<UserSPInfo> sp = spinfo();
    return sp ? sp->openDiyOption() : 0;
}

// In modes 2 and 4 the opening request itself carries the typed number and code. In other modes an
// unverified number first goes through the separate send_vcode and user_binding commands.
bool phoneCheckMode()
{
    const std::shared_ptr<UserSPInfo> sp = spinfo();
    return sp && (sp->checkphonemode() == 2 || sp->checkphonemode() == 4);
}

// Whether each function still has to be opened (the category being the ring-back tones').
bool needsCrbt()
{
    // Evaluated afresh on each call, so the need vanishes as soon as a reply sets iscrbt. Outside
    // category 3 it is false whatever the account looks like.
    return SPProcGeneral::currentPaymentType() != 0 && !iscrbt() && Global::getCurrentSetupCategory() == 3;
}

bool needsDiy()
{
    return !isdiy() && diyRoute() != 10 && Global::getCurrentSetupCategory() == 3
        && SPProcGeneral::currentPaymentType() != 0;
}

QString trimmed(const QString& text)
{
    return text.trimmed();
}

// A missing or unreadable code becomes 0, which cannot be mistaken for success, since the callers
// test for 1.
int codeOf(const QVariantMap& reply)
{
    return RecordValue::toInt32(reply.value(QStringLiteral("code"))).value_or(0);
}

// The y of 0 is provisional; layoutAgreement and layoutCode put the button under the description
// once its height is known.
Button* routeButton(QWidget* parent)
{
    auto* button = new Button(parent, QRectF(20, 0, 280, 44));
    button->setBackgroundImage(QStringLiteral("cllc_btn_bg.png"));
    button->setBackgroundCaps(10, 10);
    button->setTitleColor(Qt::white);
    button->setTitleColor(QColor(255, 255, 255, 150), Button::Disabled);
    button->setFont(Fonts::bold(16));
    return button;
}

View* inputRow(QWidget* parent)
{
    // The input background: a white rounded field.
    auto* row = new View(parent, QRectF(20, 0, 280, 40));
    row->setBackgroundColor(Qt::white);
    row->setCornerRadius(6);
    return row;
}

} // namespace

PaymentController::PaymentController(QObject* parent) : PageBase(parent) {}

PaymentController::~PaymentController()
{
    dropTimers();
}

bool PaymentController::isCallOpenCrbt()
{
    return g_isCallOpenCrbt;
}

// A copy keyed by wizard type, with the counts of the timers that had been started when the steps
// last stopped.
QMap<int, int> PaymentController::countdownHistory()
{
    return g_countdownHistory;
}

// Destroying a page leaves these values alone, so a test that needs a fresh start has to reset
// them here.
void PaymentController::resetForTesting()
{
    g_isCallOpenCrbt = false;
    g_stepCounter = 0;
    g_codeFieldName = QStringLiteral("短信验证码");
    g_countdownHistory.clear();
}

// ---------------------------------------------------------------- views

void PaymentController::viewDidLoad()
{
    PageBase::viewDidLoad();
    buildViews();
}

// Creates the content pages for agreement, code, result and unsupported, each hidden under
// viewContent; a step later moves the one it needs into viewMain. The ring-back tone and DIY steps
// share the agreement and code pages, which is why doFillData has to repaint them for each step.
void PaymentController::buildViews()
{
    // Added to the base content height of 410 under the 50-point top bar: an extra of 88 would
    // make the content 498 high.
    const qreal extra = Global::adaptiveScreenHeith();
    TopBar::build(this, nullptr);
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    auto* btnClose = new Button(viewTop, QRectF(6, 9, 50, 32));
    btnClose->setTitle(QStringLiteral("关闭"));
    btnClose->setTitleColor(Qt::white);
    btnClose->setFont(Fonts::bold(14));
    btnClose->addTarget(Action(this, [this] { onCloseClick(); }));
    btnRight = new Button(viewTop, QRectF(254, 9, 60, 32));
    btnRight->setTitleColor(Qt::white);
    btnRight->setTitleColor(QColor(255, 255, 255, 120), Button::Disabled);
    btnRight->setFont(Fonts::bold(14));
    btnRight->addTarget(Action(this, [this] { onNextClick(btnRight); }));

    viewContent = new View(view(), QRectF(0, 50, 320, 410 + extra));
    viewMain = new View(viewContent, QRectF(0, 22, 320, 388 + extra));
    viewTopBody = new View(viewContent, QRectF(0, 0, 320, 22));
    viewWizard = new View(viewContent, QRectF(0, 410 + extra - 32, 15, 22));

    viewAgreement = new View(viewContent, QRectF(0, 0, 320, 410 + extra));
    viewAgreement->hide();
    txtViewAgreementDesc = new Label(viewAgreement, QRectF(20, 15, 280, 40));
    txtViewAgreementDesc->setFont(Fonts::system(14));
    txtViewAgreementDesc->setTextColor(Qt::black);
    txtViewAgreementDesc->setNumberOfLines(0);
    txtViewAgreementDesc->setAlignment(Qt::AlignLeft);
    viewInputTelAgreement = inputRow(viewAgreement);
    txtTelAgreement = new TextField(viewInputTelAgreement, QRectF(10, 0, 260, 40));
    // The agreement page only displays the account's own number, which layoutAgreement refills;
    // input belongs to the code page.
    changeTextfieldState_enable(txtTelAgreement, false);
    btnAgreement = routeButton(viewAgreement);
    btnAgreement->addTarget(Action(this, [this] { onAgreementClick(); }));

    viewCode = new View(viewContent, QRectF(0, 0, 320, 410 + extra));
    viewCode->hide();
    viewCodeBody = new View(viewCode, QRectF(0, 0, 320, 410 + extra));
    lblTxtDescCode = new StyledTextView(viewCodeBody, QRectF(15, 15, 290, 60));
    viewTxtTel = inputRow(viewCodeBody);
    txtTel = new TextField(viewTxtTel, QRectF(10, 0, 260, 40));
    // The same length that holdsElevenDigits demands before a number is bound.
    txtTel->setMaxLength(11);
    txtTel->editor()->setInputMethodHints(Qt::ImhDigitsOnly);
    btnGetCode = routeButton(viewCodeBody);
    btnGetCode->setFrame(QRectF(20, 0, 280, 40));
    btnGetCode->addTarget(Action(this, [this] { onGetCodeClick(); }));
    viewTxtCode = inputRow(viewCodeBody);
    txtCode = new TextField(viewTxtCode, QRectF(10, 0, 260, 40));
    btnOpenSer = routeButton(viewCodeBody);
    btnOpenSer->addTarget(Action(this, [this] { onOpenServClick(); }));

    viewResult = new View(viewContent, QRectF(0, 0, 320, 410 + extra));
    viewResult->hide();
    lblDescDone = new Label(viewResult, QRectF(20, 60, 280, 40));
    lblDescDone->setFont(Fonts::bold(17));
    lblDescDone->setTextColor(QColor(0, 120, 60));
    lblDescDone->setAlignment(Qt::AlignCenter);

    viewUnsupport = new View(viewContent, QRectF(0, 0, 320, 410 + extra));
    viewUnsupport->hide();
    lblUnsupport = new Label(viewUnsupport, QRectF(20, 40, 280, 60));
    lblUnsupport->setFont(Fonts::system(15));
    lblUnsupport->setTextColor(Qt::black);
    lblUnsupport->setNumberOfLines(0);
    lblUnsupport->setAlignment(Qt::AlignLeft);

    // Taps beside the fields give up the keyboard.
    controlOnTextView = new Button(viewContent);
    controlOnTelView = new Button(viewContent);
    for (Button* catcher : {controlOnTextView, controlOnTelView}) {
        catcher->hide();
        catcher->addTarget(Action(this, [this] { onBgClick(); }));
    }

    // The event filter turns focus changes of these two editors into the keyboard shift. Return
    // acts like the right button but passes no sender, so onNextClick has no button to disable.
    for (TextField* field : {txtTel, txtCode}) {
        field->editor()->installEventFilter(this);
        connect(field, &TextField::returnPressed, this, [this] { onNextClick(nullptr); });
    }
    // Remembers the typed number, so that doFillData puts it back when it repaints the code step
    // instead of falling back to the account's number.
    connect(txtTel, &TextField::textChanged, this, [this](const QString& text) { _curInputTelNumber = text; });
    viewWizard->raise();
    // The content slides under the top bar when the keyboard lifts it.
    viewTop->raise();
}

void PaymentController::viewWillDisappear(bool animated)
{
    onBgClick();
    PageBase::viewWillDisappear(animated);
}

void PaymentController::viewDidDisappear(bool animated)
{
    onBgClick();
    PageBase::viewDidDisappear(animated);
}

// Read-only instead of disabled keeps the text selectable; the grey is the visible sign that the
// number is fixed.
void PaymentController::changeTextfieldState_enable(TextField* field, bool enable)
{
    field->editor()->setReadOnly(!enable);
    field->setTextColor(enable ? QColor(Qt::black) : QColor(130, 130, 130));
}

// Passes false for loading and true for hiding by itself, whereas the waiting notices pass true
// and false and stay until a reply takes them away.
void PaymentController::toast(const QString& text)
{
    showLoading_noticeDetail_autoHidde(false, text, true);
}

void PaymentController::alert(const QString& text)
{
    showNormAlert_message_btnTitle(QStringLiteral("提示"), text, QStringLiteral("知道了"));
}

// ---------------------------------------------------------------- opening and building

void PaymentController::bindData_action_trk(const Action& action, const TrackInfoPtr&)
{
    // Called for its effect of loading the page: buildSteps below works on viewMain, btnRight and
    // the other views at once.
    view();
    // Kept until onNextClick has no step left to pass; presentationEnded clears it so that it
    // cannot run after an outside dismissal.
    _target = action;
    // Playback stops; the player keeps its tone.
    const TrackInfoPtr playing = PlayUtil::getTrack();
    PlayUtil::stop();
    PlayUtil::setTrack(playing);
    buildSteps();
}

// Each timer is reset before it is deleted, so no button stays disabled or keeps a countdown title
// once its timer is gone. Clearing the map then keeps later lookups from returning deleted items.
void PaymentController::dropTimers()
{
    for (TimerItem* item : std::as_const(_dicTimer))
        resetTimer(item);
    qDeleteAll(_dicTimer);
    _dicTimer.clear();
}

void PaymentController::resetTimer(TimerItem* item)
{
    item->pause();
    if (item->btnGetCode) {
        item->btnGetCode->setEnabled(true);
        item->btnGetCode->setTitle(item->idleTitle());
    }
    // Only the code page has btnOpenSer. Its title follows the purpose: 注册 when the number is
    // being bound, otherwise 重新开通 or 开通 depending on whether wasRequested holds for this type.
    if (item->wizardType == PaymentInfo::CrbtCode || item->wizardType == PaymentInfo::DiyCode) {
        btnOpenSer->setEnabled(true);
        if (item->hasBindTel)
            btnOpenSer->setTitle(QStringLiteral("注册"));
        else
            btnOpenSer->setTitle(TimerItem::wasRequested(item->wizardType) ? QStringLiteral("重新开通")
                                                                           : QStringLiteral("开通"));
    }
}

// Builds the timer of one wizard type, owned by the page as its parent, and takes up the count
// that stopSteps saved. With 42 saved for type 4 the item begins at 42 and is marked started; with
// nothing saved it keeps its own defaults. Nothing runs it here: doFillData calls resume when the
// step is shown.
TimerItem* PaymentController::getTimerItemOnHistoryWithKey_hasBindTel(int key, bool hasBindTel)
{
    auto* item = new TimerItem(this);
    item->wizardType = key;
    item->hasBindTel = hasBindTel;
    item->paymentController = this;
    // The two code types share btnGetCode and the agreement types share btnAgreement, so only the
    // timer of the visible step may be running.
    item->btnGetCode = (key == PaymentInfo::CrbtCode || key == PaymentInfo::DiyCode) ? btnGetCode : btnAgreement;
    const int left = g_countdownHistory.value(key, 0);
    if (left > 0) {
        item->currentCount = left;
        item->started = true;
    }
    return item;
}

// Rebuilds the wizard from the cached state, with at most one ring-back tone step followed by one
// DIY step. What an earlier opening left behind goes first: timers, step views still in viewMain,
// and the counters.
void PaymentController::buildSteps()
{
    m_steps.clear();
    dropTimers();
    // Direct children only, so the labels and fields inside a step page stay where they are.
    // Hiding once more after the reparenting keeps the page down until a step shows it explicitly.
    for (QWidget* child : viewMain->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(viewContent);
        child->hide();
    }
    m_shownStepView = nullptr;
    _curIdx = 0;
    g_stepCounter = 0;
    // Has to be cleared before needBind is computed: left true from an earlier opening, it would
    // keep an unverified user from being asked for the number.
    flagWithBindTel = false;

    viewUnsupport->hide();
    const std::shared_ptr<UserSPInfo> sp = spinfo();
    // Leaves m_steps empty and the right button hidden, so the page offers nothing but the notice
    // and the close button.
    if ((sp && sp->res() == 1003) || SPProcGeneral::currentPaymentType() == 0) {
        lblTopTitle->setText(QStringLiteral("提示"));
        btnRight->hide();
        viewUnsupport->setFrame(QRectF(0, 0, 320, viewContent->height()));
        lblUnsupport->setText(QStringLiteral("您所在的省份暂不支持该项业务，请联系当地运营商。"));
        viewUnsupport->show();
        viewUnsupport->raise();
        return;
    }
    const bool hasOpenCrbt = needsCrbt();
    const bool hasOpenDiy = needsDiy();
    if (hasOpenCrbt && !verifiedNumber())
        Global::trackPageview(QStringLiteral("设置彩铃/炫（彩）铃开通"));

    if (hasOpenCrbt) {
        const int route = crbtRoute();
        const bool needBind = !flagWithBindTel && !verifiedNumber();
        const bool phoneCheck = (route == 2 || route == 3) && phoneCheckMode();
        const QString title = QStringLiteral("开通%1").arg(kCRBT);
        // Agreement page only if the number is verified and no phone check applies. Route 1 with
        // an unverified number gives a code step with hasBindPhone; route 3 with a verified number
        // in mode 2 gives a code step without it. Route 3 with a verified number in another mode
        // starts as an agreement, which showAsCodeStep converts when its button is pressed.
        if (!needBind && !phoneCheck) {
            auto info = std::make_shared<PaymentInfo>(title, sp ? sp->openCrbtMessage() : QString(),
                                                      PaymentInfo::CrbtAgreement, viewAgreement, g_stepCounter++);
            // Only the direct route 1 gets a countdown here. On the other routes the lookup in
            // _dicTimer yields null, which doFillData, toNext and openSucceeded check for.
            appendStep(info);
            if (route == 1)
                _dicTimer.insert(3, getTimerItemOnHistoryWithKey_hasBindTel(3, false));
        } else {
            QString desc = sp ? sp->openCrbtMessage() : QString();
            if (needBind && phoneCheck && sp && !sp->openCrbtMessage2().isEmpty())
                desc = sp->openCrbtMessage2();
            auto info = std::make_shared<PaymentInfo>(title, desc, PaymentInfo::CrbtCode, viewCode, g_stepCounter++);
            if (needBind) {
                // Puts the duty of binding on this one step; hasBindPhone then decides which
                // requests, texts and titles the step uses.
                flagWithBindTel = true;
                info->hasBindPhone = true;
            }
            appendStep(info);
            _dicTimer.insert(4, getTimerItemOnHistoryWithKey_hasBindTel(4, info->hasBindPhone));
        }
    }
    if (hasOpenDiy) {
        const int route = diyRoute();
        // Routes 2 and 3 always start with the code page here, without looking at the phone check
        // mode as the ring-back tone step does.
        const int type = (route == 2 || route == 3) ? PaymentInfo::DiyCode : PaymentInfo::DiyAgreement;
        auto info = std::make_shared<PaymentInfo>(QStringLiteral("开通%1DIY").arg(kCRBT),
                                                  sp ? sp->openDiyMessage() : QString(), type,
                                                  type == PaymentInfo::DiyCode ? viewCode : viewAgreement,
                                                  g_stepCounter++);
        appendStep(info);
        _dicTimer.insert(type, getTimerItemOnHistoryWithKey_hasBindTel(type, false));
    }
    if (m_steps.isEmpty())
        return;
    // With a single step both flags land on the same object, and the right button reads 完成 from
    // the start.
    m_steps.first()->isFirst = true;
    m_steps.last()->isLast = true;
    initWizardBar();
}

void PaymentController::appendStep(const std::shared_ptr<PaymentInfo>& info)
{
    m_steps.append(info);
}

// ---------------------------------------------------------------- step bar, slide, right button

void PaymentController::initWizardBar()
{
    const qreal extra = Global::adaptiveScreenHeith();
    // Dots of an earlier opening are deleted at once rather than later, because
    // onSelWizardAnimated finds dots by searching the children and would still meet the old ones.
    qDeleteAll(viewWizard->findChildren<ImageView*>(Qt::FindDirectChildrenOnly));
    for (const std::shared_ptr<PaymentInfo>& info : std::as_const(m_steps)) {
        auto* dot = new ImageView(viewWizard, QRectF(25 * info->idx, 7, 15, 15));
        dot->setImageNamed(QStringLiteral("cllc_icon_pages_normal.png"));
        // Shifted by one; onSelWizardAnimated takes the 1 off again before comparing with _curIdx.
        dot->setTag(info->idx + 1);
        dot->show();
        info->view->setFrame(QRectF(0, 0, 320, 410 + extra));
    }
    if (m_steps.isEmpty())
        return;
    const QRectF bar = viewWizard->frame();
    // Dots are 15 wide and start 25 apart. Two steps give a last idx of 1, a width of 25 + 15 = 40
    // and a left edge of (320 - 40) / 2 = 140.
    const qreal width = 25 * m_steps.last()->idx + 15;
    viewWizard->setFrame(QRectF((320 - width) / 2, bar.y(), width, bar.height()));
    const std::shared_ptr<PaymentInfo> first = m_steps.first();
    first->view->setParent(viewMain);
    viewMain->setFrame(QRectF(viewMain->x(), 0, viewMain->width(), 410 + extra));
    // The strip above viewMain goes with the first wizard and the pointer stays null from then on.
    // viewMain has just moved up to y 0 to take its place, and layoutAgreement reads the null as
    // room for more text.
    if (viewTopBody) {
        viewTopBody->hide();
        viewTopBody->deleteLater();
        viewTopBody = nullptr;
    }
    first->view->show();
    m_shownStepView = first->view;
    doFillData(first);
    refreshMenuState(false);
    onSelWizardAnimated();
    viewWizard->raise();
}

void PaymentController::onSelWizardAnimated()
{
    for (ImageView* dot : viewWizard->findChildren<ImageView*>(Qt::FindDirectChildrenOnly))
        dot->setImageNamed(dot->tag() - 1 == _curIdx ? QStringLiteral("cllc_icon_pages_cr.png")
                                                      : QStringLiteral("cllc_icon_pages_normal.png"));
}

void PaymentController::refreshMenuState(bool animated)
{
    const std::shared_ptr<PaymentInfo> info = currentStep();
    if (!info)
        return;
    btnRight->setTitle(info->isLast ? QStringLiteral("完成") : QStringLiteral("下一步"));
    btnRight->show();
    if (animated) {
        btnRight->setAlpha(0);
        Animation::alpha(btnRight, 1.0, 0.075);
    }
}

// Advances by one step and slides it in from the right; on the last step it does nothing. Index,
// texts and right button change at once, while the dots and touch handling follow when the slide
// has ended.
void PaymentController::toNext()
{
    if (_curIdx + 1 >= m_steps.size())
        return;
    const std::shared_ptr<PaymentInfo> old = currentStep();
    ++_curIdx;
    // The step left behind may share its button with the next one, as both code types write to
    // btnGetCode, so its countdown must not go on painting there.
    if (TimerItem* item = _dicTimer.value(old->wizardType))
        item->pause();
    const std::shared_ptr<PaymentInfo> next = currentStep();
    doFillData(next);
    View* oldView = old->view;
    View* newView = next->view;
    // Locked for the length of the slide: another press would advance the index again while the
    // old page still waits to be moved out of viewMain. The finish handler below unlocks both.
    viewMain->setUserInteractionEnabled(false);
    btnRight->setEnabled(false);
    refreshMenuState(true);
    const qreal w = viewMain->width();
    auto finish = [this, oldView, newView](bool) {
        // When both steps use the same page it has to stay in viewMain, so only a page that really
        // was replaced is hidden and handed back to viewContent.
        if (oldView != newView) {
            oldView->hide();
            oldView->setParent(viewContent);
            oldView->hide();
        }
        viewMain->setUserInteractionEnabled(true);
        btnRight->setEnabled(true);
        onSelWizardAnimated();
    };
    if (oldView != newView) {
        newView->setParent(viewMain);
        // Starts one page width to the right, so both pages move by the same distance and stay
        // edge to edge during the slide.
        newView->setFrame(QRectF(w, 0, w, newView->height()));
        newView->show();
        m_shownStepView = newView;
        Animation::origin(oldView, QPointF(-w, 0), 0.15, Animation::Curve::EaseInOut);
        Animation::origin(newView, QPointF(0, 0), 0.15, Animation::Curve::EaseInOut, finish);
    } else {
        // The same view takes the next step's content: it comes in from the right.
        newView->setOrigin(QPointF(w, 0));
        Animation::origin(newView, QPointF(0, 0), 0.15, Animation::Curve::EaseInOut, finish);
    }
}

// ---------------------------------------------------------------- filling a step

void PaymentController::showResult(const std::shared_ptr<PaymentInfo>& info, const QString& text)
{
    // As a child of the step's page the result covers the controls instead of changing them, and
    // it slides along with the page.
    viewResult->setParent(info->view);
    viewResult->setFrame(QRectF(0, 0, info->view->width(), info->view->height()));
    lblDescDone->setText(text);
    viewResult->show();
    viewResult->raise();
}

// Paints a step from the current user state. It runs again after replies that may have changed
// that state, so it has to overwrite what an earlier step or state left in the shared pages. A
// function that is already open ends in showResult.
void PaymentController::doFillData(const std::shared_ptr<PaymentInfo>& info)
{
    lblTopTitle->setText(info->title);
    txtViewAgreementDesc->show();
    // The DIY agreement is left out because its own case below takes the result away, once isdiy
    // has turned out false.
    if (info->wizardType != PaymentInfo::DiyAgreement) {
        viewResult->setParent(viewContent);
        viewResult->hide();
        viewCodeBody->setFrame(QRectF(0, 0, 320, info->view->height()));
        viewCodeBody->show();
    }
    const std::shared_ptr<UserSPInfo> sp = spinfo();
    TimerItem* item = _dicTimer.value(info->wizardType);
    switch (info->wizardType) {
    case PaymentInfo::CrbtAgreement:
    case PaymentInfo::DiyAgreement: {
        const bool crbt = info->wizardType == PaymentInfo::CrbtAgreement;
        if (crbt)
            btnAgreement->show();
        if (crbt ? iscrbt() : isdiy()) {
            showResult(info, crbt ? QStringLiteral("%1业务已开通").arg(kCRBT) : QStringLiteral("%1DIY业务已开通").arg(kCRBT));
            return;
        }
        txtViewAgreementDesc->setText(info->desc);
        viewResult->setParent(viewContent);
        viewResult->hide();
        layoutAgreement();
        switch (crbt ? crbtRoute() : diyRoute()) {
        case 1:
            btnAgreement->setTitle(QStringLiteral("开通"));
            // A request already sent keeps the button locked, even on a page opened again, because
            // the flag outlives the page. refreshCrbtOpenState frees it if the service is still
            // not open.
            if (crbt && g_isCallOpenCrbt) {
                btnAgreement->setTitle(QStringLiteral("开通中..."));
                btnAgreement->setEnabled(false);
            }
            if (item)
                item->resume();
            break;
        // Without a phone check these routes still need the password or the
        // carrier's code: the button leads to the code view that takes it.
        case 2: btnAgreement->setTitle(QStringLiteral("服务密码开通")); break;
        case 3: btnAgreement->setTitle(QStringLiteral("短信验证码开通")); break;
        case 4: btnAgreement->setTitle(QStringLiteral("回复短信验证")); break;
        case 5: btnAgreement->setTitle(QStringLiteral("发送短信")); break;
        case 6: btnAgreement->setTitle(QStringLiteral("网页开通")); break;
        case 7: btnAgreement->setTitle(QStringLiteral("WAP网页开通")); break;
        case 8: btnAgreement->setTitle(QStringLiteral("拨打客服电话")); break;
        case 9:
            // On this route the carrier's value is a text to read, not something to send. It
            // replaces the description, so the layout has to run again for the new height.
            txtViewAgreementDesc->setText(sp ? (crbt ? sp->openCrbtValue() : sp->openDiyValue()) : QString());
            btnAgreement->hide();
            layoutAgreement();
            break;
        default: break;
        }
        return;
    }
    case PaymentInfo::CrbtCode: {
        // What the user typed wins. Only an empty input falls back to the account's number, and
        // without a user it stays empty.
        const QString shownNumber = _curInputTelNumber.isEmpty() && user() ? user()->mobile() : _curInputTelNumber;
        txtTel->setText(shownNumber);
        changeTextfieldState_enable(txtTel, true);
        if (info->hasBindPhone) {
            const QString text = QStringLiteral("需要验证您的手机号码，以便进行下一步设置。请输入您的手机号码，填写您收到的短信验证码即可，若该号码未开通%1功能，系统将自动为您开通。").arg(kCRBT);
            lblTxtDescCode->setHtml(
                QStringLiteral("<div style=\"font-size:14px;color:#000;line-height:14px;\">%1</div>").arg(text));
        } else {
            lblTxtDescCode->setHtml(info->desc);
        }
        btnGetCode->show();
        btnGetCode->setTitle(QStringLiteral("获取验证码"));
        if (info->hasBindPhone) {
            lblTopTitle->setText(QStringLiteral("手机注册"));
            btnOpenSer->setTitle(QStringLiteral("注册"));
        } else {
            lblTopTitle->setText(QStringLiteral("开通%1").arg(kCRBT));
            btnOpenSer->setTitle(QStringLiteral("开通"));
        }
        m_keyboardMoved = false;
        // strCode is taken over when the code is submitted, so a repaint after the reply still
        // shows the code that was sent.
        txtCode->setText(info->strCode);
        if (item)
            item->resume();
        viewTxtTel->show();
        txtTel->setPlaceholder(QStringLiteral("手机号码"));
        txtCode->setPlaceholder(QStringLiteral("短信验证码"));
        txtCode->setSecure(false);
        g_codeFieldName = QStringLiteral("短信验证码");
        layoutCode();
        // Locks the number when there is nothing to bind or it is already verified. For a binding
        // step the last branch of this case opens it again, except on route 2.
        if (!info->hasBindPhone || verifiedNumber()) {
            txtTel->setText(shownNumber);
            changeTextfieldState_enable(txtTel, false);
        }
        // Tested after the fields are filled, since the result page merely lies on top of them.
        if (iscrbt()) {
            showResult(info, QStringLiteral("%1业务已开通").arg(kCRBT));
            return;
        }
        // Route 2 takes the carrier's service password instead of an SMS code: the input is masked
        // and there is no code to request. Hiding btnGetCode changes the stack of controls, hence
        // the second layoutCode.
        if (crbtRoute() == 2) {
            txtCode->setPlaceholder(QStringLiteral("服务密码"));
            txtCode->setSecure(true);
            g_codeFieldName = QStringLiteral("服务密码");
            btnGetCode->hide();
            layoutCode();
        } else if (info->hasBindPhone) {
            txtTel->setText(shownNumber);
            changeTextfieldState_enable(txtTel, true);
        }
        return;
    }
    case PaymentInfo::DiyCode: {
        lblTxtDescCode->setHtml(info->desc);
        btnGetCode->show();
        // DIY requests are sent without a number, so its row goes; layoutCode at the end closes
        // the gap.
        viewTxtTel->hide();
        m_keyboardMoved = false;
        txtCode->setText(info->strCode);
        if (item)
            item->resume();
        if (!isdiy()) {
            if (diyRoute() == 2) {
                txtCode->setPlaceholder(QStringLiteral("服务密码"));
                txtCode->setSecure(true);
                g_codeFieldName = QStringLiteral("服务密码");
                btnGetCode->hide();
            } else if (diyRoute() == 3) {
                txtCode->setPlaceholder(QStringLiteral("输入验证码"));
                txtCode->setSecure(false);
                g_codeFieldName = QStringLiteral("短信验证码");
                btnGetCode->show();
            }
        } else {
            showResult(info, QStringLiteral("%1DIY业务已开通").arg(kCRBT));
        }
        layoutCode();
        return;
    }
    default:
        return;
    }
}

void PaymentController::layoutAgreement()
{
    const qreal extra = Global::adaptiveScreenHeith();
    txtTelAgreement->setText(user() ? user()->mobile() : QString());
    changeTextfieldState_enable(txtTelAgreement, false);
    // The height the text may take so that the number row and the button below stay on the page.
    // With no extra height and the strip above viewMain gone it is 235 + 23 = 258.
    const qreal room = 235 + extra + (viewTopBody ? 0 : 23);
    const QFontMetricsF metrics(txtViewAgreementDesc->font());
    // Measured by wrapping at the label's width of 280, where 10000 merely stands for unlimited
    // height. A result of 100 puts the label at 15 to 115, the number row at 130 to 170 and the
    // button at 185.
    const qreal needed =
        metrics.boundingRect(QRectF(0, 0, 280, 10000), Qt::TextWordWrap, txtViewAgreementDesc->text()).height() + 4;
    txtViewAgreementDesc->setFrame(QRectF(20, 15, 280, qMin(needed, room)));
    viewInputTelAgreement->setFrame(QRectF(20, txtViewAgreementDesc->frame().bottom() + 15, 280, 40));
    btnAgreement->setFrame(QRectF(20, viewInputTelAgreement->frame().bottom() + 15, 280, 44));
}

void PaymentController::layoutCode()
{
    const qreal height = viewCodeBody->height();
    // The fixed part, 129 points: the code row, the open button and the gaps around them. The
    // number row and the code button add 55 each when shown. At a height of 410 with both,
    // controls is 239 and the description gets at most 410 - 15 - 239 - 40 = 116.
    qreal controls = 15 + 40 + 15 + 44 + 15;
    // isVisibleTo asks whether the row would show if its parent did, so the layout comes out right
    // while the page itself is still hidden; isVisible would answer false then.
    if (viewTxtTel->isVisibleTo(viewCodeBody))
        controls += 40 + 15;
    if (btnGetCode->isVisibleTo(viewCodeBody))
        controls += 40 + 15;
    const qreal room = qMax<qreal>(20, height - 15 - controls - 40);
    lblTxtDescCode->setFrame(QRectF(15, 15, 290, qMin(lblTxtDescCode->heightForWidth(290), room)));
    qreal y = lblTxtDescCode->frame().bottom() + 15;
    // Stacks the controls from the top and moves y on by the height plus a gap of 15, so a hidden
    // control, which is never placed, leaves no hole.
    auto place = [&y](View* v, qreal h) {
        v->setFrame(QRectF(20, y, 280, h));
        y += h + 15;
    };
    if (viewTxtTel->isVisibleTo(viewCodeBody))
        place(viewTxtTel, 40);
    if (btnGetCode->isVisibleTo(viewCodeBody))
        place(btnGetCode, 40);
    place(viewTxtCode, 40);
    place(btnOpenSer, 44);
}

// ---------------------------------------------------------------- moving on and closing

void PaymentController::onNextClick(Button* sender)
{
    const std::shared_ptr<PaymentInfo> info = currentStep();
    if (!info)
        return;
    // A step cannot be passed while the cached state says its function is closed. The server is
    // asked first, and onUserStateReply calls back here once the function is open. 3001 stands for
    // the ring-back tone check and 3002 for the DIY one; they choose the flag and the texts there.
    if (info->isCrbt() && !iscrbt()) {
        _curCheckType = 3001;
        doGetUserState();
        return;
    }
    if (!info->isCrbt() && !isdiy()) {
        _curCheckType = 3002;
        doGetUserState();
        return;
    }
    // Moves on while another step follows and something still needs opening. Outside category 3
    // both needs functions are false, so there the category alone lets the remaining steps be
    // shown.
    if (!info->isLast && (Global::getCurrentSetupCategory() != 3 || needsCrbt() || needsDiy())) {
        // Null when the call comes from the Return key or from a reply. toNext switches the right
        // button on again at the end of its slide.
        if (sender)
            sender->setEnabled(false);
        toNext();
        return;
    }
    // Without an action from the caller the page stays open after the last step; the user leaves
    // it by the close button.
    if (!_target.isValid())
        return;
    // The action waits kResumeDelayMs, so the onCloseClick below starts the dismissal before it
    // runs. The QPointer covers a page destroyed in between.
    QPointer<PaymentController> self(this);
    MainThread::callLater(this, kResumeDelayMs, [self] {
        if (self)
            self->delayDoActionOnTarget();
    });
    onCloseClick();
}

void PaymentController::onCloseClick()
{
    onBgClick();
    // Back where it rests below the top bar, so the next opening does not start covered.
    Animation::origin(viewContent, QPointF(0, 50), 0.3);
    if (IPush* stack = IPush::_push())
        stack->doDismissModalViewController(true);
    stopSteps();
}

// Saves the counts of the started timers and then destroys them, so the saving has to come before
// dropTimers. The history is emptied first to describe this visit only. A type 4 timer at 42
// leaves the entry 4 to 42, from which the next buildSteps goes on. A second call finds no timers
// and leaves the history empty.
void PaymentController::stopSteps()
{
    g_countdownHistory.clear();
    for (TimerItem* item : std::as_const(_dicTimer)) {
        if (item->started)
            g_countdownHistory.insert(item->wizardType, item->currentCount);
        item->pause();
    }
    dropTimers();
    // An empty list is also the sign for CallbackAfterLoginFinished that the wizard is over and
    // only the user centre needs refreshing.
    m_steps.clear();
}

void PaymentController::presentationEnded()
{
    // Ended from outside: the steps stop as on 关闭, and nothing on its way
    // comes back to set, open or close anything; the caller's action never runs.
    _target = Action();
    // Keeps a state reply from counting as a continued press of the right button.
    _curAction = Next::None;
    UserManager::instance()->cancelOpenCrbtOperate();
    // The members are QPointers, so a request that has already been deleted reads as null and is
    // skipped. Looping over their addresses lets each member be cleared as well as cancelled.
    for (QPointer<CMDHelper>* request : {&_cmdLogin, &_cmdSendCode, &_cmdBind, &_cmdUserState, &_cmdSpinfo}) {
        if (*request)
            (*request)->cancelConnect();
        *request = nullptr;
    }
    stopSteps();
}

// Brings the agreement button in line with the cached state. If the service is still closed, the
// earlier request counts as finished: the flag drops and the user may send another one.
void PaymentController::refreshCrbtOpenState()
{
    if (!isViewLoaded())
        return;
    if (iscrbt()) {
        btnAgreement->setTitle(QStringLiteral("已开通"));
        btnAgreement->setEnabled(false);
    } else {
        g_isCallOpenCrbt = false;
        btnAgreement->setTitle(QStringLiteral("开通"));
        btnAgreement->setEnabled(true);
    }
}

void PaymentController::onBgClick()
{
    // The fields do not exist before the page is loaded, and the disappearing and closing paths
    // come through here too.
    if (!isViewLoaded())
        return;
    // Losing the focus reaches eventFilter, which lowers the lifted content again.
    txtTel->resignFirstResponder();
    txtCode->resignFirstResponder();
}

// ---------------------------------------------------------------- routes

void PaymentController::sendOpen(int type, const QString& pwd, const QString& userphone, int actionType,
                                 const QString& notice)
{
    const std::shared_ptr<PaymentInfo> info = currentStep();
    // CallbackAfterOpenCrbtFinished gets no hint which request it answers, so the step remembers
    // it here: OpenCode asked for a code, Open for the opening itself. None leaves the earlier
    // value in place.
    if (info && actionType != PaymentInfo::None)
        info->actionType = actionType;
    // type is 1 for the ring-back tone and 2 for DIY. pwd is "-1" to ask for a code, the typed
    // code or password to open, and empty on routes 1 and 4.
    UserManager::instance()->doOpenCrbt_type_pwd_userphone(this, type, pwd, userphone);
    // Stays locked until CallbackAfterOpenCrbtFinished unlocks it, so no second request can be
    // started by touch in the meantime.
    lockWholeView();
    showLoading_noticeDetail_autoHidde(true, notice, false);
}

// Carries out the carrier's way of opening. It is reached from the agreement button and, once a
// number has been bound, from the code step as well.
void PaymentController::takeRoute(const std::shared_ptr<PaymentInfo>& info)
{
    const std::shared_ptr<UserSPInfo> sp = spinfo();
    const bool crbt = info->isCrbt();
    const int type = crbt ? 1 : 2;
    const int route = crbt ? crbtRoute() : diyRoute();
    const QString url = sp ? (crbt ? sp->openCrbtUrl() : sp->openDiyUrl()) : QString();
    const QString value = sp ? (crbt ? sp->openCrbtValue() : sp->openDiyValue()) : QString();
    switch (route) {
    case 2:
    case 3:
        // Only a ring-back tone agreement has to change pages. A step already on the code page
        // stays as it is, because the user still has to type the code or password.
        if (info->wizardType == PaymentInfo::CrbtAgreement)
            showAsCodeStep(info);
        return;
    case 1:
        if (crbt && g_isCallOpenCrbt) {
            toast(QStringLiteral("%1开通请求已发出，请耐心等待几分钟").arg(kCRBT));
            return;
        }
        sendOpen(type, QString(), QString(), PaymentInfo::Open, kProcessing);
        return;
    case 4:
        sendOpen(type, QString(), QString(), PaymentInfo::None, QStringLiteral("发送短信确认"));
        return;
    case 5:
        // Either one is enough to open the composer: a recipient without text, or a text without
        // recipient. Only when both are missing is there nothing to send.
        if (url.isEmpty() && value.isEmpty()) {
            toast(kDataError);
            return;
        }
        showSMSPicker_body(url.isEmpty() ? QStringList() : QStringList{url}, value);
        return;
    case 6:
    case 7:
        if (url.isEmpty()) {
            toast(kDataError);
            return;
        }
        plat::Outside::openUrl(url);
        return;
    case 8:
        if (url.isEmpty()) {
            toast(kDataError);
            return;
        }
        // The opener keeps the number's digits only.
        plat::Outside::openUrl(QStringLiteral("telprompt://%1").arg(url));
        return;
    default:
        return;
    }
}

// Turns the agreement step into a code step in place. idx, isFirst and isLast stay, so the dots
// and the right button need no change.
void PaymentController::showAsCodeStep(const std::shared_ptr<PaymentInfo>& info)
{
    View* agreement = info->view;
    // Type and page must change before doFillData, which switches on the type, looks up the timer
    // by it and sizes the code body from info->view.
    info->wizardType = PaymentInfo::CrbtCode;
    info->view = viewCode;
    // buildSteps made no timer of this type for an agreement step; one that exists already is kept
    // together with its count.
    if (!_dicTimer.contains(PaymentInfo::CrbtCode))
        _dicTimer.insert(PaymentInfo::CrbtCode, getTimerItemOnHistoryWithKey_hasBindTel(PaymentInfo::CrbtCode, false));
    viewCode->setFrame(agreement->frame());
    agreement->hide();
    agreement->setParent(viewContent);
    agreement->hide();
    viewCode->setParent(viewMain);
    viewCode->show();
    m_shownStepView = viewCode;
    doFillData(info);
    viewWizard->raise();
}

void PaymentController::messageComposeViewController_didFinishWithResult(int result)
{
    // Sent only means that the message left the phone, so the opening state is not touched; the
    // next press of the right button checks it. A cancelled message gets no notice.
    if (result == MessageComposer::Sent)
        toast(QStringLiteral("开通短信已发送，请耐心等待几分钟"));
    else if (result == MessageComposer::Failed)
        toast(QStringLiteral("短信发送失败，请稍后再试"));
}

void PaymentController::onAgreementClick()
{
    const std::shared_ptr<PaymentInfo> info = currentStep();
    if (info && (info->wizardType == PaymentInfo::CrbtAgreement || info->wizardType == PaymentInfo::DiyAgreement))
        takeRoute(info);
}

QString PaymentController::typedNumber() const
{
    return txtTel->text();
}

void PaymentController::onGetCodeClick()
{
    const std::shared_ptr<PaymentInfo> info = currentStep();
    if (!info)
        return;
    if (info->wizardType == PaymentInfo::DiyCode) {
        sendOpen(2, QStringLiteral("-1"), QString(), PaymentInfo::OpenCode, kGettingCode);
        // The countdown starts with the request and not with its answer; openFailed stops it if
        // the code could not be had.
        if (TimerItem* item = _dicTimer.value(info->wizardType))
            item->start();
    } else if (info->wizardType == PaymentInfo::CrbtCode) {
        // Without the phone check the code comes from send_vcode instead of the carrier, and its
        // countdown starts only in onSendCodeReply, after success.
        if (info->hasBindPhone && !phoneCheckMode()) {
            doGetCodeOnBindTel_actionType(info);
        } else {
            if (info->hasBindPhone && !isPhoneNumber(typedNumber())) {
                toast(kBadNumber);
                return;
            }
            sendOpen(1, QStringLiteral("-1"), info->hasBindPhone ? typedNumber() : QString(), PaymentInfo::OpenCode,
                     kGettingCode);
            if (TimerItem* item = _dicTimer.value(info->wizardType))
                item->start();
        }
    }
    // After the request, because typedNumber has been read by then; the early return on a bad
    // number keeps the keyboard up for correcting it.
    onBgClick();
}

void PaymentController::onOpenServClick()
{
    const std::shared_ptr<PaymentInfo> info = currentStep();
    if (!info)
        return;
    if (info->wizardType == PaymentInfo::CrbtCode) {
        if (iscrbt()) {
            onNextClick(nullptr);
            return;
        }
        onBgClick();
        // Set once the number has been verified by binding. It has to be tested before
        // hasBindPhone, which stays true and would start the binding again.
        if (info->disabledCodeInput) {
            takeRoute(info);
            return;
        }
        // The typed code belongs to the binding here, not to the opening.
        // CallbackAfterLoginFinished goes on to the opening after the binding and the new login.
        if (info->hasBindPhone && !phoneCheckMode()) {
            doToBindTel_actionType(info);
            return;
        }
        if (info->hasBindPhone && !isPhoneNumber(typedNumber())) {
            toast(kBadNumber);
            return;
        }
        const QString code = trimmed(txtCode->text());
        if (code.isEmpty()) {
            toast(QStringLiteral("%1不能为空").arg(g_codeFieldName));
            return;
        }
        info->strCode = code;
        // The number travels along only while it still has to be checked; otherwise an empty
        // string is passed.
        sendOpen(1, code, info->hasBindPhone ? typedNumber() : QString(), PaymentInfo::Open, kProcessing);
    } else if (info->wizardType == PaymentInfo::DiyCode) {
        if (isdiy()) {
            onNextClick(nullptr);
            return;
        }
        txtCode->resignFirstResponder();
        const QString code = trimmed(txtCode->text());
        if (code.isEmpty()) {
            toast(QStringLiteral("%1不能为空").arg(g_codeFieldName));
            return;
        }
        info->strCode = code;
        sendOpen(2, code, QString(), PaymentInfo::Open, kProcessing);
    }
}

// ---------------------------------------------------------------- binding the number

namespace {

// The length is tested on top of isPhoneNumber, so 10 or 12 characters fail whatever that check
// accepts.
bool holdsElevenDigits(const QString& text)
{
    return text.size() == 11 && PageBase::isPhoneNumber(text);
}

} // namespace

void PaymentController::doGetCodeOnBindTel_actionType(const std::shared_ptr<PaymentInfo>& info)
{
    if (!holdsElevenDigits(typedNumber())) {
        toast(kBadNumber);
        return;
    }
    info->actionType = PaymentInfo::BindCode;
    // Cancelling the earlier request leaves only the latest one to answer, so one reply cannot
    // start or stop the countdown on behalf of another.
    if (_cmdSendCode)
        _cmdSendCode->cancelConnect();
    // Remembers which number the code goes to; doToBindTel_actionType refuses a code once the
    // field shows another one.
    _curToBindTelNumber = typedNumber();
    lockWholeView();
    _cmdSendCode = CMDs::CMD_send_vcode_mobile(this, _curToBindTelNumber);
    showLoading_noticeDetail_autoHidde(true, kGettingCode, false);
}

void PaymentController::doToBindTel_actionType(const std::shared_ptr<PaymentInfo>& info)
{
    if (!holdsElevenDigits(typedNumber())) {
        toast(kBadNumber);
        return;
    }
    const QString code = trimmed(txtCode->text());
    if (code.isEmpty()) {
        toast(QStringLiteral("验证码不能为空"));
        return;
    }
    info->strCode = code;
    info->actionType = PaymentInfo::Bind;
    // A code is valid only for the number it was sent to. An empty remembered number means no code
    // was requested on this page; changing a single digit after the request ends here as well.
    if (_curToBindTelNumber.isEmpty() || typedNumber() != _curToBindTelNumber) {
        toast(QStringLiteral("你输入的验证码不匹配"));
        return;
    }
    if (_cmdBind)
        _cmdBind->cancelConnect();
    _cmdBind = CMDs::CMD_user_binding_info_type_operating(this, _curToBindTelNumber, QStringLiteral("1"), 1, code);
    showLoading_noticeDetail_autoHidde(true, kProcessing, false);
}

// Only here does the countdown for a binding code start, so a refusal leaves the button ready for
// another try. The step may be gone by now, hence the null checks on item.
void PaymentController::onSendCodeReply(const QVariantMap& reply)
{
    unlockView();
    hiddeLoad_anyway();
    const std::shared_ptr<PaymentInfo> info = currentStep();
    TimerItem* item = info ? _dicTimer.value(info->wizardType) : nullptr;
    if (codeOf(reply) == 1) {
        if (item)
            item->start();
        toast(QStringLiteral("验证码发送成功"));
        return;
    }
    const QString msg = reply.value(QStringLiteral("msg")).toString();
    alert(!msg.isEmpty() ? msg : QStringLiteral("验证码获取失败，请稍后再试"));
    if (item)
        item->stop();
}

void PaymentController::onBindReply(const QVariantMap& reply)
{
    hiddeLoad_anyway();
    if (codeOf(reply) == 1) {
        // The binding alone does not change the cached user record. The new login renews it, and
        // the flow goes on in CallbackAfterLoginFinished.
        UserManager::instance()->doLogin(this);
        return;
    }
    toast(QStringLiteral("绑定失败"));
}

void PaymentController::CallbackAfterLoginFinished()
{
    IRootPage* hub = IRootPage::_root();
    if (m_steps.isEmpty()) {
        hub->refreshUserCenterOrderInfo();
        return;
    }
    const std::shared_ptr<PaymentInfo> info = currentStep();
    if (verifiedNumber()) {
        // Must be set before onNextClick or takeRoute below carry on, so that a later press of the
        // open button goes to the carrier's route instead of binding again.
        info->disabledCodeInput = true;
        hub->refreshUserCenterOrderInfo();
        doFillData(info);
        // The verified number may turn out to have the service already, which passes the step.
        // Otherwise one press of the open button covers both binding and opening, but only if
        // binding was the step's last action.
        if (iscrbt())
            onNextClick(nullptr);
        else if (info->actionType == PaymentInfo::Bind)
            takeRoute(info);
    } else {
        info->disabledCodeInput = false;
        toast(QStringLiteral("手机注册失败，请重试"));
    }
}

// ---------------------------------------------------------------- the opening's answer

void PaymentController::CallbackAfterOpenCrbtFinished(const QVariant& data)
{
    hiddeLoad_anyway();
    unlockView();
    const std::shared_ptr<PaymentInfo> info = currentStep();
    if (!info)
        return;
    const QVariantMap reply = data.toMap();
    // No answer at all counts as code 0, which openFailed words differently from a refusal.
    const int code = data.isValid() ? codeOf(reply) : 0;
    const QVariant inner = reply.value(QStringLiteral("data"));
    // The reply has two layers: code 1 says the request was handled, and res inside data says what
    // the carrier made of it. A missing layer is treated as a failed opening.
    if (!data.isValid() || code != 1 || inner.isNull() || !inner.canConvert<QVariantMap>()) {
        openFailed(info, code, QString());
        return;
    }
    const QVariantMap fields = inner.toMap();
    const QString message = fields.value(QStringLiteral("message")).toString();
    const QVariant res = fields.value(QStringLiteral("res"));
    if (res.isNull() || !res.isValid()) {
        openFailed(info, code, message);
        return;
    }
    TimerItem* item = _dicTimer.value(info->wizardType);
    // Only res 1 moves the step on. The listed values get a text of their own and leave the step
    // where it is, so the user can correct the input or wait; unlisted ones go to openFailed with
    // the carrier's message.
    switch (RecordValue::toInt32(res).value_or(0)) {
    case 1:
        openSucceeded(info);
        return;
    case 1010:
        alert(QStringLiteral("验证码错误"));
        return;
    case 1011:
        alert(QStringLiteral("验证码已过期，请重新获取"));
        return;
    case 2002:
        toast(QStringLiteral("验证短信已经发送"));
        return;
    case 2005:
        toast(QStringLiteral("处理成功，请等待确认短信"));
        return;
    // The number belongs to another carrier than this build is made for. Stopping the countdown
    // lets the user ask for a code again without waiting it out. Targets not listed return before
    // that and show nothing.
    case 2007: {
        QString text;
        switch (Global::currentTarget()) {
        case 3: text = QStringLiteral("此程序为联通版，您输入的手机号码与该运营商不匹配"); break;
        case 5: text = QStringLiteral("您输入的手机号码与该运营商不匹配"); break;
        case 4:
        case 6: text = QStringLiteral("此程序为电信版，您输入的手机号码与该运营商不匹配"); break;
        default: return;
        }
        if (item)
            item->stop();
        alert(text);
        return;
    }
    default:
        openFailed(info, code, message);
        return;
    }
}

void PaymentController::openSucceeded(const std::shared_ptr<PaymentInfo>& info)
{
    // A step without a countdown has no entry in the map, so starting it is simply skipped.
    auto startTimerOf = [this](int type) {
        if (TimerItem* item = _dicTimer.value(type))
            item->start();
    };
    switch (info->actionType) {
    case PaymentInfo::OpenCode:
        toast(QStringLiteral("验证码发送成功"));
        Global::setValueInUserDefaultKey_val(QStringLiteral("3"), QStringLiteral("1"));
        // The code step's own countdown has been running since onGetCodeClick; only an agreement
        // step still in the list is started here.
        for (const std::shared_ptr<PaymentInfo>& step : std::as_const(m_steps))
            if (step->wizardType == PaymentInfo::CrbtAgreement)
                startTimerOf(PaymentInfo::CrbtAgreement);
        return;
    case PaymentInfo::Open:
        break;
    default:
        return;
    }
    if (info->wizardType == PaymentInfo::CrbtAgreement || info->wizardType == PaymentInfo::DiyAgreement) {
        const bool crbt = info->wizardType == PaymentInfo::CrbtAgreement;
        Global::setValueInUserDefaultKey_val(crbt ? QStringLiteral("3") : QStringLiteral("5"), QStringLiteral("1"));
        startTimerOf(info->wizardType);
        if (crbt)
            IRootPage::_root()->doStartTimerOnSearchCrbt();
        // Has to be set before doFillData, which then paints the route 1 button as 开通中 and locks
        // it.
        g_isCallOpenCrbt = true;
        doFillData(info);
        refreshMenuState(false);
        // On route 1 success only means that the request went out. An immediate state check would
        // come too early, so the step waits for the user or the search timer.
        if (crbtRoute() == 1) {
            toast(QStringLiteral("%1开通请求已发送成功").arg(kCRBT));
            return;
        }
    }
    _curCheckType = 3001;
    // A number bound along with the opening needs a new login before its state can be read. 4002
    // and _actionWithBindTel lead through onLoginReply and sendSpinfo to onSpinfoReply, which then
    // starts the state check.
    if (info->hasBindPhone) {
        _actionWithBindTel = true;
        _actionToDoType = 4002;
        doLogin();
        // Replaces the general notice that doLogin has just put up.
        showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在登录中"), false);
        lockWholeView();
        return;
    }
    doGetUserState();
}

void PaymentController::openFailed(const std::shared_ptr<PaymentInfo>& info, int code, const QString& message)
{
    switch (info->actionType) {
    case PaymentInfo::OpenCode:
        // The carrier's refusal (codes asked too often) says when to try again.
        alert(!message.isEmpty() ? message : QStringLiteral("验证码获取失败，请稍后再试"));
        // Ends the countdown that began with the request, so the user need not wait for a code
        // that will not come.
        if (TimerItem* item = _dicTimer.value(info->wizardType))
            item->stop();
        return;
    case PaymentInfo::Open:
        if (info->isCrbt()) {
            // Code 0 stands for no answer or one without a readable code and gets the text about
            // the tariff. For other codes the carrier's own message goes before the general one.
            if (code == 0)
                alert(QStringLiteral("由于您的号码套餐类型限制，无法自动开通炫铃功能，请拨打客服电话开通或到当地营业厅办理"));
            else if (!message.isEmpty())
                alert(message);
            else
                alert(QStringLiteral("%1开通请求发送失败，请稍后再试").arg(kCRBT));
        } else {
            alert(QStringLiteral("%1DIY开通请求发送失败，请稍后再试").arg(kCRBT));
        }
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------- state check, re-login, carrier information

void PaymentController::doGetUserState()
{
    // Lets the reply carry on the press that caused this check. onUserStateReply uses it up, and
    // presentationEnded clears it.
    _curAction = Next::OnNext;
    if (_cmdUserState)
        _cmdUserState->cancelConnect();
    _cmdUserState = CMDs::CMD_get_user_crbt_state(this);
    lockWholeView();
    showLoading_noticeDetail_autoHidde(
        true, _curCheckType == 3001 ? QStringLiteral("正在检测开通状态，请稍候") : kProcessing, false);
}

void PaymentController::onUserStateReply(const QVariantMap& reply)
{
    hiddeLoad_anyway();
    unlockView();
    const std::shared_ptr<PaymentInfo> info = currentStep();
    if (codeOf(reply) != 1) {
        toast(_curCheckType == 3001 ? QStringLiteral("%1开通状态查询失败，请重试").arg(kCRBT)
                                    : QStringLiteral("%1DIY开通状态查询失败，请重试").arg(kCRBT));
        return;
    }
    const QVariantMap fields = reply.value(QStringLiteral("data")).toMap();
    if (const std::shared_ptr<UserInfo> u = user()) {
        // Both flags are taken over whichever function was asked about; a field missing from the
        // reply reads as false.
        u->setIsdiy(fields.value(QStringLiteral("isdiy")).toBool());
        u->setIscrbt(fields.value(QStringLiteral("iscrbt")).toBool());
    }
    // Repainted before the decision, so the page shows the new state even if the step is not
    // passed.
    if (info)
        doFillData(info);
    if (_curCheckType == 3001) {
        if (iscrbt()) {
            // The search started by openSucceeded has found its answer, so it can end.
            IRootPage::_root()->doStopTimerOnSearchCrbt();
            // Read and cleared in one go before the call: onNextClick may start another check that
            // sets OnNext again, and clearing afterwards would wipe that out.
            if (std::exchange(_curAction, Next::None) == Next::OnNext)
                onNextClick(nullptr);
        } else {
            toast(QStringLiteral("%1功能尚未开通，请稍候再试").arg(kCRBT));
        }
    } else {
        if (isdiy()) {
            if (std::exchange(_curAction, Next::None) == Next::OnNext)
                onNextClick(nullptr);
        } else {
            toast(QStringLiteral("%1DIY功能尚未开通，请稍候再试").arg(kCRBT));
        }
    }
}

// Unlike the UserManager login used after a binding, this one answers as the "login" command, so
// the reply goes to onLoginReply and not to CallbackAfterLoginFinished.
void PaymentController::doLogin()
{
    if (_cmdLogin)
        _cmdLogin->cancelConnect();
    const QString token = plat::UserDefaults::value(Global::kPushTokenKey).toString();
    _cmdLogin = CMDs::CMD_login_type_user_password_token_autoregister(this, 1, QString(), QString(), token, 1);
    showLoading_noticeDetail_autoHidde(true, kProcessing, false);
}

void PaymentController::onLoginReply(const QVariantMap& reply)
{
    // The login shows no toast of its own: every notice of this page's re-login goes.
    forceHiddeLoad();
    if (codeOf(reply) != 1) {
        unlockView();
        toast(QStringLiteral("结果验证失败..."));
        return;
    }
    auto fresh = std::make_shared<UserInfo>();
    fresh->initByJson(reply.value(QStringLiteral("data")).toMap());
    // Must come before verifiedNumber below, which reads the global user and would otherwise judge
    // the old record.
    Global::setUserInfoKeepSp(fresh);
    // Runs beside the flow: its reply only fills in the description texts and no step waits for
    // it. It is kept in no member, so presentationEnded does not cancel it.
    CMDs::CMD_get_information_code(this, QStringLiteral("-1"));
    if (verifiedNumber()) {
        sendSpinfo();
    } else {
        unlockView();
        if (_actionToDoType == 4002)
            showLoading_noticeDetail_autoHidde(true, QStringLiteral("验证失败，请重新获取验证码"), true);
    }
}

// Used after a login and again by the retry button, so it locks the page itself instead of relying
// on the caller.
void PaymentController::sendSpinfo()
{
    lockWholeView();
    if (_cmdSpinfo)
        _cmdSpinfo->cancelConnect();
    _cmdSpinfo = CMDs::CMD_get_crbt_spinfo(this);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("检查开通状态"), false);
}

void PaymentController::onSpinfoReply(const QVariant& data)
{
    unlockView();
    hiddeLoad_anyway();
    const QVariantMap reply = data.toMap();
    const QVariant inner = reply.value(QStringLiteral("data"));
    // A data field that is present but null ends the flow silently. If the field is missing
    // altogether, res comes out as 0 and the retry question below appears.
    if (data.isValid() && reply.contains(QStringLiteral("data")) && inner.isNull())
        return;
    const QVariantMap fields = inner.toMap();
    const int res = RecordValue::toInt32(fields.value(QStringLiteral("res"))).value_or(0);
    // 1003 is a valid answer too: it is stored with the user, and buildSteps later shows the
    // unsupported notice because of it.
    if (!data.isValid() || (res != 1 && res != 1003)) {
        auto* retry = new NormAlertView(QStringLiteral("提示"), QStringLiteral("开通状态查询失败，请重试"),
                                        kTagRetrySpinfo, this, QStringLiteral("取消"), QStringLiteral("重试"));
        retry->show();
        return;
    }
    auto info = std::make_shared<UserSPInfo>();
    info->initByJson(fields);
    if (const std::shared_ptr<UserInfo> u = user())
        u->setSpinfo(info);
    if (res == 1) {
        Global::setLogined(true);
        SPProc::changeSPWithSPInfo(info);
    } else {
        SPProc::changeSPWithSPInfo(nullptr);
        Global::setLogined(true);
    }
    IRootPage::_root()->refreshUserCenterOrderInfo();
    // The end of the chain begun in openSucceeded; other requests for carrier information stop
    // after the refresh.
    if (_actionToDoType == 4002 && _actionWithBindTel)
        doGetUserState();
}

void PaymentController::normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag)
{
    // Buttons are told apart by their title, so this text has to match the one given to the alert
    // in onSpinfoReply.
    if (tag == kTagRetrySpinfo && title == QStringLiteral("重试"))
        sendSpinfo();
}

void PaymentController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    const QVariantMap reply = data.toMap();
    if (cmd == QLatin1String("login")) {
        // The member is cleared before the handler runs, because the handler may store a new
        // request there. It is cleared only if it still holds this request, since a newer one may
        // have taken its place.
        if (_cmdLogin == request)
            _cmdLogin = nullptr;
        onLoginReply(reply);
    } else if (cmd == QLatin1String("get_user_crbt_state")) {
        if (_cmdUserState == request)
            _cmdUserState = nullptr;
        onUserStateReply(reply);
    } else if (cmd == QLatin1String("get_crbt_spinfo")) {
        if (_cmdSpinfo == request)
            _cmdSpinfo = nullptr;
        // Gets the raw value instead of the map, since onSpinfoReply has to tell a missing answer
        // from an empty one.
        onSpinfoReply(data);
    } else if (cmd == QLatin1String("send_vcode")) {
        if (_cmdSendCode == request)
            _cmdSendCode = nullptr;
        onSendCodeReply(reply);
    } else if (cmd == QLatin1String("user_binding")) {
        if (_cmdBind == request)
            _cmdBind = nullptr;
        onBindReply(reply);
    } else if (cmd == QLatin1String("get_information") && codeOf(reply) == 1) {
        QVariantMap texts;
        for (const QVariant& entry : reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("list")).toList()) {
            const QVariantMap item = entry.toMap();
            texts.insert(item.value(QStringLiteral("code")).toString(), item.value(QStringLiteral("content")));
        }
        // An empty list leaves the descriptions the user record already has.
        if (!texts.isEmpty())
            if (const std::shared_ptr<UserInfo> u = user())
                u->setDicAllDescription(texts);
    }
    // Deleted later because the request is still the one making this call.
    request->deleteLater();
}

// ---------------------------------------------------------------- keyboard

bool PaymentController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        TextField* field = watched == txtTel->editor() ? txtTel : (watched == txtCode->editor() ? txtCode : nullptr);
        // The keyboard comes with a touch on the field (or a page asking for
        // it), not with the window becoming active.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (field && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusIn) {
                fieldBeganEditing(field);
                keyboardWillShow(field);
            } else {
                fieldEndedEditing();
                keyboardWillHide();
            }
        }
    }
    // The event is only watched and goes on to the base class, so the editors still handle their
    // focus as usual.
    return PageBase::eventFilter(watched, event);
}

void PaymentController::fieldBeganEditing(TextField* field)
{
    // A touch on the other field's row gives up the keyboard.
    View* other = field == txtTel ? viewTxtCode : viewTxtTel;
    // The catcher is a child of viewContent, so the row's position is converted to that view's
    // coordinates. Despite its name it covers whichever of the two rows is not being edited.
    controlOnTelView->setFrame(QRectF(other->mapTo(viewContent, QPoint(0, 0)), other->frame().size()));
    controlOnTelView->show();
    controlOnTelView->raise();
}

void PaymentController::fieldEndedEditing()
{
    controlOnTelView->hide();
}

void PaymentController::keyboardWillShow(TextField* field)
{
    controlOnTextView->setFrame(
        QRectF(lblTxtDescCode->mapTo(viewContent, QPoint(0, 0)), lblTxtDescCode->frame().size()));
    controlOnTextView->show();
    controlOnTextView->raise();
    // The field's lower edge plus 87 points stays above the keyboard, measured where it rests.
    const qreal fieldBottom = 50 + field->mapTo(viewContent, QPoint(0, int(field->height()))).y()
        - (viewContent->y() - 50);
    const qreal keyboardTop = Global::maxContentScreenHeight() - kKeyboardHeight;
    // How far the content must rise, on top of its resting place at 50. A field ending at 300 with
    // the keyboard starting at 330 gives 300 + 87 - 330 = 57 and moves the content to y -7; a
    // result of 0 or less leaves it at 50.
    const qreal shift = fieldBottom + 87 - keyboardTop;
    Animation::origin(viewContent, QPointF(0, shift > 0 ? 50 - shift : 50), 0.3);
}

void PaymentController::keyboardWillHide()
{
    // Going from one field to the other loses the focus before gaining it, so this clears both
    // catchers first and the two start handlers place them afresh for the new field.
    controlOnTextView->hide();
    controlOnTelView->hide();
    Animation::origin(viewContent, QPointF(0, 50), 0.3);
}
