#pragma once

#include "platform/ui/View.h"

#include <QPixmap>

namespace plat {

// A horizontal slider: a track with a minimum part (left of the thumb) and a
// maximum part, and a thumb picture a finger drags. Reports each move while
// continuous, and the touch going down and up.
class Slider : public View
{
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr, const QRectF& frame = QRectF());

    void setMinimumValue(float value);
    void setMaximumValue(float value);
    float minimumValue() const { return m_min; }
    float maximumValue() const { return m_max; }
    void setValue(float value);
    float value() const { return m_value; }
    void setContinuous(bool continuous) { m_continuous = continuous; }

    // Empty names draw no track part.
    void setMinimumTrackImage(const QString& name);
    void setMaximumTrackImage(const QString& name);
    void setThumbImage(const QString& name, bool highlighted = false);

    // Where the track lies in bounds; subclasses move it.
    virtual QRectF trackRectForBounds(const QRectF& bounds) const;
    // The thumb's rectangle for a value, along the track.
    QRectF thumbRectForValue(float value) const;

signals:
    void valueChanged();
    void touchDown();
    void touchUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSizeF thumbSize() const;
    void moveTo(qreal x);

    float m_min = 0;
    float m_max = 1;
    float m_value = 0;
    bool m_continuous = true;
    bool m_tracking = false;
    qreal m_grab = 0; // where in the thumb the finger holds it
    QString m_minTrack;
    QString m_maxTrack;
    QString m_thumb;
    QString m_thumbHighlighted;
};

} // namespace plat
