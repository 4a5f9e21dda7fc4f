/*
 * Holds the text in a QTextDocument whose text width follows the widget's, so measuring and
 * painting use the same layout.
 */
#include "platform/ui/HtmlTextView.h"

#include "platform/ui/Fonts.h"

#include <QPainter>

namespace plat {

HtmlTextView::HtmlTextView(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    document_.setDefaultFont(Fonts::system(14));
    // Qt's default margin would move the text in from the view's edges and add to contentHeight().
    document_.setDocumentMargin(0);
    document_.setTextWidth(frame.width());
}

void HtmlTextView::setHtml(const QString& html)
{
    document_.setHtml(html);
    update();
}

qreal HtmlTextView::contentHeight() const
{
    return document_.size().height();
}

void HtmlTextView::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    QPainter painter(this);
    painter.setClipRect(rect());
    document_.drawContents(&painter, QRectF(rect()));
}

void HtmlTextView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // A new width wraps the lines differently, so contentHeight() can change with it.
    document_.setTextWidth(width());
}

} // namespace plat
