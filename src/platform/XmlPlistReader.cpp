/*
 * Parses a plain, strict form of XML property list in one pass and gives an invalid QVariant for
 * whatever it does not take. read() turns away empty input and zero bytes, then Reader moves one
 * cursor over the rest: document() checks the frame, value() chooses by tag, and dict() and
 * array() call value() again one level deeper. content() cuts out the raw text of a scalar, and
 * the helpers above the class convert it. A caller can have the elements of one list pass through
 * its own function as they are read.
 */
#include "platform/XmlPlistReader.h"

#include <QDate>
#include <QDateTime>

#include <charconv>
#include <clocale>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

namespace plat {

namespace {

// Plist dates count seconds from 2001-01-01 UTC.
constexpr qint64 kAppleEpochOffset = 978307200;
// Far below the nesting PropertyList refuses: deeper files take the full path.
constexpr int kMaxDepth = 128;
// Keys cached per place in a record (see Reader::key).
constexpr qsizetype kCachedPositions = 128;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool contains(QByteArrayView bytes, char c)
{
    // An empty view may hold a null pointer, which memchr must not be given.
    return !bytes.isEmpty() && std::memchr(bytes.data(), c, size_t(bytes.size()));
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool validUtf8(QByteArrayView bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        // The range allowed for the second byte, narrowed for four lead bytes: E0 needs at least
        // A0 and F0 at least 90, or the form is overlong; ED allows at most 9F, which shuts out
        // surrogates; F4 allows at most 8F, which ends at U+10FFFF.
        unsigned char low = 0x80, high = 0xbf;
        // C0 and C1 are left out because they could only begin overlong forms.
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            if (c == 0xe0)
                low = 0xa0;
            else if (c == 0xed)
                high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f;
        } else {
            return false;
        }
        // The sequence takes 1 + more bytes. With one byte left, n - i is 1 and even a two-byte
        // form is refused, so the reads below stay inside the view.
        if (n - i <= more)
            return false;
        if (s[i + 1] < low || s[i + 1] > high)
            return false;
        for (int k = 2; k <= more; ++k) {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
        }
        i += 1 + more;
    }
    return true;
}

void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xc0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC.
        out.append(char(0xe0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3f)));
        out.append(char(0x80 | (code & 0x3f)));
    } else {
        out.append(char(0xf0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3f)));
        out.append(char(0x80 | ((code >> 6) & 0x3f)));
        out.append(char(0x80 | (code & 0x3f)));
    }
}

// "#65" or "#x41": printable characters only.
bool characterReference(QByteArrayView name, QByteArray& out)
{
    // unescape() passes only names that start with '#', so there is always a first character to
    // cut off; a bare "#" leaves no digits and fails below.
    const bool hex = name.size() > 1 && name[1] == 'x';
    const QByteArrayView digits = name.sliced(hex ? 2 : 1);
    // Six hexadecimal or seven decimal digits are enough for 10FFFF and 1114111, and they keep
    // code from overflowing.
    if (digits.isEmpty() || digits.size() > (hex ? 6 : 7))
        return false;
    char32_t code = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        code = code * (hex ? 16 : 10) + char32_t(d);
    }
    // Control characters are refused even where XML allows them, so "&#10;" fails here.
    if (code < 0x20 || (code >= 0xd800 && code <= 0xdfff) || code == 0xfffe || code == 0xffff || code > 0x10ffff)
        return false;
    appendUtf8(out, code);
    return true;
}

