/*
 * Shows the rules of an activity in a web view, with a loading view and a failure view in the same
 * area. bindData uses the text already held by the activity or asks the server for it, and both
 * ways meet in doFillContent, which picks the way to show it by contype. The web view's signals
 * then decide whether the page or the failure view appears. lastView records which of the three is
 * visible, so changes of view should go through showCentred or showWebBody.
 */
#include "catalogue/pages/ActivityExplainController.h"

#include "catalogue/pages/ActivityDetailController.h"
#include "catalogue/pages/ActivityHomeController.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/RecordValue.h"
#include "core/UserInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/WebView.h"
#include "playback/PlayUtil.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"

#include <QUrl>

using namespace plat;

ActivityExplainController::ActivityExplainController(QObject* parent) : PageBaseAlert(parent) {}

ActivityExplainController::~ActivityExplainController()
{
    // The pending request would otherwise report to a page that no longer exists.
    cancelRequest();
}

void ActivityExplainController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    View* v = view();
    const qreal h = Global::maxContentScreenHeight();
    v->setFrame(QRectF(0, 0, 320, h));
    TopBar::build(this, [this] { popBack(); });
    lblTopTitle->setFrame(QRectF(60, 14, 180, 22));
    lblTopTitle->setText(QStringLiteral("活动简介"));
    btnJoin = new Button(viewTop, QRectF(252, 9, 60, 32));
    btnJoin->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
    btnJoin->setBackgroundImage(QStringLiteral("cellmenu_btn_cl.png"), Button::Highlighted);
    btnJoin->setBackgroundCaps(8, 8);
    btnJoin->setTitle(QStringLiteral("参加"));
    btnJoin->setTitleColor(Qt::white);
    // Shown by bindData when the activity's status is 1.
    btnJoin->setHidden(true);
    btnJoin->addTarget(Action::of(this, &ActivityExplainController::onJoinClick));

    viewContent = new View(v, QRectF(0, 50, 320, h - 50));
    viewContent->setBackgroundColor(Qt::white);
    webBody = new WebView(viewContent, QRectF(0, 0, 320, h - 50));
    webBody->setHidden(true);
    // The web view stays hidden while it loads. Its finished signal brings it up and its failed
    // signal shows the failure view instead.
    connect(webBody, &WebView::finished, this, &ActivityExplainController::showWebBody);
    connect(webBody, &WebView::failed, this, &ActivityExplainController::showLoadFailView);

    // The position given here is provisional: showCentred moves the view to the middle and keeps
    // its height of 60.
    viewLoadding = new View(viewContent, QRectF(0, 0, 320, 60));
    auto* spinner = new Spinner(viewLoadding, QRectF(150, 0, 20, 20), Spinner::Style::Gray);
    // Started once and left running; later only the view around it is shown or hidden.
    spinner->startAnimating();
    auto* loading = new Label(viewLoadding, QRectF(0, 30, 320, 20));
    loading->setText(QStringLiteral("正在加载..."));
    loading->setTextColor(QColor(120, 120, 120));
    loading->setAlignment(Qt::AlignCenter);
    viewLoadding->setHidden(true);

    viewLoadFail = new View(viewContent, QRectF(0, 0, 320, 40));
    auto* fail = new Label(viewLoadFail, QRectF(0, 10, 320, 20));
    fail->setText(QStringLiteral("加载失败"));
    fail->setTextColor(QColor(120, 120, 120));
    fail->setAlignment(Qt::AlignCenter);
    viewLoadFail->setHidden(true);
}

void ActivityExplainController::viewDidAppear(bool animated)
{
    PageBaseAlert::viewDidAppear(animated);
    Global::trackPageview(QStringLiteral("活动专区/活动详细页/活动简介页"));
}

void ActivityExplainController::cancelRequest()
{
    // The callback deletes the request when it is done, and the QPointer is then null, so there is
    // nothing left to cancel.
    if (_cmdActInfo)
        _cmdActInfo->cancelConnect();
    _cmdActInfo.clear();
}

void ActivityExplainController::popBack()
{
    cancelRequest();
    // Ends a page load still in progress. webBody is made in viewDidLoad, so the view must have
    // been loaded before this is called.
    webBody->stop();
    PageBaseAlert::popBack();
}

