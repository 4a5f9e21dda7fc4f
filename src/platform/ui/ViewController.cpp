#include "platform/ui/ViewController.h"

#include "platform/ui/Window.h"

namespace plat {

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController()
{
    // The view may sit in another view's tree; it goes with its page.
    delete view_.data();
}

View* ViewController::view()
{
    if (!view_) {
        loadView();
        if (!view_)
            setView(new View);
        viewDidLoad();
    }
    return view_.data();
}

void ViewController::loadView()
{
    setView(new View(nullptr, QRectF(0, 0, Window::screenWidth, Window::screenHeight() - Window::statusBarHeight)));
}

void ViewController::setView(View* view)
{
    view_ = view;
}

void ViewController::unloadView()
{
    if (!view_ || view_->isVisible())
        return;
    delete view_.data();
    viewDidUnload();
}

} // namespace plat
