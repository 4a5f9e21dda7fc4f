/*
 * Flattens a tree of values into a numbered list of objects that refer to each other by index, and
 * builds the tree again from such a list. Encoder appends each value to the list and returns its
 * reference; Decoder follows references from the root, remembering what it has built. The file
 * methods wrap these two steps around a property list. An unreadable archive comes out as an
 * invalid value, never as a partial tree.
 */
#include "platform/KeyedArchive.h"

#include "platform/PropertyList.h"

#include <QHash>
#include <QSet>

namespace plat {

namespace {

const QString kUid = QStringLiteral("CF$UID");
const QString kClass = QStringLiteral("$class");

QVariantMap uid(qint64 n)
{
    return {{kUid, n}};
}

// Only a map with this single key counts as a reference. A value that is not a number reads as 0,
// the null reference.
std::optional<qint64> uidOf(const QVariant& v)
{
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap m = v.toMap();
    if (m.size() != 1 || !m.contains(kUid))
        return std::nullopt;
    return m.value(kUid).toLongLong();
}

class Encoder
{
public:
    // Slot 0 is taken from the start, so uid(0) can stand for null and real objects begin at 1.
    QVariantList objects{QStringLiteral("$null")};

    // Adds the value with everything under it and returns a reference to it. For {"a": 1} the
    // dictionary reserves slot 1, the key goes to 2, the number to 3 and the class description to
    // 4; the result refers to 1. Equal values are not merged: each occurrence gets its own slot.
    QVariantMap add(const QVariant& value)
    {
        switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            // The slot is reserved before the children are added, so a container precedes its
            // contents. It is filled by index afterwards, as the list grows meanwhile and a
            // reference into it could dangle.
            const qint64 index = reserve();
            QVariantList keys, values;
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                keys << add(it.key());
                values << add(it.value());
            }
            objects[index] = QVariantMap{{QStringLiteral("NS.keys"), keys},
                                         {QStringLiteral("NS.objects"), values},
                                         {kClass, classRef(QStringLiteral("NSDictionary"))}};
            return uid(index);
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            const qint64 index = reserve();
            QVariantList values;
            for (const QVariant& element : value.toList())
                values << add(element);
            objects[index] = QVariantMap{{QStringLiteral("NS.objects"), values},
                                         {kClass, classRef(QStringLiteral("NSArray"))}};
            return uid(index);
        }
        default:
            if (!value.isValid() || value.isNull())
                return uid(0);
            objects << value;
            return uid(objects.size() - 1);
        }
    }

private:
    QHash<QString, QVariantMap> classes;

    qint64 reserve()
    {
        objects << QVariant();
        return objects.size() - 1;
    }

    // Each class is described once per archive; later containers of that class reuse the stored
    // reference.
    QVariantMap classRef(const QString& name)
    {
        auto it = classes.constFind(name);
        if (it != classes.constEnd())
            return *it;
        objects << QVariantMap{{QStringLiteral("$classname"), name},
                               {QStringLiteral("$classes"), QVariantList{name, QStringLiteral("NSObject")}}};
        const QVariantMap ref = uid(objects.size() - 1);
        classes.insert(name, ref);
        return ref;
    }
};

// Objects are decoded once each: an archive may refer to one object from
// many places, and a few bytes of references must not stand for a tree larger
// than the bound. A cycle or a too large tree makes the archive unreadable.
class Decoder
{
public:
    explicit Decoder(const QVariantList& objects) : m_objects(objects) {}

    QVariant decodeRoot(const QVariant& ref)
    {
        // The result counts only once the whole walk is over, because a fault deep in the tree
        // sets m_broken while the outer levels still return what they have.
        const QVariant root = decode(ref, 0);
        return m_broken ? QVariant() : root;
    }

private:
    static constexpr int kMaxDepth = 256;
    static constexpr qint64 kMaxNodes = 4'000'000;

    struct Done {
        // The nodes are the size of the value when fully expanded, shared parts counted at every
        // use.
        QVariant value;
        qint64 nodes = 1;
    };

