#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace plat {

// Property lists over libplist. Values map to QVariant: dictionaries to
// QVariantMap, arrays to QVariantList, strings, booleans, integers (qint64),
// reals, data (QByteArray) and dates (QDateTime). Plists have no null, so
// null or invalid values are dropped when writing.
class PropertyList
{
public:
    enum class Format { Xml, Binary };

    // What a file may make the reading do: both libplist and the conversion
    // recurse per level, and binary objects may be shared, so a small file
    // can stand for a huge tree. Deeper or larger files read as no plist.
    static constexpr int kMaxDepth = 512;
    static constexpr qint64 kMaxNodes = 4'000'000;

    // Parses XML or binary; an invalid QVariant when the bytes are no plist.
    static QVariant fromData(const QByteArray& bytes);
    // The same through libplist alone, without the fast path for the usual
    // XML form: what fromData must always equal.
    static QVariant fromDataWithLibplist(const QByteArray& bytes);
    static QByteArray toData(const QVariant& value, Format format = Format::Xml);
    // The same through libplist alone: what toData must always equal.
    static QByteArray toDataWithLibplist(const QVariant& value, Format format);

    // Reads a file in either form; invalid when missing or unreadable.
    static QVariant readFile(const QString& path);
    // Writes atomically (temporary file, then rename).
    static bool writeFile(const QString& path, const QVariant& value, Format format = Format::Xml);
};

} // namespace plat
