#pragma once

#include "platform/ui/View.h"

#include <QFont>

namespace plat {

// A text label: one line (cut with "..." when too long) or, with
// numberOfLines 0, as many lines as the text needs and the frame shows,
// wrapped anywhere (Chinese has no word breaks), the last one cut with "..."
// when the text goes on. The text block is centred vertically.
//
//   auto* l = new plat::Label(parent, {10, 0, 300, 20});
//   l->setFont(plat::Fonts::system(13)); l->setTextColor(Qt::white);
//   l->setAlignment(Qt::AlignHCenter); l->setText(QStringLiteral("知道了"));
class Label : public View
{
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr, const QRectF& frame = QRectF());

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return color_; }
    void setTextColor(const QColor& color);
    // Horizontal alignment: AlignLeft, AlignHCenter or AlignRight.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    // 1 (default) or 0 for any number.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    void setShadow(const QColor& color, const QPointF& offset);

    // Width of the text on one line in the label's font.
    qreal textWidth() const;
    qreal lineHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    QColor color_ = Qt::black;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    int lines_ = 1;
    QColor shadowColor_ = Qt::transparent;
    QPointF shadowOffset_;
};

} // namespace plat