// Text with the five predefined entities and character references resolved.
bool unescape(QByteArrayView raw, QByteArray& out)
{
    out.reserve(raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype amp = raw.indexOf('&', i);
        if (amp < 0) {
            out.append(raw.sliced(i));
            break;
        }
        out.append(raw.sliced(i, amp - i));
        const qsizetype semi = raw.indexOf(';', amp);
        // The longest name that can pass, such as #1114111, puts the semicolon 9 places after the
        // ampersand, so anything beyond 10 is refused unread.
        if (semi < 0 || semi - amp > 10)
            return false;
        const QByteArrayView name = raw.sliced(amp + 1, semi - amp - 1);
        if (name == "lt")
            out.append('<');
        else if (name == "gt")
            out.append('>');
        else if (name == "amp")
            out.append('&');
        else if (name == "apos")
            out.append('\'');
        else if (name == "quot")
            out.append('"');
        else if (!name.startsWith('#') || !characterReference(name, out))
            return false;
        // Goes on behind the semicolon, so resolved text is not scanned again: "&amp;lt;" gives
        // "&lt;" and not "<".
        i = semi + 1;
    }
    return true;
}

// libplist keeps the bytes of a string as they are; a carriage return is
// left to it, since XML would fold it into a line feed.
bool toText(QByteArrayView raw, QString& out)
{
    if (contains(raw, '\r'))
        return false;
    // Declared at this level because bytes may point into it until the conversion at the end.
    QByteArray decoded;
    QByteArrayView bytes = raw;
    if (contains(raw, '&')) {
        if (!unescape(raw, decoded))
            return false;
        bytes = decoded;
    }
    // QString::fromUtf8 replaces bad bytes instead of failing, so they have to be found before it
    // runs.
    if (!validUtf8(bytes))
        return false;
    out = QString::fromUtf8(bytes);
    return true;
}

// Decimal without leading zeros or sign other than '-'; libplist keeps the
// 64 bits and PropertyList reads them as qint64.
bool toInteger(QByteArrayView t, qint64& out)
{
    const bool negative = t.startsWith('-');
    const QByteArrayView digits = t.sliced(negative ? 1 : 0);
    // "0" and "-0" pass and both give 0, while "007" fails.
    if (digits.isEmpty() || digits.size() > 20 || (digits[0] == '0' && digits.size() > 1))
        return false;
    quint64 v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        const unsigned d = unsigned(c - '0');
        // Written as a division so that the test itself cannot wrap: 18446744073709551615 passes,
        // and 18446744073709551616 is refused at its last digit.
        if (v > (std::numeric_limits<quint64>::max() - d) / 10)
            return false;
        v = v * 10 + d;
    }
    // A negative number may go down to -2^63.
    if (negative && v > (quint64(1) << 63))
        return false;
    // A positive number above 2^63 - 1 keeps its bits and turns negative: 18446744073709551615
    // comes out as -1.
    out = qint64(negative ? 0 - v : v);
    return true;
}

// -?digits(.digits)?([eE][+-]?digits)?, correctly rounded as strtod does in
// a locale with a decimal point.
bool toReal(QByteArrayView t, double& out)
{
    if (t.isEmpty() || t.size() > 64)
        return false;
    qsizetype i = t[0] == '-' ? 1 : 0;
    auto digits = [&] {
        const qsizetype from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i > from;
    };
    // A digit is required before the point but not after it: "5." passes and ".5" does not.
    if (!digits())
        return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        digits();
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    if (i != t.size())
        return false;
    // The scan above has ruled out "inf" and "nan", which from_chars would take. It ignores the
    // locale, and a number out of range, such as 1e999, gives an error and is refused.
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), out);
    return error == std::errc() && end == t.data() + t.size();
}

