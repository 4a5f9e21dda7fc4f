#include "shell/UITextFieldEx.h"

UITextFieldEx::UITextFieldEx(QWidget* parent, const QRectF& frame) : TextField(parent, frame) {}

void UITextFieldEx::setPadding_top_right_bottom_left(bool enable, qreal top, qreal right, qreal bottom, qreal left)
{
    _isEnablePadding = enable;
    _paddingTop = top;
    _paddingRight = right;
    _paddingBottom = bottom;
    _paddingLeft = left;
    // The text area as insets of the bounds: it reaches width - right + left,
    // which can lie past the right edge (where it is clipped).
    const QRectF bounds(QPointF(0, 0), frame().size());
    const QRectF area = textRectForBounds(bounds);
    setTextInsets(QMarginsF(area.left() - bounds.left(), area.top() - bounds.top(), bounds.right() - area.right(),
                            bounds.bottom() - area.bottom()));
}

QRectF UITextFieldEx::textRectForBounds(const QRectF& bounds) const
{
    if (!_isEnablePadding)
        return bounds;
    return QRectF(bounds.x() + _paddingLeft, bounds.y() + _paddingTop, bounds.width() - _paddingRight,
                  bounds.height() - _paddingBottom);
}
