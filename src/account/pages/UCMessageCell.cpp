/*
 * Lays out a message row and fills it from a message record. The constructor puts the parts at
 * fixed places, bindData sets the texts, the badge and the arrow, and resizeEvent refits the two
 * parts that depend on the row's height.
 */
#include "account/pages/UCMessageCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace plat;

UCMessageCell::UCMessageCell(QWidget* parent) : TableViewCell(kReuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::Gray);
    View* content = contentView();
    lblTitle = new Label(content, QRectF(10, 8, 190, 20));
    lblTitle->setFont(Fonts::bold(15));
    lblTitle->setTextColor(QColor(0x33, 0x33, 0x33));
    lblTime = new Label(content, QRectF(202, 9, 96, 18));
    lblTime->setFont(Fonts::system(11));
    lblTime->setTextColor(Qt::white);
    lblTime->setAlignment(Qt::AlignCenter);
    lblTime->setCornerRadius(7);
    txtContent = new Label(content, QRectF(10, 32, 282, 20));
    txtContent->setFont(Fonts::system(12));
    txtContent->setTextColor(QColor(0x66, 0x66, 0x66));
    txtContent->setNumberOfLines(0);
    txtContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgNext = new ImageView(content, QRectF(300, 20, 12, 12));
    imgNext->setImageNamed(QStringLiteral("list_arrow_right.png"));
}

void UCMessageCell::bindData(const MsgInfoPtr& message)
{
    // A null message is stored too, but the labels then stay as they were.
    _message = message;
    if (!message)
        return;
    lblTitle->setText(message->mTitle);
    lblTime->setText(message->mTime);
    lblTime->setBackgroundColor(message->hasRead ? kReadColor : kUnreadColor);
    // Without a time the badge would be an empty coloured patch, so it is hidden.
    lblTime->setVisible(!message->mTime.isEmpty());
    txtContent->setText(message->mContent);
    imgNext->setVisible(message->mType == 1);
}

void UCMessageCell::setRowColor(int row)
{
    setBackgroundColor(row % 2 == 0 ? QColor(Qt::white) : QColor(241, 241, 242));
}

void UCMessageCell::resizeEvent(QResizeEvent* event)
{
    TableViewCell::resizeEvent(event);
    const qreal h = height();
    // The text begins at 32 and leaves 6 free below: a height of 60 gives it 22, and below 38 it
    // is held at 0 instead of going negative. The arrow is centred, at 24 for the same row.
    txtContent->setFrame(QRectF(10, 32, 282, qMax<qreal>(0, h - 38)));
    imgNext->setFrame(QRectF(300, (h - 12) / 2, 12, 12));
}
