/*
 * Lays out and runs the form for binding a phone number again: a tip, a dividing line, the number
 * and code fields, and two buttons. An opener calls bindData_action_hasBack, which stores its
 * action, sets the tip and refills the fields. The code button then leads to requestCode and the
 * confirm button to sendBinding. The flow ends in CallbackAfterLoginFinished, which closes the
 * page and runs the stored action only if the user record shows the number as verified.
 */
#include "account/pages/BindViewController.h"

#include "core/Global.h"
#include "core/UserInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shell/IPush.h"
#include "shell/TopBar.h"
#include "shell/UITextFieldEx.h"

#include <QFontMetricsF>

using namespace plat;

namespace {

// Lives outside the object, so the count outlasts a single page and is shared by every
// BindViewController. The number check page has a counter of its own.
int bindTicks = 0;

constexpr qreal kGap = 15;

} // namespace

BindViewController::BindViewController(QObject* parent) : PhoneBindPage(parent) {}

int& BindViewController::tickCounter()
{
    return bindTicks;
}

void BindViewController::viewDidLoad()
{
    PhoneBindPage::viewDidLoad();
    const auto user = Global::getUserInfo();
    TopBar::buildTitled(this, user && user->istruemobile() == 1 ? QStringLiteral("重新注册") : QStringLiteral("会员注册"),
                         [this] { PageBase::popBack(); });
    buildControls(QStringLiteral("确定"));
    scrollView->setContentSize(QSizeF(320, 411 + Global::adaptiveScreenHeith()));
    View* content = scrollView->contentView();
    lblTip = new Label(content, QRectF(20, 12, 280, 20));
    lblTip->setFont(Fonts::system(14));
    lblTip->setTextColor(QColor(60, 60, 60));
    lblTip->setNumberOfLines(0);
    lblTip->setText(kDefaultTip);
    viewLine = new View(content, QRectF(10, 0, 300, 1));
    viewLine->setBackgroundColor(QColor(200, 200, 200));
    btnGetCode->addTarget(Action::of(this, &BindViewController::onGetCodeClick));
    btnOk->addTarget(Action::of(this, &BindViewController::onBindClick));
    layOutControls();
}

void BindViewController::viewWillDisappear(bool animated)
{
    PhoneBindPage::viewWillDisappear(animated);
    onBgClick();
}

// Stacks the controls below the tip, whose height depends on its text, so this must run again
// after each change of that text. With a measured height of 20 the tip ends at 32, the line sits
// at 39, the fields at 55 and 110, and the buttons at 165 and 220.
void BindViewController::layOutControls()
{
    const QFontMetricsF metrics(lblTip->font());
    const qreal tipHeight = metrics.boundingRect(QRectF(0, 0, lblTip->width(), 10000), Qt::TextWordWrap, lblTip->text()).height();
    lblTip->setFrame(QRectF(lblTip->origin(), QSizeF(lblTip->width(), tipHeight)));
    qreal y = lblTip->frame().bottom() + 7;
    viewLine->setOrigin(QPointF(viewLine->origin().x(), y));
    y = viewLine->frame().bottom() + kGap;
    placeField(txtPhone, QRectF(20, y, 280, 40));
    y += 40 + kGap;
    placeField(txtCode, QRectF(20, y, 280, 40));
    y += 40 + kGap;
    btnGetCode->setFrame(QRectF(20, y, 280, 40));
    y += 40 + kGap;
    btnOk->setFrame(QRectF(20, y, 280, 42));
}

void BindViewController::bindData_action_hasBack(const Action& action, bool hasBack)
{
    // lblTip is null until viewDidLoad has run, so the view is asked for before any control is
    // touched.
    view();
    _target = action;
    _hasBack = hasBack;
    btnBack->setHidden(!hasBack);
    const auto user = Global::getUserInfo();
    const QString serverText = user ? user->getPageDescWith(QStringLiteral("00100")) : QString();
    lblTip->setText(serverText.isEmpty() ? kDefaultTip : serverText);
    layOutControls();
    fillKeptNumber();
    txtCode->setText(QString());
    txtPhone->setText(_keptNumber);
}

void BindViewController::onGetCodeClick()
{
    // showCountdown has replaced the button's title with the seconds left, so the plain title is
    // put back before a new request.
    stopCountdown();
    btnGetCode->setTitle(kGetCodeTitle);
    requestCode(QString());
}

void BindViewController::onBindClick()
{
    if (!typedNumberIsValid()) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("请输入正确的手机号"), true);
        return;
    }
    // Stored before the code is checked, so a valid number is kept even when the missing code
    // stops the binding.
    _keptNumber = txtPhone->text();
    if (txtCode->text().isEmpty()) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("验证码不能为空"), true);
        return;
    }
    sendBinding();
}

void BindViewController::showCountdown(int secondsLeft)
{
    btnGetCode->setTitle(QStringLiteral("再次获取（%1秒）").arg(secondsLeft));
}

void BindViewController::codeWasSent()
{
    showLoading_noticeDetail_autoHidde(false, QStringLiteral("验证码发送成功"), true);
}

void BindViewController::CallbackAfterLoginFinished()
{
    showLoading_noticeDetail_autoHidde(false, QStringLiteral("绑定成功"), true);
    const auto user = Global::getUserInfo();
    // Without a user record, or with any state but 1, the page stays open and the action does not
    // run.
    if (!user || user->istruemobile() != 1)
        return;
    if (_hasBack)
        PageBase::popBack();
    else if (IPush* stack = IPush::_push())
        stack->doDismissModalViewController(true);
    // Runs from a copy, which stays intact if the action opens this page again and _target is
    // replaced meanwhile.
    const Action action = _target;
    action();
}
