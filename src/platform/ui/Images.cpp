#include "platform/ui/Images.h"

#include "platform/Paths.h"
#include "platform/ui/PicturePack.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QThreadPool>
#include <QtGlobal>
#include <memory>
#include <utility>

namespace plat {

namespace {

struct State
{
    QHash<QString, QPixmap> cache;
    QStringList missing;
    QString dir = QStringLiteral(RC_RESOURCE_DIR);
    bool strict = false;
    // The build's rasters of the resource folder's SVGs; opened at first use.
    std::unique_ptr<PicturePack> pack;
    // The pictures the last start showed in its first frame, as plain pixels
    // in the sandbox's caches: a start maps them instead of unpacking them
    // into fresh memory, which costs more than the rest of the first frame's
    // pictures together.
    std::shared_ptr<PicturePack> startPictures;
    // Pictures taken from the pack until the first frame, and whether one
    // of them was unpacked.
    QList<std::pair<PicturePack::Picture, QPixmap>> shownAtStart;
    bool unpackedAtStart = false;
    bool started = false;
};

State& state()
{
    static State s;
    return s;
}

QString baseName(const QString& name)
{
    QString base = name;
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        base.truncate(dot);
    if (base.endsWith(QLatin1String("@2x")))
        base.chop(3);
    return base;
}

QString startPicturesFile()
{
    return Paths::caches() + QStringLiteral("/pictures.start");
}

const PicturePack& pack()
{
    State& s = state();
    if (!s.pack) {
        s.pack = std::make_unique<PicturePack>();
        s.startPictures = std::make_shared<PicturePack>();
        if (s.dir == QStringLiteral(RC_RESOURCE_DIR) && s.pack->open(QStringLiteral(RC_PICTURE_PACK))
            && (!s.startPictures->open(startPicturesFile()) || s.startPictures->stamp() != s.pack->stamp()))
            s.startPictures = std::make_shared<PicturePack>();
    }
    return *s.pack;
}

QString fileFor(const QString& name)
{
    const QString base = state().dir + QLatin1Char('/') + baseName(name);
    for (const char* ext : {".svg", ".png"}) {
        const QString path = base + QLatin1String(ext);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

qreal renderRatio()
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return qMax<qreal>(2.0, dpr);
}

QPixmap placeholder()
{
    QPixmap pix(QSize(20, 20));
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setPen(QPen(Qt::red, 2));
    p.drawRect(1, 1, 18, 18);
    p.drawLine(1, 1, 19, 19);
    p.drawLine(19, 1, 1, 19);
    return pix;
}

QPixmap load(const QString& path, qreal ratio)
{
    if (path.endsWith(QLatin1String(".svg")))
        return QPixmap::fromImage(PicturePack::renderSvg(path, ratio), Qt::NoOpaqueDetection);
    QPixmap pix(path);
    // PNGs named "@2x" in the folder are drawn for 2x.
    if (!pix.isNull() && path.contains(QLatin1String("@2x")))
        pix.setDevicePixelRatio(2.0);
    return pix;
}

// The build's raster of the picture for that ratio; null when there is none.
QPixmap packed(const QString& name, qreal ratio)
{
    State& s = state();
    const QString base = baseName(name);
    QImage image = pack().contains(base) ? s.startPictures->image(base, ratio) : QImage();
    const bool unpacked = image.isNull();
    if (unpacked)
        image = pack().image(base, ratio);
    if (image.isNull())
        return QPixmap();
    QPixmap pix = QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection);
    if (!s.started) {
        s.shownAtStart.append({{base, int(ratio), QImage()}, pix});
        s.unpackedAtStart = s.unpackedAtStart || unpacked;
    }
    return pix;
}

} // namespace

QPixmap Images::named(const QString& name)
{
    if (name.isEmpty())
        return QPixmap();
    State& s = state();
    const auto it = s.cache.constFind(name);
    if (it != s.cache.constEnd())
        return *it;
    QPixmap pix = packed(name, renderRatio());
    if (pix.isNull()) {
        const QString path = fileFor(name);
        pix = path.isEmpty() ? QPixmap() : load(path, renderRatio());
    }
    if (pix.isNull()) {
        if (!s.missing.contains(name))
            s.missing.append(name);
        if (s.strict)
            qFatal("missing picture: %s", qPrintable(name));
        qCritical("missing picture: %s", qPrintable(name));
        pix = placeholder();
    }
    s.cache.insert(name, pix);
    return pix;
}

QPixmap Images::named(const QString& name, qreal ratio)
{
    if (name.isEmpty() || ratio == renderRatio())
        return named(name);
    State& s = state();
    const QString key = name + QStringLiteral("@ratio") + QString::number(ratio);
    const auto it = s.cache.constFind(key);
    if (it != s.cache.constEnd())
        return *it;
    QPixmap pix = packed(name, ratio);
    if (pix.isNull()) {
        const QString path = fileFor(name);
        pix = path.endsWith(QLatin1String(".svg")) ? load(path, ratio) : QPixmap();
    }
    if (pix.isNull())
        pix = named(name); // PNGs as they are; a missing picture is reported there
    s.cache.insert(key, pix);
    return pix;
}

QSizeF Images::sizeOf(const QString& name)
{
    const QPixmap pix = named(name);
    return QSizeF(pix.size()) / pix.devicePixelRatio();
}

bool Images::exists(const QString& name)
{
    return pack().contains(baseName(name)) || !fileFor(name).isEmpty();
}

void Images::check(const QString& name)
{
    if (!name.isEmpty() && !exists(name))
        named(name);
}

void Images::setStrict(bool strict)
{
    state().strict = strict;
}

QStringList Images::missing()
{
    return state().missing;
}

void Images::keepStartPictures()
{
    State& s = state();
    if (s.started)
        return;
    s.started = true;
    QList<PicturePack::Picture> pictures;
    for (auto& [picture, pix] : std::exchange(s.shownAtStart, {})) {
        picture.image = pix.toImage();
        pictures.append(picture);
    }
    if (!s.unpackedAtStart || !s.pack)
        return;
    // Written beside the start, not in it; the next start maps the file. The
    // pictures shown from the old file stay mapped until it is written.
    const QString path = startPicturesFile();
    const quint32 stamp = s.pack->stamp();
    QThreadPool::globalInstance()->start([path, pictures, stamp, mapped = s.startPictures] {
        Q_UNUSED(mapped);
        QDir().mkpath(QFileInfo(path).path());
        PicturePack::writePixels(path, pictures, stamp);
    });
}

void Images::setDirectory(const QString& dir)
{
    state().dir = dir;
    state().cache.clear();
    state().pack.reset();
    state().startPictures.reset();
}

QString Images::directory()
{
    return state().dir;
}

} // namespace plat
