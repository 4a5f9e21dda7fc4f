/*
 * Converts loosely typed values to fixed types, tolerating odd input. The converters return
 * nullopt for an absent, null or unusable value, and read texts through leadingInteger or
 * leadingReal, which stop where the number ends. The read functions store a result in the field
 * only when the converter gave one; their dictionary forms look up the key and hand the value to
 * the form without a key. No state is kept between calls.
 */
#include "core/RecordValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Bool counts as a number, so toInt64 reads true as 1.
bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString || value.metaType().id() == QMetaType::QByteArray;
}

// Casting a NaN or out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast. -3.9 gives -3.
qint64 clampToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    d = std::trunc(d);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    // -2^63 itself fits, hence the strict comparison here.
    if (d < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// Leading white space, an optional sign, then the leading decimal digits;
// no digits read 0. Saturates instead of overflowing.
qint64 leadingInteger(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    bool saturated = false;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        // Tested before multiplying, so value never overflows: at 922337203685477580 a next digit
        // of 7 still fits, while 8 saturates.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            saturated = true;
            break;
        }
        value = value * 10 + digit;
    }
    // The digits 9223372036854775808 saturate too, and with a minus sign the minimum returned is
    // their exact value.
    if (saturated)
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return negative ? -value : value;
}

// The longest leading part of the text that reads as a real; 0 without one.
double leadingReal(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    qsizetype end = 0;
    const qsizetype n = bytes.size();
    auto digitsAt = [&](qsizetype at) {
        qsizetype j = at;
        while (j < n && bytes.at(j) >= '0' && bytes.at(j) <= '9')
            ++j;
        return j;
    };
    qsizetype i = 0;
    if (i < n && (bytes.at(i) == '-' || bytes.at(i) == '+'))
        ++i;
    qsizetype j = digitsAt(i);
    // One digit on either side of the point is enough: ".5" is read, while "." and "-" give 0.
    bool any = j > i;
    if (j < n && bytes.at(j) == '.') {
        const qsizetype k = digitsAt(j + 1);
        any = any || k > j + 1;
        j = k;
    }
    if (!any)
        return 0;
    end = j;
    if (j < n && (bytes.at(j) == 'e' || bytes.at(j) == 'E')) {
        qsizetype k = j + 1;
        if (k < n && (bytes.at(k) == '-' || bytes.at(k) == '+'))
            ++k;
        const qsizetype m = digitsAt(k);
        // The exponent counts only with digits after it: "1.5e3x" is cut to "1.5e3" and gives
        // 1500, "12e" is cut to "12".
        if (m > k)
            end = m;
    }
    bool ok = false;
    const double d = bytes.left(end).toDouble(&ok);
    return ok ? d : 0;
}

} // namespace

bool RecordValue::has(const QVariantMap& dict, const QString& key)
{
    const auto it = dict.constFind(key);
    return it != dict.constEnd() && it->isValid() && !it->isNull();
}

std::optional<qint64> RecordValue::toInt64(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return clampToInt64(value.toDouble());
    case QMetaType::ULongLong: {
        // Values above the signed maximum would turn negative in a plain cast.
        const qulonglong u = value.toULongLong();
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    default:
        break;
    }
    if (isNumber(value))
        return value.toLongLong();
    // A fraction or exponent in a text is not read here: "12.9" gives 12.
    if (isText(value))
        return leadingInteger(value.toString());
    return std::nullopt;
}

std::optional<qint32> RecordValue::toInt32(const QVariant& value)
{
    const auto v = toInt64(value);
    if (!v)
        return std::nullopt;
    // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
    return qint32(std::clamp<qint64>(*v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

std::optional<double> RecordValue::toReal(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (isNumber(value))
        return value.toDouble();
    if (isText(value))
        return leadingReal(value.toString());
    return std::nullopt;
}

std::optional<bool> RecordValue::toBool(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // A number is compared as a real, so 0.5 is true and not first truncated to 0.
    if (isNumber(value))
        return value.metaType().id() == QMetaType::Bool ? value.toBool() : value.toDouble() != 0;
    if (!isText(value))
        return std::nullopt;
    // "Y", "y", "T", "t" or a non-zero digit after an optional sign and zeros.
    const QString text = value.toString().trimmed();
    // Blank text is a present false, not an absent value.
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0).toLower();
    if (first == u'y' || first == u't')
        return true;
    // "-007" skips the sign and the zeros and is true at the 7; the text "0.5" stops at the point
    // and is false.
    qsizetype i = (first == u'-' || first == u'+') ? 1 : 0;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    return i < text.size() && text.at(i) >= u'1' && text.at(i) <= u'9';
}

std::optional<QString> RecordValue::toText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // QVariant would spell a Bool "true" or "false"; here it takes the numeric form.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(value) || isText(value)) {
        const QString text = value.toString();
        // An empty text is still a present one.
        return text.isNull() ? QStringLiteral("") : text;
    }
    return std::nullopt;
}

std::optional<qint64> RecordValue::toSeconds32(const QVariant& value)
{
    // Going through toReal lets a text such as "1.5e3" count as 1500, where toInt64 would stop at
    // 1.
    const auto real = toReal(value);
    if (!real)
        return std::nullopt;
    const qint64 secs = clampToInt64(*real);
    return std::clamp<qint64>(secs, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
}

bool RecordValue::readInt32(const QVariantMap& dict, const QString& key, qint32& field)
{
    // A missing key gives an invalid QVariant, which the value form takes as absent.
    return readInt32(dict.value(key), field);
}

bool RecordValue::readInt64(const QVariantMap& dict, const QString& key, qint64& field)
{
    return readInt64(dict.value(key), field);
}

bool RecordValue::readReal(const QVariantMap& dict, const QString& key, float& field)
{
    return readReal(dict.value(key), field);
}

bool RecordValue::readBool(const QVariantMap& dict, const QString& key, bool& field)
{
    return readBool(dict.value(key), field);
}

bool RecordValue::readText(const QVariantMap& dict, const QString& key, QString& field)
{
    return readText(dict.value(key), field);
}

bool RecordValue::readInt32(const QVariant& value, qint32& field)
{
    const auto v = toInt32(value);
    // Without a value the field keeps what it held, so a default set beforehand survives.
    if (v)
        field = *v;
    return bool(v);
}

bool RecordValue::readInt64(const QVariant& value, qint64& field)
{
    const auto v = toInt64(value);
    if (v)
        field = *v;
    return bool(v);
}

bool RecordValue::readReal(const QVariant& value, float& field)
{
    const auto v = toReal(value);
    // The double is narrowed to float, so 16777217 is stored as 16777216.
    if (v)
        field = float(*v);
    return bool(v);
}

bool RecordValue::readBool(const QVariant& value, bool& field)
{
    const auto v = toBool(value);
    if (v)
        field = *v;
    return bool(v);
}

bool RecordValue::readText(const QVariant& value, QString& field)
{
    const auto v = toText(value);
    if (v)
        field = *v;
    return bool(v);
}
