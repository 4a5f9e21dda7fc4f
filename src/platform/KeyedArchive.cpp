#include "KeyedArchive.h"

#include "PropertyList.h"

#include <QHash>

namespace plat {

namespace {

const QString kUid = QStringLiteral("CF$UID");
const QString kClass = QStringLiteral("$class");

QVariantMap uid(qint64 n)
{
    return {{kUid, n}};
}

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
    QVariantList objects{QStringLiteral("$null")};

    QVariantMap add(const QVariant& value)
    {
        switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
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

QVariant decode(const QVariantList& objects, const QVariant& ref, int depth)
{
    const auto index = uidOf(ref);
    if (!index || *index <= 0 || *index >= objects.size() || depth > 256)
        return {};
    const QVariant object = objects.at(int(*index));
    if (object.typeId() != QMetaType::QVariantMap)
        return object;
    const QVariantMap map = object.toMap();
    if (map.contains(QStringLiteral("NS.string")))
        return map.value(QStringLiteral("NS.string"));
    if (map.contains(QStringLiteral("NS.keys"))) {
        QVariantMap out;
        const QVariantList keys = map.value(QStringLiteral("NS.keys")).toList();
        const QVariantList values = map.value(QStringLiteral("NS.objects")).toList();
        for (int i = 0; i < keys.size() && i < values.size(); ++i)
            out.insert(decode(objects, keys[i], depth + 1).toString(), decode(objects, values[i], depth + 1));
        return out;
    }
    if (map.contains(QStringLiteral("NS.objects"))) {
        QVariantList out;
        for (const QVariant& element : map.value(QStringLiteral("NS.objects")).toList())
            out << decode(objects, element, depth + 1);
        return out;
    }
    return {};
}

} // namespace

QVariantMap KeyedArchive::archive(const QVariant& root)
{
    Encoder encoder;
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
    return decode(objects, archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root")), 0);
}

bool KeyedArchive::writeFile(const QString& path, const QVariant& root)
{
    return PropertyList::writeFile(path, archive(root), PropertyList::Format::Binary);
}

QVariant KeyedArchive::readFile(const QString& path)
{
    return unarchive(PropertyList::readFile(path).toMap());
}

} // namespace plat
