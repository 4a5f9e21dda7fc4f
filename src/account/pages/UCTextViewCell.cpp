/*
 * Shows a block of text in a 300 by 100 row, 8 in from each edge; bindData replaces the text and
 * leaves the size alone.
 */
#include "account/pages/UCTextViewCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

UCTextViewCell::UCTextViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setFrame(QRectF(0, 0, 300, 100));
    txtView = new plat::Label(contentView(), QRectF(8, 8, 284, 84));
    txtView->setFont(plat::Fonts::system(14));
    txtView->setNumberOfLines(0);
}

void UCTextViewCell::bindData(const QString& text)
{
    txtView->setText(text);
}
