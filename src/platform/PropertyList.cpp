#include "platform/PropertyList.h"

#include "platform/AtomicFile.h"
#include "platform/BinaryPlistReader.h"
#include "platform/XmlPlistReader.h"
#include "platform/XmlPlistWriter.h"

#include <QDateTime>
#include <QFile>
#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace plat {

namespace {

// Plist dates count seconds from 2001-01-01 UTC.
constexpr qint64 kAppleEpochOffset = 978307200;

quint64 readBigEndian(const char* p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(p[i]);
    return v;
}

// The XML form: no raw NUL (not XML at all) and no element nesting deeper than
// the bound. Comments, CDATA and declarations are skipped as the parser does.
// One pass over the bytes: large stores are read at every start.
bool xmlAcceptable(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    if (std::memchr(p, 0, size_t(bytes.size())))
        return false;
    auto after = [&](const char* from, const char* marker) -> const char* {
        const size_t n = std::strlen(marker);
        const void* at = memmem(from, size_t(end - from), marker, n);
        return at ? static_cast<const char*>(at) + n : nullptr;
    };
    auto startsWith = [&](const char* at, const char* marker) {
        const size_t n = std::strlen(marker);
        return size_t(end - at) >= n && std::memcmp(at, marker, n) == 0;
    };
    int depth = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p))))) {
        if (startsWith(p, "<!--")) {
            p = after(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = after(p + 9, "]]>");
        } else if (startsWith(p, "<?")) {
            p = after(p + 2, "?>");
        } else if (startsWith(p, "<!")) {
            p = after(p + 2, ">");
        } else {
            // A tag: its end lies outside quoted attribute values.
            const bool closing = startsWith(p, "</");
            const char* q = p + 1;
            while (q < end && *q != '>') {
                if (*q == '"' || *q == '\'') {
                    q = static_cast<const char*>(std::memchr(q + 1, *q, size_t(end - q - 1)));
                    if (!q)
                        return false;
                }
                ++q;
            }
            if (q >= end)
                return false;
            if (closing)
                --depth;
            else if (q[-1] != '/' && ++depth > PropertyList::kMaxDepth)
                return false;
            p = q + 1;
        }
        if (!p)
            return false;
    }
    return true;
}

// The binary form: every object reachable from the top within the bounds, no
// cycle, and no string or key holding a NUL (libplist cuts some such strings
// short and aborts on others). Linear in the objects and references of the file.
class BinaryScan
{
public:
    explicit BinaryScan(const QByteArray& bytes) : m_bytes(bytes) {}

