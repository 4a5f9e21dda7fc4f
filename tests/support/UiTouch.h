#pragma once

#include <QPointF>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace test {

// Touches go through the window, so the view under the point gets them, as a
// finger would (a view with touches off, or under an overlay, does not).
// The widget's top-level window must be shown.
inline QPoint windowPoint(QWidget* view, const QPointF& local)
{
    return view->mapTo(view->window(), local.toPoint());
}

inline void tapAt(QWidget* view, const QPointF& local)
{
    QWindow* w = view->window()->windowHandle();
    const QPoint p = windowPoint(view, local);
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
}

inline void tapCenter(QWidget* view)
{
    tapAt(view, QPointF(view->width() / 2.0, view->height() / 2.0));
}

// Presses at from, moves in steps to to, and lets go.
inline void drag(QWidget* view, const QPointF& from, const QPointF& to, int steps = 8)
{
    QWindow* w = view->window()->windowHandle();
    QTest::mousePress(w, Qt::LeftButton, {}, windowPoint(view, from));
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(w, windowPoint(view, from + (to - from) * (double(i) / steps)));
    QTest::mouseRelease(w, Qt::LeftButton, {}, windowPoint(view, to));
}

} // namespace test
