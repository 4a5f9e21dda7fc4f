/*
 * Turns mouse presses, moves and releases into scrolling. An application-wide event filter follows
 * a left press through a small state machine (pending, then dragging, swiping or dropped), and a
 * drag's release hands the last finger speed to settle(), which animates to a resting offset.
 * Drags, wheel steps and animations change the offset through applyOffset(), which shifts the
 * content view and then tells subclasses and listeners. Two sets of insets are kept: the passing
 * ones bound drags and the wheel, the target ones decide where the content comes to rest.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/Animation.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

namespace plat {

namespace {
constexpr qreal dragStart = 8.0;
// Past an end the content follows the finger at half speed.
constexpr qreal resistance = 0.5;
} // namespace

ScrollView::ScrollView(QWidget* parent, const QRectF& frame) : View(parent, frame), content_(new View(this))
{
    // The content view is only as big as the visible frame, whatever the content size; scrolling
    // moves its bounds origin.
    content_->setFrame(QRectF(QPointF(0, 0), frame.size()));
    // Presses land on the child widgets, so the filter sits on the application to see them before
    // the children do.
    qApp->installEventFilter(this);
}

ScrollView::~ScrollView()
{
    qApp->removeEventFilter(this);
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    content_->setFrame(QRectF(QPointF(0, 0), frame().size()));
    contentScrolled();
}

void ScrollView::setContentSize(const QSizeF& size)
{
    contentSize_ = size;
    contentScrolled();
}

QPointF ScrollView::minimumOffset() const
{
    return QPointF(-inset_.left(), -inset_.top());
}

QPointF ScrollView::maximumOffset() const
{
    const QPointF lo = minimumOffset();
    // Content 1200 high in a frame of 410 with no insets ends at 790. Content shorter than the
    // frame would give a negative end, so the minimum is used and the two bounds never cross.
    return QPointF(qMax(lo.x(), contentSize_.width() + inset_.right() - frame().width()),
                   qMax(lo.y(), contentSize_.height() + inset_.bottom() - frame().height()));
}

void ScrollView::keepOffsetInside(bool animated)
{
    const QPointF hi = maximumOffset();
    if (offset_.y() > hi.y() && !dragging_)
        setContentOffset(QPointF(offset_.x(), hi.y()), animated);
}

void ScrollView::setContentOffset(const QPointF& offset, bool animated)
{
    if (!animated) {
        // A running animation would overwrite the new offset at its next step.
        Animation::stop(this, "contentOffset");
        applyOffset(offset);
        return;
    }
    const QPointF from = offset_;
    Animation::run(this, "contentOffset", 0.3, Animation::Curve::EaseInOut,
                   [this, from, offset](qreal t) { applyOffset(from + (offset - from) * t); },
                   [this](bool finished) {
                       if (finished)
                           emit didEndScrollingAnimation();
                   });
}

void ScrollView::setContentInset(const QMarginsF& inset)
{
    Animation::stop(this, "contentInset");
    inset_ = insetTarget_ = inset;
}

void ScrollView::animateContentInset(const QMarginsF& inset, double seconds)
{
    const QMarginsF from = inset_;
    Animation::run(this, "contentInset", seconds, Animation::Curve::EaseInOut, [this, from, inset](qreal t) {
        // With a top inset going from 60 to 0 and the offset at -60, halfway the inset is 30 and
        // the offset -30.
        inset_ = from + (inset - from) * t;
        // At rest, content shown in a shrinking top inset follows it back.
        if (!dragging_ && inset.top() < from.top() && offset_.y() < -inset_.top())
            applyOffset(QPointF(offset_.x(), -inset_.top()));
    });
    // The target is set whole at once, so a finger let go during the animation springs to the
    // final rest.
    insetTarget_ = inset;
    // A spring-back still heading for a rest these insets no longer allow
    // (a refresh that ended while the list sprang back to its header) would
    // leave the content there: it goes to the new rest instead.
    if (settling_ && !dragging_ && !restsAt(settleTarget_)) {
        Animation::stop(this, "contentOffset");
        settle(QPointF());
    }
}

QRectF ScrollView::restRange() const
{
    // Inside the insets being animated to, not the passing ones.
    const QPointF lo(-insetTarget_.left(), -insetTarget_.top());
    const QPointF hi(qMax(lo.x(), contentSize_.width() + insetTarget_.right() - frame().width()),
                     qMax(lo.y(), contentSize_.height() + insetTarget_.bottom() - frame().height()));
    return QRectF(lo, hi);
}

bool ScrollView::restsAt(const QPointF& offset) const
{
    const QRectF rest = restRange();
    return offset.x() >= rest.left() && offset.x() <= rest.right() && offset.y() >= rest.top()
        && offset.y() <= rest.bottom();
}

void ScrollView::applyOffset(const QPointF& offset)
{
    if (offset == offset_)
        return;
    offset_ = offset;
    // The content is moved and laid out before listeners hear of it, so they can rely on the new
    // offset.
    content_->setBoundsOrigin(offset);
    contentScrolled();
    emit didScroll();
}

QPointF ScrollView::rubberBand(const QPointF& wanted) const
{
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    // A pull 40 points past the top shows as 20, or not at all when bounces are off; an axis that
    // cannot scroll is pinned to its minimum.
    auto axis = [this](qreal v, qreal min, qreal max, bool scrollable) {
        if (!scrollable)
            return min;
        if (v < min)
            return bounces_ ? min - (min - v) * resistance : min;
        if (v > max)
            return bounces_ ? max + (v - max) * resistance : max;
        return v;
    };
    const bool horizontal = contentSize_.width() > frame().width();
    return QPointF(axis(wanted.x(), lo.x(), hi.x(), horizontal), axis(wanted.y(), lo.y(), hi.y(), true));
}

void ScrollView::settle(const QPointF& velocity)
{
    const QRectF rest = restRange();
    const QPointF lo = rest.topLeft();
    const QPointF hi = rest.bottomRight();
    // Offsets grow as the finger moves up, hence the minus below: a velocity of -500 adds 150.
    // Only y glides, and the clamp ends a long flick at the edge without overshoot.
    QPointF target = offset_;
    // A flick glides on for a third of a second's worth of its speed.
    if (offset_.y() >= lo.y() && offset_.y() <= hi.y())
        target.setY(offset_.y() - velocity.y() * 0.3);
    target.setX(qBound(lo.x(), target.x(), hi.x()));
    target.setY(qBound(lo.y(), target.y(), hi.y()));
    if (target == offset_)
        return;
    const QPointF from = offset_;
    settling_ = true;
    settleTarget_ = target;
    Animation::run(this, "contentOffset", 0.4, Animation::Curve::EaseOut,
                   [this, from, target](qreal t) { applyOffset(from + (target - from) * t); },
                   [this](bool) { settling_ = false; });
}

bool ScrollView::owns(QObject* watched) const
{
    auto* w = qobject_cast<QWidget*>(watched);
    // The nearest scroll view at or above the widget decides, so with nested ones only the inner
    // one answers. Objects that are no widgets give null and are refused.
    while (w) {
        if (auto* s = qobject_cast<const ScrollView*>(w))
            return s == this;
        w = w->parentWidget();
    }
    return false;
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress) {
        // A press travels up the parents; take it once, from the innermost scroll view.
        if (event == lastPress_ || me->button() != Qt::LeftButton || !owns(watched) || !scrollEnabled_
            || !isVisible())
            return false;
        lastPress_ = event;
        Animation::stop(this, "contentOffset");
        track_ = Track::Pending;
        pressTarget_ = qobject_cast<QWidget*>(watched);
        pressGlobal_ = lastGlobal_ = me->globalPosition();
        pressOffset_ = offset_;
        velocity_ = QPointF();
        moveClock_.start();
        touchBegan(pressTarget_);
        return false;
    }
    // That press has travelled up all its parents; the next one may come in
    // an event at the same address.
    if (type == QEvent::MouseButtonRelease)
        lastPress_ = nullptr;
    if (track_ == Track::None)
        return false;
    const QPointF global = me->globalPosition();
    const QPointF delta = global - pressGlobal_;
    if (type == QEvent::MouseMove) {
        if (track_ == Track::Pending) {
            if (std::abs(delta.x()) < dragStart && std::abs(delta.y()) < dragStart)
                return false;
            // Into content coordinates: a press 100 points down the view at offset 300 is at 400.
            const QPointF at = mapFromGlobal(pressGlobal_) + offset_;
            const bool sideways = std::abs(delta.x()) > std::abs(delta.y()) && contentSize_.width() <= frame().width();
            if (sideways && beginHorizontalSwipe(at)) {
                track_ = Track::Swiping;
            } else if (sideways) {
                // A list that cannot scroll sideways leaves a sideways drag
                // to its parents (the side menu opens with it); it is no tap.
                for (QWidget* w = pressTarget_; w && w != this; w = w->parentWidget())
                    if (auto* v = qobject_cast<View*>(w))
                        v->touchesCancelled();
                track_ = Track::None;
                pressTarget_.clear();
                return false;
            } else {
                track_ = Track::Dragging;
                dragging_ = true;
                emit willBeginDragging();
            }
            // The widget may already have taken the press, so it and the views between it and this
            // one are told to drop it before the rest of the touch is swallowed here.
            for (QWidget* w = pressTarget_; w && w != this; w = w->parentWidget())
                if (auto* v = qobject_cast<View*>(w))
                    v->touchesCancelled();
        }
        if (track_ == Track::Dragging) {
            // At least 1 ms, as two moves can fall in one tick and the time divides. Pending moves
            // leave the clock and lastGlobal_ at the press, so the first speed covers the whole
            // way since then.
            const qint64 ms = qMax<qint64>(1, moveClock_.restart());
            velocity_ = (global - lastGlobal_) * (1000.0 / ms);
            // Counted from the press and not from the last offset, so the resistance is not
            // applied again at each move.
            applyOffset(rubberBand(pressOffset_ - delta));
        }
        lastGlobal_ = global;
        return true;
    }
    // Release.
    const Track was = track_;
    track_ = Track::None;
    pressTarget_.clear();
    // It never became a drag: the widget gets its release, so that a tap works.
    if (was == Track::Pending)
        return false;
    if (was == Track::Swiping) {
        endHorizontalSwipe(delta.x());
        return true;
    }
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    const bool outside = offset_.y() < lo.y() || offset_.y() > hi.y() || offset_.x() < lo.x() || offset_.x() > hi.x();
    // A finger that rested for over 100 ms before lifting gives no glide.
    const QPointF velocity = moveClock_.elapsed() > 100 ? QPointF() : velocity_;
    const bool decelerate = outside || std::abs(velocity.y()) > 50;
    // Cleared before the signal, because animateContentInset() called by a receiver leaves the
    // offset alone while a drag is on.
    dragging_ = false;
    emit didEndDragging(decelerate);
    // The receivers may have changed the insets (a refresh started).
    settle(outside ? QPointF() : velocity);
    return true;
}

void ScrollView::wheelEvent(QWheelEvent* event)
{
    if (!scrollEnabled_) {
        event->ignore();
        return;
    }
    const QPointF lo = minimumOffset();
    const QPointF hi = maximumOffset();
    // Pixel deltas are used when the device gives them; otherwise a notch of 120 eighths of a
    // degree becomes 45 points. Turning up is positive and must lower the offset, hence the minus.
    const QPointF step = -QPointF(event->pixelDelta().isNull() ? event->angleDelta() / 8.0 * 3.0
                                                             : QPointF(event->pixelDelta()));
    QPointF to = offset_ + step;
    to.setX(qBound(lo.x(), to.x(), hi.x()));
    to.setY(qBound(lo.y(), to.y(), hi.y()));
    applyOffset(to);
    event->accept();
}

} // namespace plat
