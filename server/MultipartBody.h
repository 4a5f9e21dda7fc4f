#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

// A multipart/form-data body (RFC 7578) read whole, split into its parts.
// The server reads such a body as plain bytes, so that every byte of it,
// boundaries and part headers included, counts against the payload limit;
// this gives the handlers the parts the library would have given them.
class MultipartBody
{
public:
    enum class Outcome { Parsed, TooManyParts, Malformed };

    // The boundary named by a Content-Type header; empty when it names none.
    static std::string boundaryOf(const std::string& contentType);
    // Adds the body's parts to *parts, at most maxParts of them.
    static Outcome parse(std::string_view body, const std::string& boundary, size_t maxParts,
                         httplib::MultipartFormDataMap* parts);
};
