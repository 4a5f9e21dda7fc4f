/*
 * Does exact arithmetic on times held as value / timescale. Sums and differences first bring both
 * operands to one scale through onCommonScale(), while comparison cross-multiplies and needs no
 * rounding. Products are formed in 128 bits because a 64-bit value times a 32-bit scale can
 * overflow 64. HasBeenRounded marks results that had to be approximated.
 */
#include "platform/audio/MediaTime.h"

#include <cmath>
#include <numeric>

namespace plat {

namespace {

// Both operands on their least common timescale (or the larger one when that
// would overflow), flagged as rounded when a value had to be rounded.
struct Common
{
    qint64 a = 0;
    qint64 b = 0;
    qint32 timescale = 1;
    bool rounded = false;
};

Common onCommonScale(const MediaTime& x, const MediaTime& y)
{
    Common c;
    const qint64 lcm = std::lcm<qint64>(x.timescale, y.timescale);
    // Scales 600 and 44100 meet at 88200, where 1/600 becomes 147 and 1/44100 becomes 2, both
    // exact. Callers check isNumeric() first, so neither scale is 0.
    c.timescale = lcm <= 0x7fffffff ? qint32(lcm) : std::max(x.timescale, y.timescale);
    auto rescale = [&](const MediaTime& t) {
        const __int128 scaled = __int128(t.value) * c.timescale;
        if (scaled % t.timescale != 0)
            c.rounded = true;
        return qint64(scaled / t.timescale);
    };
    c.a = rescale(x);
    c.b = rescale(y);
    return c;
}

} // namespace

MediaTime MediaTime::make(qint64 value, qint32 timescale)
{
    if (timescale <= 0)
        return invalid();
    return MediaTime{value, timescale, Valid, 0};
}

MediaTime MediaTime::makeWithSeconds(double seconds, qint32 preferredTimescale)
{
    if (preferredTimescale <= 0 || std::isnan(seconds))
        return invalid();
    const double scaled = seconds * preferredTimescale;
    // Rounds to the nearest unit, halves away from zero: 1.5 s at scale 3 is 4.5, stored as 5 and
    // flagged.
    MediaTime t = make(qint64(std::llround(scaled)), preferredTimescale);
    if (double(t.value) != scaled)
        t.flags |= HasBeenRounded;
    return t;
}

double MediaTime::seconds() const
{
    return isNumeric() ? double(value) / timescale : std::nan("");
}

qint64 MediaTime::frames(int sampleRate) const
{
    if (!isNumeric() || sampleRate <= 0)
        return 0;
    const __int128 scaled = __int128(value) * sampleRate;
    __int128 q = scaled / timescale;
    // Division truncates toward zero, so negative remainders need one less: -1/600 s at 44,100 Hz
    // is -73.5 and gives -74.
    if (scaled % timescale != 0 && scaled < 0)
        --q;
    return qint64(q);
}

MediaTime MediaTime::operator+(const MediaTime& other) const
{
    if (!isNumeric() || !other.isNumeric())
        return invalid();
    const Common c = onCommonScale(*this, other);
    MediaTime t = make(c.a + c.b, c.timescale);
    if (c.rounded)
        t.flags |= HasBeenRounded;
    return t;
}

MediaTime MediaTime::operator-(const MediaTime& other) const
{
    if (!isNumeric() || !other.isNumeric())
        return invalid();
    const Common c = onCommonScale(*this, other);
    MediaTime t = make(c.a - c.b, c.timescale);
    if (c.rounded)
        t.flags |= HasBeenRounded;
    return t;
}

int MediaTime::compare(const MediaTime& other) const
{
    if (!isNumeric() || !other.isNumeric())
        return int(isNumeric()) - int(other.isNumeric());
    // Positive timescales keep the order: 1/2 against 2/4 compares 4 with 4.
    const __int128 a = __int128(value) * other.timescale;
    const __int128 b = __int128(other.value) * timescale;
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace plat
