#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

#include <QPixmap>

// The drawn background of grouped settings rows: a three-stop gradient (or a
// picture when selected), with rounded corners only at the outer ends of a
// group and separator lines between its rows.
//
//   auto* bg = new PageCellBackground(true, true, QPixmap(), QColor(220, 220, 220));
//   bg->setPosition(PageCellBackground::positionForIndexPath_count(path, rows - 1));
//   cell->setSelectedBackgroundView(bg);
class PageCellBackground : public plat::View
{
    Q_OBJECT
public:
    enum Position { Top = 1, Bottom = 2, Middle = 3, Single = 4 };

    // initSelected_grouped_image_color; an invalid colour: the built-in gradients.
    PageCellBackground(bool selected, bool grouped, const QPixmap& image, const QColor& color,
                       QWidget* parent = nullptr);

    // lastRow: the index of the section's last row.
    static int positionForIndexPath_count(const plat::IndexPath& path, int lastRow);

    int position() const { return _position; }
    void setPosition(int position);
    QColor strokeColor() const { return _strokeColor; }
    void setStrokeColor(const QColor& color);
    QColor defaultColor() const { return _defaultColor; }
    void setDefaultColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _position = 0;
    bool _selected = false;
    bool _groupBackground = false;
    QColor _strokeColor;
    QPixmap _defaultImage;
    QColor _defaultColor;
};
