// Property lists and keyed archives from any bytes: no abort, no overflow.
#include "KeyedArchive.h"
#include "PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QVariant value = plat::PropertyList::fromData(bytes);
    if (value.typeId() == QMetaType::QVariantMap)
        plat::KeyedArchive::unarchive(value.toMap());
    // What was read can be written back in both forms.
    if (value.isValid()) {
        plat::PropertyList::toData(value, plat::PropertyList::Format::Xml);
        plat::PropertyList::toData(value, plat::PropertyList::Format::Binary);
    }
    return 0;
}
