#include "PicturePack.h"

#include "Modules.h"

#include <QAnyStringView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// The file: a 16-byte head (magic, count), the index of fixed-size entries
// sorted by name and ratio, then each picture's rows (16-byte aligned, 4
// bytes a pixel, no padding).
struct PicturePack::Entry
{
    char name[40]; // UTF-8, NUL-padded
    quint32 ratio;
    quint32 width;
    quint32 height;
    quint32 format;
    quint64 offset;

    QUtf8StringView nameView() const { return QUtf8StringView(name, qsizetype(strnlen(name, sizeof(name)))); }
};

namespace {

constexpr char kMagic[8] = {'R', 'C', 'P', 'I', 'C', 'T', '2', '\0'};
constexpr qint64 kHead = 16;

bool entryBefore(QAnyStringView name, quint32 ratio, QAnyStringView otherName, quint32 otherRatio)
{
    const int c = QAnyStringView::compare(name, otherName);
    return c < 0 || (c == 0 && ratio < otherRatio);
}

} // namespace

PicturePack::~PicturePack()
{
    if (data_)
        munmap(const_cast<uchar*>(data_), size_t(size_));
}

bool PicturePack::open(const QString& path)
{
    static_assert(sizeof(Entry) == 64, "the index entries are 64 bytes in the file");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size >= kHead)
        map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    const auto* begin = static_cast<const uchar*>(map);
    const quint64 size = quint64(st.st_size);
    quint32 count = 0;
    std::memcpy(&count, begin + sizeof(kMagic), sizeof(count));
    bool ok = std::memcmp(begin, kMagic, sizeof(kMagic)) == 0 && count <= (size - kHead) / sizeof(Entry);
    const auto* entries = reinterpret_cast<const Entry*>(begin + kHead);
    for (quint32 i = 0; ok && i < count; ++i) {
        const Entry& e = entries[i];
        ok = (e.format == QImage::Format_ARGB32_Premultiplied || e.format == QImage::Format_RGB32) && e.width > 0
             && e.height > 0 && e.width < 0x8000 && e.height < 0x8000 && e.offset % 16 == 0 && e.offset <= size
             && size - e.offset >= quint64(e.width) * e.height * 4
             && (i == 0 || entryBefore(entries[i - 1].nameView(), entries[i - 1].ratio, e.nameView(), e.ratio));
    }
    if (!ok) {
        munmap(map, size_t(size));
        return false;
    }
    if (data_)
        munmap(const_cast<uchar*>(data_), size_t(size_));
    data_ = begin;
    size_ = qint64(size);
    entries_ = entries;
    count_ = count;
    return true;
}

const PicturePack::Entry* PicturePack::lowerBound(const QString& baseName, quint32 ratio) const
{
    return std::lower_bound(entries_, entries_ + count_, 0, [&](const Entry& e, int) {
        return entryBefore(e.nameView(), e.ratio, baseName, ratio);
    });
}

bool PicturePack::contains(const QString& baseName) const
{
    const Entry* e = lowerBound(baseName, 0);
    return e != entries_ + count_ && QAnyStringView::compare(e->nameView(), baseName) == 0;
}

QImage PicturePack::image(const QString& baseName, qreal ratio) const
{
    const quint32 whole = quint32(ratio);
    if (whole != ratio)
        return QImage();
    const Entry* e = lowerBound(baseName, whole);
    if (e == entries_ + count_ || e->ratio != whole || QAnyStringView::compare(e->nameView(), baseName) != 0)
        return QImage();
    // Read-only pixels: drawing never writes them, and a writer gets a copy.
    QImage image(data_ + e->offset, int(e->width), int(e->height), qsizetype(e->width) * 4,
                 QImage::Format(e->format));
    image.setDevicePixelRatio(whole);
    return image;
}

QImage PicturePack::renderSvg(const QString& path, qreal ratio)
{
    using Render = void (*)(const QString*, qreal, QImage*);
    static const Render render = [] {
        const auto fn = reinterpret_cast<Render>(Modules::resolve(QStringLiteral(RC_SVG_MODULE_PATH), "rc_svg_render"));
        if (!fn)
            qCritical("the SVG module is missing (%s)", qPrintable(QFileInfo(QStringLiteral(RC_SVG_MODULE_PATH)).fileName()));
        return fn;
    }();
    QImage image;
    if (render)
        render(&path, ratio, &image);
    return image;
}

bool PicturePack::write(const QString& path, const QString& svgFolder, const QList<int>& ratios)
{
    struct Picture
    {
        QString name;
        Entry entry;
        QImage image;
    };
    QList<Picture> pictures;
    const QFileInfoList files = QDir(svgFolder).entryInfoList({QStringLiteral("*.svg")}, QDir::Files);
    for (const QFileInfo& file : files) {
        const QByteArray name = file.completeBaseName().toUtf8();
        if (name.size() >= qsizetype(sizeof(Entry::name)))
            return false;
        for (int ratio : ratios) {
            QImage image = renderSvg(file.filePath(), ratio);
            if (image.isNull())
                return false;
            // Opaque pictures are drawn without blending.
            bool opaque = true;
            for (int y = 0; opaque && y < image.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; opaque && x < image.width(); ++x)
                    opaque = qAlpha(row[x]) == 255;
            }
            if (opaque)
                image.reinterpretAsFormat(QImage::Format_RGB32);
            Entry entry{};
            std::memcpy(entry.name, name.constData(), size_t(name.size()));
            entry.ratio = quint32(ratio);
            entry.width = quint32(image.width());
            entry.height = quint32(image.height());
            entry.format = quint32(image.format());
            pictures.append({file.completeBaseName(), entry, image});
        }
    }
    std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) {
        return entryBefore(a.name, a.entry.ratio, b.name, b.entry.ratio);
    });
    qint64 at = kHead + qint64(pictures.size()) * qint64(sizeof(Entry));
    for (Picture& picture : pictures) {
        at = (at + 15) / 16 * 16;
        picture.entry.offset = quint64(at);
        at += qint64(picture.image.width()) * picture.image.height() * 4;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray head(kMagic, sizeof(kMagic));
    const quint32 count = quint32(pictures.size());
    head.append(reinterpret_cast<const char*>(&count), sizeof(count));
    head.append(QByteArray(int(kHead - head.size()), '\0'));
    out.write(head);
    for (const Picture& picture : pictures)
        out.write(reinterpret_cast<const char*>(&picture.entry), sizeof(Entry));
    qint64 written = kHead + qint64(pictures.size()) * qint64(sizeof(Entry));
    for (const Picture& picture : pictures) {
        out.write(QByteArray(int(qint64(picture.entry.offset) - written), '\0'));
        const qint64 rowBytes = qint64(picture.image.width()) * 4;
        for (int y = 0; y < picture.image.height(); ++y)
            out.write(reinterpret_cast<const char*>(picture.image.constScanLine(y)), rowBytes);
        written = qint64(picture.entry.offset) + rowBytes * picture.image.height();
    }
    return out.commit();
}

} // namespace plat
