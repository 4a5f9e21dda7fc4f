/*
 * Lets QImage write the chosen image format into a byte array in memory, so no temporary file is
 * needed.
 */
#include "platform/ImageBytes.h"

#include <QBuffer>
#include <QImage>

namespace plat {

QByteArray ImageBytes::encode(const QImage& picture, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, quality);
    return bytes;
}

} // namespace plat
