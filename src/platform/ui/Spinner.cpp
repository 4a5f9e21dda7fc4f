/*
 * Draws a ring of spokes that fades round the circle and turns it by moving the phase one spoke at
 * each timer tick; 12 ticks of 83 ms make a turn of about one second. animating_ holds the wish to
 * turn, while the show and hide events start and stop the timer.
 */
#include "platform/ui/Spinner.h"

#include <QPainter>
#include <QtMath>

namespace plat {

namespace {
constexpr int spokes = 12;
}

Spinner::Spinner(QWidget* parent, const QRectF& frame, Style style) : View(parent, frame), style_(style)
{
    setUserInteractionEnabled(false);
    timer_.setInterval(83);
    connect(&timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % spokes;
        update();
    });
    hide();
}

void Spinner::startAnimating()
{
    animating_ = true;
    show();
    if (isVisible())
        timer_.start();
}

void Spinner::stopAnimating()
{
    animating_ = false;
    timer_.stop();
    hide();
}

void Spinner::showEvent(QShowEvent* event)
{
    View::showEvent(event);
    if (animating_)
        timer_.start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    View::hideEvent(event);
    // animating_ stays set, so showing the parent again resumes the turning.
    timer_.stop();
}

void Spinner::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const QColor base = style_ == Style::White ? QColor(255, 255, 255) : QColor(128, 128, 128);
    QPen pen(base, qMax<qreal>(1.5, side / 10), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        QColor c = base;
        // Spoke phase_ is the faintest at 0.25 and the one before it is full: with phase 3, spoke
        // 2 gives 11 / 11. Adding spokes keeps the remainder from going negative.
        c.setAlphaF(0.25 + 0.75 * ((i - phase_ + spokes) % spokes) / qreal(spokes - 1));
        pen.setColor(c);
        p.setPen(pen);
        p.save();
        p.rotate(i * 360.0 / spokes);
        p.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
        p.restore();
    }
}

} // namespace plat
