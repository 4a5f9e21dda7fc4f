/*
 * Builds an alert whose height follows its texts, and reports how it closed. The constructor keeps
 * the texts; loadContentView() creates the possible parts, deletes or hides those the texts and
 * the tag don't call for, and stacks the rest downwards. A tapped button goes through answer(),
 * which tells the delegate and then dismisses; wasEnded() tells it instead when no button was
 * tapped. The check box writes its state straight to Global, so the choice holds before a button
 * is tapped.
 */
#include "shell/NormAlertView.h"

#include "core/Global.h"
#include "platform/ui/Fonts.h"
#include "shell/AlertLayout.h"

using namespace plat;

namespace {
// The interface's first positions; the layout below moves them vertically.
constexpr qreal titleHeight = 22;
constexpr qreal messageTop = 58;
constexpr qreal buttonHeight = 40;
} // namespace

NormAlertView::NormAlertView(const QString& title, const QString& message, int tag, QObject* guard,
                             NormAlertViewDelegate* delegate, const QString& cancelTitle,
                             const QString& determineTitle)
    : _delegateGuard(guard), _delegate(delegate), _title(title), _message(message), _btnCancelTitle(cancelTitle),
      _btnDetermineTitle(determineTitle), _curTag(tag)
{
    // Each new alert puts the choice back to on, even one without a check box, so an earlier
    // alert's unticked box does not carry over.
    isChecked = true;
    Global::setSendDefaultSMS(true);
    initWithFrame(QRectF());
}

NormAlertView::~NormAlertView()
{
    _context = nullptr;
}

bool NormAlertView::showsCheckBoxForTag(int tag)
{
    // Asked only when both button titles are given; a one-button alert with these tags shows no
    // check box.
    return tag == 3 || tag == 100303 || tag == 100504;
}

