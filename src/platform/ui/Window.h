#pragma once

#include "platform/ui/View.h"

namespace plat {

// The program's window: 320 points wide, 480 or 568 high (the status bar's
// 20 points included). Views put into it stay in their level, whatever order
// they are added in: pages < toast and lock < dialog mask and dialogs <
// action-sheet mask. Within a level the last added is on top.
//
//   auto* w = new plat::Window;                 // the first one is Window::main()
//   w->addView(stackView, plat::Window::Level::Page);
//   plat::Window::main()->addView(mask, plat::Window::Level::DialogMask);
class Window : public View
{
    Q_OBJECT
public:
    enum class Level { Page = 0, Toast = 1, DialogMask = 2, ActionSheetMask = 3 };

    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    // The first window made (the host of dialogs and overlays); may be null.
    static Window* main();

    // Takes the view (as a subview) and puts it on top of its level.
    void addView(QWidget* view, Level level);
    static Level levelOf(const QWidget* view);

    // The screen: 480 or 568 points high (the device profile's unless set),
    // status bar 20.
    static void setScreenHeight(int height);
    static qreal screenHeight();
    static constexpr qreal screenWidth = 320;
    static constexpr qreal statusBarHeight = 20;

    // Another window made key (as the dialog's host window becomes key again).
    void makeKeyAndVisible();
    // Shows the window and paints it now if the window system has already
    // exposed it, instead of after the work queued before it: the launch's
    // first frame comes before the server's first answers are handled.
    void makeKeyAndVisibleNow();

    // Once the first window has reached the screen, the pictures it showed
    // are kept for the next start (Images::keepStartPictures). With
    // RC_EXIT_AT_FIRST_FRAME set, it then prints "first frame" and ends the
    // program: the start-up benchmark's finish line.
    static const char* const exitAtFirstFrameVariable;

protected:
    bool event(QEvent* event) override;
};

} // namespace plat
