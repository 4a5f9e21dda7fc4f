/*
 * Builds one table row out of stacked views and turns mouse input into tapped and deleteTapped
 * signals. Optional parts are created on demand, and layoutParts sizes those that exist.
 * Selection, highlight and style all feed updateBackgrounds, which decides which background shows.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

#include <QMouseEvent>

namespace plat {

TableViewCell::TableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : View(parent), reuseIdentifier_(reuseIdentifier), contentView_(new View(this))
{
    setSize(QSizeF(320, 44));
}

Label* TableViewCell::textLabel()
{
    if (!textLabel_) {
        textLabel_ = new Label(contentView_);
        textLabel_->setFont(Fonts::bold(18));
        // A label made after the last resize would otherwise have no frame until the next one.
        layoutParts();
    }
    return textLabel_;
}

void TableViewCell::setBackgroundView(View* view)
{
    delete background_;
    background_ = view;
    if (view) {
        view->setParent(this);
        view->lower();
        // Qt hides a widget when its parent changes, so it must be shown again.
        // setSelectedBackgroundView leaves that to updateBackgrounds.
        view->show();
    }
    layoutParts();
    updateBackgrounds();
}

void TableViewCell::setSelectedBackgroundView(View* view)
{
    delete selectedBackground_;
    selectedBackground_ = view;
    if (view)
        view->setParent(this);
    layoutParts();
    updateBackgrounds();
}

void TableViewCell::setSelectionStyle(SelectionStyle style)
{
    selectionStyle_ = style;
    updateBackgrounds();
}

void TableViewCell::setSelected(bool selected)
{
    selected_ = selected;
    updateBackgrounds();
}

void TableViewCell::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    updateBackgrounds();
}

// Prefers the custom selected background and makes the plain coloured one when first needed. The
// style None keeps the normal background even for a selected cell.
void TableViewCell::updateBackgrounds()
{
    const bool on = (selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None;
    View* shown = selectedBackground_;
    if (!shown && on) {
        if (!defaultSelected_) {
            defaultSelected_ = new View(this);
            layoutParts();
        }
        // Set on each pass, since the style may have changed after the view was made.
        defaultSelected_->setBackgroundColor(selectionStyle_ == SelectionStyle::Blue ? QColor(4, 126, 241)
                                                                                     : QColor(217, 217, 217));
        shown = defaultSelected_;
    }
    for (View* v : {selectedBackground_, defaultSelected_}) {
        if (!v)
            continue;
        v->setVisible(on && v == shown);
        if (on && v == shown) {
            // Both steps keep the view behind the content; the second also lifts it above
            // background_.
            v->lower();
            if (background_)
                v->stackUnder(contentView_);
        }
    }
    if (background_)
        background_->setVisible(!(on && shown));
}

void TableViewCell::showDeleteButton(const QString& title)
{
    if (!deleteButton_) {
        deleteButton_ = new Button(this);
        deleteButton_->setBackgroundColor(QColor(230, 40, 40));
        deleteButton_->setCornerRadius(4);
        deleteButton_->setFont(Fonts::bold(14));
        connect(deleteButton_, &Button::tapped, this, [this] { emit deleteTapped(this); });
    }
    // The button is reused, so the title is set every time, with a default for an empty one.
    deleteButton_->setTitle(title.isEmpty() ? QStringLiteral("删除") : title);
    layoutParts();
    deleteButton_->raise();
    deleteButton_->show();
}

void TableViewCell::hideDeleteButton()
{
    if (deleteButton_)
        deleteButton_->hide();
}

void TableViewCell::touchesCancelled()
{
    // The release that follows finds pressed_ false and emits no tap.
    pressed_ = false;
    setHighlighted(false);
}

void TableViewCell::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutParts();
}

void TableViewCell::layoutParts()
{
    const QRectF all(QPointF(0, 0), frame().size());
    contentView_->setFrame(all);
    for (View* v : {background_, selectedBackground_, defaultSelected_})
        if (v)
            v->setFrame(all);
    if (textLabel_)
        textLabel_->setFrame(QRectF(10, 0, all.width() - 20, all.height()));
    // In a cell of 320 by 44 the button sits at 248, 7 and is 62 by 30, which leaves 10 at the
    // right.
    if (deleteButton_)
        deleteButton_->setFrame(QRectF(all.width() - 72, (all.height() - 30) / 2, 62, 30));
}

void TableViewCell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    setHighlighted(true);
    event->accept();
}

void TableViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!pressed_)
        return;
    // State is reset before the signal, since the table's slot may select this cell while tapped
    // is being emitted. A release outside the cell counts as no tap.
    pressed_ = false;
    setHighlighted(false);
    if (rect().contains(event->position().toPoint()))
        emit tapped(this);
}

} // namespace plat
