#pragma once

#include <tuple>

class QEvent;
class QObject;

namespace plat {
class Button;
class ImageView;
class TextField;
class View;
class ViewController;
} // namespace plat

// A search page laid over a list page's content under the list page's own
// search bar (the library home, an activity's works). Opening it slides the
// top bar up and out, the content up by the bar's height (taking the room),
// and narrows the field to bring in the cancel button; closing reverses it.
class EmbeddedSearch
{
public:
    // The list page's views that take part.
    struct Bar
    {
        plat::View* top;
        plat::View* content;
        plat::View* bar;
        plat::View* input;
        plat::ImageView* inputMiddle;
        plat::ImageView* inputRight;
        plat::TextField* field;
        plat::Button* clear;
        plat::Button* cancel;

        // The bar's own views, for a page to keep under its names.
        auto parts() const { return std::tuple(bar, input, inputMiddle, inputRight, field, clear, cancel); }
    };

    // Makes the search bar (background, field with its glass and clear
    // button, the cancel button waiting beyond the right edge) at the top of
    // the content; the field's editor reports its events to the watcher.
    static Bar makeBar(plat::View* top, plat::View* content, QObject* watcher);
    // Whether an event of the field's editor is the user's first touch: a
    // press, or a focus the user gave (not the one a window hands its first
    // field when it shows). The type is asked first: the editor also reports
    // while it is being destroyed.
    static bool isUserTouch(const QEvent* event);

    // Lays the search page's view over the content and tells it it appeared;
    // the field stops editing, for the search page to start it.
    static void show(const Bar& bar, plat::ViewController* searchPage);
    // Takes the search page's view away (telling it so) and empties the field.
    static void hide(const Bar& bar, plat::ViewController* searchPage);

    static constexpr double kSlideSeconds = 0.2;
    static constexpr double kFadeSeconds = 0.1;
    // The width the field gives up for the cancel button.
    static constexpr double kCancelRoom = 60;
};
