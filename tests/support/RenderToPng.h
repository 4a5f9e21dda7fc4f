#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace test {

// The widget (with its children and effects) drawn at 2x over transparency:
// what it does not draw stays transparent.
QImage renderImage(QWidget* widget);

// Renders the widget (with its children and effects) to
// $RC_RENDER_DIR/<name>.png at 2x when RC_RENDER_DIR names a folder;
// otherwise does nothing. Answers the file written, or an empty text.
QString renderToPng(QWidget* widget, const QString& name);

// Dark pixels in the view over white: text is drawn. A web page's text can
// be read from the engine before its first frame is painted.
bool drawsText(QWidget* view);

} // namespace test
