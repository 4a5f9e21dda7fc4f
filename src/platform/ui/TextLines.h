#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace plat {

// The first lines of a text wrapped at a width (anywhere when a word does
// not fit: Chinese has no word breaks), as a label shows them. Only as much
// of the text as those lines can hold is laid out, so a text of any length
// costs no more than the lines asked for: breaking one unbroken run of a
// megabyte into lines would keep Qt busy for minutes.
//
//   const plat::TextLines shown(text, plat::Fonts::system(14), 282, 10);
//   const qreal height = shown.height();
class TextLines
{
public:
    struct Line
    {
        QString text; // without the blanks at its end
        qreal top = 0;
        qreal height = 0;
    };

    TextLines(const QString& text, const QFont& font, qreal width, int maxLines);

    // At least one line (an empty text has one empty line). When the text
    // goes on past the last one, that one ends in "…".
    const QList<Line>& lines() const { return lines_; }
    qreal height() const { return lines_.isEmpty() ? 0 : lines_.last().top + lines_.last().height; }
    bool isCut() const { return cut_; }

    // The most characters that many lines of the width can show in the font:
    // no glyph but a blank of no width is narrower than an eighth of the
    // font's height.
    static qsizetype capacity(const QFont& font, qreal width, int lines);

private:
    QList<Line> lines_;
    bool cut_ = false;
};

} // namespace plat
