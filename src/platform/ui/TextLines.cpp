/*
 * Breaks a text into at most a given number of lines, all in the constructor. The text is first
 * cut to what those lines could hold, then laid out line by line, and if anything is left over the
 * last line is replaced by an elided one.
 */
#include "platform/ui/TextLines.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace plat {

namespace {

// A line separator counts as a space here, so the break that ends a line goes too.
void chopBlanks(QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
}

} // namespace

qsizetype TextLines::capacity(const QFont& font, qreal width, int lines)
{
    // For a font 16 high this is 2: a width of 282 then gives 141 + 1 = 142 characters a line, and
    // ten lines give 1420.
    const qreal narrowest = QFontMetricsF(font).height() / 8;
    return qsizetype(qMax(1, lines)) * (qsizetype(qMax<qreal>(0, width) / narrowest) + 1);
}

TextLines::TextLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    maxLines = qMax(1, maxLines);
    const qsizetype room = capacity(font, width, maxLines);
    QString shown = text.left(room);
    cut_ = text.size() > room;
    // Line ends break lines, as in a plain-text view.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // QTextLayout breaks at a line separator, not at a newline. CR LF was joined first, or each
    // pair would break twice.
    for (QChar& c : shown)
        if (c == u'\n' || c == u'\r')
            c = QChar::LineSeparator;

    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal top = 0;
    int lastStart = 0;
    int end = 0;
    while (lines_.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        Line l{shown.mid(line.textStart(), line.textLength()), top, line.height()};
        chopBlanks(l.text);
        lastStart = line.textStart();
        end = line.textStart() + line.textLength();
        top += l.height;
        lines_.append(std::move(l));
    }
    layout.endLayout();
    cut_ = cut_ || end < shown.size();
    if (!cut_)
        return;
    // The last line takes what follows it in its paragraph, cut with "…".
    QString rest = shown.mid(lastStart);
    const qsizetype paragraphEnd = rest.indexOf(QChar::LineSeparator);
    if (paragraphEnd >= 0)
        rest.truncate(paragraphEnd);
    chopBlanks(rest);
    const QFontMetricsF metrics(font);
    QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
    // A paragraph that fits comes back unchanged although more text follows it, so the mark is
    // added and the result fitted again.
    if (elided == rest)
        elided = metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
    lines_.last().text = elided;
}

} // namespace plat
