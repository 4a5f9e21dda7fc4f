/*
 * Paints the background of one settings row according to its place in the group: the rect is
 * stretched past the view on inner sides, filled with a gradient or picture, then outlined.
 * Setters only store a value and ask for a repaint; paintEvent works out the whole look from the
 * fields each time.
 */
#include "shell/PageCellBackground.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <optional>
#include <utility>

namespace {

constexpr qreal radius = 10;
using Stops = std::pair<QColor, QColor>;

// One gradient per state for the whole process, from the first view that
// draws in that state.
std::optional<Stops>& gradientFor(bool selected)
{
    static std::optional<Stops> unselected;
    static std::optional<Stops> chosen;
    return selected ? chosen : unselected;
}

} // namespace

PageCellBackground::PageCellBackground(bool selected, bool grouped, const QPixmap& image, const QColor& color,
                                       QWidget* parent)
    : View(parent), _selected(selected), _groupBackground(grouped), _strokeColor(Qt::lightGray),
      _defaultImage(image), _defaultColor(color)
{
    setBackgroundColor(Qt::transparent);
}

int PageCellBackground::positionForIndexPath_count(const plat::IndexPath& path, int lastRow)
{
    // With three rows lastRow is 2, so rows 0, 1 and 2 give Top, Middle and Bottom; a lone row has
    // lastRow 0 and gives Single.
    if (path.row == lastRow)
        return path.row == 0 ? Single : Bottom;
    return path.row == 0 ? Top : Middle;
}

void PageCellBackground::setPosition(int position)
{
    if (position == _position)
        return;
    _position = position;
    update();
}

void PageCellBackground::setStrokeColor(const QColor& color)
{
    _strokeColor = color;
    update();
}

void PageCellBackground::setDefaultColor(const QColor& color)
{
    _defaultColor = color;
    update();
}

void PageCellBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(QPointF(0, 0), frame().size());
    const bool top = _position == Top || _position == Single;
    const bool bottom = _position == Bottom || _position == Single;
    if (_groupBackground) {
        // Pushing an inner edge out by the radius moves its round corners out of sight. A Middle
        // row 44 high spans -10 to 54 here, so only straight sides remain visible.
        if (!top)
            r.adjust(0, -radius, 0, 0);
        if (!bottom)
            r.adjust(0, 0, 0, radius);
    }
    // The half-unit inset centres the 1-wide outline on pixels instead of between them.
    r.adjust(0.5, 0.5, -0.5, -0.5);

    QPainterPath corners;
    corners.addRoundedRect(r, radius, radius);
    if (_groupBackground)
        p.setClipPath(corners);

    if (_selected && !_defaultImage.isNull()) {
        p.drawPixmap(r, _defaultImage, QRectF(_defaultImage.rect()));
    } else {
        std::optional<Stops>& cached = gradientFor(_selected);
        if (!cached) {
            if (_defaultColor.isValid())
                cached = Stops(_defaultColor, _defaultColor);
            else if (_selected)
                cached = Stops(QColor::fromRgbF(0.7, 0.82, 0), QColor::fromRgbF(0.95, 0.9, 0));
            else
                cached = Stops(QColor::fromRgbF(1, 1, 1), QColor::fromRgbF(0.88, 0.88, 0.88));
        }
        const qreal w = r.width();
        // For a rect of 320 by 44 at the origin the axis runs from (80, -80) to (240, 124), so the
        // colours change on a slant.
        QLinearGradient g(QPointF(r.x() + 0.25 * w, r.y() - 0.25 * w),
                          QPointF(r.x() + 0.75 * w, r.y() + r.height() + 0.25 * w));
        g.setColorAt(0, cached->first);
        g.setColorAt(0.35, cached->first);
        g.setColorAt(1, cached->second);
        p.fillRect(r, g);
    }

    p.setPen(QPen(_strokeColor, 1));
    p.setBrush(Qt::NoBrush);
    if (_groupBackground) {
        // The clip follows the same path as the outline and would cut off the outer half of the
        // line.
        p.setClipping(false);
        p.drawPath(corners);
        // The rect's top was moved up by the radius, so adding it back puts the separator at the
        // row's real top: -10 + 0.5 + 10 = 0.5.
        if (!top)
            p.drawLine(QPointF(r.x(), r.y() + radius), QPointF(r.right(), r.y() + radius));
    } else {
        p.drawLine(QPointF(r.x(), r.bottom()), QPointF(r.right(), r.bottom()));
    }
}
