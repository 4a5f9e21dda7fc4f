// Property lists and keyed archives from any bytes: no abort, no overflow,
// and the fast XML reader never reads a file otherwise than libplist does.
#include "platform/KeyedArchive.h"
#include "platform/PropertyList.h"
#include "platform/XmlPlistReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Equal values of equal types all the way down (QVariant's == converts).
bool same(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid() || a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            if (!same(it.value(), y.value(it.key())))
                return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!same(x[i], y[i]))
                return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::Double && std::isnan(a.toDouble()) && std::isnan(b.toDouble()))
        return true;
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QVariant value = plat::PropertyList::fromData(bytes);
    const QVariant fast = plat::XmlPlistReader::read(bytes);
    if (fast.isValid() && !same(fast, plat::PropertyList::fromDataWithLibplist(bytes)))
        std::abort();
    if (value.typeId() == QMetaType::QVariantMap)
        plat::KeyedArchive::unarchive(value.toMap());
    // What was read can be written back in both forms.
    if (value.isValid()) {
        plat::PropertyList::toData(value, plat::PropertyList::Format::Xml);
        plat::PropertyList::toData(value, plat::PropertyList::Format::Binary);
    }
    return 0;
}
