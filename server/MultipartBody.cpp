/*
 * Splits a multipart body held in memory into parts by moving one position forward from delimiter
 * to delimiter. boundaryOf takes the boundary from the Content-Type header, and parse then uses it
 * to find each part's headers and content. Both read header parameters through readParameters, so
 * quoting and escapes are treated alike. Names are compared without regard to case, while the
 * boundary itself must match exactly.
 */
#include "server/MultipartBody.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// The sizes are compared first because std::equal reads as many characters of b as a has. tolower
// is undefined for negative values, hence the casts for bytes above 0x7f.
bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The parameters after the first ";" of a header value, as RFC 7578 and
// RFC 6266 have them: form-data; name="file"; filename="take.m4r". A value
// is a token or a quoted string, in which a backslash escapes the next
// character; a parameter without "=" is skipped. Calls found(key, value).
template <typename Found>
void readParameters(std::string_view value, Found found)
{
    // Without a ";" this is npos, which is not below the size, so the loop never starts.
    size_t at = value.find(';');
    while (at < value.size()) {
        const size_t equals = value.find_first_of("=;", at + 1);
        if (equals == std::string_view::npos)
            return;
        if (value[equals] == ';') {
            at = equals;
            continue;
        }
        const std::string_view key = trimmed(value.substr(at + 1, equals - at - 1));
        // find_first_not_of gives npos when nothing follows the "="; the clamp turns that into an
        // empty value where substr would throw.
        size_t start = std::min(value.find_first_not_of(" \t", equals + 1), value.size());
        if (start < value.size() && value[start] == '"') {
            std::string text;
            for (++start; start < value.size() && value[start] != '"'; ++start) {
                if (value[start] == '\\' && start + 1 < value.size())
                    ++start;
                text += value[start];
            }
            // The view points into the local text, so the callback must copy what it wants to
            // keep.
            found(key, std::string_view(text));
            // The search starts at the closing quote, so a ";" inside the quotes does not end the
            // parameter: name="a;b" yields a;b. Without a closing quote the rest of the value is
            // taken and the loop ends.
            at = value.find(';', start);
        } else {
            at = value.find(';', start);
            found(key, trimmed(value.substr(start, at == std::string_view::npos ? at : at - start)));
        }
    }
}

} // namespace

std::string MultipartBody::boundaryOf(const std::string& contentType)
{
    std::string boundary;
    readParameters(contentType, [&boundary](std::string_view key, std::string_view value) {
        if (sameText(key, "boundary"))
            boundary = value;
    });
    // RFC 2046: one to seventy characters.
    return boundary.size() <= 70 ? boundary : std::string();
}

// The boundary must not be empty, or any line starting with two dashes would pass for a delimiter.
// Parts read before a failure stay in *parts, so the caller has to look at the outcome first.
MultipartBody::Outcome MultipartBody::parse(std::string_view body, const std::string& boundary, size_t maxParts,
                                            httplib::MultipartFormDataMap* parts)
{
    const std::string dashes = "--" + boundary;
    const std::string delimiter = "\r\n" + dashes;
    size_t at = 0;
    if (body.substr(0, dashes.size()) == dashes) {
        at = dashes.size();
    } else {
        // A preamble before the first delimiter is no part.
        at = body.find(delimiter);
        if (at == std::string_view::npos)
            return Outcome::Malformed;
        at += delimiter.size();
    }
    // At the top of each turn, at stands just behind a delimiter and count is the number of parts
    // stored.
    for (size_t count = 0;; ++count) {
        // The close delimiter; what follows it is no part either.
        if (body.substr(at, 2) == "--")
            return Outcome::Parsed;
        at = std::min(body.find_first_not_of(" \t", at), body.size());
        if (body.substr(at, 2) != "\r\n")
            return Outcome::Malformed;
        at += 2;
        // Tested after the close delimiter, so a body with exactly maxParts parts is still
        // accepted; only the start of one more is refused.
        if (count == maxParts)
            return Outcome::TooManyParts;
        httplib::MultipartFormData part;
        for (;;) {
            const size_t end = body.find("\r\n", at);
            if (end == std::string_view::npos)
                return Outcome::Malformed;
            const std::string_view line = body.substr(at, end - at);
            at = end + 2;
            if (line.empty())
                break;
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                return Outcome::Malformed;
            const std::string_view name = trimmed(line.substr(0, colon));
            const std::string_view value = trimmed(line.substr(colon + 1));
            if (sameText(name, "Content-Type")) {
                part.content_type = value;
            } else if (sameText(name, "Content-Disposition")) {
                readParameters(value, [&part](std::string_view key, std::string_view text) {
                    if (sameText(key, "name"))
                        part.name = text;
                    else if (sameText(key, "filename"))
                        part.filename = text;
                });
            }
        }
        // The line break before the dashes belongs to the delimiter, so the content ends ahead of
        // it and keeps its own line breaks.
        const size_t end = body.find(delimiter, at);
        if (end == std::string_view::npos)
            return Outcome::Malformed;
        part.content = body.substr(at, end - at);
        at = end + delimiter.size();
        // Copied before part is moved from. The map keeps several parts of the same name, and a
        // part without a name is stored under the empty key.
        std::string name = part.name;
        parts->emplace(std::move(name), std::move(part));
    }
}
