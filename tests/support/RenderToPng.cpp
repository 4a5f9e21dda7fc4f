/*
 * Draws widgets into images off screen, to be saved for a person to look at or searched for dark
 * pixels.
 */
#include "tests/support/RenderToPng.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace test {

QImage renderImage(QWidget* widget)
{
    // A widget of 100 x 50 gets 200 x 100 pixels; the ratio of 2 lets it paint in its own
    // coordinates.
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget->render(&painter);
    painter.end();
    return image;
}

QString renderToPng(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("RC_RENDER_DIR");
    if (dir.isEmpty() || !widget)
        return QString();
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    // A failed save also answers the empty text.
    return renderImage(widget).save(path) ? path : QString();
}

bool drawsText(QWidget* view)
{
    QImage image(view->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view->render(&painter);
    painter.end();
    // Every second pixel of every second row is enough to meet the strokes of text, and the first
    // dark one ends the search.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

} // namespace test
