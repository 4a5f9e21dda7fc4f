#include "PlaceholderController.h"

#include "PagePlaceholder.h"
#include "ui/Window.h"

PlaceholderController::PlaceholderController(const QString& title, QObject* parent)
    : plat::ViewController(parent), title_(title)
{
}

void PlaceholderController::loadView()
{
    setView(new PagePlaceholder(nullptr,
                                QRectF(0, 0, plat::Window::screenWidth,
                                       plat::Window::screenHeight() - plat::Window::statusBarHeight),
                                title_));
}
