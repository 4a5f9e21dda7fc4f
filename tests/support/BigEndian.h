#pragma once

#include <QByteArray>

namespace test {

// `v` in its last `size` bytes, most significant first, as binary property
// lists store numbers: for making files by hand.
inline QByteArray bigEndian(quint64 v, int size)
{
    QByteArray out(size, '\0');
    for (int i = size - 1; i >= 0; --i, v >>= 8)
        out[i] = char(v & 0xff);
    return out;
}

} // namespace test