void ActivityExplainController::bindData(const ActivityInfoPtr& activity)
{
    // Makes sure that viewDidLoad has run, because btnJoin and the content views are used below.
    view();
    if (!activity)
        return;
    _activityInfo = activity;
    btnJoin->setHidden(activity->status != 1);
    // Text kept from an earlier visit is shown without a request.
    if (!activity->content.isEmpty()) {
        doFillContent();
        return;
    }
    // The loading view comes first, so a page left over from the previous activity is not seen
    // while the request runs.
    showLoaddingView();
    cancelRequest();
    _cmdActInfo = CMDs::CMD_act_info_actid_isCache_hasCache(this, activity->actidText(), false, false);
}

void ActivityExplainController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Owns the request from here on and deletes it at each return, also for a command that is not
    // handled.
    const std::unique_ptr<CMDHelper> done(request);
    if (cmd != QLatin1String("act_info"))
        return;
    PageBase::unlockView();
    // Only the pointer to this very request is cleared; a newer one stays in place and can still
    // be cancelled.
    if (_cmdActInfo == request)
        _cmdActInfo.clear();
    const QVariantMap info = replyData(data);
    // Three things must hold: the reply is good, it carries data, and an activity is bound to
    // receive it.
    if (replyIsOk(data) && !info.isEmpty() && _activityInfo) {
        RecordValue::readInt32(info, QStringLiteral("contype"), _activityInfo->contype);
        // Written into the shared activity object and not into the page, which is why a later
        // bindData with the same object finds the text.
        RecordValue::readText(info, QStringLiteral("content"), _activityInfo->content);
        doFillContent();
        return;
    }
    showLoadFailView();
    showLoading_noticeDetail_autoHidde(false, QStringLiteral("数据加载失败"), true);
}

void ActivityExplainController::doFillContent()
{
    if (!_activityInfo || _activityInfo->content.isEmpty())
        return;
    // Type 1 holds the HTML itself, while types 2 to 4 hold an address to load. Type 5 holds an
    // action that leads out of this page, and other values change nothing.
    switch (_activityInfo->contype) {
    case 1:
        showLoaddingView();
        webBody->loadHtml(_activityInfo->content);
        break;
    case 2:
    case 3:
    case 4:
        showLoaddingView();
        webBody->loadUrl(QUrl(_activityInfo->content));
        break;
    case 5:
        // Only a portal action is followed. An unverified user goes through the number check first
        // and reaches the portal through gotoZoZoraCenter.
        if (ActivityInfo::isPortalAction(_activityInfo->content))
            ActivityHomeController::openPortalOrCheck(Action::of(this, &ActivityExplainController::gotoZoZoraCenter));
        break;
    default: break;
    }
}

void ActivityExplainController::showCentred(View* v)
{
    // Showing the view that is already up does nothing, so repeated calls neither move it nor hide
    // it.
    if (lastView == v)
        return;
    if (lastView)
        lastView->setHidden(true);
    // Half of the height left over goes above the view: in a 400-point area the 60-point loading
    // view starts at (400 - 60) / 2 = 170.
    const qreal y = (viewContent->frame().height() - v->frame().height()) / 2;
    v->setFrame(QRectF(0, y, 320, v->frame().height()));
    v->setHidden(false);
    // The views share one parent and overlap, so the new one is brought to the front.
    v->raise();
    lastView = v;
}

void ActivityExplainController::showLoaddingView()
{
    showCentred(viewLoadding);
}

void ActivityExplainController::showLoadFailView()
{
    showCentred(viewLoadFail);
}

void ActivityExplainController::showWebBody()
{
    // The test against webBody keeps a second finished signal from hiding the page that is already
    // showing.
    if (lastView && lastView != webBody)
        lastView->setHidden(true);
    // Fills the whole content area, unlike the loading and failure views, which keep their own
    // height.
    webBody->setFrame(QRectF(QPointF(0, 0), viewContent->frame().size()));
    webBody->setHidden(false);
    lastView = webBody;
}

void ActivityExplainController::onJoinClick()
{
    Global::setSetupCategory(3);
    const auto user = Global::getUserInfo();
    // No user, or one whose number is not verified, is sent to the number check, and the studio
    // opens from delayCallAfterBindPhone afterwards.
    if (user && user->istruemobile() == 1)
        ActivityDetailController::openStudio(_activityInfo);
    else
        IRootPage::_root()->gotoCheckTelWithActivity_action(
            Action::of(this, &ActivityExplainController::delayCallAfterBindPhone));
}

void ActivityExplainController::delayCallAfterBindPhone()
{
    ActivityDetailController::openStudio(_activityInfo);
}

void ActivityExplainController::gotoZoZoraCenter()
{
    IRootPage::_root()->gotoZoZoraCenterController();
}
