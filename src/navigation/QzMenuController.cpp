/*
 * Holds a root page and slides it sideways to uncover a left or right menu lying behind it. An
 * event filter on the application turns mouse events into taps and pans: a pan moves the root page
 * with the finger, and settle then chooses where it comes to rest. Gestures and direct calls both
 * end in showLeftController, showRightController or showRootController, which bring the flags, the
 * menu views and the page's position into line. _menuFlags tells which menu is showing, while
 * tapEnabled_ and panEnabled_ gate the gestures.
 */
#include "navigation/QzMenuController.h"

#include "navigation/MainViewController.h"
#include "platform/ui/Animation.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtMath>

using plat::Animation;
using plat::View;
using plat::ViewController;

namespace {

// Movement that still counts as a tap, and that starts a drag.
constexpr qreal kSlop = 8;

// Null for a root page of another class; the home-only steps are then skipped.
MainViewController* homeOf(ViewController* root)
{
    return qobject_cast<MainViewController*>(root);
}

} // namespace

QzMenuController::QzMenuController(QObject* parent) : ViewController(parent) {}

QzMenuController::~QzMenuController()
{
    // The filter goes first, so no mouse event starts a gesture while the pages are being taken
    // out.
    watchTouches(false);
    // The menu pages' views are theirs; take them out of the container first.
    for (ViewController* page : {_left.data(), _right.data(), _root.data()})
        if (page && page->isViewLoaded() && isViewLoaded() && page->view()->parentWidget() == view())
            View::removeFromSuperview(page->view());
}

void QzMenuController::initWithRootViewController(ViewController* root)
{
    // The page is only remembered here; viewDidLoad puts its view into the container once there is
    // one.
    _root = root;
}

void QzMenuController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setRootViewController(_root);
    tapEnabled_ = false;
    watchTouches(true);
}

// The contained page hears the container's notices on every system: the
// home page passes them on to the page in its body.
void QzMenuController::viewDidAppear(bool animated)
{
    if (_root)
        _root->viewDidAppear(animated);
}

void QzMenuController::viewDidDisappear(bool animated)
{
    if (_root)
        _root->viewDidDisappear(animated);
}

View* QzMenuController::rootView() const
{
    return _root ? _root->view() : nullptr;
}