// "YYYY-MM-DDTHH:MM:SSZ" within the 32-bit seconds libplist hands out.
bool toDate(QByteArrayView t, QDateTime& out)
{
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    if (t.size() != qsizetype(shape.size()))
        return false;
    for (size_t k = 0; k < shape.size(); ++k) {
        const char c = t[qsizetype(k)];
        if (shape[k] == 'd' ? (c < '0' || c > '9') : c != shape[k])
            return false;
    }
    // Needs no checks of its own: the shape test has left only digits at the places it reads.
    auto number = [&](int at, int len) {
        int v = 0;
        for (int k = 0; k < len; ++k)
            v = v * 10 + (t[at + k] - '0');
        return v;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return false;
    // 2001-01-01T00:00:00Z is day 11323 after 1970, so sinceEpoch is 978307200 and sinceApple is
    // 0.
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const qint64 sinceEpoch = days * 86400 + hour * 3600 + minute * 60 + second;
    const qint64 sinceApple = sinceEpoch - kAppleEpochOffset;
    // The 32-bit range runs from December 1932 to January 2069; dates outside it are refused.
    if (sinceApple < std::numeric_limits<qint32>::min() || sinceApple > std::numeric_limits<qint32>::max())
        return false;
    out = QDateTime::fromMSecsSinceEpoch(sinceEpoch * 1000, Qt::UTC);
    return true;
}

// Base64 in groups of four, whitespace anywhere, padding only at the end.
bool toData(QByteArrayView t, QByteArray& out)
{
    out.reserve(t.size() / 4 * 3);
    quint32 acc = 0;
    int count = 0;
    int padding = 0;
    for (char c : t) {
        if (isSpace(c))
            continue;
        if (c == '=') {
            if (++padding > 2)
                return false;
            continue;
        }
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        // Any character after a '=' ends here, which keeps the padding at the end.
        if (v < 0 || padding)
            return false;
        acc = (acc << 6) | quint32(v);
        // Four characters carry 24 bits, or three bytes: "TWFu" has the values 19, 22, 5 and 46
        // and gives "Man".
        if (++count == 4) {
            out.append(char(acc >> 16));
            out.append(char(acc >> 8));
            out.append(char(acc));
            acc = 0;
            count = 0;
        }
    }
    // Two characters carry 12 bits, of which the low 4 are dropped: "TQ==" makes 19 * 64 + 16 =
    // 1232, and 1232 >> 4 is 77, "M".
    if (count == 2 && padding == 2)
        out.append(char(acc >> 4));
    else if (count == 3 && padding == 1) {
        // Three characters carry 18 bits: two bytes and 2 spare bits. A single leftover character,
        // or padding after a full group, is refused below.
        out.append(char(acc >> 10));
        out.append(char(acc >> 2));
    } else if (count != 0 || padding != 0)
        return false;
    return true;
}

// Other covers every name missing from the table in tagNamed(); openTag() fails on it.
enum class Tag { Dict, Array, String, Integer, Real, Date, Data, True, False, Other };

Tag tagNamed(std::string_view name)
{
    static constexpr std::pair<std::string_view, Tag> tags[] = {
        {"dict", Tag::Dict}, {"array", Tag::Array}, {"string", Tag::String}, {"integer", Tag::Integer},
        {"real", Tag::Real}, {"date", Tag::Date},   {"data", Tag::Data},     {"true", Tag::True},
        {"false", Tag::False},
    };
    for (const auto& [text, tag] : tags) {
        if (text == name)
            return tag;
    }
    return Tag::Other;
}

// Works on borrowed bytes, which must outlive it, since the raw views point into them. A failure
// leaves the cursor where it stood, so one Reader serves one call of document().
class Reader
{
public:
    // An element function without a list key applies to a root array; with a key, it applies to
    // the array under that key in the root dictionary.
    Reader(const char* begin, const char* end, const QString& listKey = {},
           const XmlPlistReader::Element& element = {})
        : m_p(begin), m_end(end), m_listKey(listKey), m_element(element)
    {
    }

    QVariant document()
    {
        // The declaration and document type as the tools write them.
        if (literal("<?xml version=\"1.0\"")) {
            literal(" encoding=\"UTF-8\"");
            if (!literal("?>"))
                return {};
        }
        skipSpace();
        literal("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
        skipSpace();
        if (!literal("<plist version=\"1.0\">"))
            return {};
        skipSpace();
        QVariant root;
        if (!value(1, root, m_element && m_listKey.isEmpty()))
            return {};
        skipSpace();
        if (!literal("</plist>"))
            return {};
        skipSpace();
        // Only whitespace may follow the closing tag; anything else, even a comment, voids the
        // whole result.
        return m_p == m_end ? root : QVariant();
    }

private:
    // Moves the cursor only on a full match, so optional parts can be tried and the result
    // ignored.
    bool literal(std::string_view s)
    {
        if (size_t(m_end - m_p) < s.size() || std::memcmp(m_p, s.data(), s.size()) != 0)
            return false;
        m_p += s.size();
        return true;
    }

    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }

    // "<name>" or "<name/>", nothing else inside the brackets.
    bool openTag(Tag& tag, bool& empty)
    {
        if (m_p >= m_end || *m_p != '<')
            return false;
        const char* name = m_p + 1;
        const char* q = name;
        // Only lower-case letters count as a name, so an attribute, a comment, a closing tag or
        // "<dict />" with its space is refused.
        while (q < m_end && *q >= 'a' && *q <= 'z')
            ++q;
        if (q < m_end && *q == '>') {
            empty = false;
        } else if (m_end - q >= 2 && q[0] == '/' && q[1] == '>') {
            empty = true;
        } else {
            return false;
        }
        tag = tagNamed(std::string_view(name, size_t(q - name)));
        m_p = q + (empty ? 2 : 1);
        return tag != Tag::Other;
    }

    // The text up to the closing tag, which must follow it.
    bool content(std::string_view close, QByteArrayView& raw)
    {
        // The text ends at the first '<'. A comment or CDATA section inside an element therefore
        // fails to match the closing tag and is refused.
        const void* lt = std::memchr(m_p, '<', size_t(m_end - m_p));
        if (!lt)
            return false;
        const char* stop = static_cast<const char*>(lt);
        raw = QByteArrayView(m_p, stop - m_p);
        m_p = stop;
        return literal(close);
    }

    // Stores repeat the same keys in the same order in every record: a key
    // equal to the one last read at its place is neither checked nor
    // decoded again.
    bool key(QByteArrayView raw, int depth, qsizetype position, QString& out)
    {
        if (position >= kCachedPositions || contains(raw, '&'))
            return toText(raw, out);
        if (depth >= m_keys.size())
            m_keys.resize(depth + 1);
        // Records of one list lie at the same depth and share a row here: the third key of a
        // record is compared with the third key of the one before it.
        QList<CachedKey>& level = m_keys[depth];
        if (position >= level.size())
            level.resize(position + 1);
        CachedKey& cached = level[position];
        if (cached.set && cached.raw == raw) {
            out = cached.text;
            return true;
        }
        if (!toText(raw, out))
            return false;
        // Only a key that passed toText() is stored, which is why a match above needs no check.
        cached = {true, raw.toByteArray(), out};
        return true;
    }

    // `elements`: the value is the store's long list, each element handed
    // to m_element as it is read.
    bool value(int depth, QVariant& out, bool elements = false)
    {
        // Also bounds the recursion through dict() and array(), and with it the stack a nested
        // file can use.
        if (depth > kMaxDepth)
            return false;
        Tag tag = Tag::Other;
        bool empty = false;
        if (!openTag(tag, empty))
            return false;
        switch (tag) {
        case Tag::True:
        case Tag::False:
            // Only the short form is taken; "<true></true>" is refused.
            if (!empty)
                return false;
            out = tag == Tag::True;
            return true;
        case Tag::Dict:
            return empty ? (out = QVariantMap(), true) : dict(depth, out);
        case Tag::Array:
            // The elements flag matters only here: when the named key holds something other than
            // an array, it is read as an ordinary value.
            return empty ? (out = QVariantList(), true) : array(depth, out, elements);
        case Tag::String: {
            if (empty) {
                // Empty but not null, as a default QString would be.
                out = QStringLiteral("");
                return true;
            }
            QByteArrayView raw;
            QString text;
            if (!content("</string>", raw) || !toText(raw, text))
                return false;
            out = std::move(text);
            return true;
        }
        case Tag::Integer: {
            QByteArrayView raw;
            qint64 v = 0;
            if (empty || !content("</integer>", raw) || !toInteger(raw, v))
                return false;
            out = v;
            return true;
        }
        case Tag::Real: {
            QByteArrayView raw;
            double v = 0;
            // With another decimal separator a single real voids the whole document.
            if (empty || !m_decimalPoint || !content("</real>", raw) || !toReal(raw, v))
                return false;
            out = v;
            return true;
        }
        case Tag::Date: {
            QByteArrayView raw;
            QDateTime v;
            if (empty || !content("</date>", raw) || !toDate(raw, v))
                return false;
            out = v;
            return true;
        }
        case Tag::Data: {
            QByteArrayView raw;
            QByteArray v;
            if (empty || !content("</data>", raw) || !toData(raw, v))
                return false;
            out = std::move(v);
            return true;
        }
        default:
            return false;
        }
    }

    bool dict(int depth, QVariant& out)
    {
        // Keys mostly come in order: appending with the end as hint is
        // then constant time. A repeated key keeps its last value.
        std::map<QString, QVariant> map;
        // position counts the keys of this dictionary from 0 and picks the slot in the key cache.
        for (qsizetype position = 0;; ++position) {
            skipSpace();
            if (literal("</dict>"))
                break;
            QByteArrayView raw;
            QString name;
            if (!literal("<key>") || !content("</key>", raw) || !key(raw, depth, position, name))
                return false;
            skipSpace();
            QVariant item;
            // Depth 1 is the root dictionary, so the same key inside a record is read as an
            // ordinary value.
            if (!value(depth + 1, item, depth == 1 && m_element && !m_listKey.isEmpty() && name == m_listKey))
                return false;
            map.insert_or_assign(map.cend(), std::move(name), std::move(item));
        }
        out = QVariantMap(std::move(map));
        return true;
    }

    bool array(int depth, QVariant& out, bool elements)
    {
        QVariantList list;
        for (;;) {
            skipSpace();
            if (literal("</array>"))
                break;
            QVariant item;
            // The flag is not passed on, so lists inside an element are read plainly.
            if (!value(depth + 1, item))
                return false;
            // The list keeps what m_element returns in place of the parsed element. It is called
            // in document order, and a later error still voids the result, so having been called
            // does not mean that the read succeeded.
            list.append(elements ? m_element(std::move(item)) : std::move(item));
        }
        out = std::move(list);
        return true;
    }

    struct CachedKey {
        bool set = false;
        QByteArray raw;
        QString text;
    };

    // The next unread byte; it moves only forward and not past m_end.
    const char* m_p;
    const char* const m_end;
    const QString m_listKey;
    const XmlPlistReader::Element m_element;
    // libplist reads reals with the C library, in the process's locale.
    const bool m_decimalPoint = std::strcmp(std::localeconv()->decimal_point, ".") == 0;
    // Indexed by depth, then by the key's position in its dictionary; both levels grow on demand.
    QList<QList<CachedKey>> m_keys;
};

} // namespace

QVariant XmlPlistReader::read(const QByteArray& bytes)
{
    // Without an element function the elements flag is never set, so the lists come out as parsed.
    return read(bytes, {}, {});
}

QVariant XmlPlistReader::read(const QByteArray& bytes, const QString& listKey, const Element& element)
{
    // XML allows no zero byte, so this also turns away UTF-16 text with ASCII tags, whose every
    // other byte is zero there.
    if (bytes.isEmpty() || std::memchr(bytes.constData(), 0, size_t(bytes.size())))
        return {};
    return Reader(bytes.constData(), bytes.constData() + bytes.size(), listKey, element).document();
}

} // namespace plat
