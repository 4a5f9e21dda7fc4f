#pragma once

#include <QString>
#include <functional>

class PageBase;

// The title bar of the account pages: the blue bar, the title and, when a
// back step is given, the back button; it fills the page's viewTop,
// lblTopTitle and btnBack.
class AccountTopBar
{
public:
    AccountTopBar() = delete;
    static void build(PageBase* page, const QString& title, std::function<void()> back);
};
