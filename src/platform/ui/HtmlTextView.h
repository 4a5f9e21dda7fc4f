#pragma once

#include "platform/ui/View.h"

#include <QTextDocument>

namespace plat {

// Styled text made from HTML (Qt's rich-text subset: div and span styles,
// font size, colour, bold), laid out at the view's width and drawn from the
// top. It does not scroll; touches fall through.
//
//   auto* d = new plat::HtmlTextView(parent, {10, 60, 300, 80});
//   d->setHtml(QStringLiteral("<div style=\"font-size:14px;color:#000;\">...</div>"));
class HtmlTextView : public View
{
    Q_OBJECT
public:
    explicit HtmlTextView(QWidget* parent = nullptr, const QRectF& frame = QRectF());

    void setHtml(const QString& html);
    // The text without its markup.
    QString plainText() const { return document_.toPlainText(); }
    // The height the text needs at the view's width.
    qreal contentHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextDocument document_;
};

} // namespace plat
