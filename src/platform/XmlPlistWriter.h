#pragma once

#include <QByteArray>
#include <QVariant>

#include <functional>

namespace plat {

// One pass from QVariant to the XML property-list form, byte for byte what
// libplist writes for the same value: large stores are saved often. It takes
// dictionaries, arrays, strings, booleans, integers and finite reals; for
// anything else (data, dates, other types, text holding NUL) it gives up and
// the caller writes the value with libplist.
class XmlPlistWriter
{
public:
    // The document, or an empty array when it gives up or there is no value.
    static QByteArray write(const QVariant& value);
    // An array of `count` elements, each asked of `element` as it is
    // written, handed to `sink` in parts as it grows; false when it gives up
    // (some parts may have gone out) or the sink refuses a part.
    using Element = std::function<QVariant(qsizetype index)>;
    using Sink = std::function<bool(const QByteArray& part)>;
    static bool write(qsizetype count, const Element& element, const Sink& sink);
    // Whether the value is of a kind a property list holds as an integer.
    static bool isInteger(const QVariant& value);
};

} // namespace plat
