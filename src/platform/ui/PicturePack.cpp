#include "platform/ui/PicturePack.h"

#include "platform/Modules.h"

#include <QAnyStringView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace plat {

// The file: a 16-byte head (magic, count, stamp), the index of fixed-size
// entries sorted by name and ratio, then each picture's bytes, either
//  - kRows: 32-bit words, a table of where each row's encoding starts (rows
//    alike share one), then the encodings, each a sequence of runs (a head
//    word with kRun and the count, then the colour) and spans (a head word
//    with the count, then the pixels) that cover the row exactly; or
//  - kDeflated: the words of kRows, their count first, then deflated (zlib),
//    where that saves a quarter of them (gradients and text); or
//  - kPixels: the rows as they are (16-byte aligned, no padding), shown from
//    the mapped file without a copy.
struct PicturePack::Entry
{
    char name[40]; // UTF-8, NUL-padded
    quint32 ratio;
    quint32 width;
    quint32 height;
    quint16 format;
    quint16 encoding;
    quint32 offset; // a multiple of 4 (kRows) or 16 (kPixels)
    quint32 size;   // bytes of the picture

    QUtf8StringView nameView() const { return QUtf8StringView(name, qsizetype(strnlen(name, sizeof(name)))); }
};

// A picture on its way into a file.
struct PicturePack::Stored
{
    QString name;
    Entry entry;
    QByteArray bytes;
};

