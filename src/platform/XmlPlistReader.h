#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>

namespace plat {

// One pass from the XML property-list form that libplist and the standard
// tools write straight to QVariant, giving the same values PropertyList gives
// through libplist. Anything else (comments, CDATA, other entities or
// elements, attributes, numbers or text it does not read exactly as libplist
// does, deep nesting, NUL) makes it give up: the caller then reads the bytes
// with libplist, so what is accepted and how it reads never depends on it.
class XmlPlistReader
{
public:
    // What a store makes of one element of its long list (see PropertyList).
    using Element = std::function<QVariant(QVariant&& element)>;

    // The value, or an invalid QVariant when it gives up.
    static QVariant read(const QByteArray& bytes);
    // The same, with each element of the root array (`listKey` empty) or of
    // the root dictionary's array under `listKey` replaced by what `element`
    // makes of it as soon as it is read.
    static QVariant read(const QByteArray& bytes, const QString& listKey, const Element& element);
};

} // namespace plat
