/*
 * Builds the regular and bold fonts of the pages and measures text in them. Both weights go
 * through make(), which asks family() for a name that is looked up once and then kept.
 */
#include "platform/ui/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <fontconfig/fontconfig.h>

namespace plat {

namespace {

QString loadFamily()
{
    // Debian's fonts-noto-cjk. Installed, fontconfig's cache already knows
    // it; registering the file instead would read all ten faces of the
    // 20 MB collection at every start.
    static const QString installed = QStringLiteral("Noto Sans CJK SC");
    if (QFontDatabase::hasFamily(installed))
        return installed;
    // Where fontconfig does not list it, the file is registered.
    static const QStringList files = {
        QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"),
        QStringLiteral("/usr/share/fonts/opentype/noto-cjk/NotoSansCJK-Regular.ttc"),
        QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc"),
    };
    for (const QString& file : files) {
        // A file that is missing or unreadable gives -1, and the next path is tried.
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // One collection registers several families; the first of them serves if none has "CJK SC"
        // in its name.
        for (const QString& f : families)
            if (f.contains(QLatin1String("CJK SC")))
                return f;
        if (!families.isEmpty())
            return families.first();
    }
    return QString();
}

QFont make(qreal points, bool bold)
{
    QFont font(Fonts::family().isEmpty() ? QStringLiteral("sans-serif") : Fonts::family());
    // Sized in pixels, so the screen's DPI does not change the text. Qt wants at least 1, hence
    // the floor: 14.5 becomes 15, and 0.3 becomes 1.
    font.setPixelSize(qMax(1, qRound(points)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

QString Fonts::family()
{
    // An empty result is kept too, and make() then uses sans-serif. The font database needs the
    // QGuiApplication, so the first call has to come after its construction.
    static const QString family = loadFamily();
    return family;
}

QFont Fonts::system(qreal points)
{
    return make(points, false);
}

QFont Fonts::bold(qreal points)
{
    return make(points, true);
}

void Fonts::loadConfiguration()
{
    FcInit();
}

qreal Fonts::width(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

qreal Fonts::lineHeight(const QFont& font)
{
    const QFontMetricsF fm(font);
    return fm.ascent() + fm.descent();
}

} // namespace plat