namespace {

constexpr char kMagic[8] = {'R', 'C', 'P', 'I', 'C', 'T', '3', '\0'};
constexpr qint64 kHead = 16;
constexpr quint16 kRows = 0;
constexpr quint16 kPixels = 1;
constexpr quint16 kDeflated = 2;
constexpr quint32 kRun = 0x80000000u;
constexpr quint32 kShortestRun = 3; // shorter ones cost more as runs than as pixels

// Appends one row of `width` pixels as runs and spans.
void encodeRow(const quint32* pixels, quint32 width, QList<quint32>& words)
{
    const auto runAt = [&](quint32 x) {
        quint32 n = 1;
        while (x + n < width && pixels[x + n] == pixels[x])
            ++n;
        return n;
    };
    quint32 x = 0;
    while (x < width) {
        const quint32 run = runAt(x);
        if (run >= kShortestRun) {
            words << (kRun | run) << pixels[x];
            x += run;
            continue;
        }
        quint32 end = x + run;
        while (end < width) {
            const quint32 next = runAt(end);
            if (next >= kShortestRun)
                break;
            end += next;
        }
        words << end - x;
        for (; x < end; ++x)
            words << pixels[x];
    }
}

// Fills one row from its encoding at words[at]; false when the encoding
// leaves the picture's words or does not cover the row exactly.
bool decodeRow(const quint32* words, quint32 count, quint32 at, quint32* row, quint32 width)
{
    quint32 x = 0;
    while (x < width) {
        if (at >= count)
            return false;
        const quint32 head = words[at++];
        const quint32 n = head & ~kRun;
        if (n == 0 || n > width - x)
            return false;
        if (head & kRun) {
            if (at >= count)
                return false;
            std::fill_n(row + x, n, words[at++]);
        } else {
            if (n > count - at)
                return false;
            std::memcpy(row + x, words + at, size_t(n) * 4);
            at += n;
        }
        x += n;
    }
    return true;
}

// Fills the picture from its row table and encodings; false when they do not
// make a whole picture.
bool decodeRows(const quint32* words, quint32 count, QImage& image)
{
    const auto height = quint32(image.height());
    if (count < height)
        return false;
    for (quint32 y = 0; y < height; ++y) {
        if (!decodeRow(words, count, words[y], reinterpret_cast<quint32*>(image.scanLine(int(y))), quint32(image.width())))
            return false;
    }
    return true;
}

// The words of a kDeflated picture; empty when the bytes do not inflate to
// as many words as they say, or say more than a picture of that size has.
QList<quint32> inflateWords(const uchar* bytes, quint32 size, quint32 width, quint32 height)
{
    quint32 count = 0;
    std::memcpy(&count, bytes, sizeof(count));
    // The row table, then at worst a span head and its pixels for each row;
    // and no more than deflating can shrink (about 1,032 to 1).
    if (count < height || count > height + quint64(height) * (width + 1) || quint64(count) * 4 > quint64(size - 4) * 1032)
        return {};
    QList<quint32> words(count);
    uLongf length = uLongf(count) * 4;
    if (uncompress(reinterpret_cast<Bytef*>(words.data()), &length, bytes + 4, size - 4) != Z_OK
        || length != uLongf(count) * 4)
        return {};
    return words;
}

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
    quint32 stamp = 0;
    std::memcpy(&count, begin + sizeof(kMagic), sizeof(count));
    std::memcpy(&stamp, begin + sizeof(kMagic) + sizeof(count), sizeof(stamp));
    bool ok = std::memcmp(begin, kMagic, sizeof(kMagic)) == 0 && count <= (size - kHead) / sizeof(Entry);
    const auto* entries = reinterpret_cast<const Entry*>(begin + kHead);
    for (quint32 i = 0; ok && i < count; ++i) {
        const Entry& e = entries[i];
        ok = (e.format == QImage::Format_ARGB32_Premultiplied || e.format == QImage::Format_RGB32) && e.width > 0
             && e.height > 0 && e.width < 0x8000 && e.height < 0x8000 && e.offset <= size && e.size <= size - e.offset
             && (e.encoding == kRows       ? e.offset % 4 == 0 && e.size % 4 == 0 && e.size / 4 >= e.height
                 : e.encoding == kDeflated ? e.size > 4
                                           : e.encoding == kPixels && e.offset % 16 == 0
                                                 && e.size == quint64(e.width) * e.height * 4)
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
    stamp_ = stamp;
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
    if (e->encoding == kPixels) {
        // Read-only pixels: drawing never writes them, and a writer gets a copy.
        QImage image(data_ + e->offset, int(e->width), int(e->height), qsizetype(e->width) * 4,
                     QImage::Format(e->format));
        image.setDevicePixelRatio(whole);
        return image;
    }
    QImage image(int(e->width), int(e->height), QImage::Format(e->format));
    if (image.isNull())
        return QImage();
    if (e->encoding == kDeflated) {
        const QList<quint32> words = inflateWords(data_ + e->offset, e->size, e->width, e->height);
        if (!decodeRows(words.constData(), quint32(words.size()), image))
            return QImage();
    } else if (!decodeRows(reinterpret_cast<const quint32*>(data_ + e->offset), e->size / 4, image)) {
        return QImage();
    }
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

bool PicturePack::writeEntries(const QString& path, QList<Stored> pictures, quint32 stamp)
{
    std::sort(pictures.begin(), pictures.end(), [](const Stored& a, const Stored& b) {
        return entryBefore(a.name, a.entry.ratio, b.name, b.entry.ratio);
    });
    qint64 at = kHead + qint64(pictures.size()) * qint64(sizeof(Entry));
    for (Stored& picture : pictures) {
        at = (at + 15) / 16 * 16;
        if (at + picture.bytes.size() > std::numeric_limits<quint32>::max())
            return false;
        picture.entry.offset = quint32(at);
        picture.entry.size = quint32(picture.bytes.size());
        at += picture.bytes.size();
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray head(kMagic, sizeof(kMagic));
    const quint32 count = quint32(pictures.size());
    head.append(reinterpret_cast<const char*>(&count), sizeof(count));
    head.append(reinterpret_cast<const char*>(&stamp), sizeof(stamp));
    out.write(head);
    for (const Stored& picture : pictures)
        out.write(reinterpret_cast<const char*>(&picture.entry), sizeof(Entry));
    qint64 written = kHead + qint64(pictures.size()) * qint64(sizeof(Entry));
    for (const Stored& picture : pictures) {
        out.write(QByteArray(int(qint64(picture.entry.offset) - written), '\0'));
        out.write(picture.bytes);
        written = qint64(picture.entry.offset) + picture.bytes.size();
    }
    return out.commit();
}

bool PicturePack::write(const QString& path, const QString& svgFolder, const QList<int>& ratios)
{
    QList<Stored> pictures;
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
            entry.format = quint16(image.format());
            entry.encoding = kRows;
            // The row table first; each row's encoding once.
            QList<quint32> words(image.height());
            QHash<QByteArray, quint32> rows;
            for (int y = 0; y < image.height(); ++y) {
                const QByteArray row(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
                const auto seen = rows.constFind(row);
                if (seen != rows.constEnd()) {
                    words[y] = *seen;
                    continue;
                }
                words[y] = quint32(words.size());
                rows.insert(row, words[y]);
                encodeRow(reinterpret_cast<const quint32*>(image.constScanLine(y)), entry.width, words);
            }
            QByteArray bytes(reinterpret_cast<const char*>(words.constData()), words.size() * 4);
            uLongf length = compressBound(uLong(bytes.size()));
            QByteArray deflated(qsizetype(4 + length), Qt::Uninitialized);
            const auto count = quint32(words.size());
            std::memcpy(deflated.data(), &count, sizeof(count));
            if (compress2(reinterpret_cast<Bytef*>(deflated.data() + 4), &length,
                          reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()), Z_BEST_COMPRESSION)
                    == Z_OK
                && 4 + qsizetype(length) <= bytes.size() * 3 / 4) {
                deflated.truncate(qsizetype(4 + length));
                entry.encoding = kDeflated;
                bytes = deflated;
            }
            pictures.append({file.completeBaseName(), entry, bytes});
        }
    }
    // The stamp tells the pictures of this pack from those of another build.
    QByteArray all;
    for (const Stored& picture : pictures)
        all += picture.name.toUtf8() + QByteArray::number(picture.entry.ratio) + picture.bytes;
    return writeEntries(path, pictures, quint32(qHash(all)));
}

bool PicturePack::writePixels(const QString& path, const QList<Picture>& pictures, quint32 stamp)
{
    QList<Stored> stored;
    for (const Picture& picture : pictures) {
        const QByteArray name = picture.name.toUtf8();
        const QImage& image = picture.image;
        if (name.size() >= qsizetype(sizeof(Entry::name)) || picture.ratio <= 0 || image.isNull()
            || (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32))
            return false;
        Entry entry{};
        std::memcpy(entry.name, name.constData(), size_t(name.size()));
        entry.ratio = quint32(picture.ratio);
        entry.width = quint32(image.width());
        entry.height = quint32(image.height());
        entry.format = quint16(image.format());
        entry.encoding = kPixels;
        QByteArray bytes;
        bytes.reserve(qsizetype(image.width()) * image.height() * 4);
        for (int y = 0; y < image.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
        stored.append({picture.name, entry, bytes});
    }
    return writeEntries(path, stored, stamp);
}

} // namespace plat
