#include "PicturePack.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// The file: magic, count, then per picture its name, ratio, size, format and
// the offset of its rows (16-byte aligned, 4 bytes a pixel, no padding).
namespace {

constexpr char kMagic[8] = {'R', 'C', 'P', 'I', 'C', 'T', '1', '\0'};

template <typename T>
bool take(const uchar*& p, const uchar* end, T& value)
{
    if (end - p < qint64(sizeof(T)))
        return false;
    std::memcpy(&value, p, sizeof(T));
    p += sizeof(T);
    return true;
}

template <typename T>
void put(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

} // namespace

PicturePack::~PicturePack()
{
    if (data_)
        munmap(const_cast<uchar*>(data_), size_t(size_));
}

QString PicturePack::key(const QString& baseName, int ratio)
{
    return baseName + QLatin1Char('@') + QString::number(ratio);
}

bool PicturePack::open(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size > qint64(sizeof(kMagic)))
        map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    const auto* begin = static_cast<const uchar*>(map);
    const uchar* end = begin + st.st_size;
    const uchar* p = begin + sizeof(kMagic);
    quint32 count = 0;
    bool ok = std::memcmp(begin, kMagic, sizeof(kMagic)) == 0 && take(p, end, count);
    QHash<QString, Entry> entries;
    QSet<QString> names;
    for (quint32 i = 0; ok && i < count; ++i) {
        quint32 nameBytes = 0, ratio = 0, width = 0, height = 0, format = 0;
        quint64 offset = 0;
        ok = take(p, end, nameBytes) && quint64(end - p) >= nameBytes;
        if (!ok)
            break;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(p), nameBytes);
        p += nameBytes;
        ok = take(p, end, ratio) && take(p, end, width) && take(p, end, height) && take(p, end, format)
             && take(p, end, offset);
        ok = ok && (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32)
             && width > 0 && height > 0 && width < 0x8000 && height < 0x8000 && offset % 16 == 0
             && offset <= quint64(st.st_size) && quint64(st.st_size) - offset >= quint64(width) * height * 4;
        if (ok) {
            entries.insert(key(name, int(ratio)), Entry{qint64(offset), int(width), int(height), QImage::Format(format)});
            names.insert(name);
        }
    }
    if (!ok) {
        munmap(map, size_t(st.st_size));
        return false;
    }
    if (data_)
        munmap(const_cast<uchar*>(data_), size_t(size_));
    data_ = begin;
    size_ = st.st_size;
    entries_ = std::move(entries);
    names_ = std::move(names);
    return true;
}

bool PicturePack::contains(const QString& baseName) const
{
    return names_.contains(baseName);
}

QImage PicturePack::image(const QString& baseName, qreal ratio) const
{
    const int whole = int(ratio);
    if (whole != ratio)
        return QImage();
    const auto it = entries_.constFind(key(baseName, whole));
    if (it == entries_.constEnd())
        return QImage();
    // Read-only pixels: drawing never writes them, and a writer gets a copy.
    QImage image(data_ + it->offset, it->width, it->height, qsizetype(it->width) * 4, it->format);
    image.setDevicePixelRatio(whole);
    return image;
}

QImage PicturePack::renderSvg(const QString& path, qreal ratio)
{
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return QImage();
    QImage image((QSizeF(svg.defaultSize()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    p.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

bool PicturePack::write(const QString& path, const QString& svgFolder, const QList<int>& ratios)
{
    const QFileInfoList files = QDir(svgFolder).entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    QByteArray head(kMagic, sizeof(kMagic));
    QByteArray entries;
    QList<QImage> images;
    for (const QFileInfo& file : files) {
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
            const QByteArray name = file.completeBaseName().toUtf8();
            put(entries, quint32(name.size()));
            entries.append(name);
            put(entries, quint32(ratio));
            put(entries, quint32(image.width()));
            put(entries, quint32(image.height()));
            put(entries, quint32(image.format()));
            put(entries, quint64(0)); // the offset, set below
            images.append(image);
        }
    }
    put(head, quint32(images.size()));
    // Offsets follow the index, each picture 16-byte aligned.
    qint64 at = head.size() + entries.size();
    QList<qint64> offsets;
    for (const QImage& image : images) {
        at = (at + 15) / 16 * 16;
        offsets.append(at);
        at += qint64(image.width()) * image.height() * 4;
    }
    qint64 pos = 0;
    for (qint64 offset : offsets) {
        quint32 nameBytes = 0;
        std::memcpy(&nameBytes, entries.constData() + pos, 4);
        pos += 4 + nameBytes + 16;
        std::memcpy(entries.data() + pos, &offset, 8);
        pos += 8;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(head);
    out.write(entries);
    qint64 written = head.size() + entries.size();
    for (int i = 0; i < images.size(); ++i) {
        out.write(QByteArray(int(offsets[i] - written), '\0'));
        for (int y = 0; y < images[i].height(); ++y)
            out.write(reinterpret_cast<const char*>(images[i].constScanLine(y)), qint64(images[i].width()) * 4);
        written = offsets[i] + qint64(images[i].width()) * images[i].height() * 4;
    }
    return out.commit();
}

} // namespace plat
