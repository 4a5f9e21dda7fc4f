#pragma once

#include <functional>

class PageBase;

// The title bar of this subsystem's pages (320 x 50): background, title,
// description and, when back is given, the back button; fills the page's
// viewTop, lblTopTitle, lblTopDesc and btnBack.
class FriendTopBar
{
public:
    FriendTopBar() = delete;
    static void build(PageBase* page, std::function<void()> back);
};