    QVariant decode(const QVariant& ref, int depth)
    {
        // Index 0, an index out of range and a value that is no reference all give an invalid
        // value without breaking the archive.
        const auto index = uidOf(ref);
        if (!index || *index <= 0 || *index >= m_objects.size())
            return {};
        // An index that is still open is an ancestor of this one, so following it would never end.
        // The depth limit bounds the recursion on the stack.
        if (depth > kMaxDepth || m_open.contains(*index)) {
            m_broken = true;
            return {};
        }
        if (auto it = m_done.constFind(*index); it != m_done.constEnd()) {
            // A reused object adds its full size again. An array holding the same 10-node object
            // twice counts 10 + 10 + 1 = 21, though the object was built once.
            m_nodes += it->nodes;
            return it->value;
        }
        const qint64 before = m_nodes;
        m_open.insert(*index);
        const QVariant value = build(m_objects.at(qsizetype(*index)), depth);
        m_open.remove(*index);
        ++m_nodes;
        if (m_nodes > kMaxNodes)
            m_broken = true;
        m_done.insert(*index, {value, m_nodes - before});
        return value;
    }

    // The keys present decide the kind of object; "$class" is not consulted. A map of no known
    // shape gives an invalid value.
    QVariant build(const QVariant& object, int depth)
    {
        if (object.typeId() != QMetaType::QVariantMap)
            return object;
        const QVariantMap map = object.toMap();
        if (map.contains(QStringLiteral("NS.string")))
            return map.value(QStringLiteral("NS.string"));
        // Must be tested before "NS.objects", which dictionaries have too; otherwise they would
        // decode as arrays of their values.
        if (map.contains(QStringLiteral("NS.keys"))) {
            QVariantMap out;
            const QVariantList keys = map.value(QStringLiteral("NS.keys")).toList();
            const QVariantList values = map.value(QStringLiteral("NS.objects")).toList();
            // Keys and values pair up by position, and a surplus on either side is ignored.
            for (int i = 0; i < keys.size() && i < values.size() && !m_broken; ++i)
                out.insert(decode(keys[i], depth + 1).toString(), decode(values[i], depth + 1));
            return out;
        }
        if (map.contains(QStringLiteral("NS.objects"))) {
            QVariantList out;
            for (const QVariant& element : map.value(QStringLiteral("NS.objects")).toList()) {
                if (m_broken)
                    break;
                out << decode(element, depth + 1);
            }
            return out;
        }
        return {};
    }

    // Refers to the caller's list, which must outlive the decoder.
    const QVariantList& m_objects;
    QHash<qint64, Done> m_done;
    // The objects being built right now, from the root down to the current one.
    QSet<qint64> m_open;
    qint64 m_nodes = 0;
    bool m_broken = false;
};

} // namespace

QVariantMap KeyedArchive::archive(const QVariant& root)
{
    Encoder encoder;
    // The root is added before the object list is read below, since adding is what fills that
    // list.
    const QVariantMap top{{QStringLiteral("root"), encoder.add(root)}};
    return {{QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
            {QStringLiteral("$version"), 100000},
            {QStringLiteral("$top"), top},
            {QStringLiteral("$objects"), encoder.objects}};
}

QVariant KeyedArchive::unarchive(const QVariantMap& archive)
{
    if (archive.value(QStringLiteral("$archiver")).toString() != QStringLiteral("NSKeyedArchiver"))
        return {};
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    return Decoder(objects).decodeRoot(archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root")));
}

bool KeyedArchive::writeFile(const QString& path, const QVariant& root)
{
    return PropertyList::writeFile(path, archive(root), PropertyList::Format::Binary);
}

QVariant KeyedArchive::readFile(const QString& path)
{
    // Anything other than a map becomes an empty one here, which unarchive rejects for want of
    // "$archiver".
    return unarchive(PropertyList::readFile(path).toMap());
}

} // namespace plat