    bool acceptable()
    {
        const qsizetype n = m_bytes.size();
        if (n < 8 + 32)
            return false;
        const char* t = m_bytes.constData() + n - 32;
        m_offsetSize = quint8(t[6]);
        m_refSize = quint8(t[7]);
        const quint64 count = readBigEndian(t + 8, 8);
        const quint64 top = readBigEndian(t + 16, 8);
        const quint64 table = readBigEndian(t + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return false;
        const quint64 end = quint64(n - 32);
        if (count == 0 || count > end || top >= count || table > end || (end - table) / m_offsetSize < count)
            return false;
        m_offsets.resize(qsizetype(count));
        for (quint64 k = 0; k < count; ++k) {
            m_offsets[qsizetype(k)] = readBigEndian(m_bytes.constData() + table + k * m_offsetSize, m_offsetSize);
            if (m_offsets[qsizetype(k)] < 8 || m_offsets[qsizetype(k)] >= table)
                return false;
        }
        return walk(top);
    }

private:
    struct Container {
        quint64 refs = 0;  // offset of the first reference
        quint64 count = 0; // references in all (keys and values for a dictionary)
    };

    // The length field of an object; false when it runs off the data.
    bool length(quint64 at, quint64& value, quint64& after) const
    {
        const quint8 marker = quint8(m_bytes.at(qsizetype(at)));
        value = marker & 0x0f;
        after = at + 1;
        if (value != 0x0f)
            return true;
        if (after >= quint64(m_bytes.size()))
            return false;
        const quint8 intMarker = quint8(m_bytes.at(qsizetype(after)));
        if ((intMarker & 0xf0) != 0x10 || (intMarker & 0x0f) > 3)
            return false;
        const int size = 1 << (intMarker & 0x0f);
        if (after + 1 + size > quint64(m_bytes.size()))
            return false;
        value = readBigEndian(m_bytes.constData() + after + 1, size);
        after += 1 + size;
        return true;
    }

    // Containers report their references; other objects none.
    bool container(quint64 index, Container& c) const
    {
        const quint64 at = m_offsets.at(qsizetype(index));
        const quint8 kind = quint8(m_bytes.at(qsizetype(at))) >> 4;
        c = {};
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return true;
        quint64 n = 0;
        if (!length(at, n, c.refs))
            return false;
        const quint64 perEntry = kind == 0xD ? 2 : 1;
        const quint64 room = (quint64(m_bytes.size()) - c.refs) / m_refSize;
        if (n > room / perEntry)
            return false;
        c.count = n * perEntry;
        return true;
    }

    quint64 ref(const Container& c, quint64 k) const
    {
        return readBigEndian(m_bytes.constData() + c.refs + k * m_refSize, m_refSize);
    }

    bool stringHasNul(quint64 index) const
    {
        const quint64 at = m_offsets.at(qsizetype(index));
        const quint8 kind = quint8(m_bytes.at(qsizetype(at))) >> 4;
        if (kind != 0x5 && kind != 0x6)
            return false;
        quint64 n = 0, start = 0;
        if (!length(at, n, start))
            return true;
        const quint64 unit = kind == 0x6 ? 2 : 1;
        if (n > (quint64(m_bytes.size()) - start) / unit)
            return true;
        for (quint64 k = 0; k < n; ++k) {
            const char* p = m_bytes.constData() + start + k * unit;
            if (unit == 1 ? p[0] == 0 : (p[0] == 0 && p[1] == 0))
                return true;
        }
        return false;
    }

    // Depth-first from the top with an explicit stack; each object is
    // examined once and remembers the size of the tree it stands for.
    bool walk(quint64 top)
    {
        enum : quint8 { Unseen, Open, Done };
        QList<quint8> state(m_offsets.size(), Unseen);
        QList<qint64> nodes(m_offsets.size(), 0);
        struct Frame {
            quint64 index;
            Container c;
            quint64 next;
        };
        QList<Frame> stack;
        auto enter = [&](quint64 index) {
            Frame f{index, {}, 0};
            if (!container(index, f.c))
                return false;
            state[qsizetype(index)] = Open;
            nodes[qsizetype(index)] = 1;
            stack.append(f);
            return stack.size() <= PropertyList::kMaxDepth;
        };
        if (stringHasNul(top) || !enter(top))
            return false;
        while (!stack.isEmpty()) {
            Frame& f = stack.last();
            if (f.next == f.c.count) {
                state[qsizetype(f.index)] = Done;
                const qint64 size = nodes.at(qsizetype(f.index));
                stack.removeLast();
                if (!stack.isEmpty()) {
                    qint64& parent = nodes[qsizetype(stack.last().index)];
                    parent = std::min(PropertyList::kMaxNodes + 1, parent + size);
                    if (parent > PropertyList::kMaxNodes)
                        return false;
                }
                continue;
            }
            const quint64 k = f.next++;
            const quint64 child = ref(f.c, k);
            if (child >= quint64(m_offsets.size()))
                return false;
            switch (state.at(qsizetype(child))) {
            case Open:
                return false; // a cycle
            case Done: {
                qint64& mine = nodes[qsizetype(f.index)];
                mine = std::min(PropertyList::kMaxNodes + 1, mine + nodes.at(qsizetype(child)));
                if (mine > PropertyList::kMaxNodes)
                    return false;
                break;
            }
            default:
                // Checked once: a text referenced many times costs its length once.
                if (stringHasNul(child) || !enter(child))
                    return false;
            }
        }
        return true;
    }

    const QByteArray& m_bytes;
    int m_offsetSize = 0;
    int m_refSize = 0;
    QList<quint64> m_offsets;
};

bool acceptable(const QByteArray& bytes)
{
    if (bytes.startsWith("bplist"))
        return BinaryScan(bytes).acceptable();
    return xmlAcceptable(bytes);
}

// Strings are read by their stored length; one holding a NUL is no text the
// program can use, so the element is unreadable.
QVariant text(const char* s, uint64_t len)
{
    if (!s || len > uint64_t(std::numeric_limits<qsizetype>::max()))
        return {};
    const QByteArrayView bytes(s, qsizetype(len));
    if (bytes.contains('\0'))
        return {};
    return QString::fromUtf8(bytes);
}

// Stores repeat the same keys in the same order in every record: a key equal
// to the one last seen at its place (depth, position) reuses that string, so
// it is neither copied out of libplist nor decoded again. Records are small;
// the keys of a large dictionary are read one by one.
class KeyCache
{
public:
    QString key(plist_t keyNode, int depth, qsizetype position)
    {
        if (position >= kCachedPositions)
            return copied(keyNode);
        if (depth >= m_levels.size())
            m_levels.resize(depth + 1);
        QList<Entry>& level = m_levels[depth];
        if (position >= level.size())
            level.resize(position + 1);
        Entry& entry = level[position];
        if (entry.utf8.isNull() || plist_key_val_compare(keyNode, entry.utf8.constData()) != 0) {
            entry.text = copied(keyNode);
            entry.utf8 = entry.text.toUtf8();
        }
        return entry.text;
    }

private:
    static constexpr qsizetype kCachedPositions = 128;

