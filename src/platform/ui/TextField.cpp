#include "platform/ui/TextField.h"

#include "platform/ui/Fonts.h"

#include <QLineEdit>
#include <QPalette>

namespace plat {

TextField::TextField(QWidget* parent, const QRectF& frame) : TextField(parent, frame, Fonts::system(16)) {}

TextField::TextField(QWidget* parent, const QRectF& frame, const QFont& font) : View(parent)
{
    // The editor lays its text out as it is made: with the field's font
    // inherited from the start it loads no other font.
    QWidget::setFont(font);
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::black);
    // The phone's placeholder grey: 127/255 at alpha 127/255.
    pal.setColor(QPalette::PlaceholderText, QColor(127, 127, 127, 127));
    edit_->setPalette(pal);
    edit_->setAutoFillBackground(false);
    // As on the phone, a field takes the keyboard only when it is touched or
    // asked to: never the focus a window hands out when it shows or when the
    // focused field goes away.
    edit_->setFocusPolicy(Qt::ClickFocus);
    connect(edit_, &QLineEdit::textChanged, this, &TextField::textChanged);
    connect(edit_, &QLineEdit::returnPressed, this, &TextField::returnPressed);
    setFrame(frame);
    placeEditor();
}

QString TextField::text() const
{
    return edit_->text();
}

void TextField::setText(const QString& text)
{
    edit_->setText(text);
}

void TextField::setPlaceholder(const QString& text)
{
    edit_->setPlaceholderText(text);
}

QString TextField::placeholder() const
{
    return edit_->placeholderText();
}

void TextField::setFont(const QFont& font)
{
    edit_->setFont(font);
}

void TextField::setTextColor(const QColor& color)
{
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, color);
    edit_->setPalette(pal);
}

void TextField::setSecure(bool secure)
{
    edit_->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setMaxLength(int length)
{
    edit_->setMaxLength(length);
}

void TextField::setTextInsets(const QMarginsF& insets)
{
    insets_ = insets;
    placeEditor();
}

void TextField::becomeFirstResponder()
{
    edit_->setFocus(Qt::OtherFocusReason);
}

void TextField::resignFirstResponder()
{
    edit_->clearFocus();
}

bool TextField::isFirstResponder() const
{
    // The window's focus, also while the window itself is not active.
    return edit_->window()->focusWidget() == edit_;
}

void TextField::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    placeEditor();
}

void TextField::placeEditor()
{
    const QRectF area = QRectF(rect()).marginsRemoved(insets_);
    edit_->setGeometry(area.toRect());
}

} // namespace plat
