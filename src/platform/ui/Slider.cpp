/*
 * Maps a value in a range to a thumb position and back. thumbRectForValue() gives the place for a
 * value and moveTo() is its inverse; both let the thumb travel the track width less its own width,
 * so they must change together. A left press sets the grab point and starts tracking, and moves
 * then go through moveTo() until the release.
 */
#include "platform/ui/Slider.h"

#include "platform/ui/Images.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace plat {

Slider::Slider(QWidget* parent, const QRectF& frame) : View(parent, frame) {}

void Slider::setMinimumValue(float value)
{
    m_min = value;
    // Clamps the value again. Set the range before the value: with the initial maximum of 1, a
    // value of 50 set first ends as 1.
    setValue(m_value);
}

void Slider::setMaximumValue(float value)
{
    m_max = value;
    setValue(m_value);
}

void Slider::setValue(float value)
{
    // std::clamp needs a low bound not above the high one, which may not hold while only one end
    // of a new range is set. No signal is sent from here.
    m_value = std::clamp(value, m_min, std::max(m_min, m_max));
    update();
}

void Slider::setMinimumTrackImage(const QString& name)
{
    m_minTrack = name;
    update();
}

void Slider::setMaximumTrackImage(const QString& name)
{
    m_maxTrack = name;
    update();
}

void Slider::setThumbImage(const QString& name, bool highlighted)
{
    (highlighted ? m_thumbHighlighted : m_thumb) = name;
    update();
}

QRectF Slider::trackRectForBounds(const QRectF& bounds) const
{
    return bounds;
}

QSizeF Slider::thumbSize() const
{
    const QSizeF size = m_thumb.isEmpty() ? QSizeF() : Images::sizeOf(m_thumb);
    // Without a usable picture the thumb is a square of the view's height, 28 at most.
    return size.isEmpty() ? QSizeF(std::min<qreal>(height(), 28), std::min<qreal>(height(), 28)) : size;
}

QRectF Slider::thumbRectForValue(float value) const
{
    const QRectF track = trackRectForBounds(QRectF(0, 0, width(), height()));
    const QSizeF thumb = thumbSize();
    const float span = m_max - m_min;
    // An empty range puts the thumb at the start. On a track of 200 with a thumb of 20, half way
    // is 0.5 * 180 = 90.
    const qreal f = span > 0 ? qreal(value - m_min) / span : 0.0;
    const qreal x = track.left() + f * std::max<qreal>(0, track.width() - thumb.width());
    return QRectF(x, (height() - thumb.height()) / 2, thumb.width(), thumb.height());
}

void Slider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF track = trackRectForBounds(QRectF(0, 0, width(), height()));
    const QRectF thumb = thumbRectForValue(m_value);
    const qreal split = thumb.center().x();
    if (!m_minTrack.isEmpty())
        p.drawPixmap(QRectF(track.left(), track.top(), split - track.left(), track.height()), Images::named(m_minTrack),
                     QRectF());
    if (!m_maxTrack.isEmpty())
        p.drawPixmap(QRectF(split, track.top(), track.right() - split, track.height()), Images::named(m_maxTrack),
                     QRectF());
    const QString picture = m_tracking && !m_thumbHighlighted.isEmpty() ? m_thumbHighlighted : m_thumb;
    if (!picture.isEmpty()) {
        p.drawPixmap(thumb, Images::named(picture), QRectF());
    } else {
        p.setPen(QColor(0, 0, 0, 60));
        p.setBrush(Qt::white);
        p.drawEllipse(thumb.adjusted(1, 1, -1, -1));
    }
}

void Slider::moveTo(qreal x)
{
    const QRectF track = trackRectForBounds(QRectF(0, 0, width(), height()));
    const qreal usable = std::max<qreal>(1, track.width() - thumbSize().width());
    const qreal f = std::clamp((x - m_grab - track.left()) / usable, 0.0, 1.0);
    const float before = m_value;
    setValue(m_min + float(f) * (m_max - m_min));
    // Compared after clamping, so dragging on past an end is silent.
    if (m_continuous && m_value != before)
        emit valueChanged();
}

void Slider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_tracking = true;
    const QRectF thumb = thumbRectForValue(m_value);
    const qreal x = event->position().x();
    // Held by the thumb it keeps its place under the finger; elsewhere it jumps there.
    m_grab = thumb.contains(event->position()) ? x - thumb.left() : thumb.width() / 2;
    emit touchDown();
    moveTo(x);
}

void Slider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_tracking)
        moveTo(event->position().x());
}

void Slider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_tracking)
        return;
    m_tracking = false;
    moveTo(event->position().x());
    // A slider that is not continuous reports once here, before touchUp, even if the value is
    // unchanged.
    if (!m_continuous)
        emit valueChanged();
    update();
    emit touchUp();
}

} // namespace plat