    // Keys are NUL-free here: checked before parsing.
    static QString copied(plist_t keyNode)
    {
        char* key = nullptr;
        plist_get_key_val(keyNode, &key);
        const QString text = QString::fromUtf8(key);
        free(key);
        return text;
    }

    struct Entry {
        QByteArray utf8;
        QString text;
    };
    QList<QList<Entry>> m_levels;
};

QVariant toVariant(plist_t node, KeyCache& keys, int depth)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return qint64(v);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING: {
        uint64_t len = 0;
        const char* s = plist_get_string_ptr(node, &len);
        return text(s, len);
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* d = plist_get_data_ptr(node, &len);
        return d ? QByteArray(d, qsizetype(len)) : QByteArray();
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return QDateTime::fromMSecsSinceEpoch((qint64(sec) + kAppleEpochOffset) * 1000 + usec / 1000, Qt::UTC);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        // An unreadable element keeps its place: archives refer to objects by index.
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (!item)
                break;
            list.append(toVariant(item, keys, depth + 1));
        }
        free(it);
        return list;
    }
    case PLIST_DICT: {
        // Our own files hold their keys in order: appending to the tree with
        // the end as hint is then constant time.
        std::map<QString, QVariant> map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (qsizetype position = 0;; ++position) {
            plist_t value = nullptr;
            plist_dict_next_item(node, it, nullptr, &value);
            if (!value)
                break;
            // An unreadable value leaves its key out.
            QVariant item = toVariant(value, keys, depth + 1);
            if (item.isValid())
                map.insert_or_assign(map.cend(), keys.key(plist_dict_item_get_key(value), depth, position), std::move(item));
        }
        free(it);
        return QVariantMap(std::move(map));
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return QVariantMap{{QStringLiteral("CF$UID"), qint64(v)}};
    }
    default:
        return {};
    }
}

plist_t toNode(const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return nullptr;
    if (XmlPlistWriter::isInteger(value))
        return plist_new_uint(uint64_t(value.toLongLong()));
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kAppleEpochOffset * 1000;
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (plist_t child = toNode(it.value()))
                plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList()) {
            if (plist_t child = toNode(item))
                plist_array_append_item(array, child);
        }
        return array;
    }
    default:
        if (value.canConvert<QString>())
            return plist_new_string(value.toString().toUtf8().constData());
        return nullptr;
    }
}

} // namespace

