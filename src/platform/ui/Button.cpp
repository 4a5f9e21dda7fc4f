#include "platform/ui/Button.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace plat {

Button::Button(QWidget* parent, const QRectF& frame) : View(parent, frame), font_(Fonts::bold(15))
{
    colors_.insert(Normal, Qt::white);
}

void Button::setTitle(const QString& title, State state)
{
    titles_.insert(state, title);
    update();
}

QString Button::title(State state) const
{
    return titles_.value(state, state == Normal ? QString() : titles_.value(Normal));
}

QString Button::currentTitle() const
{
    return pick(titles_);
}

void Button::setTitleColor(const QColor& color, State state)
{
    colors_.insert(state, color);
    update();
}

void Button::setImage(const QString& name, State state)
{
    images_.insert(state, name);
    Images::check(name); // a missing picture shows up now; it is drawn at first paint
    update();
}

void Button::setBackgroundImage(const QString& name, State state)
{
    backgrounds_.insert(state, name);
    Images::check(name);
    update();
}

QString Button::backgroundImageName(State state) const
{
    return backgrounds_.value(state, state == Normal ? QString() : backgrounds_.value(Normal));
}

void Button::setBackgroundCaps(int left, int top)
{
    capLeft_ = left;
    capTop_ = top;
    update();
}

void Button::setFont(const QFont& font)
{
    font_ = font;
    update();
}

void Button::setTitleInsets(const QMarginsF& insets)
{
    insets_ = insets;
    update();
}

void Button::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!enabled)
        setHighlightedState(false);
    update();
}

void Button::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

int Button::state() const
{
    if (!enabled_)
        return Disabled;
    if (highlighted_)
        return Highlighted;
    if (selected_)
        return Selected;
    return Normal;
}

template <typename T>
T Button::pick(const QHash<int, T>& values) const
{
    const int s = state();
    if (values.contains(s))
        return values.value(s);
    if (s == Highlighted && selected_ && values.contains(Selected))
        return values.value(Selected);
    return values.value(Normal);
}

void Button::addTarget(const Action& action)
{
    targets_.push_back(action);
}

void Button::removeAllTargets()
{
    targets_.clear();
}

void Button::sendTap()
{
    QPointer<Button> guard(this);
    const auto targets = targets_; // a target may remove or delete the button
    for (const Action& a : targets) {
        a();
        if (!guard)
            return;
    }
    emit tapped();
}

void Button::setHighlightedState(bool on)
{
    if (highlighted_ == on)
        return;
    highlighted_ = on;
    update();
}

void Button::touchesCancelled()
{
    tracking_ = false;
    setHighlightedState(false);
}

void Button::mousePressEvent(QMouseEvent* event)
{
    if (!enabled_ || event->button() != Qt::LeftButton) {
        event->accept(); // a disabled button still covers what lies below
        return;
    }
    tracking_ = true;
    setHighlightedState(true);
    event->accept();
}

void Button::mouseMoveEvent(QMouseEvent* event)
{
    if (tracking_)
        setHighlightedState(rect().contains(event->position().toPoint()));
    event->accept();
}

void Button::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!tracking_)
        return;
    tracking_ = false;
    setHighlightedState(false);
    if (enabled_ && rect().contains(event->position().toPoint()))
        sendTap();
}

void Button::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    QPainter p(this);
    const QRectF area(rect());
    // Drawn for this device's pixels, as image views are: a 2x picture on a
    // 1x display held four times the memory for nothing.
    const qreal ratio = devicePixelRatioF();
    const QString background = pick(backgrounds_);
    if (!background.isEmpty())
        ImageView::drawPicture(p, area, Images::named(background, ratio), ImageView::ContentMode::ScaleToFill,
                               capLeft_, capTop_);
    const QString image = pick(images_);
    const QString title = pick(titles_);
    if (!image.isEmpty()) {
        // A disabled button without a picture of its own shows its normal
        // one faded, as its title is: it must not look tappable.
        const bool faded = !enabled_ && !images_.contains(Disabled);
        if (faded)
            p.setOpacity(0.4);
        ImageView::drawPicture(p, area, Images::named(image, ratio), ImageView::ContentMode::Center);
        p.setOpacity(1);
    }
    if (!title.isEmpty()) {
        p.setFont(font_);
        QColor color = pick(colors_);
        if (!enabled_ && !colors_.contains(Disabled))
            color.setAlphaF(color.alphaF() * 0.5);
        p.setPen(color);
        // A title wider than its space ends in an ellipsis, as the system's buttons cut theirs.
        const QRectF box = area.marginsRemoved(insets_);
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(font_).elidedText(title, Qt::ElideRight, box.width()));
    }
}

} // namespace plat
