/*
 * Builds the frame pictures, labels and buttons of an alert box and sizes them around its text.
 * The middle picture starts with a provisional 100-point height. fitLines settles a label's height
 * through lineCount, the parts below are placed from that, and closeFrame comes last to stretch
 * the frame down to the buttons.
 */
#include "shell/AlertLayout.h"

#include "platform/ui/Fonts.h"

#include <cmath>

using namespace plat;

ImageView* AlertLayout::frameTop(View* parent)
{
    auto* v = new ImageView(parent, QRectF(0, 0, width, capHeight));
    v->setImageNamed(QStringLiteral("alert_bg_top.png"));
    return v;
}

ImageView* AlertLayout::frameMiddle(View* parent)
{
    auto* v = new ImageView(parent, QRectF(0, capHeight, width, 100));
    v->setImageNamed(QStringLiteral("alert_bg_middle.png"));
    return v;
}

ImageView* AlertLayout::frameBottom(View* parent)
{
    auto* v = new ImageView(parent, QRectF(0, capHeight + 100, width, capHeight));
    v->setImageNamed(QStringLiteral("alert_bg_bottom.png"));
    return v;
}

Label* AlertLayout::titleLabel(View* parent, const QRectF& frame)
{
    auto* l = new Label(parent, frame);
    l->setFont(Fonts::bold(17));
    l->setTextColor(Qt::white);
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

Label* AlertLayout::messageLabel(View* parent, const QRectF& frame)
{
    auto* l = new Label(parent, frame);
    l->setFont(Fonts::system(15));
    l->setTextColor(QColor(235, 240, 245));
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

Button* AlertLayout::button(View* parent, const QRectF& frame, bool confirm)
{
    auto* b = new Button(parent, frame);
    const QString base = confirm ? QStringLiteral("alert_btn_ok") : QStringLiteral("alert_btn_cancel");
    b->setBackgroundImage(base + QStringLiteral(".png"));
    b->setBackgroundImage(base + QStringLiteral("_cl.png"), Button::Highlighted);
    b->setBackgroundCaps(8, 8);
    b->setFont(Fonts::bold(16));
    b->setTitleColor(Qt::white);
    return b;
}

// Measures the text as one run in the label's own font, so font and frame must be set first: 600
// points in a 250-point label is 2.4, rounded up to 3. A label without width counts as one line,
// which avoids dividing by zero.
int AlertLayout::lineCount(const Label* label, const QString& text)
{
    const int w = int(Fonts::width(text, label->font()));
    const int W = int(label->frame().width());
    if (W <= 0)
        return 1;
    return int(std::ceil(double(w) / double(W)));
}

void AlertLayout::fitLines(Label* label, const QString& text)
{
    label->setNumberOfLines(0);
    const int lines = lineCount(label, text);
    // Empty text counts as 0 lines and also ends here, with the frame's height untouched.
    if (lines < 2) {
        label->setAlignment(Qt::AlignHCenter);
        return;
    }
    label->setAlignment(Qt::AlignLeft);
    QRectF r = label->frame();
    r.setHeight(lines * Fonts::lineHeight(label->font()));
    label->setFrame(r);
}

qreal AlertLayout::closeFrame(ImageView* middle, ImageView* bottom, qreal buttonsBottom)
{
    QRectF b = bottom->frame();
    b.moveTop(buttonsBottom);
    bottom->setFrame(b);
    QRectF m = middle->frame();
    // The middle begins one cap height down, so that cap is taken off: buttons ending at 135 give
    // 135 - 15 = 120, spanning 15 to 135, and a returned box height of 150.
    m.setHeight(b.top() - b.height());
    middle->setFrame(m);
    return b.top() + b.height();
}