QVariant PropertyList::fromData(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return {};
    // Large stores are read at every start; libplist takes what these leave.
    QVariant value = bytes.startsWith("bplist") ? BinaryPlistReader::read(bytes) : XmlPlistReader::read(bytes);
    return value.isValid() ? value : fromDataWithLibplist(bytes);
}

QVariant PropertyList::fromDataWithLibplist(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max() || !acceptable(bytes))
        return {};
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return {};
    KeyCache keys;
    QVariant value = toVariant(root, keys, 0);
    plist_free(root);
    return value;
}

QByteArray PropertyList::toData(const QVariant& value, Format format)
{
    // Large stores are saved often; libplist writes what this leaves.
    if (format == Format::Xml)
        if (QByteArray bytes = XmlPlistWriter::write(value); !bytes.isEmpty())
            return bytes;
    return toDataWithLibplist(value, format);
}

QByteArray PropertyList::toDataWithLibplist(const QVariant& value, Format format)
{
    plist_t root = toNode(value);
    if (!root)
        return {};
    char* out = nullptr;
    uint32_t len = 0;
    if (format == Format::Xml)
        plist_to_xml(root, &out, &len);
    else
        plist_to_bin(root, &out, &len);
    QByteArray bytes(out, qsizetype(len));
    free(out);
    plist_free(root);
    return bytes;
}

namespace {

// A large file is mapped rather than copied into fresh memory: at launch the
// stores are read once, and each newly touched page costs more than the parse
// of its bytes. Readers copy what they keep, so nothing refers to the mapping
// once the file is closed.
constexpr qint64 kMapFrom = 1 << 20;

template <typename Read>
QVariant readWhole(const QString& path, Read read)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size >= kMapFrom && size <= std::numeric_limits<uint32_t>::max()) {
        if (const uchar* mapped = file.map(0, size))
            return read(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)));
    }
    return read(file.readAll());
}

// The list of `root` that readFile's `element` takes: the root array, or the
// root dictionary's array under `listKey`.
void makeElements(QVariant& root, const QString& listKey, const PropertyList::Element& element)
{
    auto convert = [&](QVariant& list) {
        QVariantList elements = list.toList();
        list = QVariant();
        for (QVariant& item : elements)
            item = element(std::move(item));
        list = std::move(elements);
    };
    if (listKey.isEmpty()) {
        if (root.metaType().id() == QMetaType::QVariantList)
            convert(root);
        return;
    }
    if (root.metaType().id() != QMetaType::QVariantMap)
        return;
    QVariantMap dict = root.toMap();
    root = QVariant();
    const auto found = dict.find(listKey);
    if (found != dict.end() && found->metaType().id() == QMetaType::QVariantList)
        convert(*found);
    root = std::move(dict);
}

} // namespace

QVariant PropertyList::readFile(const QString& path)
{
    return readWhole(path, [](const QByteArray& bytes) { return fromData(bytes); });
}

QVariant PropertyList::readFile(const QString& path, const QString& listKey, const Element& element)
{
    return readWhole(path, [&](const QByteArray& bytes) {
        if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
            return QVariant();
        QVariant value = XmlPlistReader::read(bytes, listKey, element);
        if (value.isValid())
            return value;
        value = fromData(bytes);
        makeElements(value, listKey, element);
        return value;
    });
}

bool PropertyList::writeFile(const QString& path, const QVariant& value, Format format)
{
    const QByteArray bytes = toData(value, format);
    return !bytes.isEmpty() && AtomicFile::write(path, bytes);
}

bool PropertyList::writeFile(const QString& path, qsizetype count, const ListElement& element)
{
    // Written straight into the file as it grows; should the writer give up,
    // nothing is replaced and libplist writes the whole list instead.
    const bool written = AtomicFile::write(path, [&](QFile& file) {
        return XmlPlistWriter::write(count, element, [&](const QByteArray& part) { return file.write(part) == part.size(); });
    });
    if (written)
        return true;
    QVariantList list;
    list.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        list.append(element(i));
    const QByteArray bytes = toDataWithLibplist(list, Format::Xml);
    return !bytes.isEmpty() && AtomicFile::write(path, bytes);
}

} // namespace plat
