#pragma once

#include <QtGlobal>

namespace plat {

// A media time: a rational number of seconds (value / timescale) with flags,
// invalid until set. Arithmetic works on a common timescale; results with an
// invalid operand are invalid.
struct MediaTime
{
    enum Flag : quint32 {
        Valid = 1,
        HasBeenRounded = 2,
        PositiveInfinity = 4,
        NegativeInfinity = 8,
        Indefinite = 16,
    };

    qint64 value = 0;
    qint32 timescale = 0;
    quint32 flags = 0;
    qint64 epoch = 0;

    static MediaTime invalid() { return {}; }
    static MediaTime make(qint64 value, qint32 timescale);
    static MediaTime makeWithSeconds(double seconds, qint32 preferredTimescale);
    static MediaTime zero() { return make(0, 1); }

    bool isValid() const { return (flags & Valid) && timescale > 0; }
    bool isNumeric() const { return isValid() && !(flags & (PositiveInfinity | NegativeInfinity | Indefinite)); }
    double seconds() const;
    // The time as a count of frames at the given rate, rounded down.
    qint64 frames(int sampleRate) const;

    MediaTime operator+(const MediaTime& other) const;
    MediaTime operator-(const MediaTime& other) const;
    // Compares numeric times by value; an invalid time orders before every valid one.
    int compare(const MediaTime& other) const;
    bool operator==(const MediaTime& other) const { return compare(other) == 0; }
    bool operator<(const MediaTime& other) const { return compare(other) < 0; }
};

} // namespace plat
