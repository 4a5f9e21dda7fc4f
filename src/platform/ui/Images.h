#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace plat {

// Named pictures, as pages name them ("btn_back.png", "bg-568h@2x.png").
// A name maps to resources/<name without extension and "@2x">.svg or .png;
// SVGs are drawn at their own size in points, sharp at 1x and 2x; those of
// the resource folder come ready drawn from the build's picture pack.
//
// A missing picture is an error, not a blank: it is logged, remembered in
// missing(), drawn as a red crossed box, and with setStrict(true) (tests)
// it stops the program.
class Images
{
public:
    // Null pixmap only for an empty name.
    static QPixmap named(const QString& name);
    // Drawn for a device of that pixel ratio (an SVG at exactly its pixels).
    static QPixmap named(const QString& name, qreal ratio);
    // Size in points (the pixmap's device-independent size).
    static QSizeF sizeOf(const QString& name);
    static bool exists(const QString& name);
    // Reports a name without a file at once, as drawing it would; draws nothing.
    static void check(const QString& name);

    // The first frame is painted: the pictures taken from the pack so far
    // are kept for the next start (when one had to be unpacked), which then
    // shows them from a mapped file.
    static void keepStartPictures();

    static void setStrict(bool strict);
    static QStringList missing();
    // Folder holding the pictures; defaults to the source tree's resources/.
    static void setDirectory(const QString& dir);
    static QString directory();
};

} // namespace plat
