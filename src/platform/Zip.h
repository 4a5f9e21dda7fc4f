#pragma once

#include <QString>
#include <functional>
#include <limits>

namespace plat {

// Unpacking zip archives with minizip. The whole archive is checked first: an
// entry with an absolute path, a ".." part or a link rejects it, and so do
// entries that unpack to more than maxBytes together; then nothing is
// written. Existing files are overwritten.
class Zip
{
public:
    enum class Result { Ok, Missing, Unreadable, UnsafeEntry, TooLarge, WriteFailed, Cancelled };

    // cancelled, when given, is asked between entries and while writing.
    static Result unzip(const QString& archive, const QString& folder,
                        const std::function<bool()>& cancelled = {},
                        qint64 maxBytes = std::numeric_limits<qint64>::max());
};

} // namespace plat
