/*
 * Passes the title and visible width kept by the constructor to a PagePlaceholder, created when
 * loadView runs and sized to the screen less the status bar.
 */
#include "PlaceholderController.h"

#include "PagePlaceholder.h"
#include "ui/Window.h"

PlaceholderController::PlaceholderController(const QString& title, qreal visibleWidth, QObject* parent)
    : plat::ViewController(parent), title_(title), visibleWidth_(visibleWidth)
{
}

void PlaceholderController::loadView()
{
    setView(new PagePlaceholder(nullptr,
                                QRectF(0, 0, plat::Window::screenWidth,
                                       plat::Window::screenHeight() - plat::Window::statusBarHeight),
                                title_, visibleWidth_));
}
