#include "platform/ui/Window.h"

#include "platform/DeviceProfile.h"
#include "platform/MainThread.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <qpa/qwindowsysteminterface.h>
#include <cstdio>

namespace plat {

namespace {
const char* const levelProperty = "plat.windowLevel";
QPointer<Window> mainWindow;
int screenPoints = 0; // 0: the device profile's
} // namespace

Window::Window(QWidget* parent) : View(parent)
{
    setFrame(QRectF(0, 0, screenWidth, screenHeight()));
    setBackgroundColor(Qt::black);
    setWindowTitle(QStringLiteral("ringclient"));
    if (!mainWindow) {
        mainWindow = this;
        // Qt's own widgets (the text fields' editors) lay out their text when
        // made, in the application's font: the system font at the text
        // fields' size spares loading another face for that.
        QApplication::setFont(Fonts::system(16));
    }
}

Window::~Window() = default;

const char* const Window::exitAtFirstFrameVariable = "RC_EXIT_AT_FIRST_FRAME";

namespace {

bool exitAtFirstFrame()
{
    static const bool set = qEnvironmentVariableIsSet(Window::exitAtFirstFrameVariable);
    return set;
}

const QEvent::Type frameDone = QEvent::Type(QEvent::registerEventType());
bool firstPainted = false;

void reportFirstFrame()
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    std::printf("first frame\n");
    std::fflush(stdout);
}

} // namespace

bool Window::event(QEvent* event)
{
    // The window's paint event comes before its subviews are painted; the
    // frame is whole once the exposure that brought it has been handled, and
    // a high-priority event comes right after that, before queued work.
    if (event->type() == frameDone) {
        if (exitAtFirstFrame()) {
            reportFirstFrame();
            QCoreApplication::exit(0);
        }
        Images::keepStartPictures();
        MainThread::firstFrameShown();
        return true;
    }
    if (!firstPainted && event->type() == QEvent::Paint && isVisible()) {
        firstPainted = true;
        QCoreApplication::postEvent(this, new QEvent(frameDone), Qt::HighEventPriority);
    }
    return View::event(event);
}

Window* Window::main()
{
    return mainWindow.data();
}

void Window::addView(QWidget* view, Level level)
{
    view->setProperty(levelProperty, int(level));
    addSubview(view);
    // Everything of a higher level goes back above, keeping its own order.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (int(levelOf(child)) > int(level))
            child->raise();
}

Window::Level Window::levelOf(const QWidget* view)
{
    return Level(view->property(levelProperty).toInt());
}

void Window::setScreenHeight(int h)
{
    screenPoints = h == 568 ? 568 : 480;
    if (mainWindow)
        mainWindow->setSize(QSizeF(screenWidth, screenHeight()));
}

qreal Window::screenHeight()
{
    if (screenPoints == 0)
        return DeviceProfile::screenHeight() == 568 ? 568 : 480;
    return screenPoints;
}

void Window::makeKeyAndVisible()
{
    show();
    raise();
    activateWindow();
}

void Window::makeKeyAndVisibleNow()
{
    makeKeyAndVisible();
    // Only the window system's own events (the exposure and the geometry
    // that came with showing); input stays queued, as does the program's work.
    QWindowSystemInterface::flushWindowSystemEvents(QEventLoop::ExcludeUserInputEvents);
    // The frame is whole here; the program ends when its event loop runs.
    if (exitAtFirstFrame() && firstPainted)
        reportFirstFrame();
}

} // namespace plat
