/*
 * Lays out a centred strip of tab buttons and moves a highlight image between them. setTabNames
 * only stores the names, so resizeTabView must follow to rebuild the buttons. The select methods
 * slide the highlight and report once the slide has finished, while the focus methods move it at
 * once and tell nobody. Only a finished selection or new names change the selected index.
 */
#include "shell/ZetSlideTabView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"

using namespace plat;

ZetSlideTabView::ZetSlideTabView(QWidget* parent, const QRectF& frame, const QSizeF& tabSize)
    : View(parent, frame), _tabSize(tabSize)
{
    const QPointF middle(frame.width() / 2, frame.height() / 2);
    // The images are created from back to front, and the tab buttons come later still, so the
    // titles lie above the highlight.
    imageViewBg = new ImageView(this, QRectF(QPointF(0, 0), frame.size()));
    imageViewBg->setImageNamed(QStringLiteral("hot_table_bg.png"));
    imageViewTabsBg = new ImageView(this, QRectF(0, 0, 216, 33));
    imageViewTabsBg->setImageNamed(QStringLiteral("table_bg.png"));
    imageViewTabsBg->setStretchCaps(8, 8);
    imageViewTabsBg->setCenter(middle);
    imageViewSelectedTab = new ImageView(this, QRectF(QPointF(0, 0), tabSize));
    imageViewSelectedTab->setImageNamed(QStringLiteral("table_cl.png"));
    imageViewSelectedTab->setStretchCaps(8, 8);
}

// Returns the live buttons only; one deleted elsewhere leaves a null pointer, which is skipped.
QList<Button*> ZetSlideTabView::tabs() const
{
    QList<Button*> list;
    for (const auto& b : _tabs)
        if (b)
            list.append(b);
    return list;
}

// Goes back to the first tab without touching the existing buttons.
void ZetSlideTabView::setTabNames(const QStringList& names)
{
    _tabNames = names;
    _selectedTabIdx = 0;
}

void ZetSlideTabView::resizeTabView()
{
    const qreal w = _tabSize.width();
    const qreal h = _tabSize.height();
    const int n = int(_tabNames.size());
    QRectF bg = imageViewTabsBg->frame();
    // A gap of 2 surrounds each tab. Two tabs of 60 give 2 + 2 * 62 = 126; centred in a 320 wide
    // frame the strip starts at 97 and the tabs at 99 and 161.
    bg.setWidth(2 + n * (w + 2));
    imageViewTabsBg->setFrame(bg);
    imageViewTabsBg->setCenter(QPointF(frame().width() / 2, frame().height() / 2));
    bg = imageViewTabsBg->frame();

    qDeleteAll(tabs());
    _tabs.clear();
    qreal x = bg.x() + 2;
    for (int i = 0; i < n; ++i) {
        auto* b = new Button(this, QRectF(x, bg.y(), w, h));
        b->setTitle(_tabNames[i]);
        b->setTitle(_tabNames[i], Button::Highlighted);
        b->setFont(Fonts::system(12));
        b->setTitleColor(Qt::black);
        b->setTag(i);
        b->addTarget(Action(this, [this, i] { selectTabWithIdx(i); }));
        _tabs.append(b);
        x += w + 2;
    }
    // Puts the highlight on the rebuilt buttons without telling the delegate.
    focusTabWithIdx(_selectedTabIdx);
}

void ZetSlideTabView::focusTabWithIdx(int index)
{
    // A slide still running would keep overwriting the frame set below.
    Animation::stop(imageViewSelectedTab, "frame");
    const QList<Button*> buttons = tabs();
    if (buttons.isEmpty()) {
        imageViewSelectedTab->hide();
        return;
    }
    imageViewSelectedTab->show();
    // With an index out of range the highlight stays where it is.
    if (index >= 0 && index < buttons.size())
        imageViewSelectedTab->setFrame(buttons[index]->frame());
}

void ZetSlideTabView::focusTabWithName(const QString& name)
{
    // Duplicate names resolve to the first one; an unknown name gives -1 and changes nothing.
    const int index = int(_tabNames.indexOf(name));
    if (index >= 0)
        focusTabWithIdx(index);
}

// Starts the slide to a tab; tab taps arrive here too. The index is stored only in the completion,
// so a slide that does not finish leaves the old selection and reports nothing.
void ZetSlideTabView::selectTabWithIdx(int index)
{
    const QList<Button*> buttons = tabs();
    if (buttons.isEmpty()) {
        imageViewSelectedTab->hide();
        return;
    }
    // An index without a tab leaves the highlight and reports nothing.
    if (index < 0 || index >= buttons.size())
        return;
    imageViewSelectedTab->show();
    QPointer<ZetSlideTabView> self(this);
    Animation::frame(imageViewSelectedTab, buttons[index]->frame(), slideSeconds, Animation::Curve::EaseInOut,
                     [self, index](bool finished) {
                         if (!self || !finished)
                             return;
                         // The delegate is called before the index is stored, so selectedTabIdx()
                         // still gives the previous tab during the callback. value() yields an
                         // empty name if the list has become shorter during the slide.
                         if (self->_delegateGuard && self->_delegate)
                             self->_delegate->Callback_onSlideTabViewItemClick_tabName(
                                 index, self->_tabNames.value(index));
                         self->_selectedTabIdx = index;
                     });
}

void ZetSlideTabView::selectTabWithName(const QString& name)
{
    const int index = int(_tabNames.indexOf(name));
    if (index >= 0)
        selectTabWithIdx(index);
}
