/*
 * Keeps a view's float frame and mirrors it to whole-pixel widget geometry, shifted by the parent
 * view's bounds origin. Whatever changes the frame, the parent or that origin ends in
 * applyGeometry(). Alpha and scale share one graphics effect, which redraws the widget's picture
 * and exists only while it is needed.
 */
#include "platform/ui/View.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace plat {

namespace {

// Alpha and scale in one effect (a widget holds only one), installed only
// while either differs from 1.
class ViewEffect : public QGraphicsEffect
{
public:
    explicit ViewEffect(QObject* parent) : QGraphicsEffect(parent) {}

    void set(qreal alpha, qreal scale)
    {
        alpha_ = alpha;
        scale_ = scale;
        // The bounding rectangle depends on scale_, so Qt must be told after the new value is
        // stored, or an enlarged picture would be clipped to the old area.
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF& rect) const override
    {
        // A shrunken picture stays inside the source rectangle. Enlarged by 1.5, a 100 x 40 source
        // at (0, 0) needs (-25, -10, 150, 60).
        if (scale_ <= 1.0)
            return rect;
        const QPointF c = rect.center();
        return QRectF(c.x() - rect.width() * scale_ / 2, c.y() - rect.height() * scale_ / 2,
                      rect.width() * scale_, rect.height() * scale_);
    }

protected:
    void draw(QPainter* painter) override
    {
        if (alpha_ <= 0.0 || scale_ <= 0.0)
            return;
        QPoint offset;
        const QPixmap pix = sourcePixmap(Qt::DeviceCoordinates, &offset, NoPad);
        if (pix.isNull())
            return;
        const QRectF source = sourceBoundingRect(Qt::DeviceCoordinates);
        painter->save();
        // The pixmap and its offset are in device coordinates, so the painter's own transform must
        // not be applied a second time.
        painter->setWorldTransform(QTransform());
        painter->setOpacity(painter->opacity() * alpha_);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF c = source.center();
        // Moving the centre to the origin before scaling and back afterwards keeps the centre in
        // place.
        painter->translate(c);
        painter->scale(scale_, scale_);
        painter->translate(-c);
        painter->drawPixmap(offset, pix);
        painter->restore();
    }

private:
    qreal alpha_ = 1.0;
    qreal scale_ = 1.0;
};

int edge(qreal v)
{
    return int(std::lround(v));
}

} // namespace

// A view made inside a parent is visible, as on the phone.
View::View(QWidget* parent) : QWidget(parent)
{
    if (parent)
        show();
}

View::View(QWidget* parent, const QRectF& frame) : View(parent)
{
    setFrame(frame);
}

View::~View() = default;

void View::setFrame(const QRectF& frame)
{
    // The unrounded frame is the one kept, so repeated moves add up no rounding errors. Moving the
    // widget through QWidget's own geometry calls leaves frame_ as it was.
    frame_ = frame;
    applyGeometry();
}

void View::setOrigin(const QPointF& origin)
{
    setFrame(QRectF(origin, frame_.size()));
}

void View::setSize(const QSizeF& size)
{
    setFrame(QRectF(frame_.topLeft(), size));
}

void View::setCenter(const QPointF& center)
{
    QRectF r = frame_;
    r.moveCenter(center);
    setFrame(r);
}

void View::setBoundsOrigin(const QPointF& origin)
{
    if (origin == boundsOrigin_)
        return;
    boundsOrigin_ = origin;
    // Only direct children that are Views are placed again; a plain QWidget child stays where it
    // is. Deeper views move along with their parents.
    const auto children = findChildren<View*>(Qt::FindDirectChildrenOnly);
    for (View* child : children)
        child->applyGeometry();
}

void View::applyGeometry()
{
    QPointF shift;
    if (auto* p = qobject_cast<View*>(parentWidget()))
        shift = p->boundsOrigin_;
    // Both edges are rounded and the width is their difference, so views that touch in points
    // touch in pixels. With x 10.4 and width 20.3 the edges are 10 and 31, the width is 21, and a
    // neighbour starting at 30.7 starts at 31 too. A parent's origin of y 30 puts a frame at y 100
    // on 70.
    const int x = edge(frame_.x() - shift.x());
    const int y = edge(frame_.y() - shift.y());
    setGeometry(x, y, qMax(0, edge(frame_.right() - shift.x()) - x), qMax(0, edge(frame_.bottom() - shift.y()) - y));
}

void View::setAlpha(qreal alpha)
{
    alpha_ = qBound<qreal>(0.0, alpha, 1.0);
    updateEffect();
}

void View::setScale(qreal scale)
{
    scale_ = scale;
    updateEffect();
}

void View::updateEffect()
{
    // At full alpha and natural size the effect is removed, which also deletes it, and the widget
    // paints directly again.
    if (qFuzzyCompare(alpha_, 1.0) && qFuzzyCompare(scale_, 1.0)) {
        if (graphicsEffect())
            setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = dynamic_cast<ViewEffect*>(graphicsEffect());
    if (!effect) {
        effect = new ViewEffect(this);
        // Qt deletes an effect of another kind that was installed before.
        setGraphicsEffect(effect);
    }
    effect->set(alpha_, scale_);
}

void View::setBackgroundColor(const QColor& color)
{
    background_ = color;
    update();
}

void View::setCornerRadius(qreal radius)
{
    cornerRadius_ = radius;
    update();
}

QWidget* View::viewWithTag(int tag)
{
    // Tags start at 0, so a search for 0 ends at the first untagged view. The search goes down
    // through Views only: what lies below a plain QWidget is not found.
    if (tag_ == tag)
        return this;
    const auto children = findChildren<View*>(Qt::FindDirectChildrenOnly);
    for (View* child : children)
        if (QWidget* found = child->viewWithTag(tag))
            return found;
    return nullptr;
}

bool View::isUserInteractionEnabled() const
{
    return !testAttribute(Qt::WA_TransparentForMouseEvents);
}

void View::setUserInteractionEnabled(bool enabled)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void View::addSubview(QWidget* child)
{
    if (child->parentWidget() != this) {
        child->setParent(this);
        // setParent() hides the child and moves it to the new parent's corner. The kept frame
        // places it again, now with this view's bounds origin, and show() below makes it visible.
        if (auto* v = qobject_cast<View*>(child))
            v->applyGeometry();
    }
    child->raise();
    child->show();
}

void View::insertSubviewBelow(QWidget* child, QWidget* sibling)
{
    if (child->parentWidget() != this) {
        child->setParent(this);
        if (auto* v = qobject_cast<View*>(child))
            v->applyGeometry();
    }
    // Stacking works between siblings only. With any other sibling, or none, the child keeps its
    // place in the order, which is on top if it was just added.
    if (sibling && sibling->parentWidget() == this)
        child->stackUnder(sibling);
    child->show();
}

void View::removeFromSuperview(QWidget* view)
{
    if (view && view->parentWidget())
        view->setParent(nullptr);
}

void View::paintEvent(QPaintEvent*)
{
    if (background_.alpha() == 0)
        return;
    QPainter p(this);
    if (cornerRadius_ > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The radius shapes the background only; subviews are not clipped to the round corners.
        path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        p.fillPath(path, background_);
    } else {
        p.fillRect(rect(), background_);
    }
}

} // namespace plat
