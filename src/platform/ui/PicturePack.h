#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace plat {

// The SVG pictures drawn once, at build time, for the pixel ratios we ship,
// into one small file that the program maps: each picture's rows are kept
// once (a repeated row is stored once) as runs of one colour and spans of
// pixels, so that a picture costs no parsing or drawing when first shown,
// only fills and copies, and opening the pack reads nothing but its sorted
// index. A pack can also hold pictures as plain pixels, shown from the
// mapped file without a copy (the start's pictures kept by Images).
//
//   PicturePack::write(out, svgFolder, {1, 2});          // the build does this
//   PicturePack pack; pack.open(out);
//   QImage bg = pack.image(QStringLiteral("bg"), 2.0); // null when not in it
class PicturePack
{
public:
    PicturePack() = default;
    PicturePack(const PicturePack&) = delete;
    PicturePack& operator=(const PicturePack&) = delete;
    ~PicturePack();

    // False (and an empty pack) when the file is missing or not a whole pack.
    bool open(const QString& path);
    bool contains(const QString& baseName) const;
    // The picture as drawn for that ratio; null when not in the pack or
    // when its stored rows do not make a whole picture.
    QImage image(const QString& baseName, qreal ratio) const;

    // Tells the pictures of one build's pack from another's; a pack written
    // by writePixels() carries the stamp it was given.
    quint32 stamp() const { return stamp_; }

    struct Picture
    {
        QString name;
        int ratio;
        QImage image; // ARGB32 premultiplied or RGB32
    };

    // Draws an SVG for a device of that pixel ratio at its own size in points.
    static QImage renderSvg(const QString& path, qreal ratio);
    // Draws every SVG of the folder at each ratio into a pack at `path`.
    static bool write(const QString& path, const QString& svgFolder, const QList<int>& ratios);
    // Writes the pictures as plain pixels into a pack at `path`.
    static bool writePixels(const QString& path, const QList<Picture>& pictures, quint32 stamp);

private:
    struct Entry;
    struct Stored;
    static bool writeEntries(const QString& path, QList<Stored> pictures, quint32 stamp);
    // The first entry not before (name, ratio), or the end.
    const Entry* lowerBound(const QString& baseName, quint32 ratio) const;

    const uchar* data_ = nullptr;
    qint64 size_ = 0;
    const Entry* entries_ = nullptr;
    quint32 count_ = 0;
    quint32 stamp_ = 0;
};

} // namespace plat
