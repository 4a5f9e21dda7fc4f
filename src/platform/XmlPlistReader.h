#pragma once

#include <QByteArray>
#include <QVariant>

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
    // The value, or an invalid QVariant when it gives up.
    static QVariant read(const QByteArray& bytes);
};

} // namespace plat
