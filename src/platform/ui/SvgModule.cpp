// Draws SVG pictures, built as a module (see PicturePack::renderSvg): the
// program shows the build's rasters and needs Qt Svg only for other pixel
// ratios and other folders.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

extern "C" Q_DECL_EXPORT void rc_svg_render(const QString* path, qreal ratio, QImage* image)
{
    QSvgRenderer svg(*path);
    if (!svg.isValid()) {
        *image = QImage();
        return;
    }
    *image = QImage((QSizeF(svg.defaultSize()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    QPainter p(image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    p.end();
    image->setDevicePixelRatio(ratio);
}
