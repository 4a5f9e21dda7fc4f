#include "PagePlaceholder.h"

#include "PageRegistry.h"

#include "ui/Fonts.h"
#include "ui/Label.h"

PagePlaceholder::PagePlaceholder(QWidget* parent, const QRectF& frame, const QString& title, qreal visibleWidth)
    : plat::View(parent, frame), title_(title)
{
    setBackgroundColor(QColor(0xf4, 0xf1, 0xec));
    const qreal middle = frame.height() / 2;
    const qreal visible = visibleWidth > 0 ? visibleWidth : frame.width();
    // The card keeps at least 15 points free on both sides: 320 visible gives width 260 at x 30,
    // 200 visible gives width 170 at x 15.
    const qreal width = qMin<qreal>(260, visible - 30);
    auto* card = new plat::View(this, QRectF((visible - width) / 2, middle - 60, width, 110));
    card->setBackgroundColor(Qt::white);
    card->setCornerRadius(8);
    auto* heading = new plat::Label(card, QRectF(10, 22, width - 20, 28));
    heading->setFont(plat::Fonts::bold(18));
    heading->setTextColor(QColor(0x9b, 0x3a, 0x28));
    heading->setAlignment(Qt::AlignCenter);
    heading->setText(title);
    auto* notice = new plat::Label(card, QRectF(10, 60, width - 20, 24));
    notice->setFont(plat::Fonts::system(14));
    notice->setTextColor(QColor(0x71, 0x70, 0x71));
    notice->setAlignment(Qt::AlignCenter);
    notice->setText(PageRegistry::kNotice);
}
