#include "platform/BinaryPlistReader.h"

#include "platform/PropertyList.h"

#include <QDateTime>
#include <QHash>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace plat {

namespace {

// Plist dates count seconds from 2001-01-01 UTC.
constexpr qint64 kAppleEpochOffset = 978307200;
// Far below the nesting PropertyList refuses, as this recurses per level:
// deeper files take the full path.
constexpr int kMaxDepth = 128;
static_assert(kMaxDepth <= PropertyList::kMaxDepth);
// Keys cached per place in a record (see Reader::key).
constexpr quint64 kCachedPositions = 128;
constexpr int kTrailerSize = 32;

quint64 bigEndian(const uchar* p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

class Reader
{
public:
    explicit Reader(const QByteArray& bytes)
        : m_data(reinterpret_cast<const uchar*>(bytes.constData())), m_size(quint64(bytes.size()))
    {
    }

    QVariant document()
    {
        // Only version 00 is read as binary by libplist.
        if (m_size < 8 + kTrailerSize || std::memcmp(m_data, "bplist00", 8) != 0)
            return {};
        const uchar* t = m_data + m_size - kTrailerSize;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_count = bigEndian(t + 8, 8);
        const quint64 top = bigEndian(t + 16, 8);
        m_table = bigEndian(t + 24, 8);
        const quint64 end = m_size - kTrailerSize;
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return {};
        if (m_count == 0 || top >= m_count || m_table < 8 || m_table >= end ||
            (end - m_table) / quint64(m_offsetSize) < m_count)
            return {};
        // Every object must lie in the data, used or not: PropertyList
        // refuses the file otherwise.
        for (quint64 k = 0; k < m_count; ++k) {
            const quint64 at = offset(k);
            if (at < 8 || at >= m_table)
                return {};
        }
        m_seen.assign(m_count, false);
        QVariant root;
        return object(top, 1, root) ? root : QVariant();
    }

private:
    struct Text {
        const uchar* bytes = nullptr;
        quint64 units = 0;
        bool wide = false; // UTF-16, big-endian
    };

    struct CachedKey {
        quint64 index = 0;
        Text raw;
        QString text;
    };

    // An object read a second time, kept for any further references with
    // the tree it stands for.
    struct Shared {
        QVariant value;
        qint64 nodes = 0;
        int height = 0;
    };

    quint64 offset(quint64 index) const
    {
        return bigEndian(m_data + m_table + index * quint64(m_offsetSize), m_offsetSize);
    }

    quint64 ref(quint64 at, quint64 k) const { return bigEndian(m_data + at + k * quint64(m_refSize), m_refSize); }

    // Whether `size` bytes from `at` lie before the offset table.
    bool fits(quint64 at, quint64 size) const { return at <= m_table && size <= m_table - at; }

    // The count after a marker: its low four bits, or (all set) an integer
    // of 1 to 8 bytes following it. `at` moves past it.
    bool count(quint64& at, quint64& n) const
    {
        n = m_data[at] & 0x0f;
        ++at;
        if (n != 0x0f)
            return true;
        if (!fits(at, 1))
            return false;
        const uchar marker = m_data[at];
        if ((marker & 0xf0) != 0x10 || (marker & 0x0f) > 3)
            return false;
        const int size = 1 << (marker & 0x0f);
        if (!fits(at + 1, quint64(size)))
            return false;
        n = bigEndian(m_data + at + 1, size);
        at += 1 + quint64(size);
        return true;
    }

    // A container's references: `per` for each of its n entries, within the data.
    bool references(quint64 at, quint64 n, quint64 per) const
    {
        return n <= (m_table - at) / quint64(m_refSize) / per;
    }

    // Where a string's characters lie; false for anything else.
    bool textAt(quint64 index, Text& out) const
    {
        quint64 at = offset(index);
        const uchar kind = m_data[at] >> 4;
        if (kind != 0x5 && kind != 0x6)
            return false;
        quint64 n = 0;
        if (!count(at, n))
            return false;
        out.wide = kind == 0x6;
        // libplist refuses an empty UTF-16 string.
        if (out.wide && n == 0)
            return false;
        if (n > (m_table - at) / (out.wide ? 2 : 1))
            return false;
        out.bytes = m_data + at;
        out.units = n;
        return true;
    }

    static bool sameText(const Text& a, const Text& b)
    {
        return a.wide == b.wide && a.units == b.units &&
               std::memcmp(a.bytes, b.bytes, size_t(a.units * (a.wide ? 2 : 1))) == 0;
    }

    // No NUL (PropertyList refuses such files) and, in UTF-16, every
    // surrogate paired, which libplist and Qt then decode alike.
    static bool decode(const Text& t, QString& out)
    {
        if (!t.wide) {
            if (std::memchr(t.bytes, 0, size_t(t.units)))
                return false;
            out = QString::fromUtf8(QByteArrayView(t.bytes, qsizetype(t.units)));
            return true;
        }
        QString s(qsizetype(t.units), Qt::Uninitialized);
        char16_t* d = reinterpret_cast<char16_t*>(s.data());
        for (quint64 k = 0; k < t.units; ++k)
            d[k] = qFromBigEndian<quint16>(t.bytes + 2 * k);
        for (quint64 k = 0; k < t.units; ++k) {
            const char16_t c = d[k];
            if (c == 0 || QChar::isLowSurrogate(c))
                return false;
            if (QChar::isHighSurrogate(c)) {
                if (k + 1 == t.units || !QChar::isLowSurrogate(d[k + 1]))
                    return false;
                ++k;
            }
        }
        out = std::move(s);
        return true;
    }

    // Every object read counts, shared ones each time, as PropertyList
    // bounds the tree a file stands for.
    bool enter(quint64 index, int depth)
    {
        m_deepest = std::max(m_deepest, depth);
        return index < m_count && depth <= kMaxDepth && ++m_nodes <= PropertyList::kMaxNodes;
    }

    // Objects referenced again (the same text in many records, or a file
    // making a huge tree of a few objects) are read at most twice and then
    // shared, while still counting as the tree they stand for.
    bool object(quint64 index, int depth, QVariant& out)
    {
        if (!enter(index, depth))
            return false;
        const bool again = m_seen[index];
        if (again) {
            if (const auto it = m_shared.constFind(index); it != m_shared.cend()) {
                m_nodes += it->nodes - 1;
                m_deepest = std::max(m_deepest, depth + it->height - 1);
                if (m_nodes > PropertyList::kMaxNodes || m_deepest > kMaxDepth)
                    return false;
                out = it->value;
                return true;
            }
        }
        m_seen[index] = true;
        const qint64 nodes = m_nodes;
        const int outer = m_deepest;
        m_deepest = depth;
        if (!read(index, depth, out))
            return false;
        const int height = m_deepest - depth + 1;
        m_deepest = std::max(outer, m_deepest);
        if (again) {
            // Numbers, dates and the like cost no more to read again.
            const int kind = m_data[offset(index)] >> 4;
            if (kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0xA || kind == 0xD)
                m_shared.insert(index, {out, m_nodes - nodes + 1, height});
        }
        return true;
    }

    // Stores repeat the same keys in the same order in every record, mostly
    // as one shared object: a key equal to the one last read at its place
    // reuses that string, so all records share it.
    bool key(quint64 index, int depth, quint64 position, QString& out)
    {
        Text raw;
        if (index >= m_count || !textAt(index, raw))
            return false;
        if (position >= kCachedPositions)
            return text(index, depth, out);
        if (depth >= m_keys.size())
            m_keys.resize(depth + 1);
        QList<CachedKey>& level = m_keys[depth];
        if (position >= quint64(level.size()))
            level.resize(qsizetype(position) + 1);
        CachedKey& cached = level[qsizetype(position)];
        if (cached.raw.bytes && (cached.index == index || sameText(cached.raw, raw))) {
            if (!enter(index, depth + 1))
                return false;
        } else if (!text(index, depth, cached.text)) {
            return false;
        }
        cached.index = index;
        cached.raw = raw;
        out = cached.text;
        return true;
    }

    bool text(quint64 index, int depth, QString& out)
    {
        QVariant value;
        if (!object(index, depth + 1, value))
            return false;
        out = value.toString();
        return true;
    }

    bool read(quint64 index, int depth, QVariant& out)
    {
        quint64 at = offset(index);
        const uchar marker = m_data[at];
        const int low = marker & 0x0f;
        switch (marker >> 4) {
        case 0x0:
            // Booleans; nulls and fills are left to libplist.
            if (low != 0x08 && low != 0x09)
                return false;
            out = low == 0x09;
            return true;
        case 0x1: {
            // 1 to 16 bytes; libplist keeps the last 8 and PropertyList reads
            // them as qint64.
            if (low > 4)
                return false;
            const int size = 1 << low;
            if (!fits(at + 1, quint64(size)))
                return false;
            out = qint64(bigEndian(m_data + at + 1 + (size > 8 ? size - 8 : 0), std::min(size, 8)));
            return true;
        }
        case 0x2: {
            if ((low != 2 && low != 3) || !fits(at + 1, quint64(1) << low))
                return false;
            if (low == 2) {
                const float f = qFromBigEndian<float>(m_data + at + 1);
                out = double(f);
            } else {
                out = qFromBigEndian<double>(m_data + at + 1);
            }
            return true;
        }
        case 0x3: {
            if (low != 3 || !fits(at + 1, 8))
                return false;
            const double seconds = qFromBigEndian<double>(m_data + at + 1);
            // libplist hands out whole seconds as 32 bits (truncated) and the
            // fraction's magnitude in microseconds.
            if (!(seconds > -2147483649.0 && seconds < 2147483648.0))
                return false;
            const qint32 sec = qint32(seconds);
            const qint32 usec = qint32(std::fabs((seconds - double(qint64(seconds))) * 1000000));
            out = QDateTime::fromMSecsSinceEpoch((qint64(sec) + kAppleEpochOffset) * 1000 + usec / 1000, Qt::UTC);
            return true;
        }
        case 0x4: {
            quint64 n = 0;
            if (!count(at, n) || !fits(at, n))
                return false;
            out = QByteArray(reinterpret_cast<const char*>(m_data + at), qsizetype(n));
            return true;
        }
        case 0x5:
        case 0x6: {
            Text raw;
            QString text;
            if (!textAt(index, raw) || !decode(raw, text))
                return false;
            out = std::move(text);
            return true;
        }
        case 0x8: {
            // Identifiers of 1, 2 or 4 bytes, as archives write them.
            if (low != 0 && low != 1 && low != 3)
                return false;
            if (!fits(at + 1, quint64(low) + 1))
                return false;
            out = QVariantMap{{QStringLiteral("CF$UID"), qint64(bigEndian(m_data + at + 1, low + 1))}};
            return true;
        }
        case 0xA: {
            quint64 n = 0;
            if (!count(at, n) || !references(at, n, 1))
                return false;
            QVariantList list;
            list.reserve(qsizetype(n));
            for (quint64 k = 0; k < n; ++k) {
                QVariant item;
                if (!object(ref(at, k), depth + 1, item))
                    return false;
                list.append(std::move(item));
            }
            out = std::move(list);
            return true;
        }
        case 0xD: {
            quint64 n = 0;
            if (!count(at, n) || !references(at, n, 2))
                return false;
            // Keys mostly come in order: appending with the end as hint is
            // then constant time. A repeated key keeps its last value.
            std::map<QString, QVariant> map;
            for (quint64 k = 0; k < n; ++k) {
                QString name;
                QVariant item;
                if (!key(ref(at, k), depth, k, name) || !object(ref(at, n + k), depth + 1, item))
                    return false;
                map.insert_or_assign(map.cend(), std::move(name), std::move(item));
            }
            out = QVariantMap(std::move(map));
            return true;
        }
        default:
            // Sets and kinds libplist does not know.
            return false;
        }
    }

    const uchar* const m_data;
    const quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_table = 0;
    qint64 m_nodes = 0;
    int m_deepest = 0;
    QList<QList<CachedKey>> m_keys;
    std::vector<bool> m_seen;
    QHash<quint64, Shared> m_shared;
};

} // namespace

QVariant BinaryPlistReader::read(const QByteArray& bytes)
{
    return Reader(bytes).document();
}

} // namespace plat
