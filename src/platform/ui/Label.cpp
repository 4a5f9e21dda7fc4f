/*
 * Draws a text label from its stored settings. The setters only store a value and ask for a
 * repaint; paintEvent works out eliding, wrapping and position afresh from the fields and the
 * current frame, so the setters may be called in any order.
 */
#include "platform/ui/Label.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/TextLines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace plat {

Label::Label(QWidget* parent, const QRectF& frame) : View(parent, frame), font_(Fonts::system(17))
{
    setAttribute(Qt::WA_TransparentForMouseEvents); // labels take no touches, as on the phone
}

void Label::setText(const QString& text)
{
    text_ = text;
    update();
}

void Label::setFont(const QFont& font)
{
    font_ = font;
    update();
}

void Label::setTextColor(const QColor& color)
{
    color_ = color;
    update();
}

void Label::setAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped, so Qt::AlignCenter is kept as AlignHCenter; paintEvent adds
    // AlignVCenter itself.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Label::setNumberOfLines(int lines)
{
    lines_ = lines;
    update();
}

void Label::setShadow(const QColor& color, const QPointF& offset)
{
    shadowColor_ = color;
    shadowOffset_ = offset;
    update();
}

qreal Label::textWidth() const
{
    return Fonts::width(text_, font_);
}

qreal Label::lineHeight() const
{
    return Fonts::lineHeight(font_);
}

void Label::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    if (text_.isEmpty())
        return;
    QPainter p(this);
    p.setFont(font_);
    const QRectF area(0, 0, frame().width(), frame().height());
    // Only the value 1 is told apart: with 2, say, the label still shows as many lines as fit.
    if (lines_ == 1) {
        QTextOption option(alignment_ | Qt::AlignVCenter);
        option.setWrapMode(QTextOption::NoWrap);
        const QString shown = QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, area.width());
        // The shadow goes first so that the text covers it; the default transparent colour skips
        // this pass.
        if (shadowColor_.alpha() > 0) {
            p.setPen(shadowColor_);
            p.drawText(area.translated(shadowOffset_), shown, option);
        }
        p.setPen(color_);
        p.drawText(area, shown, option);
        return;
    }
    // Only the lines the frame shows are laid out; a line counts when all
    // but half a point of it is inside, as frames are sized to their text.
    const int fit = int((area.height() + 0.5) / QFontMetricsF(font_).height());
    const TextLines shown(text_, font_, area.width(), fit);
    const qreal top = (area.height() - shown.height()) / 2;
    QTextOption option(alignment_ | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    // Shadow and text share one layout, so their lines break at the same places and differ only by
    // the offset.
    auto draw = [&](const QPointF& offset) {
        for (const TextLines::Line& line : shown.lines())
            p.drawText(QRectF(0, top + line.top, area.width(), line.height).translated(offset), line.text, option);
    };
    if (shadowColor_.alpha() > 0) {
        p.setPen(shadowColor_);
        draw(shadowOffset_);
    }
    p.setPen(color_);
    draw(QPointF());
}

} // namespace plat
