/*
 * Builds XML property-list text by appending to one UTF-8 buffer in a single depth-first pass.
 * value() picks the form of an item and passes containers to dict() or array(), which call value()
 * again one level deeper. A false from any level goes straight up and ends the pass, leaving
 * half-written text in the buffer that the callers drop. The two write() functions put the head
 * and the closing tag around this: one returns the whole buffer, the other has array() hand it to
 * a sink whenever it has grown large enough.
 */
#include "platform/XmlPlistWriter.h"

#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace plat {

namespace {

constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">\n";

// What a written list keeps before handing it on: the same memory serves the
// whole file instead of the file's size in fresh memory.
constexpr qsizetype kPartSize = 256 * 1024;

class Writer
{
public:
    QByteArray out;
    QStringEncoder encoder{QStringEncoder::Utf8};
    // Where a written list's parts go, if anywhere.
    const XmlPlistWriter::Sink* sink = nullptr;

    // False when the value holds a kind it leaves to libplist.
    bool value(const QVariant& v, int depth)
    {
        if (XmlPlistWriter::isInteger(v)) {
            indent(depth);
            out += "<integer>";
            // A signed 64-bit number takes at most 20 characters with its sign, so 24 are enough.
            // to_chars adds no terminator, hence the length taken from its end pointer.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, v.toLongLong()).ptr;
            out.append(digits, end - digits);
            out += "</integer>\n";
            return true;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            indent(depth);
            out += v.toBool() ? "<true/>\n" : "<false/>\n";
            return true;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                return false;
            indent(depth);
            out += "<real>";
            // Both zeros become 0.0, where the 'g' format would drop the fraction. Seventeen
            // significant digits are enough to read back the same double: 0.1 is written as
            // 0.10000000000000001.
            out += d == 0 ? QByteArray("0.0") : QByteArray::number(d, 'g', 17);
            out += "</real>\n";
            return true;
        }
        case QMetaType::QString:
            indent(depth);
            out += "<string>";
            if (!escaped(v.toString()))
                return false;
            out += "</string>\n";
            return true;
        case QMetaType::QVariantMap:
            return dict(v.toMap(), depth);
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            const QVariantList list = v.toList();
            return array(list.size(), [&](qsizetype i) { return list.at(i); }, depth);
        }
        default:
            return false;
        }
    }

private:
    // Null and invalid values are left out, as libplist never sees them.
    static bool skipped(const QVariant& v) { return !v.isValid() || v.typeId() == QMetaType::Nullptr; }

    void indent(int depth) { out.append(depth, '\t'); }

    // Appends the text as UTF-8 with its markup characters replaced. Quotes can stay, since the
    // text only ever lands between tags, not in an attribute. NUL is refused before anything is
    // appended.
    bool escaped(const QString& text)
    {
        if (text.contains(QChar(0)))
            return false;
        // Encoded straight onto the end; the rare text with a character to
        // escape is encoded once more, with its entities.
        const qsizetype at = out.size();
        // requiredSpace() is an upper bound: the buffer grows to the worst case and is then cut
        // back to where the encoder stopped. The data pointer is taken after the resize, which may
        // move the memory.
        out.resize(at + encoder.requiredSpace(text.size()));
        char* const end = encoder.appendToBuffer(out.data() + at, text);
        out.truncate(end - out.constData());
        const char* p = out.constData() + at;
        // Searching single bytes works because every byte of a multi-byte UTF-8 character is 0x80
        // or above and so cannot equal one of these three.
        if (std::find_if(p, out.constData() + out.size(), [](char c) { return c == '&' || c == '<' || c == '>'; })
            == out.constData() + out.size())
            return true;
        const QByteArray utf8 = out.mid(at);
        out.truncate(at);
        for (const char c : utf8) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else
                out += c;
        }
        return true;
    }

    // The opening tag waits for the first entry that is kept, so a map that is empty or holds only
    // null values gets the short form. Keys come out in the map's sorted order.
    bool dict(const QVariantMap& map, int depth)
    {
        bool open = false;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (skipped(it.value()))
                continue;
            if (!open) {
                indent(depth);
                out += "<dict>\n";
                open = true;
            }
            indent(depth + 1);
            out += "<key>";
            if (!escaped(it.key()))
                return false;
            out += "</key>\n";
            if (!value(it.value(), depth + 1))
                return false;
        }
        indent(depth);
        out += open ? "</dict>\n" : "<dict/>\n";
        return true;
    }

public:
    // The elements are asked of `at` one by one, as they are written.
    template <typename At>
    bool array(qsizetype count, const At& at, int depth)
    {
        bool open = false;
        for (qsizetype i = 0; i < count; ++i) {
            // Parts are cut only between elements, in nested arrays too, so a part can exceed
            // kPartSize by whatever was written since the last check.
            if (sink && out.size() >= kPartSize) {
                if (!(*sink)(out))
                    return false;
                // Truncating keeps the allocated memory for the next part, as long as the sink
                // holds no shared copy of this one.
                out.truncate(0);
            }
            const QVariant item = at(i);
            if (skipped(item))
                continue;
            if (!open) {
                indent(depth);
                out += "<array>\n";
                open = true;
            }
            if (!value(item, depth + 1))
                return false;
        }
        indent(depth);
        out += open ? "</array>\n" : "<array/>\n";
        return true;
    }
};

} // namespace

QByteArray XmlPlistWriter::write(const QVariant& value)
{
    Writer writer;
    writer.out.reserve(4096);
    writer.out += kHead;
    if (!writer.value(value, 0))
        return {};
    writer.out += "</plist>\n";
    return writer.out;
}

bool XmlPlistWriter::write(qsizetype count, const Element& element, const Sink& sink)
{
    Writer writer;
    writer.sink = &sink;
    // A quarter more than a part, 320 KiB in all, lets the buffer overshoot the limit by some 64
    // KiB before it has to be reallocated.
    writer.out.reserve(kPartSize + kPartSize / 4);
    writer.out += kHead;
    if (!writer.array(count, element, 0))
        return false;
    writer.out += "</plist>\n";
    // The last part holds what followed the last cut plus the closing tag, so a successful call
    // reaches the sink at least once.
    return sink(writer.out);
}

// Goes by the stored type, not by whether the value could be converted: a string "5" or a boolean
// is not an integer here.
bool XmlPlistWriter::isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace plat
