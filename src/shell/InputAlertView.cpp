/*
 * Shows a message with a text field and two buttons, and reports the tapped button's title to a
 * delegate. loadContentView lays the parts out from top to bottom, each placed from the one above,
 * so a longer message pushes the rest down. Both buttons go through answer, which tells the
 * delegate first and dismisses afterwards, while wasEnded reports an end without an answer.
 */
#include "shell/InputAlertView.h"

#include "platform/MainThread.h"
#include "platform/ui/Animation.h"
#include "platform/ui/TextField.h"
#include "shell/AlertLayout.h"

using namespace plat;

InputAlertView::InputAlertView(const QString& message, QObject* guard, InputAlertViewDelegate* delegate,
                               const QString& cancelTitle, const QString& determineTitle)
    : _delegateGuard(guard), _delegate(delegate), _message(message), _btnCancelTitle(cancelTitle),
      _btnDetermineTitle(determineTitle)
{
    initWithFrame(QRectF());
}

void InputAlertView::loadContentView()
{
    // The interface's size, which the dialog takes when shown.
    auto* content = new View(nullptr, QRectF(0, 0, AlertLayout::width, 160));
    setContentView(content);
    AlertLayout::frameTop(content);
    imageViewMiddle = AlertLayout::frameMiddle(content);
    imageViewBottom = AlertLayout::frameBottom(content);
    lblMsg = AlertLayout::messageLabel(content, QRectF(AlertLayout::margin, 18, 250, 22));
    // Must come before the text field is placed, since the field's top is taken from the label's
    // final bottom.
    AlertLayout::fitLines(lblMsg, _message);
    lblMsg->setText(_message);
    txtInput = new TextField(content, QRectF(20, lblMsg->frame().bottom() + 12, 240, 31));
    txtInput->setBackgroundColor(Qt::white);
    txtInput->setCornerRadius(4);
    txtInput->setTextInsets(QMarginsF(6, 2, 6, 2));
    const qreal y = txtInput->frame().bottom() + 12;
    btnCancel = AlertLayout::button(content, QRectF(AlertLayout::margin, y, 120, 40), false);
    btnDetermine = AlertLayout::button(content, QRectF(145, y, 120, 40), true);
    if (!_btnCancelTitle.isEmpty())
        btnCancel->setTitle(_btnCancelTitle);
    if (!_btnDetermineTitle.isEmpty())
        btnDetermine->setTitle(_btnDetermineTitle);
    connect(btnCancel, &Button::tapped, this, &InputAlertView::onBtnCancelClick);
    connect(btnDetermine, &Button::tapped, this, &InputAlertView::onBtnDetermineClick);
    // With a 22-point label the field spans 52 to 83 and the buttons 95 to 135, so closeFrame
    // returns 150 and the content stays at 160. A label of 60 points moves everything down by 38,
    // and the returned 188 becomes the height.
    const qreal height = AlertLayout::closeFrame(imageViewMiddle, imageViewBottom, btnDetermine->frame().bottom());
    // The frame pictures reach the buttons; the content keeps its own size
    // only when the texts fit it.
    content->setSize(QSizeF(AlertLayout::width, qMax<qreal>(160, height)));
}

void InputAlertView::willPresentDialog()
{
    // Focus once the dialog sits in the window (reparenting drops focus).
    QPointer<TextField> field(txtInput);
    // The call is queued, so the field may be destroyed before it runs; the guarded pointer is
    // checked for that.
    MainThread::post(this, [field] {
        if (field)
            field->becomeFirstResponder();
    });
    Animation::origin(this, origin() - QPointF(0, rise), 0.1);
}

// Adds back the same rise that willPresentDialog took off, so the two moves cancel out; change
// them together.
void InputAlertView::willDismissDialog()
{
    txtInput->resignFirstResponder();
    Animation::origin(this, origin() + QPointF(0, rise), 0.4);
}

// The delegate is called while the alert still exists, so it can read the field's text. It
// receives only the title, so two buttons with equal titles can't be told apart by it.
void InputAlertView::answer(Button* button)
{
    // The delegate may delete this alert inside its callback; without the guard, the dismissal
    // would run on a destroyed object.
    QPointer<InputAlertView> self(this);
    // The delegate is a plain pointer that can't notice its object's end, so the QObject guard
    // stands in for it; a null guard means no callback.
    if (_delegateGuard && _delegate)
        _delegate->inputAlertView_clickedButtonWithTitle(this, button->currentTitle());
    if (self)
        dismissAnimated(true);
}

void InputAlertView::wasEnded()
{
    if (_delegateGuard && _delegate)
        _delegate->inputAlertViewEnded(this);
}

void InputAlertView::onBtnCancelClick()
{
    answer(btnCancel);
}

void InputAlertView::onBtnDetermineClick()
{
    answer(btnDetermine);
}
