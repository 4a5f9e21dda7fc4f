/*
 * Draws a row of equal segments and turns a press into a selection. The setters store a value and
 * ask for a repaint; paintEvent() then picks one of two looks by the segment type and draws
 * everything from the stored state. Items are variants holding a title or a picture, while the
 * normal and selected pictures of the picture look sit in separate lists matched by index. A press
 * goes through segmentAt() to the selected index, and the signal follows.
 */
#include "shell/XRSegmentControl.h"

#include "platform/ui/Fonts.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace plat;

XRSegmentControl::XRSegmentControl(QWidget* parent, const QRectF& frame, const QVariantList& items, int stype)
    : View(parent, frame), items_(items), segmentedType_(stype), canCustom(true)
{
}

// Takes any index and sends no signal; only a press emits valueChanged(). An index that matches no
// segment, such as the initial -1, leaves all of them drawn as unselected.
void XRSegmentControl::setSelectedSegmentIndex(int index)
{
    selected_ = index;
    update();
}

void XRSegmentControl::setNormalImageItems(const QList<QPixmap>& images)
{
    normalImageItems_ = images;
    update();
}

void XRSegmentControl::setHighlightImageItems(const QList<QPixmap>& images)
{
    highlightImageItems_ = images;
    update();
}

QFont XRSegmentControl::font() const
{
    return font_ ? *font_ : Fonts::bold(12);
}

void XRSegmentControl::setFont(const QFont& font)
{
    font_ = font;
    update();
}

QColor XRSegmentControl::selectedItemColor() const
{
    return selectedItemColor_ ? *selectedItemColor_ : QColor(Qt::white);
}

void XRSegmentControl::setSelectedItemColor(const QColor& color)
{
    selectedItemColor_ = color;
    update();
}

QColor XRSegmentControl::unselectedItemColor() const
{
    return unselectedItemColor_ ? *unselectedItemColor_ : QColor(Qt::white);
}

void XRSegmentControl::setUnselectedItemColor(const QColor& color)
{
    unselectedItemColor_ = color;
    update();
}

void XRSegmentControl::setSegmentedType(int type)
{
    if (type == segmentedType_)
        return;
    segmentedType_ = type;
    update();
}

void XRSegmentControl::setSegmentedControlStyle(int style)
{
    style_ = style;
    update();
}

void XRSegmentControl::setTintColor(const QColor& color)
{
    tintColor_ = color;
    update();
}

void XRSegmentControl::setTitle_forSegmentAtIndex(const QString& title, int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    // Replaces whatever the item held, so a picture segment becomes a title segment.
    items_[index] = title;
    update();
}

void XRSegmentControl::setImage_forSegmentAtIndex(const QPixmap& image, int index)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    items_[index] = image;
    update();
}

void XRSegmentControl::insertSegmentWithTitle_atIndex_animated(const QString& title, int index, bool)
{
    // With three segments only 1 and 2 pass, so nothing is ever put before the first segment or
    // after the last. Only items_ grows: the selected index and the picture lists stay as they
    // are.
    if (!isInnerIndex(index))
        return;
    items_.insert(index, title);
    update();
}

void XRSegmentControl::insertSegmentWithImage_atIndex_animated(const QPixmap& image, int index, bool)
{
    if (!isInnerIndex(index))
        return;
    items_.insert(index, image);
    update();
}

void XRSegmentControl::removeSegmentAtIndex_animated(int index, bool)
{
    // The last segment can be removed but the first cannot, so the control never becomes empty
    // this way.
    if (!isInnerIndex(index))
        return;
    items_.removeAt(index);
    update();
}

void XRSegmentControl::setNormalImage_atIndex(const QPixmap& image, int index)
{
    // Replaces an existing entry only. The picture of segment 0 can be set only through the whole
    // list.
    if (!isInnerIndex(index) || index >= normalImageItems_.size())
        return;
    normalImageItems_[index] = image;
    update();
}

void XRSegmentControl::setHighlightedImage_atIndex(const QPixmap& image, int index)
{
    if (!isInnerIndex(index) || index >= highlightImageItems_.size())
        return;
    highlightImageItems_[index] = image;
    update();
}

int XRSegmentControl::segmentAt(qreal x) const
{
    const int n = numberOfSegments();
    const qreal w = frame().width();
    // Guards the division below, and qBound(), which needs its upper limit n - 1 to be no less
    // than 0.
    if (n == 0 || w <= 0)
        return -1;
    // For a width of 144 and three segments, x = 100 gives floor(2.08) = 2. x = 144 gives 3 and is
    // held to 2; a negative x is held to 0.
    return qBound(0, int(std::floor(x * n / w)), n - 1);
}

void XRSegmentControl::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const int index = segmentAt(event->position().x());
    if (index < 0)
        return;
    // Stored before the signal, so that a receiver reading selectedSegmentIndex() gets the new
    // value.
    setSelectedSegmentIndex(index);
    emit valueChanged();
}

