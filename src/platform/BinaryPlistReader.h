#pragma once

#include <QByteArray>
#include <QVariant>

namespace plat {

// One pass from the binary property-list form straight to QVariant, giving
// the same values PropertyList gives through libplist, without building
// libplist's tree. Anything it does not read exactly as libplist does (nulls,
// sets, unusual widths, ill-formed UTF-16, deep nesting, NUL in text) and
// anything damaged makes it give up: the caller then reads the bytes with
// libplist, so what is accepted and how it reads never depends on it.
class BinaryPlistReader
{
public:
    // The value, or an invalid QVariant when it gives up.
    static QVariant read(const QByteArray& bytes);
};

} // namespace plat