void NormAlertView::loadContentView()
{
    auto* content = new View(nullptr, QRectF(0, 0, AlertLayout::width, 200));
    setContentView(content);
    imageViewTop = AlertLayout::frameTop(content);
    imageViewMiddle = AlertLayout::frameMiddle(content);
    imageViewBottom = AlertLayout::frameBottom(content);
    // The heights given here are provisional: the steps below move the parts once the title and
    // message are known.
    lblTitle = AlertLayout::titleLabel(content, QRectF(AlertLayout::margin, 30, 250, titleHeight));
    lblMsg = AlertLayout::messageLabel(content, QRectF(AlertLayout::margin, messageTop, 250, 22));
    btnChecked = new Button(content, QRectF(AlertLayout::margin, 100, 24, 24));
    btnChecked->setBackgroundImage(QStringLiteral("btn_select.png"));
    btnChecked->setBackgroundImage(QStringLiteral("btn_select_cl.png"), Button::Selected);
    btnChecked->setSelected(true);
    btnChecked->hide();
    lblSubMsg = new Label(content, QRectF(AlertLayout::margin + 32, 100, 218, 24));
    lblSubMsg->setFont(Fonts::system(14));
    lblSubMsg->setTextColor(QColor(235, 240, 245));
    lblSubMsg->setText(QStringLiteral("发短信通知被设置的好友"));
    lblSubMsg->hide();
    btnCancel = AlertLayout::button(content, QRectF(AlertLayout::margin, 100, 120, buttonHeight), false);
    btnDetermine = AlertLayout::button(content, QRectF(145, 100, 120, buttonHeight), true);
    btnOnly = AlertLayout::button(content, QRectF(AlertLayout::margin, 100, 250, buttonHeight), true);

    // 1. Title.
    QRectF r = lblTitle->frame();
    r.moveTop(18);
    lblTitle->setFrame(r);
    if (!_title.isEmpty()) {
        lblTitle->setText(_title);
    } else {
        delete lblTitle;
        lblTitle = nullptr;
        // Without a title the message takes its place: with a 22-point title it goes up by 18 + 22
        // = 40, from 58 to 18.
        lblMsg->setOrigin(lblMsg->origin() - QPointF(0, 18 + r.height()));
    }
    // 2. Message lines.
    AlertLayout::fitLines(lblMsg, _message);
    // 3-5. Check box and buttons.
    qreal y0 = lblMsg->frame().bottom() + 12;
    Button* lastButton = nullptr;
    if (!_btnCancelTitle.isEmpty() && !_btnDetermineTitle.isEmpty()) {
        // The unused buttons are deleted and their public pointers set to null, so whoever reads
        // the parts must check them first.
        delete btnOnly;
        btnOnly = nullptr;
        if (showsCheckBoxForTag(_curTag)) {
            btnChecked->setOrigin(QPointF(btnChecked->origin().x(), y0));
            lblSubMsg->setOrigin(QPointF(lblSubMsg->origin().x(), y0));
            btnChecked->show();
            lblSubMsg->show();
            connect(btnChecked, &Button::tapped, this, &NormAlertView::onBtnCheckedClick);
            // The box is 24 high, so the buttons go 24 + 12 = 36 points lower than without it.
            y0 = btnChecked->frame().bottom() + 12;
        }
        btnCancel->setOrigin(QPointF(btnCancel->origin().x(), y0));
        btnDetermine->setOrigin(QPointF(btnDetermine->origin().x(), y0));
        btnCancel->setTitle(_btnCancelTitle);
        btnDetermine->setTitle(_btnDetermineTitle);
        connect(btnCancel, &Button::tapped, this, &NormAlertView::onBtnCancelClick);
        connect(btnDetermine, &Button::tapped, this, &NormAlertView::onBtnDetermineClick);
        lastButton = btnDetermine;
    } else {
        delete btnCancel;
        delete btnDetermine;
        btnCancel = btnDetermine = nullptr;
        btnOnly->setOrigin(QPointF(btnOnly->origin().x(), y0));
        // One title is enough here, and the determine title comes first. With both empty the
        // button still appears, without text, so the alert can be closed.
        btnOnly->setTitle(!_btnDetermineTitle.isEmpty() ? _btnDetermineTitle : _btnCancelTitle);
        connect(btnOnly, &Button::tapped, this, &NormAlertView::onBtnOnlyClick);
        lastButton = btnOnly;
    }
    // 6. Frame and size.
    const qreal height =
        AlertLayout::closeFrame(imageViewMiddle, imageViewBottom, lastButton->frame().top() + lastButton->frame().height());
    content->setSize(QSizeF(AlertLayout::width, height));
    setSize(QSizeF(AlertLayout::width, height));
    // 7. Text.
    lblMsg->setText(_message);
}

void NormAlertView::answer(Button* button)
{
    // The delegate may destroy the alert while handling the answer, so it is dismissed only if it
    // still exists.
    QPointer<NormAlertView> self(this);
    // _delegate is a plain pointer; the guard next to it turns null when the owner is destroyed,
    // and must be tested before the call.
    if (_delegateGuard && _delegate)
        _delegate->normAlertView_clickedButtonWithTitle_tag(this, button->currentTitle(), _curTag);
    if (self)
        dismissAnimated(true);
}

void NormAlertView::wasEnded()
{
    if (_delegateGuard && _delegate)
        _delegate->normAlertViewEnded(this, _curTag);
}

void NormAlertView::onBtnCancelClick()
{
    answer(btnCancel);
}

void NormAlertView::onBtnDetermineClick()
{
    answer(btnDetermine);
}

void NormAlertView::onBtnOnlyClick()
{
    answer(btnOnly);
}

void NormAlertView::onBtnCheckedClick()
{
    // The member, the picture and the global setting change together; checked() and Global must
    // agree.
    isChecked = !isChecked;
    btnChecked->setSelected(isChecked);
    Global::setSendDefaultSMS(isChecked);
}
