#pragma once

#include "platform/ui/View.h"

#include <QFont>
#include <QPixmap>
#include <QVariantList>
#include <optional>

// A segmented control that draws its own segments: with type 1 each segment
// is a picture of its own (normal and selected) with its title over it; any
// other type gives a drawn bar. A touch-down selects the segment under the
// finger and always sends valueChanged.
//
//   auto* seg = new XRSegmentControl(top, {88, 11, 144, 28},
//       {QStringLiteral("彩铃"), QStringLiteral("振铃"), QStringLiteral("短信铃")}, 1);
//   seg->setNormalImageItems({Images::named("tb_1.png"), ...});
//   connect(seg, &XRSegmentControl::valueChanged, page, ...);
class XRSegmentControl : public plat::View
{
    Q_OBJECT
public:
    enum Style { Plain = 0, Bordered = 1, Bar = 2, Bezeled = 3 };

    // initWithItemsAndStype_stype: items are titles (QString) or pictures (QPixmap).
    XRSegmentControl(QWidget* parent, const QRectF& frame, const QVariantList& items, int stype);

    int numberOfSegments() const { return int(items_.size()); }
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);

    QVariantList items() const { return items_; }
    QList<QPixmap> normalImageItems() const { return normalImageItems_; }
    void setNormalImageItems(const QList<QPixmap>& images);
    QList<QPixmap> highlightImageItems() const { return highlightImageItems_; }
    void setHighlightImageItems(const QList<QPixmap>& images);
    // Bold system font of 12 points when none was set.
    QFont font() const;
    void setFont(const QFont& font);
    // White when none was set.
    QColor selectedItemColor() const;
    void setSelectedItemColor(const QColor& color);
    QColor unselectedItemColor() const;
    void setUnselectedItemColor(const QColor& color);
    int segmentedType() const { return segmentedType_; }
    void setSegmentedType(int type);
    void setSegmentedControlStyle(int style);
    // The bar look's tint; RGB (55, 111, 214) when none was set.
    void setTintColor(const QColor& color);

    void setTitle_forSegmentAtIndex(const QString& title, int index);
    void setImage_forSegmentAtIndex(const QPixmap& image, int index);
    // Only for an index from 1 to the number of segments - 1.
    void insertSegmentWithTitle_atIndex_animated(const QString& title, int index, bool animated);
    void insertSegmentWithImage_atIndex_animated(const QPixmap& image, int index, bool animated);
    void removeSegmentAtIndex_animated(int index, bool animated);
    void setNormalImage_atIndex(const QPixmap& image, int index);
    void setHighlightedImage_atIndex(const QPixmap& image, int index);

    // The segment a touch at x selects.
    int segmentAt(qreal x) const;

signals:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool isInnerIndex(int index) const { return index >= 1 && index <= numberOfSegments() - 1; }
    void drawPictureLook(QPainter& p);
    void drawBarLook(QPainter& p);

    QVariantList items_;
    QList<QPixmap> normalImageItems_;
    QList<QPixmap> highlightImageItems_;
    std::optional<QFont> font_;
    std::optional<QColor> selectedItemColor_;
    std::optional<QColor> unselectedItemColor_;
    std::optional<QColor> tintColor_;
    int segmentedType_ = 0;
    int style_ = Plain;
    bool canCustom = false;
    int selected_ = -1;
};
