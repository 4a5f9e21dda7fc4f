#pragma once

#include <QString>
#include <functional>

class PageBase;

// The title bar of a page (320 x 50): the background, the title and, when
// back is given, the back button; fills the page's viewTop, lblTopTitle and
// btnBack.
class TopBar
{
public:
    TopBar() = delete;
    // A title with a description under it (lblTopDesc).
    static void build(PageBase* page, std::function<void()> back);
    // One title, in the middle of the bar.
    static void buildTitled(PageBase* page, const QString& title, std::function<void()> back);

private:
    static void buildBar(PageBase* page);
    static void addBack(PageBase* page, std::function<void()> back);
};