void XRSegmentControl::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void XRSegmentControl::paintEvent(QPaintEvent*)
{
    // Both looks divide by the number of segments.
    if (numberOfSegments() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (segmentedType_ == 1)
        drawPictureLook(p);
    else
        drawBarLook(p);
}

void XRSegmentControl::drawPictureLook(QPainter& p)
{
    const int n = numberOfSegments();
    const qreal w = frame().width();
    const qreal h = frame().height();
    // Rounded so that pictures start on whole units: a width of 100 with three segments gives 33,
    // so they start at 0, 33 and 66.
    const qreal s = std::round(w / n);
    const QFont f = font();
    const qreal th = Fonts::lineHeight(f);
    p.setFont(f);
    for (int i = 0; i < n; ++i) {
        const QString title = items_[i].typeId() == QMetaType::QString ? items_[i].toString() : QString();
        const qreal tw = Fonts::width(title, f);
        const QRectF titleRect(s * i + (s - tw) / 2, (h - th) / 2, tw, th);
        const bool on = i == selected_;
        const QList<QPixmap>& pictures = on ? highlightImageItems_ : normalImageItems_;
        // The lists may be shorter than the items; such a segment gets its title alone. The
        // picture is drawn from the top left at its own size, not scaled.
        if (i < pictures.size() && !pictures[i].isNull())
            p.drawPixmap(QPointF(s * i, 0), pictures[i]);
        p.setPen(on ? selectedItemColor() : unselectedItemColor());
        // The rectangle is exactly as large as the measured text, so clipping to it could cut off
        // glyph edges.
        p.drawText(titleRect, Qt::AlignCenter | Qt::TextDontClip, title);
    }
}

// The drawn bar look; the pages use the picture look.
void XRSegmentControl::drawBarLook(QPainter& p)
{
    const int n = numberOfSegments();
    // Inset by half a unit, so that the outline of width 1 drawn at the end lies wholly inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(r, 8, 8);
    p.setClipPath(clip);
    QLinearGradient back(r.topLeft(), r.bottomLeft());
    back.setColorAt(0, Qt::white);
    back.setColorAt(1, QColor(200, 200, 200));
    p.fillRect(r, back);

    const qreal s = r.width() / n;
    const QColor tint = tintColor_ ? *tintColor_ : QColor(55, 111, 214);
    // A quarter brighter, capped at 255: the default tint (55, 111, 214) becomes (69, 139, 255).
    auto brighter = [](int c) { return qMin(255, int(std::lround(c * 1.25))); };
    if (selected_ >= 0 && selected_ < n) {
        const QRectF seg(r.x() + s * selected_, r.y(), s, r.height());
        // The gradient ends at three quarters of the height; below that its end colour continues.
        QLinearGradient sel(seg.topLeft(), QPointF(seg.x(), seg.y() + seg.height() * 0.75));
        sel.setColorAt(0, tint);
        sel.setColorAt(1, QColor(brighter(tint.red()), brighter(tint.green()), brighter(tint.blue())));
        p.fillRect(seg, sel);
    }
    p.setPen(QPen(QColor::fromRgbF(0.47, 0.47, 0.47), 0.5));
    for (int i = 1; i < n; ++i)
        p.drawLine(QPointF(r.x() + s * i, r.top()), QPointF(r.x() + s * i, r.bottom()));

    p.setFont(font());
    for (int i = 0; i < n; ++i) {
        const QRectF seg(r.x() + s * i, r.y(), s, r.height());
        const QColor color = i == selected_ ? selectedItemColor() : unselectedItemColor();
        if (items_[i].typeId() == QMetaType::QPixmap) {
            // The picture as a mask filled with the title colour.
            const QPixmap pic = items_[i].value<QPixmap>();
            // The copy starts transparent, since a new pixmap has undefined contents. SourceIn
            // then keeps the colour only where the picture is opaque, so its own colours do not
            // matter, just its alpha.
            QPixmap tinted(pic.size());
            tinted.setDevicePixelRatio(pic.devicePixelRatio());
            tinted.fill(Qt::transparent);
            QPainter tp(&tinted);
            tp.drawPixmap(0, 0, pic);
            tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tp.fillRect(tinted.rect(), color);
            tp.end();
            // Centred by logical size: 40 pixels at a ratio of 2 take up 20 units.
            const QSizeF size = pic.deviceIndependentSize();
            p.drawPixmap(QPointF(seg.center().x() - size.width() / 2, seg.center().y() - size.height() / 2), tinted);
        } else {
            p.setPen(color);
            p.drawText(seg, Qt::AlignCenter, items_[i].toString());
        }
    }
    // The clip follows the middle of the outline and would cut away its outer half.
    p.setClipping(false);
    if (style_ != Bar) {
        p.setPen(QPen(QColor::fromRgbF(0.47, 0.47, 0.47), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 8, 8);
    }
}
