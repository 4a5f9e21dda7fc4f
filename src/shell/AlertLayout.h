#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The drawn look shared by the alerts (what interface files gave the
// original): a 280-point box of three frame pictures, white text, two button
// styles, and the line rule of the alerts' labels.
class AlertLayout
{
public:
    static constexpr qreal width = 280;
    static constexpr qreal capHeight = 15;
    static constexpr qreal margin = 15;

    static plat::ImageView* frameTop(plat::View* parent);
    static plat::ImageView* frameMiddle(plat::View* parent);
    static plat::ImageView* frameBottom(plat::View* parent);
    static plat::Label* titleLabel(plat::View* parent, const QRectF& frame);
    static plat::Label* messageLabel(plat::View* parent, const QRectF& frame);
    // confirm: the blue button, else the grey one.
    static plat::Button* button(plat::View* parent, const QRectF& frame, bool confirm);

    // ceil(w / W) on whole numbers (w the text's width, W the label's).
    static int lineCount(const plat::Label* label, const QString& text);
    // The alerts' label rule: under 2 lines centred at its height; else left
    // aligned and the line count times one line high.
    static void fitLines(plat::Label* label, const QString& text);
    // Frame pictures after the buttons: bottom under them, middle between.
    static qreal closeFrame(plat::ImageView* middle, plat::ImageView* bottom, qreal buttonsBottom);
};
