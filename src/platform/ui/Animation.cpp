/*
 * Animates a view's frame, alpha or scale, or a value of the caller's, through timer objects that
 * are children of the animated object and carry their key as a dynamic property. The view helpers
 * read the current value, wrap the change in a step function and hand it to run(), which
 * interrupts the holder of the same key and then either finishes on the spot or starts a Runner.
 * Natural end and interruption meet in Runner::end(), which gives up the key before it calls the
 * completion.
 */
#include "platform/ui/Animation.h"

#include "platform/ui/View.h"

#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>

namespace plat {

namespace {

// Read by run() when an animation starts; ones already running play on at their own pace.
bool instantMode = false;
const char* const keyProperty = "plat.animationKey";

QEasingCurve easing(Animation::Curve curve)
{
    // The phone's curves are cubic Béziers.
    QEasingCurve e(QEasingCurve::BezierSpline);
    // A segment takes two control points and an end point. The spline starts at (0, 0) by itself,
    // so one segment ending at (1, 1) covers the whole progress.
    switch (curve) {
    case Animation::Curve::EaseInOut:
        e.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        break;
    case Animation::Curve::EaseIn:
        e.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
        break;
    case Animation::Curve::EaseOut:
        e.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        break;
    case Animation::Curve::Linear:
        return QEasingCurve(QEasingCurve::Linear);
    }
    return e;
}

// One running animation; a child of its owner so it dies with it.
class Runner : public QVariantAnimation
{
public:
    Runner(QObject* owner, std::function<void(qreal)> step, Animation::Completion done)
        : QVariantAnimation(owner), step_(std::move(step)), done_(std::move(done))
    {
        setStartValue(0.0);
        setEndValue(1.0);
        connect(this, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            if (step_)
                step_(v.toReal());
        });
        connect(this, &QAbstractAnimation::finished, this, [this] { end(true); });
    }

    void end(bool finished)
    {
        // The runner stays a child of its owner until the event loop deletes it. Without its key,
        // find() and isAnyRunning() pass over it, so the completion can start a new animation of
        // the same key.
        setProperty(keyProperty, QVariant());
        // Moved to a local first: the completion runs at most once, and it may destroy the owner,
        // and this runner with it, while it is still executing.
        auto done = std::move(done_);
        done_ = nullptr;
        deleteLater();
        if (done)
            done(finished);
    }

    void interrupt()
    {
        // The connections go before the stop, so that no finished signal from it can reach
        // end(true); the completion then hears false.
        disconnect(this, nullptr, this, nullptr);
        QVariantAnimation::stop();
        end(false);
    }

private:
    std::function<void(qreal)> step_;
    Animation::Completion done_;
};

Runner* find(QObject* owner, const QByteArray& key)
{
    // Direct children only, so a nested view's animation of the same key is left alone.
    const auto runners = owner->findChildren<Runner*>(QString(), Qt::FindDirectChildrenOnly);
    for (Runner* r : runners)
        if (r->property(keyProperty).toByteArray() == key)
            return r;
    return nullptr;
}

QRectF lerp(const QRectF& a, const QRectF& b, qreal t)
{
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t,
                  a.width() + (b.width() - a.width()) * t, a.height() + (b.height() - a.height()) * t);
}

} // namespace

void Animation::run(QObject* owner, const QByteArray& key, double seconds, Curve curve,
                    std::function<void(qreal)> step, Completion done)
{
    // Without an owner neither the step nor the completion is called.
    if (!owner)
        return;
    // An interrupted animation's completion is called with false in here, before the new one takes
    // its first step.
    stop(owner, key);
    // In this branch the step jumps to 1 and the completion runs before run() returns, so callers
    // must be ready for it at once.
    if (instantMode || seconds <= 0) {
        if (step)
            step(1.0);
        if (done)
            done(true);
        return;
    }
    auto* runner = new Runner(owner, std::move(step), std::move(done));
    runner->setProperty(keyProperty, key);
    // Seconds become milliseconds, rounded to the nearest: 0.35 gives 350.
    runner->setDuration(int(seconds * 1000.0 + 0.5));
    runner->setEasingCurve(easing(curve));
    runner->start();
}

void Animation::frame(View* view, const QRectF& to, double seconds, Curve curve, Completion done)
{
    // Stopping a running animation does not move the view, so the new one goes on from the frame
    // reached so far, without a jump.
    const QRectF from = view->frame();
    QPointer<View> guard(view);
    run(view, "frame", seconds, curve, [guard, from, to](qreal t) {
        // The last step sets the target itself, so no rounding of the interpolation is left in the
        // final frame.
        if (guard)
            guard->setFrame(t >= 1.0 ? to : lerp(from, to, t));
    }, std::move(done));
}

void Animation::origin(View* view, const QPointF& to, double seconds, Curve curve, Completion done)
{
    // Shares the key "frame", so it replaces a running frame animation and keeps the size of this
    // moment: a view caught at width 150 on its way from 100 to 200 stays 150 wide.
    frame(view, QRectF(to, view->frame().size()), seconds, curve, std::move(done));
}

void Animation::alpha(View* view, qreal to, double seconds, Curve curve, Completion done)
{
    const qreal from = view->alpha();
    QPointer<View> guard(view);
    run(view, "alpha", seconds, curve, [guard, from, to](qreal t) {
        if (guard)
            guard->setAlpha(from + (to - from) * t);
    }, std::move(done));
}

void Animation::scale(View* view, qreal to, double seconds, Curve curve, Completion done)
{
    const qreal from = view->scale();
    QPointer<View> guard(view);
    run(view, "scale", seconds, curve, [guard, from, to](qreal t) {
        if (guard)
            guard->setScale(t >= 1.0 ? to : from + (to - from) * t);
    }, std::move(done));
}

bool Animation::isRunning(QObject* owner, const QByteArray& key)
{
    return owner && find(owner, key);
}

bool Animation::isAnyRunning(QObject* owner)
{
    if (!owner)
        return false;
    const auto runners = owner->findChildren<Runner*>(QString(), Qt::FindDirectChildrenOnly);
    for (Runner* r : runners)
        if (!r->property(keyProperty).isNull())
            return true;
    return false;
}

void Animation::stop(QObject* owner, const QByteArray& key)
{
    if (!owner)
        return;
    if (Runner* r = find(owner, key))
        r->interrupt();
}

void Animation::stopAll(QObject* owner)
{
    if (!owner)
        return;
    // The list is taken beforehand, so an animation that a completion starts during the loop is
    // not stopped by it.
    const auto runners = owner->findChildren<Runner*>(QString(), Qt::FindDirectChildrenOnly);
    for (Runner* r : runners)
        if (!r->property(keyProperty).isNull())
            r->interrupt();
}

void Animation::setInstant(bool instant)
{
    instantMode = instant;
}

bool Animation::instant()
{
    return instantMode;
}

} // namespace plat
