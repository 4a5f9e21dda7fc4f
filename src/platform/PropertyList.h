#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>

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
    // What a store makes of one element of its long list: a record, say.
    using Element = std::function<QVariant(QVariant&& element)>;
    // The same, except that each element of the list the file holds (the
    // root array when `listKey` is empty, else the root dictionary's array
    // under `listKey`) comes back as what `element` makes of it. Elements are
    // made as they are read, so a long list is never held whole in both
    // forms; `element` may also be called for elements of a reading that is
    // then dropped, so it must have no other effect.
    static QVariant readFile(const QString& path, const QString& listKey, const Element& element);
    // Writes atomically (temporary file, then rename).
    static bool writeFile(const QString& path, const QVariant& value, Format format = Format::Xml);
    // The same for an array of `count` elements in the XML form, each asked
    // of `element` as it is written, so a long list is never held whole in
    // both forms. `element` may be asked more than once for an index.
    using ListElement = std::function<QVariant(qsizetype index)>;
    static bool writeFile(const QString& path, qsizetype count, const ListElement& element);
};

} // namespace plat
