/*
 * Builds the tabs of a collapsing top panel and holds the arithmetic and locking that go with it.
 * The functions keep no state: a page passes in its views and numbers, uses collapse to place the
 * panel as its list scrolls, and owns the mask pointer that setLocked fills.
 */
#include "catalogue/pages/ListTopPanel.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "shell/PageBase.h"

using namespace plat;

Button* ListTopPanel::makeTab(View* strip, const QRectF& frame, int tag, const QString& title, const QString& image)
{
    auto* b = new Button(strip, frame);
    b->setTag(tag);
    for (Button::State s : {Button::Normal, Button::Highlighted, Button::Selected, Button::Disabled})
        b->setTitle(title, s);
    b->setBackgroundImage(image + QStringLiteral(".png"), Button::Normal);
    for (Button::State s : {Button::Highlighted, Button::Selected, Button::Disabled})
        b->setBackgroundImage(image + QStringLiteral("_cr.png"), s);
    b->setTitleColor(QColor(102, 102, 102), Button::Normal);
    for (Button::State s : {Button::Highlighted, Button::Selected, Button::Disabled})
        b->setTitleColor(Qt::black, s);
    b->setFont(Fonts::system(15));
    return b;
}

// With height 174 and tabHeight 44, offsetY -174 gives 0, -100 gives 74, and 0 gives 174, cut to
// 130. height must not be below tabHeight, or the bounds cross.
qreal ListTopPanel::collapse(qreal offsetY, qreal height, qreal tabHeight)
{
    return qBound<qreal>(0, offsetY + height, height - tabHeight);
}

qreal ListTopPanel::cover(const View* panel, const View* list)
{
    return qMax<qreal>(0, panel->frame().bottom() - list->frame().top());
}

void ListTopPanel::setLocked(View* panel, View*& mask, bool locked)
{
    if (locked) {
        PageBase::lockView(panel);
        if (!mask) {
            mask = new View(panel->parentWidget(), panel->frame());
            mask->setBackgroundColor(QColor(0, 0, 0, 38));
        }
        // The panel may have moved since the mask was made, so each lock copies its frame again.
        mask->setFrame(panel->frame());
        mask->setHidden(false);
        mask->raise();
    } else {
        PageBase::unlockView();
        if (mask)
            mask->setHidden(true);
    }
}
