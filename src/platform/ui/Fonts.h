#pragma once

#include <QFont>
#include <QString>

namespace plat {

// The system font of the pages: Noto Sans CJK, loaded from its file so that
// offscreen rendering has Chinese glyphs and text measures the same on every
// machine. Sizes are in points (= logical pixels).
class Fonts
{
public:
    static QFont system(qreal points);
    static QFont bold(qreal points);
    // Advance width of one line of text in the font.
    static qreal width(const QString& text, const QFont& font);
    // Height of one line (ascent + descent).
    static qreal lineHeight(const QFont& font);
    // The family in use; empty when no CJK font could be loaded.
    static QString family();
    // Has fontconfig read its configuration and caches; thread-safe. The
    // first text a window draws waits for this unless it was done before.
    static void loadConfiguration();
};

} // namespace plat
