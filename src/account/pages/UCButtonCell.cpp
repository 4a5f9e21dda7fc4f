/*
 * Draws a table row as a 300 by 44 button: one rounded background for the normal state, another
 * for the selected one, and over them a centred white title that bindData replaces.
 */
#include "account/pages/UCButtonCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

namespace {

// Makes a new view per call, as the two states differ in colour.
plat::View* roundedBackground(const QColor& color)
{
    auto* v = new plat::View;
    v->setBackgroundColor(color);
    v->setCornerRadius(10);
    return v;
}

} // namespace

UCButtonCell::UCButtonCell(const QString& reuseIdentifier, QWidget* parent) : TableViewCell(reuseIdentifier, parent)
{
    setFrame(QRectF(0, 0, 300, 44));
    setBackgroundView(roundedBackground(QColor(4, 166, 192)));
    setSelectedBackgroundView(roundedBackground(QColor(0, 104, 56)));
    lblTitle = new plat::Label(contentView(), QRectF(0, 0, 300, 44));
    lblTitle->setFont(plat::Fonts::bold(16));
    lblTitle->setTextColor(Qt::white);
    lblTitle->setAlignment(Qt::AlignCenter);
}

void UCButtonCell::bindData(const QString& text)
{
    lblTitle->setText(text);
}
