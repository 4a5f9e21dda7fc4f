#pragma once

#include <memory>

class PushBaseController;
namespace plat {
class Window;
} // namespace plat

namespace test {

// The page stack below the status bar of a 320 x 480 (or 568) window, as the
// pages of one subsystem are tested without the hub.
class PageStackWindow
{
public:
    // Makes the window and its stack and shows them; null when the window
    // was not exposed.
    static PushBaseController* open(std::unique_ptr<plat::Window>& window, int screenHeight = 480);
    // Deletes the stack, then the window, and the deletions they left queued.
    static void close(std::unique_ptr<plat::Window>& window, PushBaseController*& stack);
};

} // namespace test
