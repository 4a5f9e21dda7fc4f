/*
 * Sets up and takes down a bare page stack in a window of its own, for tests that own both
 * pointers and pass them to close.
 */
#include "tests/support/PageStackWindow.h"

#include "platform/ui/Window.h"
#include "shell/PushBaseController.h"

#include <QCoreApplication>
#include <QTest>

namespace test {

PushBaseController* PageStackWindow::open(std::unique_ptr<plat::Window>& window, int screenHeight)
{
    plat::Window::setScreenHeight(screenHeight);
    window = std::make_unique<plat::Window>();
    auto* stack = new PushBaseController(window.get());
    window->addView(stack->view(), plat::Window::Level::Page);
    stack->view()->setOrigin(QPointF(0, 20));
    window->show();
    return QTest::qWaitForWindowExposed(window.get()) ? stack : nullptr;
}

void PageStackWindow::close(std::unique_ptr<plat::Window>& window, PushBaseController*& stack)
{
    delete stack;
    stack = nullptr;
    window.reset();
    // Deferred deletions otherwise wait for an event loop, which may not run before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace test
