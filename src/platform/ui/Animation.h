#pragma once

#include <QByteArray>
#include <QObject>
#include <QRectF>
#include <functional>

namespace plat {

class View;

// Animations of views and values, each with a completion that says whether it
// ran to its end (true) or was interrupted (false: replaced by another
// animation of the same key, or stopped). When its object dies first, the
// completion is dropped uncalled.
//
//   Animation::frame(v, {0, 0, 320, 460}, 0.35, Curve::EaseInOut,
//                    [](bool finished) { ... });
//   Animation::alpha(toast, 0.0, 0.6);
//   Animation::stopAll(toast);             // interrupted; values stay where they are
//   Animation::setInstant(true);           // tests: every animation ends at once
//
// An animation is keyed by its object and a name ("frame", "alpha", "scale",
// or the caller's own with run()); a new one of the same key interrupts the
// old one and starts from the current value.
class Animation
{
public:
    enum class Curve { EaseInOut, EaseIn, EaseOut, Linear };
    using Completion = std::function<void(bool finished)>;

    static void frame(View* view, const QRectF& to, double seconds, Curve curve = Curve::EaseInOut,
                      Completion done = {});
    static void origin(View* view, const QPointF& to, double seconds, Curve curve = Curve::EaseInOut,
                       Completion done = {});
    static void alpha(View* view, qreal to, double seconds, Curve curve = Curve::EaseInOut,
                      Completion done = {});
    static void scale(View* view, qreal to, double seconds, Curve curve = Curve::EaseInOut,
                      Completion done = {});
    // Any value: step gets the eased progress 0..1 on every frame (and 1 at the end).
    static void run(QObject* owner, const QByteArray& key, double seconds, Curve curve,
                    std::function<void(qreal progress)> step, Completion done = {});

    static bool isRunning(QObject* owner, const QByteArray& key);
    static bool isAnyRunning(QObject* owner);
    static void stop(QObject* owner, const QByteArray& key);
    static void stopAll(QObject* owner);

    // The phone's default animation length.
    static constexpr double defaultDuration = 0.2;

    static void setInstant(bool instant);
    static bool instant();
};

} // namespace plat
