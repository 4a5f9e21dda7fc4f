#pragma once

#include <QString>

namespace plat {

// The optional text in which a call says why it failed (a QString* that may
// be null).
class ErrorText
{
public:
    ErrorText() = delete;

    // Writes text to error when there is one and answers false, for
    // `return ErrorText::fail(error, ...)`.
    static bool fail(QString* error, const QString& text);
};

} // namespace plat
