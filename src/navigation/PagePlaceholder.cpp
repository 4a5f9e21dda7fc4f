#include "PagePlaceholder.h"

#include "ui/Fonts.h"
#include "ui/Label.h"

PagePlaceholder::PagePlaceholder(QWidget* parent, const QRectF& frame, const QString& title)
    : plat::View(parent, frame), title_(title)
{
    setBackgroundColor(QColor(0xf4, 0xf1, 0xec));
    const qreal middle = frame.height() / 2;
    auto* card = new plat::View(this, QRectF(30, middle - 60, 260, 110));
    card->setBackgroundColor(Qt::white);
    card->setCornerRadius(8);
    auto* heading = new plat::Label(card, QRectF(10, 22, 240, 28));
    heading->setFont(plat::Fonts::bold(18));
    heading->setTextColor(QColor(0x9b, 0x3a, 0x28));
    heading->setAlignment(Qt::AlignCenter);
    heading->setText(title);
    auto* notice = new plat::Label(card, QRectF(10, 60, 240, 24));
    notice->setFont(plat::Fonts::system(14));
    notice->setTextColor(QColor(0x71, 0x70, 0x71));
    notice->setAlignment(Qt::AlignCenter);
    notice->setText(kNotice);
}