void QzMenuController::watchTouches(bool on)
{
    // Repeated calls with the same value do nothing, so the filter is installed once. Without an
    // application object there is nothing to attach to.
    if (on == watching_ || !QCoreApplication::instance())
        return;
    watching_ = on;
    if (on)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

void QzMenuController::setRootViewController(ViewController* root)
{
    // The old page's view is removed only while it is still a child of this container; a view
    // placed elsewhere is left alone.
    if (_root && _root != root && _root->isViewLoaded() && _root->view()->parentWidget() == view())
        View::removeFromSuperview(_root->view());
    _root = root;
    if (_root) {
        View* v = _root->view();
        v->setFrame(QRectF(QPointF(0, 0), view()->frame().size()));
        view()->addSubview(v);
    }
}

void QzMenuController::setLeftViewController(ViewController* left)
{
    _left = left;
    setFlag(CanShowLeft, left != nullptr);
}

void QzMenuController::setRightViewController(ViewController* right)
{
    _right = right;
    setFlag(CanShowRight, right != nullptr);
}

void QzMenuController::setDelegate(QzMenuControllerDelegate* d)
{
    delegate = d;
    setFlag(DelegateAnswers, d != nullptr);
}

void QzMenuController::setFlag(Flag flag, bool on)
{
    _menuFlags = on ? (_menuFlags | flag) : (_menuFlags & ~flag);
}

void QzMenuController::showLeft()
{
    showLeftController(true);
}

void QzMenuController::showRight()
{
    showRightController(true);
}

void QzMenuController::placeMenu(ViewController* page, qreal x)
{
    View* v = page->view();
    const QRectF bounds = view()->bounds();
    v->setFrame(QRectF(x, bounds.y(), menuWidth, bounds.height()));
    if (v->parentWidget() != view())
        v->setParent(view());
    // Changing a widget's parent hides it, so it has to be shown again. Lowering it keeps the menu
    // behind the root page, which uncovers it by moving.
    v->show();
    v->lower();
}

void QzMenuController::takeOut(ViewController* page)
{
    if (page && page->isViewLoaded() && page->view()->parentWidget() == view())
        View::removeFromSuperview(page->view());
}

void QzMenuController::slideRoot(qreal x, bool animated, std::function<void()> done)
{
    View* v = rootView();
    // With no root page nothing moves and done is not called.
    if (!v)
        return;
    const QPointF to(x, v->frame().y());
    if (!animated) {
        // A slide still running would go on moving the view after the new origin is set.
        Animation::stopAll(v);
        v->setOrigin(to);
        done();
        return;
    }
    Animation::origin(v, to, slideSeconds, Animation::Curve::EaseInOut, [done](bool) { done(); });
}

void QzMenuController::showLeftController(bool animated)
{
    if (!_left)
        return;
    // The other menu is taken out first, so the two are not open together.
    if (hasFlag(ShowingRight)) {
        takeOut(_right);
        setFlag(ShowingRight, false);
    }
    if (hasFlag(DelegateAnswers))
        if (auto* d = delegate.get())
            d->menuController_willShowViewController(this, _left);
    setFlag(ShowingLeft, true);
    showShadow(true);
    placeMenu(_left, view()->bounds().x());
    _left->viewWillAppear(animated);
    // The page stops 60 short of the menu's right edge, which leaves that much of the menu
    // covered. When a pan has opened the menu, this call sets the final position too.
    const qreal x = _left->view()->frame().right() - 60;
    // Taps that close the menu are accepted only once the page has arrived.
    slideRoot(x, animated, [this] { tapEnabled_ = true; });
    if (auto* home = homeOf(_root)) {
        home->showViewMask();
        home->stopDIY();
    }
}

void QzMenuController::showRightController(bool animated)
{
    if (!_right)
        return;
    if (hasFlag(ShowingLeft)) {
        takeOut(_left);
        setFlag(ShowingLeft, false);
    }
    if (hasFlag(DelegateAnswers))
        if (auto* d = delegate.get())
            d->menuController_willShowViewController(this, _right);
    setFlag(ShowingRight, true);
    const QRectF bounds = view()->bounds();
    placeMenu(_right, bounds.x() + bounds.width() - menuWidth);
    if (View* v = rootView()) {
        v->setUserInteractionEnabled(false);
        // The target is negative, as the page moves left. When the page is as wide as the
        // container it comes to -openX. showRootController undoes the interaction lock set above.
        slideRoot(-(v->frame().width() - (view()->frame().width() - openX)), animated, [this] { tapEnabled_ = true; });
    }
}

void QzMenuController::showRootController(bool animated)
{
    tapEnabled_ = false;
    if (View* v = rootView())
        v->setUserInteractionEnabled(true);
    // The menus stay in place until the slide ends, so they remain visible while the page moves
    // back over them.
    slideRoot(0, animated, [this] {
        takeOut(_left);
        takeOut(_right);
        setFlag(ShowingLeft, false);
        setFlag(ShowingRight, false);
        showShadow(false);
    });
    if (auto* home = homeOf(_root))
        home->hideViewMask();
}

void QzMenuController::setRootController_animated(ViewController* root, bool animated)
{
    // A null root only takes the current page out; an open menu and its flag stay as they are.
    if (!root) {
        setRootViewController(nullptr);
        return;
    }
    View* old = rootView();
    // With the left menu open the change happens out of sight: the old page leaves to the right,
    // the new one takes its place there and slides in. In a container 320 wide, the old page goes
    // to x = 320 and the new one comes from 320 to 0.
    if (hasFlag(ShowingLeft) && old) {
        view()->setUserInteractionEnabled(false);
        const QRectF off(view()->frame().width(), old->frame().y(), old->frame().width(), old->frame().height());
        Animation::origin(old, off.topLeft(), 0.1, Animation::Curve::EaseInOut, [this, root, off, animated](bool) {
            view()->setUserInteractionEnabled(true);
            setRootViewController(root);
            // setRootViewController has just put the page at 0, so it is moved out before the
            // slide starts.
            rootView()->setFrame(off);
            showRootController(animated);
        });
        return;
    }
    setRootViewController(root);
    showRootController(animated);
}

void QzMenuController::setMenuEnable(bool enabled)
{
    panEnabled_ = enabled;
    // Disabling stops new pans and taps. Enabling again with a menu open restores the tap that
    // closes it; otherwise taps wait until a menu has been shown.
    if (!enabled)
        tapEnabled_ = false;
    else if (hasFlag(ShowingLeft) || hasFlag(ShowingRight))
        tapEnabled_ = true;
}

void QzMenuController::showShadow(bool show)
{
    if (!_root)
        return;
    shadowShown_ = show;
}

bool QzMenuController::panShouldBegin(const QPointF& velocity, const QPointF& translation)
{
    // The limit applies to the signed horizontal speed, so only movement to the right can exceed
    // it.
    if (velocity.x() >= beginVelocityLimit)
        return false;
    // A purely horizontal movement is settled here, as the ratio below would divide by zero.
    // Otherwise the movement must be more across than down: 12 by 8 gives 1.5 and begins, 8 by 8
    // gives 1 and does not.
    if (translation.y() == 0)
        return translation.x() != 0;
    return qAbs(translation.x()) / qAbs(translation.y()) > 1;
}

bool QzMenuController::tapShouldBegin(const QPointF& point) const
{
    // The point is in the container's coordinates, and so is the page's frame, which has already
    // moved. Only the part of the page still in view answers.
    return _root && (hasFlag(ShowingLeft) || hasFlag(ShowingRight)) && rootView()->frame().contains(point);
}

void QzMenuController::tap()
{
    tapEnabled_ = false;
    showRootController(true);
}

void QzMenuController::pan(PanState state, const QPointF& translation, const QPointF& velocity)
{
    View* v = rootView();
    if (!v)
        return;
    if (state == PanState::Began) {
        showShadow(true);
        // Later moves add the whole translation to this origin, not the step since the last event.
        // _panDirection is 1 for right and 0 for left.
        _panOriginX = hasFlag(ShowingLeft) ? openX : v->frame().x();
        _panVelocity = QPointF(0, 0);
        _panDirection = velocity.x() > 0 ? 1 : 0;
        return;
    }
    if (state == PanState::Changed) {
        // A negative product means the finger has turned back, so the direction flips. The first
        // move compares with the zero velocity set at the start and cannot flip it.
        if (QPointF::dotProduct(velocity, _panVelocity) < 0)
            _panDirection = _panDirection ? 0 : 1;
        _panVelocity = velocity;
        qreal x = translation.x() + _panOriginX;
        // Going past 0 to either side swaps the menus, so the one being uncovered is the one
        // behind the page. On a side without a menu the page is held at 0.
        if (x > 0 && !hasFlag(ShowingLeft)) {
            if (hasFlag(ShowingRight)) {
                takeOut(_right);
                setFlag(ShowingRight, false);
            }
            if (_left) {
                setFlag(ShowingLeft, true);
                placeMenu(_left, view()->bounds().x());
            } else {
                x = 0;
            }
        } else if (x < 0 && !hasFlag(ShowingRight)) {
            if (hasFlag(ShowingLeft)) {
                takeOut(_left);
                setFlag(ShowingLeft, false);
            }
            if (_right) {
                setFlag(ShowingRight, true);
                const QRectF bounds = view()->bounds();
                placeMenu(_right, bounds.x() + bounds.width() - menuWidth);
            } else {
                x = 0;
            }
        } else if (x < openX && hasFlag(ShowingLeft) && _panDirection == 0) {
            // Only the flag is dropped; the menu's view stays behind the page while the finger
            // moves on.
            setFlag(ShowingLeft, false);
        }
        Animation::stopAll(v);
        v->setOrigin(QPointF(x, v->frame().y()));
        return;
    }
    // No input reaches the container until settle's finish turns it on again. The speed goes on
    // without its sign, as _panDirection already holds the direction.
    view()->setUserInteractionEnabled(false);
    settle(qAbs(velocity.x()));
}

void QzMenuController::settle(qreal v)
{
    View* root = rootView();
    enum { Left, Right, Root } outcome = Root;
    // A menu opens only if the last direction leads towards it and its flag is set; anything else
    // returns to the root page.
    if (_panDirection == 1 && hasFlag(ShowingLeft))
        outcome = Left;
    else if (_panDirection == 0 && hasFlag(ShowingRight))
        outcome = Right;

    const qreal o = root->frame().x();
    const qreal w = root->frame().width();
    const qreal cw = view()->frame().width();
    // When the root page is as wide as the container this is simply openX.
    const qreal span = w - (cw - openX);
    // A fast release takes span / v: a span of 260 at 1300 per second gives 0.2 s. A slower one
    // takes the share of slideSeconds that matches the distance left to span, so half of it from
    // halfway and 0 from beyond.
    const bool bounce = v > bounceVelocity;
    // Durations are never negative, wherever the finger let go.
    double duration = bounce ? span / v : qMax(0.0, (span - o) / span) * slideSeconds;
    qreal finalX = outcome == Left ? span : outcome == Right ? -(w - (cw - openX)) : 0;
    // The overshoot lies bounceOffset beyond the resting place: further right for the left menu,
    // further left for the right one, and in the direction of the drag for the root page.
    const qreal bounceX = outcome == Left    ? span + bounceOffset
                          : outcome == Right ? -(w - (cw - openX - bounceOffset))
                                             : (_panDirection == 1 ? bounceOffset : -bounceOffset);
    // The way back takes its own slideSeconds. It is added here so that lastSettle_ covers both
    // legs, and taken off again for the first.
    if (bounce)
        duration += slideSeconds;
    lastSettle_ = duration;
    lastBounce_ = bounce;

    // The show methods run without animation to fix the exact position, the flags and the tap
    // state that the drag left open.
    auto finish = [this, outcome] {
        if (outcome == Left)
            showLeftController(false);
        else if (outcome == Right)
            showRightController(false);
        else
            showRootController(false);
        view()->setUserInteractionEnabled(true);
    };
    const qreal y = root->frame().y();
    if (!bounce) {
        Animation::origin(root, QPointF(finalX, y), duration, Animation::Curve::EaseIn, [finish](bool) { finish(); });
        return;
    }
    // Out past the resting place for all but the last 0.3 s, then back.
    const double first = duration - slideSeconds;
    Animation::origin(root, QPointF(bounceX, y), first, Animation::Curve::EaseIn,
                      [this, root, finalX, y, finish](bool done) {
                          // If the first leg is cut short the way back is skipped, but finish
                          // still runs, as the container would otherwise stay deaf to input.
                          if (!done) {
                              finish();
                              return;
                          }
                          Animation::origin(root, QPointF(finalX, y), slideSeconds, Animation::Curve::EaseOut,
                                            [finish](bool) { finish(); });
                      });
}

bool QzMenuController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isViewLoaded() || !view()->isVisible())
        return false;
    // The filter sees the events of the whole application; only those of the container and the
    // widgets inside it count.
    if (!(widget == view() || view()->isAncestorOf(widget)))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Measured against the container, which stays still, and not against the page, which moves
    // under the finger.
    const QPointF p = view()->mapFromGlobal(mouse->globalPosition());
    const quint64 t = mouse->timestamp();
    // An event a child ignored comes again for its parent: it is seen once.
    if (event == lastEvent_ && type == lastType_ && t == lastTime_)
        return false;
    lastEvent_ = event;
    lastType_ = type;
    lastTime_ = t;

    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        View* root = rootView();
        // A pan can begin only from a press on the root page, so drags inside an open menu are
        // left to the menu.
        pressInRoot_ = root && (widget == root || root->isAncestorOf(widget));
        touch_ = Touch::Pressed;
        touchStart_ = touchLast_ = p;
        timeLast_ = t;
        velocity_ = QPointF();
        pressed_ = widget;
        // An open menu: the visible strip of the root page is the tap's.
        return tapEnabled_ && tapShouldBegin(p);
    }
    if (touch_ == Touch::None)
        return false;

    // Timestamps are in milliseconds, so speeds come out per second: 10 points in 20 ms give 500.
    // The minimum of 1 keeps two events with the same time from dividing by zero.
    const double dt = qMax<quint64>(1, t - timeLast_) / 1000.0;
    if (type == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        velocity_ = (p - touchLast_) / dt;
        touchLast_ = p;
        timeLast_ = t;
        const QPointF translation = p - touchStart_;
        // Below kSlop on both axes the press stays undecided and can still become a tap.
        if (touch_ == Touch::Pressed && panEnabled_ && pressInRoot_
            && qMax(qAbs(translation.x()), qAbs(translation.y())) >= kSlop) {
            if (panShouldBegin(velocity_, translation)) {
                touch_ = Touch::Panning;
                // The view under the finger has already had the press, so it is told that the rest
                // will not come.
                if (auto* under = qobject_cast<View*>(pressed_.data()))
                    under->touchesCancelled();
                pan(PanState::Began, translation, velocity_);
            } else {
                // Refused lasts until the next press, so a vertical scroll cannot turn into a pan
                // halfway.
                touch_ = Touch::Refused;
            }
        }
        // The move that begins the pan is also applied at once, so the page follows without
        // waiting for another event.
        if (touch_ == Touch::Panning) {
            pan(PanState::Changed, translation, velocity_);
            return true;
        }
        return tapEnabled_ && tapShouldBegin(touchStart_);
    }

    // Release.
    const Touch was = touch_;
    touch_ = Touch::None;
    if (was == Touch::Panning) {
        // A release at the last known point keeps the speed of the last move; computing it again
        // would give zero and lose the bounce of a quick flick.
        if (p != touchLast_)
            velocity_ = (p - touchLast_) / dt;
        pan(PanState::Ended, p - touchStart_, velocity_);
        return true;
    }
    // Where the press landed decides, not where the finger was lifted. A release kSlop or more
    // away closes nothing, but it is still swallowed, as the press was.
    if (tapEnabled_ && tapShouldBegin(touchStart_)) {
        if (QLineF(touchStart_, p).length() < kSlop)
            tap();
        return true;
    }
    return false;
}
