/*
 * Lays out HTML in a text document and paints it clipped to the view. setHtml() writes the scaled
 * font sizes into the document itself, so later measuring and painting need no multiplier; the
 * layout width follows the view's width.
 */
#include "platform/ui/StyledTextView.h"

#include "platform/ui/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

namespace plat {

StyledTextView::StyledTextView(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    doc_.setDocumentMargin(0);
    doc_.setDefaultFont(Fonts::system(14));
}

void StyledTextView::setHtml(const QString& html, qreal sizeMultiplier)
{
    doc_.setHtml(html);
    // Every run of text gets its size scaled, the default size included.
    for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat format = fragment.charFormat();
            QFont font = format.font();
            // A font holds its size in pixels or in points, and pixelSize() is -1 for the latter.
            // 14 pixels at 1.2 become 17, as pixel sizes are whole numbers.
            if (font.pixelSize() > 0)
                font.setPixelSize(qRound(font.pixelSize() * sizeMultiplier));
            else
                font.setPointSizeF(font.pointSizeF() * sizeMultiplier);
            format.setFont(font);
            QTextCursor cursor(&doc_);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    doc_.setTextWidth(width());
    update();
}

qreal StyledTextView::heightForWidth(qreal width) const
{
    // Measured on a copy, so the shown layout keeps its width. The HTML taken from doc_ already
    // has the scaled sizes, and the margin must be 0 here too or the height would differ.
    QTextDocument copy;
    copy.setDocumentMargin(0);
    copy.setDefaultFont(doc_.defaultFont());
    copy.setHtml(doc_.toHtml());
    copy.setTextWidth(width);
    return copy.size().height();
}

void StyledTextView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    doc_.setTextWidth(width());
}

void StyledTextView::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    QPainter painter(this);
    painter.setClipRect(rect());
    doc_.drawContents(&painter, QRectF(rect()));
}

} // namespace plat
