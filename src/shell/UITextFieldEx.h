#pragma once

#include "platform/ui/TextField.h"

// A text field whose text area can be padded: the left and top paddings move
// the area, only the right and bottom ones shrink it. The placeholder is the
// light grey of the platform's field (127/255 at alpha 127/255, 16 points).
class UITextFieldEx : public plat::TextField
{
    Q_OBJECT
public:
    explicit UITextFieldEx(QWidget* parent = nullptr, const QRectF& frame = QRectF());

    void setPadding_top_right_bottom_left(bool enable, qreal top, qreal right, qreal bottom, qreal left);
    QRectF textRectForBounds(const QRectF& bounds) const;
    QRectF editingRectForBounds(const QRectF& bounds) const { return textRectForBounds(bounds); }

    bool isEnablePadding() const { return _isEnablePadding; }

private:
    bool _isEnablePadding = false;
    qreal _paddingLeft = 0;
    qreal _paddingRight = 0;
    qreal _paddingTop = 0;
    qreal _paddingBottom = 0;
};
