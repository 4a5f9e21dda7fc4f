/*
 * Shows a strip of three mutually exclusive sort tabs and reports a newly tapped one to a
 * delegate. A tap goes through btnTab_Click, which has selectTabWithIdx update the buttons and
 * then tells the delegate; calling selectTabWithIdx directly moves the selection without a report.
 * Tabs are matched by tag, not by position.
 */
#include "catalogue/pages/CrbtOrderTabView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"

using namespace plat;

CrbtOrderTabView::CrbtOrderTabView(QWidget* parent, const QRectF& frame) : View(parent)
{
    setFrame(frame);
    imageViewBg = new ImageView(this, QRectF(0, 0, frame.width(), frame.height()));
    imageViewBg->setImageNamed(QStringLiteral("hot_table_bg.png"));
    auto make = [this](const QRectF& r, int n, const QString& title, int tag) {
        auto* b = new Button(this, r);
        const QString normal = QStringLiteral("newtab_%1.png").arg(n);
        const QString on = QStringLiteral("newtab_%1_cr.png").arg(n);
        b->setBackgroundImage(normal, Button::Normal);
        for (Button::State s : {Button::Highlighted, Button::Selected})
            b->setBackgroundImage(on, s);
        b->setFont(Fonts::system(12));
        for (Button::State s : {Button::Normal, Button::Highlighted, Button::Selected, Button::Disabled})
            b->setTitle(title, s);
        b->setTitleColor(QColor(102, 102, 102), Button::Normal);
        for (Button::State s : {Button::Highlighted, Button::Selected, Button::Disabled})
            b->setTitleColor(Qt::black, s);
        b->setTag(tag);
        b->addTarget(Action(this, [this, b] { btnTab_Click(b); }));
        return b;
    };
    // The widths 107, 106 and 107 add up to 320, so the tabs meet without a gap.
    btnOrderNew = make(QRectF(0, 0, 107, 40), 1, QStringLiteral("最新"), 1);
    btnOrderHot = make(QRectF(107, 0, 106, 40), 2, QStringLiteral("最热"), 0);
    btnOrderRec = make(QRectF(213, 0, 107, 40), 3, QStringLiteral("推荐"), 2);
}

void CrbtOrderTabView::btnTab_Click(Button* button)
{
    // Read before selectTabWithIdx, which selects this button: read afterwards it would be true
    // and the delegate would not be told.
    const bool wasSelected = button->isSelected();
    selectTabWithIdx(button->tag());
    if (_delegateGuard && _delegate && !wasSelected)
        _delegate->Callback_onCrbtOrderTabViewItemClick_tabName(button->tag(), button->title(Button::Normal));
}

void CrbtOrderTabView::selectTabWithIdx(int tag)
{
    // Released before the search for the tag, so an unknown tag leaves no tab selected and all
    // three touchable.
    for (Button* b : {btnOrderHot, btnOrderNew, btnOrderRec}) {
        b->setSelected(false);
        b->setUserInteractionEnabled(true);
    }
    for (Button* b : {btnOrderHot, btnOrderNew, btnOrderRec}) {
        if (b->tag() == tag) {
            b->setSelected(true);
            b->setUserInteractionEnabled(false);
            return;
        }
    }
}
