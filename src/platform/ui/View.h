#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

namespace plat {

// The base of every view: a QWidget placed by a float frame in points
// (mirrored to rounded widget geometry), with alpha, a scale about its
// centre, a background colour, corner radius, a tag and an interaction
// switch.
//
//   auto* v = new plat::View(parent);      // or View(parent, QRectF(...))
//   v->setFrame({10, 50, 300, 45});
//   v->setBackgroundColor(QColor(0, 0, 0, 204));
//   v->setTag(-99); parent->viewWithTag(-99);
//   v->setUserInteractionEnabled(false);   // touches fall through to the parent
//
// Children are always clipped to their parent (unlike the phone's default).
class View : public QWidget
{
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    View(QWidget* parent, const QRectF& frame);
    ~View() override;

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    QPointF origin() const { return frame_.topLeft(); }
    void setOrigin(const QPointF& origin);
    void setSize(const QSizeF& size);
    QPointF center() const { return frame_.center(); }
    void setCenter(const QPointF& center);
    // The bounds' origin: subviews are drawn shifted by minus this point (a
    // scroll view's content view scrolls this way, so its subviews keep their
    // frames in content coordinates, also above 0).
    QRectF bounds() const { return QRectF(boundsOrigin_, frame_.size()); }
    QPointF boundsOrigin() const { return boundsOrigin_; }
    void setBoundsOrigin(const QPointF& origin);

    qreal alpha() const { return alpha_; }
    void setAlpha(qreal alpha);
    // Scale about the centre, drawn from the view's picture (no re-layout).
    qreal scale() const { return scale_; }
    void setScale(qreal scale);

    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& color);
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // This view or the first descendant (depth first) with the tag.
    QWidget* viewWithTag(int tag);

    // Off: neither the view nor its subviews take touches; they go to the parent.
    bool isUserInteractionEnabled() const;
    void setUserInteractionEnabled(bool enabled);

    // Adds a view on top of its siblings and shows it.
    void addSubview(QWidget* child);
    void insertSubviewBelow(QWidget* child, QWidget* sibling);
    // Detaches from the parent; the caller (or the view's owner) keeps it.
    static void removeFromSuperview(QWidget* view);

    // A touch that started in this view was taken over (a scroll began).
    virtual void touchesCancelled() {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyGeometry();
    void updateEffect();

    QRectF frame_;
    QPointF boundsOrigin_;
    qreal alpha_ = 1.0;
    qreal scale_ = 1.0;
    QColor background_ = Qt::transparent;
    qreal cornerRadius_ = 0;
    int tag_ = 0;
};

} // namespace plat
