/*
 * Stores a failure's text where the caller asked for one.
 */
#include "platform/ErrorText.h"

namespace plat {

bool ErrorText::fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace plat
