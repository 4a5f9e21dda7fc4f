#pragma once

#include "platform/ui/View.h"

#include <QTextDocument>

namespace plat {

// Styled text from a small HTML subset (div, span, b, font sizes and colours,
// line breaks), drawn transparently over its parent; it takes no touches.
// Font sizes are scaled by the text size multiplier, as the phone's HTML
// text renderer does.
//
//   auto* desc = new plat::StyledTextView(view(), {15, 15, 290, 100});
//   desc->setHtml("<div style=\"font-size:14px;color:#000;\">...</div>");
//   desc->setFrame({15, 15, 290, desc->heightForWidth(290)});
class StyledTextView : public View
{
    Q_OBJECT
public:
    explicit StyledTextView(QWidget* parent = nullptr, const QRectF& frame = QRectF());

    void setHtml(const QString& html, qreal sizeMultiplier = 1.2);
    QString toPlainText() const { return doc_.toPlainText(); }
    // The height the text needs at that width.
    qreal heightForWidth(qreal width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextDocument doc_;
};

} // namespace plat
