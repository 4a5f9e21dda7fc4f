/*
 * Maps a picture name to a cached PNG file, drawing it when it is not there yet. The name is
 * checked by pattern and then by the m_inUse callback before a path is formed, so unknown names
 * create no files. GenerationQueue runs the drawing on its own threads while the calling thread
 * waits for the result.
 */
#include "server/PictureStore.h"

#include "platform/AtomicFile.h"
#include "server/GenerationQueue.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

PictureStore::PictureStore(const QString& folder, GenerationQueue& generation, InUse inUse)
    : m_folder(folder)
    , m_generation(generation)
    , m_inUse(std::move(inUse))
{
    QDir().mkpath(folder);
}

QString PictureStore::file(const QString& name)
{
    // The pattern admits no slash, which keeps the path inside the folder, and at most nine
    // digits, so toInt cannot overflow.
    static const QRegularExpression kName(QStringLiteral("^(tone|column|rec|act|ad|popup)-(\\d{1,9})\\.png$"));
    const QRegularExpressionMatch match = kName.match(name);
    if (!match.hasMatch())
        return {};
    const QString kind = match.captured(1);
    const int number = match.captured(2).toInt();
    if (!m_inUse(kind, number))
        return {};
    // The size for tone and column; the other kinds replace it below.
    QSize size(160, 160);
    if (kind == QLatin1String("rec"))
        size = QSize(320, 130);
    else if (kind == QLatin1String("act"))
        size = QSize(640, 220);
    else if (kind == QLatin1String("ad"))
        size = QSize(320, 50);
    else if (kind == QLatin1String("popup"))
        size = QSize(320, 480);

    const QString path = m_folder + QLatin1Char('/') + name;
    QString error;
    return m_generation.obtain(path, [size, number](const QString& target, QString*) {
        QImage image(size, QImage::Format_RGB32);
        const QColor from = QColor::fromHsv((number * 47) % 360, 140, 230);
        const QColor to = QColor::fromHsv((number * 47 + 60) % 360, 200, 150);
        for (int y = 0; y < size.height(); ++y) {
            // Format_RGB32 stores each pixel as one 32-bit QRgb, which is what makes the cast
            // valid.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                // Runs from 0 at the top left to just under 1 at the bottom right: at 160 x 160
                // the last pixel has 318 / 320.
                const double t = double(x + y) / (size.width() + size.height());
                line[x] = qRgb(int(from.red() + (to.red() - from.red()) * t), int(from.green() + (to.green() - from.green()) * t),
                               int(from.blue() + (to.blue() - from.blue()) * t));
            }
        }
        // Encoded in memory first, so a failed encoding writes nothing; the queue takes an
        // existing file as finished.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        return image.save(&buffer, "PNG") && plat::AtomicFile::write(target, png);
    }, &error);
}
