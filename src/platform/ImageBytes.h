#pragma once

#include <QByteArray>

class QImage;

namespace plat {

// A picture as the bytes of an image file, for a request or a file.
class ImageBytes
{
public:
    ImageBytes() = delete;

    // The picture in that format ("PNG", "JPG") at that quality (0 to 100,
    // -1 the format's own); empty when it cannot be written.
    static QByteArray encode(const QImage& picture, const char* format, int quality = -1);
};

} // namespace plat
